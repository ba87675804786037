// The sample melee flown by the program's own computer pilots, fighters that
// pick enemies and shoot at them: every universe of a game computes the same
// fight. Two universes at equal cycles of the same action history hold the
// same world; a state saved mid-fight and read back, and a recording and its
// playback, agree with the first run on every cycle's world checksum, also
// with the command AI and its mission running.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ai/AIPhysicalController.h"
#include "ai/behaviors/ShipBehaviorPrototypes.h"
#include "ai/strategies/AIPatrolStrategies.h"
#include "foundation/CockpitInfo.h"
#include "foundation/DataBuffer.h"
#include "net/GameRecording.h"
#include "net/Messenger.h"
#include "platform/sys/Files.h"
#include "foundation/GenericInputEventId.h"
#include "sim/CombatTally.h"
#include "sim/TurretShotTally.h"
#include "sim/MeleeScenario.h"
#include "sim/MultiverseSinglePlayer.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "tests/ai/CommandAI.h"
#include "tests/ai/ProgramPilots.h"
#include "tests/fakes/BehaviorDatabaseSandbox.h"
#include "tests/fakes/WholeGame.h"
#include "foundation/ThreadMessageTypes.h"
#include "objects/Fighter.h"
#include "objects/Ship.h"
#include "world/MeridanePlayer.h"

namespace {

constexpr int D = Messenger::CYCLE_DELAY;

class ComputerPilotsLockStep : public testing::Test {
protected:
    ComputerPilotsLockStep() {
        CombatTally::Reset();
        TurretShotTally::Reset();
    }
    ~ComputerPilotsLockStep() override {
        CombatTally::Reset();
        TurretShotTally::Reset();
    }

    GameFolder folder;
    BehaviorDatabaseSandbox behaviors;
    ShipBehaviorPrototypes prototypes;
    ProgramPilots pilots{MELEE_PILOT_CLASSES};

    // Plays a one-universe game to `end`, its recording switched on at cycle
    // `on`; the playback, which must begin at `from` (`beginning` says why
    // there), gives the played checksums cycle for cycle.
    void ExpectRecordingPlaysBackAsPlayed(int on, int from, int end, const char* beginning) {
        std::map<int, uint32_t> recorded;
        ASSERT_NO_FATAL_FAILURE(PlayRecorded(on, end, &recorded));
        ExpectPlaybackGives(recorded, from, end, beginning);
    }

    // Plays a one-universe game to `end`, recording from cycle `on`; its checksums by cycle.
    static void PlayRecorded(int on, int end, std::map<int, uint32_t>* recorded) {
        WholeGame game(1);
        ASSERT_TRUE(game.RunUntil(on));
        game.SetRecording(true);
        ASSERT_TRUE(game.RunUntil(end));
        *recorded = game.ChecksumsByCycle(0);
    }

    // The recording played back from `from` gives `recorded` cycle for cycle.
    void ExpectPlaybackGives(const std::map<int, uint32_t>& recorded, int from, int end, const char* beginning) {
        const std::map<int, uint32_t> replayed = PlayBackRecording(folder, 0, from, end);
        ASSERT_FALSE(replayed.empty()) << beginning;
        for (int c = from; c < end; ++c)
            ASSERT_EQ(recorded.at(c), replayed.at(c)) << "cycle " << c;
    }

    // Runs a game of two universes for `run` cycles, `beforeCycle` giving
    // each cycle's input, and checks that universe 1 holds, D cycles later,
    // the world universe 0 held at every cycle.
    static void ExpectTwoUniversesAgree(int run, const std::function<void(WholeGame&, int)>& beforeCycle) {
        WholeGame game(2);
        std::map<int, uint32_t> digests[2];
        int lastCompleted[2] = {-1, -1};
        for (int i = 0; i < run; ++i) {
            beforeCycle(game, i);
            ASSERT_TRUE(game.RunCycle());
            for (int u = 0; u < 2; ++u) {
                const int completed = game.Universe(u).GameCycle() - 1;
                if (completed >= 0 && completed != lastCompleted[u])
                    digests[u][completed] = game.ThingsDigest(u);
                lastCompleted[u] = completed;
            }
        }
        int compared = 0;
        for (const auto& [h, sum] : digests[0]) {
            const auto later = digests[1].find(h + D);
            if (later == digests[1].end())
                continue;
            ASSERT_EQ(sum, later->second) << "universe 0 at cycle " << h << ", universe 1 at cycle " << h + D;
            compared += 1;
        }
        EXPECT_EQ(run - 2 * D, compared);
    }

    // The player's input of a cycle: fly at the start region's destroyer (a
    // ship of the player's own side with turrets) and fire on it in bursts
    // from cycle 100. It follows from the world the cycle starts from.
    static void FlyAtTheDestroyerAndFire(WholeGame& game, int cycle) {
        constexpr int DESTROYER = 28;
        game.SteerTowards(DESTROYER);
        game.Press(GIE_PRIMARYGUN, cycle > 100 && (cycle / 20) % 2 == 0);
    }
};

TEST_F(ComputerPilotsLockStep, TwoUniversesFightTheSameFightAtEqualCyclesOfTheSameHistory) {
    ExpectTwoUniversesAgree(900, [](WholeGame&, int) {});
    EXPECT_GT(CombatTally::Total().shots, 0) << "the computer's fighters fire";
    EXPECT_GT(CombatTally::Total().hits, 0) << "and hit";
}

// What the summary of a run counts, every line of it.
struct SummaryCounts {
    std::vector<int> bySide; // shots, hits, destroyed of each side in turn
    int turretShots = 0;
    int peopleHits = 0, peopleDestroyed = 0, peopleHitsByPeople = 0;
    bool operator==(const SummaryCounts&) const = default;
};

void PrintTo(const SummaryCounts& c, std::ostream* os) {
    int shots = 0, hits = 0;
    for (size_t i = 0; i + 1 < c.bySide.size(); i += 3)
        shots += c.bySide[i], hits += c.bySide[i + 1];
    *os << "computer shots " << shots << ", hits " << hits << "; turret shots " << c.turretShots
        << "; people's hits " << c.peopleHits << " (" << c.peopleHitsByPeople << " by people)";
}

SummaryCounts CountsNow() {
    SummaryCounts counts;
    for (int side = 0; side < CombatTally::SIDES; ++side)
        for (int n : {CombatTally::Side(side).shots, CombatTally::Side(side).hits, CombatTally::Side(side).destroyed})
            counts.bySide.push_back(n);
    counts.turretShots = TurretShotTally::Shots();
    counts.peopleHits = CombatTally::People().hits;
    counts.peopleDestroyed = CombatTally::People().destroyed;
    counts.peopleHitsByPeople = CombatTally::PeopleByPeople().hits;
    return counts;
}

// The programs of a two-player game: the host's runs universe 0 as its own,
// the guest's universe 1, each its own universe D cycles ahead of its copy
// of the other. Both end at the same cycle of their own, as a timed game
// ends: their run summaries count the same. The computer's ships fire and
// hit in their own universe, which both programs run, and what one program
// alone ran at the end is not counted.
TEST_F(ComputerPilotsLockStep, EveryProgramOfAGameCountsTheSameShotsAndHits) {
    constexpr int UNTIL = 700;
    SummaryCounts program[2];
    for (int local = 0; local < 2; ++local) {
        CombatTally::Reset();
        TurretShotTally::Reset();
        WholeGame game(2, local);
        ASSERT_TRUE(game.RunUntil(UNTIL));
        ASSERT_EQ(UNTIL - D, game.Universe(1 - local).GameCycle()) << "the other universe's copy lags";
        CombatTally::EndGame(game.World());
        program[local] = CountsNow();
        EXPECT_GT(CombatTally::Total().shots, 0) << "the computer's fighters fire, local universe " << local;
        EXPECT_GT(CombatTally::Total().hits, 0) << "and hit, local universe " << local;
    }
    EXPECT_EQ(program[0], program[1]);
}

TEST_F(ComputerPilotsLockStep, AGameSavedMidFightGoesOnAsTheSavedOne) {
    constexpr int SAVE_AT = 300, UNTIL = 700;
    WholeGame game(1);
    ASSERT_TRUE(game.RunUntil(SAVE_AT));
    DataBuffer save(3000000);
    const int savedAt = game.RunCycleSaving(&save);
    ASSERT_EQ(SAVE_AT, savedAt);
    ASSERT_TRUE(game.RunUntil(UNTIL));
    EXPECT_GT(CombatTally::Total().shots, 0);
    const std::map<int, uint32_t> first = game.ChecksumsByCycle(0);

    const size_t mark = game.ChecksumsOf(0).size();
    ASSERT_TRUE(game.Read(&save));
    ASSERT_EQ(savedAt, game.LocalCycle());
    ASSERT_TRUE(game.RunUntil(UNTIL));
    const std::map<int, uint32_t> again = game.ChecksumsByCycle(0, mark);
    for (int c = SAVE_AT + 1; c < UNTIL; ++c)
        ASSERT_EQ(first.at(c), again.at(c)) << "cycle " << c;
}

TEST_F(ComputerPilotsLockStep, APlaybackOfAFightGivesTheSameChecksumsEveryCycle) {
    const int from = 2 * D;
    const int end = 700;
    std::map<int, uint32_t> recorded;
    ASSERT_NO_FATAL_FAILURE(PlayRecorded(from, end, &recorded));
    EXPECT_GT(CombatTally::Total().shots, 0);
    ASSERT_TRUE(plat::FindFileNoCase(GameRecording::FilePath(0)));
    ExpectPlaybackGives(recorded, from, end, "the playback begins where the recording did");
}

// The player flies at the destroyer of the start region, a ship of the
// player's own side with turrets, and fires on it in bursts: the destroyer
// turns its turrets on the player. Fires start and go out on its hull the
// while, and it keeps its turrets (a fire once took a turret's number and
// took the turret with it when it went out). A state saved while the turrets
// fire goes on as the saved one.
TEST_F(ComputerPilotsLockStep, ADestroyerShotAtByThePlayerAnswersWithItsTurrets) {
    constexpr int SAVE_AT = 420, UNTIL = 700;
    WholeGame game(1);
    const auto steer = [&game] { FlyAtTheDestroyerAndFire(game, game.LocalCycle()); };
    const auto run = [&](int until) {
        while (game.LocalCycle() < until) {
            steer();
            if (!game.RunCycle())
                return false;
        }
        return true;
    };
    ASSERT_TRUE(run(SAVE_AT));
    DataBuffer save(3000000);
    steer();
    const int savedAt = game.RunCycleSaving(&save);
    ASSERT_EQ(SAVE_AT, savedAt);
    ASSERT_GT(TurretShotTally::Shots(), 0) << "the destroyer's turrets fire at the player";
    ASSERT_TRUE(run(UNTIL));
    const std::map<int, uint32_t> first = game.ChecksumsByCycle(0);

    const size_t mark = game.ChecksumsOf(0).size();
    ASSERT_TRUE(game.Read(&save));
    ASSERT_EQ(savedAt, game.LocalCycle());
    ASSERT_TRUE(run(UNTIL));
    const std::map<int, uint32_t> again = game.ChecksumsByCycle(0, mark);
    for (int c = savedAt + 1; c < UNTIL; ++c)
        ASSERT_EQ(first.at(c), again.at(c)) << "cycle " << c;
}

// The destroyer's pilot thinks in the destroyer's own universe only; its
// turrets aim and fire alike in every universe all the same.
TEST_F(ComputerPilotsLockStep, TwoUniversesSeeTheDestroyersTurretsAnswerAlike) {
    ExpectTwoUniversesAgree(600, FlyAtTheDestroyerAndFire);
    EXPECT_GT(TurretShotTally::Shots(), 0) << "the destroyer's turrets fire";
}

// The mission's second stage (after 30 s) sends the raiders waiting in
// hyperspace against region 8: they pass its beacon's vortex and come out
// in the region within the first minute.
TEST_F(ComputerPilotsLockStep, TheMissionsRaidersComeOutOfHyperspaceInRegion8) {
    constexpr int RAIDER_FIGHTER = 96;
    CommandAIRegistered commandAI;
    WholeGame game(1);
    const auto raidersThere = [&game] {
        int count = 0;
        game.World().SelectLocalUniverse();
        for (LocationThing* thing : game.Universe(0).GetSpaceRegion(RAIDER_BEACON_REGION).Members())
            count += thing->GetExactType() == RAIDER_FIGHTER;
        game.World().ClearCurrentUniverse();
        return count;
    };
    int cycle = 0;
    for (; cycle < 1000 && raidersThere() == 0; ++cycle)
        ASSERT_TRUE(game.RunCycle());
    EXPECT_GT(raidersThere(), 0) << "no raider reached region 8 in " << cycle << " cycles";
    EXPECT_LT(cycle, 1000);
}

// With the command AI and the mission running (the raiders come out in
// region 8 and fight there from about cycle 1000), a game saved at any cycle
// goes on as the saved one: whatever its pilots read afterwards (their
// nearby lists, the regions' sweeps and the things' last nearby answers) is
// what the saved game held. The saves fall at different phases of the
// regions' 16-cycle sweep.
void ExpectSavesGoOnAsTheOriginal(const std::vector<int>& savedAt) {
    constexpr int COMPARED = 300;
    CommandAIRegistered commandAI;
    WholeGame game(1);
    std::vector<std::unique_ptr<DataBuffer>> saves;
    for (int at : savedAt) {
        ASSERT_TRUE(game.RunUntil(at));
        saves.push_back(std::make_unique<DataBuffer>(3000000));
        ASSERT_EQ(at, game.RunCycleSaving(saves.back().get()));
    }
    ASSERT_TRUE(game.RunUntil(savedAt[savedAt.size() - 1] + COMPARED));
    EXPECT_GT(CombatTally::Total().shots, 0);
    const std::map<int, uint32_t> first = game.ChecksumsByCycle(0);

    for (size_t i = 0; i < savedAt.size(); ++i) {
        const size_t mark = game.ChecksumsOf(0).size();
        ASSERT_TRUE(game.Read(saves[i].get()));
        ASSERT_EQ(savedAt[i], game.LocalCycle());
        ASSERT_TRUE(game.RunUntil(savedAt[i] + COMPARED));
        const std::map<int, uint32_t> again = game.ChecksumsByCycle(0, mark);
        for (int c = savedAt[i] + 1; c < savedAt[i] + COMPARED; ++c)
            ASSERT_EQ(first.at(c), again.at(c)) << "saved at " << savedAt[i] << ", cycle " << c;
    }
}

// Two tests of four saves each rather than one of eight, so that each stays
// well inside the time a test may take under the sanitizers.
TEST_F(ComputerPilotsLockStep, WithTheMissionRunningAGameSavedAtAnyCycleGoesOnAsTheSavedOne) {
    ExpectSavesGoOnAsTheOriginal({150, 400, 650, 900});
}

// The saves at 1025, 1150 and 1237 fall while a vortex in region 54 watches
// a mission fighter it takes through at cycle 1278: the vortex's watched
// ships are saved with it.
TEST_F(ComputerPilotsLockStep, WithTheMissionRunningAGameSavedDuringTheRaidersFightGoesOnAsTheSavedOne) {
    ExpectSavesGoOnAsTheOriginal({1025, 1150, 1237, 1400});
}

// Actions made while a cycle's actions run (the dead player's countdown to a
// new fighter files itself again every cycle) wait for the next cycle when
// the game is saved, and are saved with it: the raider wing of the start
// region destroys the player's fighter at about cycle 889, and a game saved
// during the countdown that follows gives the player the new fighter at the
// same cycle as the original.
TEST_F(ComputerPilotsLockStep, AGameSavedWhileTheDeadPlayerWaitsForANewFighterGoesOnAsTheSavedOne) {
    ExpectSavesGoOnAsTheOriginal({895});
}

// A recording switched on late, with the mission's raiders about to fight,
// plays back as it was played, cycle for cycle.
TEST_F(ComputerPilotsLockStep, WithTheMissionRunningARecordingStartedLatePlaysBackAsPlayed) {
    constexpr int FROM = 899, END = 1250;
    CommandAIRegistered commandAI;
    ExpectRecordingPlaysBackAsPlayed(FROM, FROM, END, "the playback begins where the recording did");
}

// The save a recording starts from cannot be made while the player's
// destroyed fighter's end waits for the next cycle (cycle 889, where no save
// holds it): it is made at the next cycle that can be saved, the recording
// begins there with it, and plays back as it was played.
TEST_F(ComputerPilotsLockStep, ARecordingSwitchedOnWhenNoSaveCanBeMadeBeginsWithItsSaveAndPlaysBackAsPlayed) {
    constexpr int ON = 889, END = 1015;
    CommandAIRegistered commandAI;
    ExpectRecordingPlaysBackAsPlayed(ON, ON + 1, END, "the playback begins a cycle after the switch, with the save");
}

// The application's notices of the local player's life and death, as the
// death layer follows them.
std::vector<int> lifeNotices;
void RecordLifeNotice(int type, int, int, int) {
    if (type == APP_MSG_PLAYER_ALIVE || type == APP_MSG_PLAYER_DEAD)
        lifeNotices.push_back(type);
}

class SampleCombatGame : public ComputerPilotsLockStep {
protected:
    SampleCombatGame() {
        lifeNotices.clear();
        MeridanePlayer::SetNoticeTargets(RecordLifeNotice, nullptr);
        folder.Settings().SetApplicationMode(APPLICATIONMODE_COMBAT);
    }
    ~SampleCombatGame() override {
        MeridanePlayer::SetNoticeTargets(nullptr, nullptr);
        lifeNotices.clear();
    }

    // The ship the local player flies, or null between two lives.
    static Ship* PlayersShip(WholeGame& game) {
        ObjId id;
        LocationThing* ship = nullptr;
        if (game.Universe(0).GetPlayer(0).GetPlayerShipId(&id))
            game.Universe(0).GetPointer(id, &ship);
        return dynamic_cast<Ship*>(ship);
    }

    // Whether the local player flies a ship, and another than `before`.
    static bool FliesAnotherShip(WholeGame& game, const ObjId& before) {
        const Ship* ship = PlayersShip(game);
        return ship != nullptr && ship->GetId() != before;
    }

    // Runs from `cycle` until the local player flies another ship than
    // `before`, ten seconds at most; answers the cycle reached.
    static int RunUntilAnotherShipFlies(WholeGame& game, const ObjId& before, int cycle) {
        const int from = cycle;
        for (; cycle < from + 10 * 16 && !FliesAnotherShip(game, before); ++cycle)
            EXPECT_TRUE(game.RunCycle());
        return cycle;
    }

    // The computer's fighters of another side than the player's ship's
    // whose pilots have that ship as their target.
    static int FightersAfter(WholeGame& game, const Ship& ship) {
        int count = 0;
        game.World().SelectLocalUniverse();
        for (LocationThing* thing : game.Universe(0).GetSpaceRegion(ship.GetSpaceRegionId()).Members()) {
            auto* other = dynamic_cast<Fighter*>(thing);
            if (!other || other == &ship || other->GetRaceType() == ship.GetRaceType() ||
                !other->GetPhysicalController())
                continue;
            count += other->GetPhysicalController()->GetCurrentTarget() == ship.GetId();
        }
        game.World().ClearCurrentUniverse();
        return count;
    }
};

} // namespace

// A player who starts a combat game and does nothing meets a fight: computer
// fighters of another side take the player's fighter for their target at
// once, reach it within the first minute and destroy it; the player is told of the death and, a few
// seconds later, flies a new fighter.
TEST_F(SampleCombatGame, ThePlayersFighterFlownByNoOneIsAttackedDestroyedAndFliesAgain) {
    constexpr int MINUTE = 60 * 16;
    constexpr int LIMIT = 4 * MINUTE;
    CommandAIRegistered commandAI;
    WholeGame game(1);
    ASSERT_TRUE(game.RunCycle());
    Ship* first = PlayersShip(game);
    ASSERT_NE(nullptr, first);
    const ObjId firstId = first->GetId();
    ASSERT_EQ(WholeGame::FIGHTER_REGION, first->GetSpaceRegionId());

    int attackers = 0;
    int cycle = 1;
    for (; cycle < MINUTE && attackers == 0; ++cycle) {
        ASSERT_TRUE(game.RunCycle());
        ASSERT_EQ(first, PlayersShip(game)) << "destroyed before anyone was seen to attack it";
        attackers = FightersAfter(game, *first);
    }
    EXPECT_GT(attackers, 0) << "no fighter of another side took the player's fighter for its target";

    for (; cycle < LIMIT && lifeNotices.empty(); ++cycle)
        ASSERT_TRUE(game.RunCycle());
    ASSERT_EQ(std::vector<int>{APP_MSG_PLAYER_DEAD}, lifeNotices)
        << "the player's fighter still flies after " << cycle / 16 << " s";
    EXPECT_EQ(1, game.Universe(0).GetPlayer(0).GetDeaths());

    // A new fighter, a few seconds later.
    const int died = cycle;
    cycle = RunUntilAnotherShipFlies(game, firstId, cycle);
    EXPECT_EQ((std::vector<int>{APP_MSG_PLAYER_DEAD, APP_MSG_PLAYER_ALIVE}), lifeNotices);
    ASSERT_TRUE(FliesAnotherShip(game, firstId))
        << "the player flies no new fighter " << (cycle - died) / 16 << " s after the death";
    EXPECT_TRUE(PlayersShip(game)->IsFlownByPlayer());
}

// A new player needs time to find throttle, stick and guns before the first
// fight: the start region's raiders reach a fighter flown by no one after
// about 20 s, and within the first minute, and it lives 45 s and more on
// average. The draws of the game (where shots strike, what burns) come from
// its seed; four seeds give four fights.
TEST_F(SampleCombatGame, AnIdleFightersFirstFightComesAfterTwentySecondsAndWithinAMinute) {
    constexpr int SECOND = 16;
    constexpr int LIMIT = 3 * 60 * SECOND;
    const int seeds[] = {Multiverse::GAME_SEED, 1, 4242, 65000};
    CommandAIRegistered commandAI;
    int lives = 0;
    for (int seed : seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        lifeNotices.clear();
        WholeGame game(1, 0, WholeGame::NO_START_REGION, seed);
        ASSERT_TRUE(game.RunCycle());
        ASSERT_NE(nullptr, PlayersShip(game));
        const ObjId first = PlayersShip(game)->GetId();
        int firstHit = -1;
        int cycle = 1;
        for (; cycle < LIMIT && lifeNotices.empty(); ++cycle) {
            ASSERT_TRUE(game.RunCycle());
            const Ship* ship = PlayersShip(game);
            if (firstHit < 0 && ship && ship->GetId() == first && ship->GetCockpitHullValue() < 1.0)
                firstHit = cycle;
        }
        ASSERT_EQ(std::vector<int>{APP_MSG_PLAYER_DEAD}, lifeNotices) << "alive after " << cycle / SECOND << " s";
        ASSERT_GE(firstHit, 0) << "destroyed unhit";
        std::printf("seed %5d: first hit at cycle %d (%.1f s), destroyed at cycle %d (%.1f s)\n", seed, firstHit,
                    double(firstHit) / SECOND, cycle, double(cycle) / SECOND);
        EXPECT_GE(firstHit, 20 * SECOND) << "hit " << firstHit / SECOND << " s after the start";
        EXPECT_LT(firstHit, 60 * SECOND) << "no fight within the first minute";
        lives += cycle;
    }
    EXPECT_GE(lives / int(std::size(seeds)), 45 * SECOND) << "an idle fighter lives " << lives / 4 / SECOND
                                                          << " s on average";
}

// The player picks a target, selects it, picks another and loses the
// fighter: the new fighter starts without a target, and nothing is left
// marked as its target or its selection (the target's picture and markers
// would stay with its name and distance blank).
TEST_F(SampleCombatGame, ANewFighterAfterADeathShowsNoTargetOfTheDestroyedOne) {
    constexpr int LIMIT = 3 * 60 * 16;
    CommandAIRegistered commandAI;
    WholeGame game(1);
    ASSERT_TRUE(game.RunCycle());
    const ObjId firstId = PlayersShip(game)->GetId();
    // The things this program marks as the player's target and as selected.
    struct Marks {
        int targeted = 0, selected = 0;
    };
    const auto marks = [&game] {
        Marks count;
        game.World().SelectLocalUniverse();
        for (int region = 0; region < NUMBER_OF_SPACE_REGIONS; ++region)
            for (LocationThing* thing : game.Universe(0).GetSpaceRegion(region).Members()) {
                count.targeted += thing->IsTargeted();
                count.selected += thing->IsSelected();
            }
        game.World().ClearCurrentUniverse();
        return count;
    };
    const auto shownTarget = [&game] {
        CockpitInfo info;
        game.World().SelectLocalUniverse();
        if (Ship* ship = PlayersShip(game))
            ship->FillCockpitInfo(&info);
        game.World().ClearCurrentUniverse();
        return info.targetType;
    };
    // Each key held one cycle, a few cycles apart (the choice takes effect
    // when its event runs).
    const struct {
        int at, key;
    } keys[] = {{2, GIE_TARGETNEXT}, {12, GIE_SELECTCURRENTTARGET}, {22, GIE_TARGETNEXT}};
    int cycle = game.LocalCycle();
    for (; cycle < 40; ++cycle) {
        for (const auto& k : keys)
            if (cycle == k.at || cycle == k.at + 1)
                game.Press(k.key, cycle == k.at);
        ASSERT_TRUE(game.RunCycle());
    }
    const Marks before = marks();
    ASSERT_EQ(1, before.targeted) << "the picked target is marked";
    ASSERT_EQ(1, before.selected) << "and the one selected before it";
    ASSERT_NE(-1, shownTarget()) << "and named in the cockpit";

    for (; cycle < LIMIT && lifeNotices.empty(); ++cycle)
        ASSERT_TRUE(game.RunCycle());
    ASSERT_EQ(std::vector<int>{APP_MSG_PLAYER_DEAD}, lifeNotices);
    RunUntilAnotherShipFlies(game, firstId, cycle);
    ASSERT_TRUE(FliesAnotherShip(game, firstId));
    for (int settle = 0; settle < 4; ++settle)
        ASSERT_TRUE(game.RunCycle());
    EXPECT_EQ(-1, shownTarget()) << "the new fighter starts without a target";
    const Marks after = marks();
    EXPECT_EQ(0, after.targeted) << "so nothing is shown as its target";
    EXPECT_EQ(0, after.selected) << "nor as selected";
}

// A fighter of the player's own side that the player locks on to from close
// by answers: it attacks the player's fighter, and when its response is left
// with no task (its target destroyed) it goes back to its patrol, the game
// running on, instead of stopping at a check that the response had ended.
TEST_F(SampleCombatGame, AFriendlyFighterLockedOnToAnswersAndPatrolsAgainWhenItsTargetIsGone) {
    constexpr int LOCK_AT = 100, LIMIT = 1500;
    CommandAIRegistered commandAI;
    WholeGame game(1);
    // What the patrol of the fighter `id` is at, and at whom; unknown when
    // the fighter is gone or flies no patrol.
    struct Answer {
        bool patrols = false;
        int state = AI_INVALID_RESPONSE_FTR_PATROL_STATE;
        ObjId target;
    };
    const auto answerOf = [&game](const ObjId& id) {
        Answer answer;
        game.World().SelectLocalUniverse();
        LocationThing* thing = nullptr;
        if (game.Universe(0).IsValid(id) && game.Universe(0).GetPointer(id, &thing) && thing)
            if (auto* pilot = dynamic_cast<AIPhysicalController*>(thing->GetMyController()))
                if (auto* patrol = dynamic_cast<const AIPatrolFighterStrategy*>(pilot->CurrentStrategy())) {
                    answer.patrols = true;
                    answer.state = patrol->StrategyState();
                    answer.target = pilot->GetCurrentTarget();
                }
        game.World().ClearCurrentUniverse();
        return answer;
    };
    ObjId friendly, playersFirst;
    int answeredAt = -1, diedAt = -1, patrolsAgainAt = -1;
    int cycle = 0;
    for (; cycle < LIMIT && lifeNotices.size() < 2; ++cycle) {
        if (cycle == LOCK_AT || cycle == LOCK_AT + 1)
            game.Press(GIE_TARGETNEXT, cycle == LOCK_AT);
        ASSERT_TRUE(game.RunCycle()) << "cycle " << cycle;
        if (cycle == LOCK_AT + 8) {
            CockpitInfo info;
            game.World().SelectLocalUniverse();
            Ship* ship = PlayersShip(game);
            ship->FillCockpitInfo(&info);
            friendly = ship->GetCurrentTargetId();
            playersFirst = ship->GetId();
            game.World().ClearCurrentUniverse();
            ASSERT_EQ(MultiverseSinglePlayer::SKY_VANE_EXACT_TYPE, info.targetType)
                << "the nearest ship is a fighter of the formation ahead, of the player's own type";
            ASSERT_TRUE(answerOf(friendly).patrols) << "and flies its patrol";
        }
        if (cycle <= LOCK_AT + 8)
            continue;
        if (diedAt < 0 && !lifeNotices.empty())
            diedAt = cycle;
        // The answer, then (once the target is gone) the patrol without it.
        const Answer answer = answerOf(friendly);
        if (answeredAt < 0 && diedAt < 0 && answer.state == AI_LOCKON_KILL_RESPONSE_FTR_PATROL_STATE &&
            answer.target == playersFirst)
            answeredAt = cycle;
        if (answeredAt >= 0 && diedAt >= 0 && patrolsAgainAt < 0 && answer.patrols &&
            answer.state == AI_PATROLLING_RESPONSE_FTR_PATROL_STATE && answer.target != playersFirst)
            patrolsAgainAt = cycle;
    }
    EXPECT_EQ((std::vector<int>{APP_MSG_PLAYER_DEAD, APP_MSG_PLAYER_ALIVE}), lifeNotices)
        << "after " << cycle << " cycles";
    EXPECT_GE(answeredAt, 0) << "the fighter locked on to never took the player's fighter for its target";
    EXPECT_GE(patrolsAgainAt, 0) << "the fighter locked on to did not patrol again after the player's fighter was "
                                    "destroyed (at cycle "
                                 << diedAt << ")";
}

// Over the first minute every side whose computer fighters fire scores hits:
// each wing of the sample game meets fighters of another side before any
// capital ship, which its pilots would hold many of its radii off, beyond
// their guns' reach.
TEST_F(SampleCombatGame, EverySideWhoseFightersFireHitsWithinAMinute) {
    CommandAIRegistered commandAI;
    WholeGame game(1);
    ASSERT_TRUE(game.RunUntil(60 * 16));
    int firing = 0;
    for (int side = 0; side < CombatTally::SIDES; ++side) {
        const CombatTally::Count& count = CombatTally::Side(side);
        if (count.shots == 0)
            continue;
        ++firing;
        EXPECT_GT(count.hits, 0) << "side " << side << " fired " << count.shots << " shots";
    }
    EXPECT_GE(firing, 4) << "the raiders, the Umbrane, the humans and the Quelvar fight";
}
