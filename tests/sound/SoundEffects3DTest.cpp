// The positional sounds' manager in a started one-player game, over a wave
// manager that records what it is told: the choice of the heard sounds,
// their volume and pan, the voice pool, pauses, the forgotten sounds, and
// the saved state read back by either kind of manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/DataBuffer.h"
#include "foundation/StringDatabase.h"
#include "foundation/Timer.h"
#include "objects/WeaponInfo.h"
#include "platform/sys/Clock.h"
#include "sim/PlayerUniverse.h"
#include "sound/effects/Sfx3DManagerDS.h"
#include "tests/fakes/FirstBarrel.h"
#include "tests/fakes/StartedGame.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/sound/RecordingWavManager.h"
#include "world/LocationThing.h"
#include "world/MeridanePlayer.h"
#include "world/MoveableThing.h"
#include "world/ObjectTypes.h"
#include "sim/SpaceRegion.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalThing.h"

namespace {

constexpr int MIN_DIST = 100;
constexpr int MAX_DIST = 1000;
constexpr int TYPE_VOLUME = 80;

const char* const NAMES_3D[NUMBER_OF_SOUND_ENUMS] = {
    "SDE_SKYVANE_CANNONS", "SDE_DROVAN_CANNONS", "SDE_STORMVANE_CANNONS", "SDE_QUELVAR_CANNONS", "SDE_EXPLOSION1",
    "SDE_EXPLOSION2",      "SDE_EXPLOSION3",     "SDE_EXPLOSION4",        "SDE_EXPLOSION5",      "SDE_CRASH",
    "SDE_VORTEX_OPEN",     "SDE_VORTEX_CLOSE",   "SDE_VORTEX_RUN",        "SDE_GATE_FLASH",      "SDE_HYPER_FLASH",
    "SDE_BEAM_START_SOUND", "SDE_BEAM_LOOP_SOUND", "SDE_BASTIDE_CANNON_FIRE", "SDE_VANE_MISSILE_LAUNCH"};

class Sfx3DTest : public testing::Test {
protected:
    Sfx3DTest() {
        clockBefore = RealTime().GetTime();
        clock.emplace(50000);
        RealTime().SetTime(10000);
        data.Settings().SetString(SETTING_WavFiles, dir.Path().string().c_str());
        data.Settings().SetInt(SETTING_MusicVolume, 50);
        previousTable = StringDatabase::stringTableArray[4];
        StringTable& table = StringDatabase::stringTableArray[4];
        table.keys.assign(std::begin(NAMES_3D), std::end(NAMES_3D));
        table.values.assign(NUMBER_OF_SOUND_ENUMS, "");
        table.tableSize = NUMBER_OF_SOUND_ENUMS;
        std::string info;
        for (int i = 0; i < NUMBER_OF_SOUND_ENUMS; ++i)
            info += std::string("# ") + NAMES_3D[i] + "\nSoundID: " + NAMES_3D[i] + "\nSoundFileName: t" +
                    std::to_string(i) + ".wav\nVolume: " + std::to_string(TYPE_VOLUME) +
                    "\nMinDist: " + std::to_string(MIN_DIST) + "\nMaxDist: " + std::to_string(MAX_DIST) + "\n";
        std::ofstream(dir / "sound3dinfo.txt") << info;
        waves = new RecordingWavManager;
        waves->lengths[dir / "t4.wav"] = 3000;
        waves->lengths[dir / "t9.wav"] = 500;
        WavManager::Adopt(waves);
        game = std::make_unique<StartedGame>(data, 1);
        game->RunCycles(2);
        EXPECT_TRUE(TheLocalPlayer().GetPlayerShipId(&shipId));
        EXPECT_TRUE(game->Universe(0).GetPointer(shipId, &ship));
    }
    ~Sfx3DTest() override {
        game.reset();
        WavManager::Destroy();
        StringDatabase::stringTableArray[4] = previousTable;
        clock.reset();
        RealTime().SetTime(int(clockBefore));
    }
    // A point at distance d in the ship's horizontal plane, `degrees` to the
    // right of ahead.
    Vector3d<double> Around(double d, double degrees) {
        const double r = degrees * 3.14159265358979323846 / 180;
        return Vector3d<double>(std::sin(r) * d, 0, std::cos(r) * d) * ship->GetTransform();
    }
    void Advance(uint32_t ms) { clock.value()->Advance(ms); }

    uint32_t clockBefore = 0;
    std::optional<plat::ScopedManualClock> clock;
    GameData data;
    TempDir dir;
    StringTable previousTable;
    RecordingWavManager* waves = nullptr;
    std::unique_ptr<StartedGame> game;
    ObjId shipId;
    LocationThing* ship = nullptr;
};

} // namespace

TEST_F(Sfx3DTest, TheLocalUniverseHasTheRealManagerAndItsVoicesAreMadeInAdvance) {
    EXPECT_NE(nullptr, dynamic_cast<Sfx3DManagerDS*>(&game->Universe(0).SoundManager()));
    Sfx3DManagerDS sfx;
    int idle[NUMBER_OF_SOUND_ENUMS] = {};
    for (int t = 0; t < NUMBER_OF_SOUND_ENUMS; ++t)
        for (int i = 0; i < Sfx3DManagerDS::VOICES; ++i)
            idle[t] += sfx.Slot(t, i).idWav.IsValid() ? 1 : 0;
    EXPECT_EQ(50, idle[SDE_SKYVANE_CANNONS]);
    EXPECT_EQ(49, idle[SDE_EXPLOSION1]);
    EXPECT_EQ(1, idle[SDE_CRASH]);
    EXPECT_EQ(100, idle[0] + idle[4] + idle[9]);
    EXPECT_EQ(3000, sfx.SoundType(SDE_EXPLOSION1).msLength);
    EXPECT_EQ(50, sfx.GetVolume()) << "the master volume is the music's setting";
}

TEST_F(Sfx3DTest, HandlesCountOnAndSkipZeroAndThoseInUse) {
    Sfx3DManagerDS sfx;
    const int region = ship->GetSpaceRegionId();
    const uint16_t saved = SndID::Counter();
    SndID::SetCounter(65533);
    const SndID a = sfx.CreateSoundHere(SDE_CRASH, region, Around(10, 0));
    const SndID b = sfx.CreateSoundHere(SDE_CRASH, region, Around(10, 0));
    SndID::SetCounter(65534);
    const SndID c = sfx.CreateSoundHere(SDE_CRASH, region, Around(10, 0));
    EXPECT_EQ(65534, a.Value());
    EXPECT_EQ(65535, b.Value());
    EXPECT_EQ(1, c.Value()) << "0 and the handles in use are passed over";
    SndID::SetCounter(saved);
}

// 150 sounds fired and forgotten around the listener: the 100 loudest within
// reach hold a voice (ties to the one met first), with the volume and pan
// of their distance and direction.
TEST_F(Sfx3DTest, TheHundredLoudestAreHeardFromWhereTheyAre) {
    Sfx3DManagerDS sfx;
    ASSERT_TRUE(sfx.SetPlayerObject(shipId));
    const int region = ship->GetSpaceRegionId();
    struct Placed {
        SndID id;
        int distance, degrees, volume;
    };
    std::vector<Placed> placed;
    for (int i = 0; i < 150; ++i) {
        const int distance = 50 + 7 * i, degrees = (i * 37) % 360 - 180;
        ASSERT_TRUE(sfx.PlayHereAndForget(SDE_EXPLOSION1, region, Around(distance, degrees)));
        const SndID id = sfx.ForgottenSounds().back();
        const int volume = distance > MAX_DIST ? -1 : distance <= MIN_DIST ? TYPE_VOLUME : TYPE_VOLUME * MIN_DIST / distance;
        placed.push_back({id, distance, degrees, volume});
    }
    sfx.Update();
    std::vector<Placed> expected = placed;
    std::stable_sort(expected.begin(), expected.end(), [](const Placed& a, const Placed& b) { return a.volume > b.volume; });
    expected.resize(100);
    int voiced = 0;
    for (const Placed& p : placed) {
        const auto* sound = sfx.FindSound(p.id);
        ASSERT_NE(nullptr, sound);
        const bool chosen = std::any_of(expected.begin(), expected.end(), [&](const Placed& e) { return e.id == p.id; });
        EXPECT_EQ(chosen, sound->idWav.IsValid()) << "distance " << p.distance;
        if (!sound->idWav.IsValid())
            continue;
        ++voiced;
        const RecordingWavManager::Wave& wave = waves->Of(sound->idWav);
        EXPECT_TRUE(wave.playing);
        // The distance is taken in whole units, truncated.
        const int d = sound->mRelativeDist;
        EXPECT_NEAR(p.distance, d, 1);
        const int volume = d <= MIN_DIST ? TYPE_VOLUME : TYPE_VOLUME * MIN_DIST / d;
        EXPECT_EQ(volume * 50 / 100, wave.volume) << "distance " << p.distance;
        // Ahead and behind are centred, the sides are ±90, the rear half folds
        // onto the front.
        int angle = p.degrees;
        if (angle > 90)
            angle = 180 - angle;
        else if (angle < -90)
            angle = -180 - angle;
        const int pan = p.distance <= MIN_DIST ? 0 : -angle;
        EXPECT_NEAR(pan, wave.pan, 1) << "distance " << p.distance << " at " << p.degrees;
    }
    EXPECT_EQ(100, voiced);
    EXPECT_EQ(100, waves->Playing());
}

TEST_F(Sfx3DTest, ASoundThatFindsEveryVoiceBusyWaitsForOne) {
    Sfx3DManagerDS sfx;
    ASSERT_TRUE(sfx.SetPlayerObject(shipId));
    const int region = ship->GetSpaceRegionId();
    std::vector<SndID> ids;
    for (int i = 0; i < 101; ++i) {
        ids.push_back(sfx.CreateSoundHere(SDE_CRASH, region, Around(10, 0)));
        sfx.Play(ids.back(), true);
    }
    sfx.Update();
    EXPECT_TRUE(sfx.FindSound(ids[99])->idWav.IsValid());
    EXPECT_TRUE(sfx.FindSound(ids[100])->idWav.IsNull());
    sfx.DestroySound(ids[0]);
    Advance(100);
    sfx.Update();
    const auto* late = sfx.FindSound(ids[100]);
    ASSERT_TRUE(late->idWav.IsValid());
    EXPECT_TRUE(waves->Of(late->idWav).looping);
    EXPECT_EQ(100, waves->Of(late->idWav).startMs) << "it starts where its clock stands";
}

TEST_F(Sfx3DTest, PausesAndTheForgottenSounds) {
    Sfx3DManagerDS sfx;
    const int region = ship->GetSpaceRegionId();
    sfx.Pause();
    EXPECT_FALSE(sfx.IsPaused()) << "no listener region yet";
    ASSERT_TRUE(sfx.SetPlayerObject(shipId));
    // The long explosion (3 s) first, the short crash (0.5 s) second.
    ASSERT_TRUE(sfx.PlayHereAndForget(SDE_EXPLOSION1, region, Around(10, 0)));
    ASSERT_TRUE(sfx.PlayHereAndForget(SDE_CRASH, region, Around(10, 0)));
    const SndID crash = sfx.ForgottenSounds().back();
    // The game resumes at its start after a pause that did nothing.
    sfx.Resume();
    EXPECT_EQ(10000, sfx.FindSound(crash)->tmStart);
    Advance(1000);
    sfx.Update();
    EXPECT_EQ(2u, sfx.SoundCount()) << "the crash waits behind the explosion";
    sfx.Pause();
    Advance(5000);
    sfx.Update();
    EXPECT_EQ(2u, sfx.SoundCount()) << "nothing expires while paused";
    sfx.Resume();
    EXPECT_EQ(15000, sfx.FindSound(crash)->tmStart);
    Advance(2001);
    sfx.Update();
    EXPECT_EQ(0u, sfx.SoundCount());
    EXPECT_TRUE(sfx.ForgottenSounds().empty());
}

TEST_F(Sfx3DTest, SoundsOnAThingFollowItAndGoWithIt) {
    Sfx3DManagerDS sfx;
    ASSERT_TRUE(sfx.SetPlayerObject(shipId));
    const SndID on = sfx.CreateSound(SDE_BEAM_LOOP_SOUND, shipId);
    ASSERT_TRUE(on.IsValid());
    sfx.Play(on, true);
    EXPECT_TRUE(sfx.PlayAndForget(SDE_SKYVANE_CANNONS, shipId, false));
    EXPECT_FALSE(sfx.PlayAndForget(SDE_SKYVANE_CANNONS, ObjId(4000), false)) << "no such thing";
    ASSERT_NE(nullptr, sfx.Bucket(shipId.Value()));
    EXPECT_EQ(2u, sfx.Bucket(shipId.Value())->size());
    sfx.Update();
    const auto* sound = sfx.FindSound(on);
    EXPECT_EQ(0, sound->mRelativeDist);
    EXPECT_EQ(0, waves->Of(sound->idWav).pan);
    EXPECT_EQ(TYPE_VOLUME * 50 / 100, waves->Of(sound->idWav).volume);
    EXPECT_TRUE(sfx.DestroyObjIdSounds(shipId));
    EXPECT_EQ(0u, sfx.SoundCount());
    EXPECT_TRUE(sfx.Bucket(shipId.Value())->empty());
}

namespace {

DataBuffer* Saved(Sfx3DManager& sfx, bool untagged = false) {
    auto* buffer = new DataBuffer;
    if (untagged)
        buffer->SetUntagged();
    sfx.Save(buffer);
    buffer->BeginRead();
    return buffer;
}

} // namespace

TEST_F(Sfx3DTest, ASavedStateIsReadBackWithoutTheWritersVoices) {
    Sfx3DManagerDS sfx;
    ASSERT_TRUE(sfx.SetPlayerObject(shipId));
    const int region = ship->GetSpaceRegionId();
    ASSERT_TRUE(sfx.PlayHereAndForget(SDE_EXPLOSION2, region, Around(300, 45)));
    const SndID on = sfx.CreateSound(SDE_BEAM_LOOP_SOUND, shipId);
    sfx.Play(on, true);
    sfx.SetPitch(on, 150);
    sfx.Update();
    ASSERT_TRUE(sfx.FindSound(on)->idWav.IsValid());
    Advance(700);
    std::unique_ptr<DataBuffer> saved(Saved(sfx));
    const uint32_t savedAt = RealTime().GetTime();

    // The 96-byte image keeps its gaps.
    std::unique_ptr<DataBuffer> raw(Saved(sfx, true));
    const unsigned char* bytes = raw->Data();
    int32_t type = 0;
    double x = 0;
    std::memcpy(&type, bytes + 12 + 4, 4);
    std::memcpy(&x, bytes + 12 + 24, 8);
    EXPECT_EQ(SDE_EXPLOSION2, type);
    EXPECT_DOUBLE_EQ(Around(300, 45).x, x);

    Advance(5000);
    Sfx3DManagerDS restored;
    restored.Restore(saved.get());
    EXPECT_TRUE(saved->IsReadDone());
    EXPECT_EQ(savedAt, RealTime().GetTime()) << "the clock runs on from the writer's";
    ASSERT_EQ(2u, restored.SoundCount());
    const auto* sound = restored.FindSound(on);
    ASSERT_NE(nullptr, sound);
    EXPECT_TRUE(sound->idWav.IsNull()) << "the writer's voices name nothing here";
    EXPECT_EQ(150, sound->nFreq);
    EXPECT_TRUE(sound->bLoop);
    EXPECT_EQ(sfx.FindSound(on)->tmStart, sound->tmStart);
    EXPECT_EQ(std::vector<SndID>(sfx.ForgottenSounds().begin(), sfx.ForgottenSounds().end()),
              std::vector<SndID>(restored.ForgottenSounds().begin(), restored.ForgottenSounds().end()));
    EXPECT_EQ(*sfx.Bucket(shipId.Value()), *restored.Bucket(shipId.Value()));
    EXPECT_EQ(region, restored.ListenerRegion());
    EXPECT_EQ(2u, restored.RegionSoundCount(region));
    for (int i = 0; i < Sfx3DManagerDS::VOICES; ++i)
        EXPECT_TRUE(restored.Slot(SDE_BEAM_LOOP_SOUND, i).idSound.IsNull());
    restored.Update();
    EXPECT_TRUE(restored.FindSound(on)->idWav.IsValid()) << "a voice of its own at the next update";

    // The null manager reads the section and drops it; a real manager reads
    // a record written without one.
    saved->BeginRead();
    Sfx3DManagerNull null;
    null.Restore(saved.get());
    EXPECT_TRUE(saved->IsReadDone());
    std::unique_ptr<DataBuffer> empty(Saved(null));
    EXPECT_EQ(0u, empty->StoredDataSize());
    empty->Write(int32_t(7), 4);
    empty->BeginRead();
    Sfx3DManagerDS fresh;
    fresh.Restore(empty.get());
    EXPECT_EQ(0u, fresh.SoundCount());
    EXPECT_EQ(0u, empty->DataRead());
}

TEST_F(Sfx3DTest, DamagedStatesAreRefused) {
    Sfx3DManagerDS sfx;
    ASSERT_TRUE(sfx.SetPlayerObject(shipId));
    sfx.CreateSoundHere(SDE_CRASH, ship->GetSpaceRegionId(), Around(10, 0));
    std::unique_ptr<DataBuffer> saved(Saved(sfx, true));
    const std::vector<uint8_t> good(saved->Data(), saved->Data() + saved->StoredDataSize());
    auto put32 = [](std::vector<uint8_t> bytes, size_t at, int32_t v) {
        std::memcpy(bytes.data() + at, &v, 4);
        return bytes;
    };
    auto put16 = [](std::vector<uint8_t> bytes, size_t at, uint16_t v) {
        std::memcpy(bytes.data() + at, &v, 2);
        return bytes;
    };
    // Offsets in the untagged stream: marker 0, clock 4, count 8, image 12.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a sound type beyond the 19", put32(good, 12 + 4, NUMBER_OF_SOUND_ENUMS)},
        {"a region beyond the 172", put32(good, 12 + 12, 172)},
        {"a null handle", put16(good, 12, 0)},
        {"a count beyond the record", put32(good, 8, 1000000)},
        {"a listener region beyond the 172", put32(good, good.size() - 4 - 1 - 4 - 104 - 104 - 24 - 4, 500)},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 200)},
    };
    for (const Case& c : cases) {
        DataBuffer bad(c.bytes.data(), unsigned(c.bytes.size()));
        bad.SetUntagged();
        bad.SetChecked(true);
        bad.BeginRead();
        Sfx3DSavedState state;
        EXPECT_THROW(state.Read(&bad), DataBufferError) << c.what;
    }
    // More heard at once than the choice holds is held to 100.
    DataBuffer many(good.data(), unsigned(good.size()));
    many.SetUntagged();
    many.BeginRead();
    Sfx3DSavedState state;
    state.Read(&many);
    state.maxAudible = 500;
    DataBuffer again;
    again.SetUntagged();
    state.Write(&again);
    again.BeginRead();
    state.Read(&again);
    EXPECT_EQ(100, state.maxAudible);
}

// A game saved with sound and read back without it (and the other way
// round) goes on with the same world checksums.
TEST_F(Sfx3DTest, SavedGamesReadBackWhateverTheSoundSetting) {
    game->RunCycles(4);
    game->Universe(0).SoundManager().PlayHereAndForget(SDE_CRASH, ship->GetSpaceRegionId(), Around(10, 0));
    DataBuffer withSound;
    game->World().Process();
    game->World().Write(&withSound);
    auto runOn = [](StartedGame& g) {
        std::vector<uint32_t> sums;
        g.World().Update();
        g.World().Generate();
        g.World().Finish();
        sums.push_back(g.Checksums()[0]);
        for (int i = 0; i < 4; ++i) {
            g.RunCycle();
            sums.push_back(g.Checksums()[0]);
        }
        return sums;
    };
    const std::vector<uint32_t> expected = runOn(*game);
    game.reset();
    // Without a wave manager every universe has the null manager.
    WavManager::Destroy();
    {
        StartedGame silent(data, 1);
        silent.World().Read(&withSound);
        EXPECT_NE(nullptr, dynamic_cast<Sfx3DManagerNull*>(&silent.Universe(0).SoundManager()));
        silent.World().ClearCurrentUniverse();
        EXPECT_EQ(expected, runOn(silent));
    }
    waves = new RecordingWavManager;
    WavManager::Adopt(waves);
    StartedGame heard(data, 1);
    withSound.BeginRead();
    heard.World().Read(&withSound);
    EXPECT_NE(nullptr, dynamic_cast<Sfx3DManagerDS*>(&heard.Universe(0).SoundManager()));
    heard.World().ClearCurrentUniverse();
    EXPECT_EQ(expected, runOn(heard));
}
// Sounds never move the world: a game with the real manager computes what a
// game without one computes, cycle for cycle.
TEST_F(Sfx3DTest, AGameWithSoundComputesWhatAGameWithoutComputes) {
    auto run = [&] {
        std::vector<uint32_t> sums;
        StartedGame g(data, 1);
        for (int i = 0; i < 6; ++i) {
            g.RunCycle();
            g.Universe(0).SoundManager().Update();
            sums.push_back(g.Checksums()[0]);
        }
        return sums;
    };
    game.reset();
    const std::vector<uint32_t> heard = run();
    WavManager::Destroy();
    EXPECT_EQ(heard, run());
}

// A strike of the player's guns is heard: the fighter, put before a capital
// ship of its region and facing it, fires; each cycle the manager chooses
// what is heard, and the shots' strikes on the hull come to voices of the
// explosion sound they name, on top of the guns' own.
TEST_F(Sfx3DTest, ThePlayersStrikesAreHeardInTheCyclesMix) {
    auto* fighter = dynamic_cast<PhysicalThing*>(ship);
    ASSERT_NE(nullptr, fighter);
    PhysicalThing* target = nullptr;
    for (LocationThing* thing : game->Universe(0).GetSpaceRegion(ship->GetSpaceRegionId()).Members())
        if (auto* p = dynamic_cast<PhysicalThing*>(thing);
            p && p != fighter && p->GetGeneralType() == CAPITAL_GENERAL_TYPE && !target)
            target = p;
    ASSERT_NE(nullptr, target);
    // Half a ship's length off its centre plus 150, ahead of the fighter.
    const Vector3d<double> at = target->GetPosition();
    const double off = target->GetScaledSize() * 0.5 + 150.0;
    QevDoubleMatrix& m = fighter->TransformMatrix();
    m = QevDoubleMatrix();
    m.SetTranslation(at - Vector3d<double>(0, 0, off));
    fighter->SetPosition(at - Vector3d<double>(0, 0, off));
    if (auto* moving = dynamic_cast<MoveableThing*>(fighter))
        moving->SetLinearVelocity(Vector3d<double>(0, 0, 0));
    fighter->Move();

    const auto heardExplosions = [&] {
        int n = 0;
        for (const auto& [id, w] : waves->waves)
            n += w.file == dir / "t4.wav" && w.starts > 0 ? 1 : 0;
        return n;
    };
    const auto heardGuns = [&] {
        int n = 0;
        for (const auto& [id, w] : waves->waves)
            n += w.file == dir / "t0.wav" && w.starts > 0 ? 1 : 0;
        return n;
    };
    for (int c = 0; c < 60 && heardExplosions() == 0; ++c) {
        game->World().SetCurrentUniverse(0);
        fighter->SetPrimaryFiring(true);
        // Moved by hand: the lock-step check of its place, computed before
        // the move, is not to be made.
        fighter->SetChanged();
        game->World().ClearCurrentUniverse();
        game->RunCycle();
        game->Universe(0).SoundManager().Update();
        Advance(62);
    }
    EXPECT_GT(heardGuns(), 0) << "the guns fired";
    EXPECT_GT(heardExplosions(), 0) << "no strike was heard";
}


// A computer ship's strike on the player's own fighter is heard where it
// lands: an armed ship of the region, put behind the fighter and facing it,
// fires; the fighter's hull goes down and the strikes' explosion sound gets
// a voice at full volume, as a sound at the listener does.
TEST_F(Sfx3DTest, AComputerShipsStrikesOnThePlayersFighterAreHeardAtTheFighter) {
    auto* fighter = dynamic_cast<PhysicalThing*>(ship);
    ASSERT_NE(nullptr, fighter);
    PhysicalThing* attacker = nullptr;
    for (LocationThing* thing : game->Universe(0).GetSpaceRegion(ship->GetSpaceRegionId()).Members())
        if (auto* p = dynamic_cast<PhysicalThing*>(thing);
            p && p != fighter && !attacker && p->GetGeneralType() == FIGHTER_GENERAL_TYPE && p->GetWeaponInfo() &&
            p->GetWeaponInfo()->GetNumPrimaryWeapons() > 0)
            attacker = p;
    ASSERT_NE(nullptr, attacker) << "an armed computer fighter in the player's region";
    const Vector3d<double> at = fighter->GetPosition();
    const double behind = fighter->GetScaledSize() + attacker->GetScaledSize() + 60.0;
    // The guns sit off the centre line (a fighter's on its wings): the first
    // barrel of the first gun is put in line with the fighter's centre.
    const Vector3d<double>* firstBarrel = FirstBarrelOffset(*attacker);
    ASSERT_NE(nullptr, firstBarrel);
    const Vector3d<double> barrel = *firstBarrel;
    const Vector3d<double> from = at - Vector3d<double>(barrel.x, barrel.y, behind);
    // Both held still each cycle, the attacker's nose (+z) on the fighter.
    const auto place = [](PhysicalThing* p, const Vector3d<double>& where) {
        QevDoubleMatrix& m = p->TransformMatrix();
        m = QevDoubleMatrix();
        m.SetTranslation(where);
        p->SetPosition(where);
        if (auto* moving = dynamic_cast<MoveableThing*>(p))
            moving->SetLinearVelocity(Vector3d<double>(0, 0, 0));
        p->Move();
    };
    const double hullBefore = fighter->GetDamagePoints();
    // Voices of the explosion sound at the type's full volume under the
    // master volume: the sound stood within its least distance of the listener.
    const auto heardAtTheFighter = [&] {
        int n = 0;
        for (const auto& [id, w] : waves->waves)
            n += w.file == dir / "t4.wav" && w.starts > 0 && w.volume == TYPE_VOLUME * 50 / 100 ? 1 : 0;
        return n;
    };
    for (int c = 0; c < 80 && (heardAtTheFighter() == 0 || fighter->GetDamagePoints() >= hullBefore); ++c) {
        game->World().SetCurrentUniverse(0);
        place(fighter, at);
        place(attacker, from);
        attacker->SetPrimaryFiring(true);
        // Moved by hand: the lock-step check of their places, computed
        // before the move, is not to be made.
        fighter->SetChanged();
        attacker->SetChanged();
        game->World().ClearCurrentUniverse();
        game->RunCycle();
        game->Universe(0).SoundManager().Update();
        Advance(62);
    }
    EXPECT_LT(fighter->GetDamagePoints(), hullBefore) << "the fighter's hull was struck";
    EXPECT_GT(heardAtTheFighter(), 0) << "no strike was heard at the fighter";
}
