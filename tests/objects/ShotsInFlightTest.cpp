// Cannon shots in a running game of two universes: a ship fires while its
// trigger is held, the shots fly, strike the nearest thing in their path and
// damage it and set it burning in every universe; two runs of the same game
// compute the same worlds cycle by cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "net/Messenger.h"
#include "objects/EnergyBeam.h"
#include "objects/EnergyBeamWeapon.h"
#include "objects/Fire.h"
#include "objects/FireDatabase.h"
#include "objects/PlasmaCannon.h"
#include "objects/Projectile.h"
#include "objects/WeaponInfo.h"
#include "sim/CollisionModel.h"
#include "sim/CombatTally.h"
#include "sim/Multiverse.h"
#include "sim/ObjectActions.h"
#include "sim/PhysicalActions.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "sim/WeaponActions.h"
#include "tests/fakes/FakeDataController.h"
#include "tests/fakes/MeleeGame.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/objects/EffectWorld.h"
#include "tests/world/HullWorld.h"
#include "world/InitialState.h"
#include "world/ObjectArray.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"

namespace {

using V = Vector3d<double>;

constexpr int HULL_TYPE = 40;
constexpr int SHOT_TYPE = 1;
constexpr int REGION = 3;
constexpr int EMITTER_TYPE = 13;

using hull_world::BoxModel;
using hull_world::DefineHull;
using hull_world::Hull;

// Two universes with armed hulls, cannon shots and the actions they need; a
// hull burns for two seconds where a shot strikes it.
struct ShotWorld {
    ShotWorld() : game(2), model(BoxModel()) {
        ObjectDatabaseTestAccess::SetCollisionModel(HULL_TYPE, model.get());
        DefineHull(hull);
        hull.hasWeapons = true;
        WeaponMount& gun = hull.weaponMounts[0];
        gun.weaponType = 0;
        gun.word = 1;
        gun.muzzles[0] = V(0, 0, 3);
        hull.Prepare();

        shot.objectClass = PROJECTILE_CLASS;
        shot.collisionType = VECTOR_COLLISION;
        shot.size = 1.0;
        shot.mass = shot.damagePoints = 1.0;
        shot.speed = 140.0;
        shot.lifetime = 40;
        shot.damage = 25;
        shot.impactStrength = 0.1;
        shot.Prepare();

        // A beam weapon on the secondary group.
        WeaponMount& beamMount = hull.weaponMounts[1];
        beamMount.weaponType = 8;
        beamMount.primary = false;
        beamMount.word = 1;
        beamMount.muzzles[0] = V(0, 1, 2);
        beamWeapon.weaponType = 8;
        beamWeapon.weaponClassType = ENERGY_BEAM_WEAPON_CLASS;
        beamWeapon.projectileType = EMITTER_TYPE;
        beamWeapon.maxAimAngles = V(30, 30, 30);
        emitter.objectClass = ENERGY_BEAM_EMITTER_CLASS_TYPE;
        emitter.collisionType = NO_COLLISION;
        emitter.size = 1.0;
        emitter.mass = emitter.damagePoints = 1.0;
        emitter.fullBeamLength = 100.0;
        emitter.hitStrength = 1.0;
        emitter.Prepare();
        beam.objectClass = ENERGY_BEAM_CLASS_TYPE;
        beam.isLocationThing = true;
        beam.collisionType = BEAM_COLLISION;
        beam.size = 1.0;

        cannon.weaponType = 0;
        cannon.weaponClassType = PLASMA_CANNON_WEAPON_CLASS;
        cannon.projectileType = SHOT_TYPE;
        cannon.rechargePerCycle = 6;
        cannon.energyPerShot = 100;
        cannon.maxEnergy = 600;
        cannon.refireCycles = 4;

        fireDefinition.objectClass = FIRE_CLASS;
        fireDir.Write("FIRa.txt", EffectWorld::FireFile(2.0, "default"));
        TheFireDatabase().LoadDatabase(fireDir.Path().string(), {});
    }
    ~ShotWorld() {
        game.world().DestroyUniverses();
        ObjectDatabaseTestAccess::ClearCollisionModels();
        TheFireDatabase().ReleaseDatabase();
    }

    // A hull in both universes under one id of universe `owner`, facing +Z
    // or, turned about, -Z.
    ObjId Create(const V& position, int race = -1, int owner = 0, bool turned = false) {
        game.world().SetCurrentUniverse(owner);
        const ObjId id = game.Universe(owner).GetInternalId();
        for (int u = 0; u < 2; ++u) {
            game.world().SetCurrentUniverse(u);
            MoveableInitialState state;
            state.exactType = HULL_TYPE;
            state.objectId = id;
            if (turned)
                state.transform.RotateAboutYAxis(180.0);
            state.transform.SetTranslation(position);
            state.spaceRegionId = REGION;
            state.raceType = race;
            auto* thing = new Hull(&state);
            thing->ApplyDefinition();
            thing->Move();
            game.Universe(u).AddObject(thing);
        }
        game.world().ClearCurrentUniverse();
        return id;
    }
    Hull* In(int u, const ObjId& id) {
        Hull* thing = nullptr;
        game.Universe(u).GetTypedPointer(id, &thing);
        return thing;
    }
    // The trigger is pulled in the universe of the ship's player.
    void Trigger(const ObjId& ship, bool on) {
        game.world().SetCurrentUniverse(ship.GetPlayerNum());
        In(ship.GetPlayerNum(), ship)->SetPrimaryFiring(on);
        game.world().ClearCurrentUniverse();
    }
    void RunCycles(int cycles) {
        for (int c = 0; c < cycles; ++c) {
            ASSERT_TRUE(game.RunCycle());
            for (int u = 0; u < 2; ++u)
                sums[u][game.Universe(u).GameCycle()] = game.world().UniverseChecksum(u);
        }
    }

    MeleeGame game;
    std::unique_ptr<CollisionModel> model;
    Hull hullPrototype{FIGHTER_CLASS, Hull::MADE_ONLY};
    Projectile projectilePrototype{PROJECTILE_CLASS};
    PlasmaCannon cannonPrototype{PLASMA_CANNON_WEAPON_CLASS};
    CreateObjectAction createPrototype{CREATE_OBJECT_ACTION_TYPE};
    Fire firePrototype{FIRE_CLASS};
    FireDefinition fireDefinition{FIRE_EXACT_TYPE, FIRE_DEFINITION_ID};
    TempDir fireDir;
    CreateProjectilesAction projectilesPrototype{CREATE_PROJECTILES_ACTION_TYPE};
    ObjectCollideAction collidePrototype{OBJECT_COLLIDE_ACTION_TYPE};
    BeamEmitter emitterPrototype{ENERGY_BEAM_EMITTER_CLASS_TYPE};
    EnergyBeam beamPrototype{ENERGY_BEAM_CLASS_TYPE};
    EnergyBeamWeapon beamWeaponPrototype{ENERGY_BEAM_WEAPON_CLASS};
    CreateEnergyBeamAction createBeamPrototype{CREATE_ENERGY_BEAM_ACTION_TYPE};
    SetEnergyBeamLengthAction beamLengthPrototype{SET_ENERGY_BEAM_LENGTH_ACTION_TYPE};
    DetatchComponentAction detachPrototype{DETATCH_COMPONENT_ACTION_TYPE};
    MoveableDefinition hull{HULL_TYPE, 1};
    BeamEmitterDefinition emitter{EMITTER_TYPE, 3};
    EnergyBeamDefinition beam{ENERGY_BEAM_EXACT_TYPE, 4};
    EnergyBeamWeaponDefinition beamWeapon{8};
    ProjectileDefinition shot{SHOT_TYPE, 2};
    PlasmaCannonDefinition cannon{0};
    std::map<int, uint32_t> sums[2];
};

// The ship at the origin faces +Z; two targets stand in its line of fire.
struct Duel : ShotWorld {
    Duel() {
        RunCycles(Messenger::CYCLE_DELAY + 1); // every universe runs from here on
        ship = Create(V(0, 0, 0));
        near = Create(V(0, 0, 40));
        far = Create(V(0, 0, 80));
    }
    ObjId ship, near, far;
};

} // namespace

TEST(ShotsInFlight, AHeldTriggerFiresShotsThatStrikeTheNearestThingInEveryUniverse) {
    Duel duel;
    duel.Trigger(duel.ship, true);
    duel.RunCycles(20);
    duel.Trigger(duel.ship, false);
    duel.RunCycles(90);
    const double nearDamage = duel.In(0, duel.near)->GetDamagePoints();
    EXPECT_LT(nearDamage, 1000.0) << "the near target was struck";
    EXPECT_EQ(0.0, std::fmod(1000.0 - nearDamage, 25.0)) << "by whole shots";
    for (int u = 0; u < 2; ++u) {
        EXPECT_EQ(nearDamage, duel.In(u, duel.near)->GetDamagePoints()) << u;
        EXPECT_EQ(1000.0, duel.In(u, duel.far)->GetDamagePoints()) << "the far one is behind it";
        EXPECT_EQ(1000.0, duel.In(u, duel.ship)->GetDamagePoints()) << "a ship's own shots never strike it";
    }
    const auto* cannon = dynamic_cast<PlasmaCannon*>(duel.In(0, duel.ship)->GetWeaponInfo()->GetPrimaryWeapon(0));
    EXPECT_EQ(600, cannon->GetEnergyLevel()) << "recharged once the trigger was released";
}

// Each strike is heard once, in the local universe, where it lands: the
// shot's hit sound at a point on the struck hull's near face, in its region.
TEST(ShotsInFlight, EveryStrikeIsHeardWhereItLands) {
    struct Heard {
        int sound, region;
        V where;
    };
    static std::vector<Heard> heard;
    heard.clear();
    const auto previous = ObjectCollideAction::SetHitSoundPlayer(
        [](PlayerUniverse&, int sound, int region, const V& where) { heard.push_back({sound, region, where}); });
    {
        Duel duel;
        duel.Trigger(duel.ship, true);
        duel.RunCycles(20);
        duel.Trigger(duel.ship, false);
        duel.RunCycles(90);
        const int strikes = int(std::lround((1000.0 - duel.In(0, duel.near)->GetDamagePoints()) / 25.0));
        EXPECT_GT(strikes, 0);
        ASSERT_EQ(size_t(strikes), heard.size()) << "one sound per strike, in one universe";
        for (const Heard& h : heard) {
            EXPECT_EQ(Projectile::HIT_SOUND, h.sound);
            EXPECT_EQ(REGION, h.region);
            EXPECT_NEAR(0.0, h.where.x, 3.0);
            EXPECT_NEAR(40.0, h.where.z, 6.0) << "at the near target";
        }
    }
    ObjectCollideAction::SetHitSoundPlayer(previous);
}

TEST(ShotsInFlight, TwoRunsOfTheSameFightComputeTheSameWorlds) {
    auto play = [](int holdCycles) {
        Duel duel;
        duel.Trigger(duel.ship, true);
        duel.RunCycles(holdCycles);
        duel.Trigger(duel.ship, false);
        duel.RunCycles(40);
        std::vector<uint32_t> sums;
        for (int u = 0; u < 2; ++u)
            for (const auto& [cycle, sum] : duel.sums[u])
                sums.push_back(sum);
        return sums;
    };
    const std::vector<uint32_t> first = play(12);
    EXPECT_EQ(first, play(12));
    EXPECT_NE(first, play(4)) << "a different fight differs";
}

// Ships of both universes strike one hull: each universe samples its own
// ship's shots and numbers the fire where one strikes, and every universe
// makes every fire. A hull's parts never share an id: a fire going out
// takes away the part under its id.
TEST(ShotsInFlight, ShotsOfBothUniversesSetOneHullBurningUnderIdsOfTheirOwn) {
    ShotWorld world;
    world.RunCycles(Messenger::CYCLE_DELAY + 1);
    const ObjId first = world.Create(V(0, 0, 0));
    const ObjId second = world.Create(V(0, 0, 80), -1, 1, true);
    const ObjId target = world.Create(V(0, 0, 40));
    ASSERT_EQ(0, first.GetPlayerNum());
    ASSERT_EQ(1, second.GetPlayerNum());
    world.Trigger(first, true);
    world.Trigger(second, true);
    std::set<unsigned> made[2];
    size_t mostAtOnce = 0;
    for (int c = 0; c < 80; ++c) {
        if (c == 16) {
            world.Trigger(first, false);
            world.Trigger(second, false);
        }
        world.RunCycles(1);
        for (int u = 0; u < 2; ++u) {
            std::vector<unsigned> parts;
            for (MoveableThing* part = world.In(u, target)->GetFirstComponent(); part; part = part->GetNextComponent())
                parts.push_back(part->GetId().ComponentId());
            mostAtOnce = std::max(mostAtOnce, parts.size());
            made[u].insert(parts.begin(), parts.end());
            ASSERT_EQ(parts.size(), std::set<unsigned>(parts.begin(), parts.end()).size())
                << "universe " << u << " cycle " << world.game.Universe(u).GameCycle() << ": two parts share an id";
        }
    }
    EXPECT_EQ(nullptr, world.In(0, target)->GetFirstComponent()) << "every fire went out";
    EXPECT_EQ(made[0], made[1]) << "every universe made every fire";
    EXPECT_GE(mostAtOnce, 4u) << "fires of both ships burned at once";
    for (int u = 0; u < 2; ++u)
        EXPECT_LT(world.In(u, target)->GetDamagePoints(), 1000.0);
}

namespace {

struct BeamDuel : Duel {
    EnergyBeamWeapon& Weapon() {
        return *dynamic_cast<EnergyBeamWeapon*>(In(0, ship)->GetWeaponInfo()->GetSecondaryWeapon(0));
    }
    void Beam(bool on) {
        game.world().SetCurrentUniverse(0);
        In(0, ship)->SetSecondaryFiring(on);
        game.world().ClearCurrentUniverse();
    }
    // The ship's emitter in a universe, or null.
    BeamEmitter* Emitter(int u) { return dynamic_cast<BeamEmitter*>(In(u, ship)->GetFirstComponent()); }
    // The number universe `u` draws next for a part the ship gains (a fire
    // where that universe's shots strike it).
    unsigned NextGainedNumberIn(int u) {
        game.world().SetCurrentUniverse(u);
        const unsigned number = ObjectArray::NextGainedComponentIdOf(ship).ComponentId();
        game.world().ClearCurrentUniverse();
        return number;
    }
};

} // namespace

TEST(BeamWeapon, APressMakesTheEmitterHoldingSteersItAndAReleaseDetachesIt) {
    BeamDuel duel;
    duel.Beam(true);
    EXPECT_TRUE(duel.Weapon().IsBeamActive());
    const ObjId emitterId = duel.Weapon().GetEmitterRecord().objectId;
    EXPECT_EQ(duel.ship.Value(), emitterId.Value()) << "the emitter is a component of the ship";
    EXPECT_NE(0, emitterId.ComponentId());
    EXPECT_EQ(1.0, duel.Weapon().GetChargeLevel());
    duel.RunCycles(2);
    ASSERT_NE(nullptr, duel.Emitter(0));
    EXPECT_EQ(emitterId, duel.Emitter(0)->GetId());
    EXPECT_EQ(duel.Emitter(0), duel.Weapon().GetEmitter()) << "found by a held update";
    EXPECT_TRUE(duel.Emitter(0)->GetLocalPosition() == V(0, 1, 2));

    duel.Beam(false);
    EXPECT_FALSE(duel.Weapon().IsBeamActive());
    EXPECT_EQ(nullptr, duel.Weapon().GetEmitter());
    duel.Beam(false); // a second release does nothing
    duel.RunCycles(2);
    EXPECT_EQ(nullptr, duel.Emitter(0)) << "detached";
    // The other universe runs the same actions later.
    duel.RunCycles(Messenger::CYCLE_DELAY + 2);
    EXPECT_EQ(nullptr, duel.Emitter(1));
    EXPECT_EQ(1.0, duel.Weapon().GetChargeLevel()) << "a beam spends no energy";
}

// The emitter is a part the ship gains in universe 0, which numbers it; the
// other universe, which has not made it yet, may be giving the ship parts of
// its own in those cycles (fires where its shots strike): none of them takes
// the emitter's number, and every universe makes the emitter under it.
TEST(BeamWeapon, TheEmitterTakesNoNumberAnotherUniverseDrawsForTheShip) {
    BeamDuel duel;
    duel.Beam(true);
    const ObjId emitterId = duel.Weapon().GetEmitterRecord().objectId;
    ASSERT_EQ(duel.ship.Value(), emitterId.Value());
    for (int k = 0; k < 60; ++k) {
        const unsigned drawn = duel.NextGainedNumberIn(1);
        EXPECT_NE(emitterId.ComponentId(), drawn) << "universe 1's draw " << k;
    }
    duel.RunCycles(2 * Messenger::CYCLE_DELAY + 4); // past the emitter's making in both universes
    for (int u = 0; u < 2; ++u) {
        ASSERT_NE(nullptr, duel.Emitter(u)) << u;
        EXPECT_EQ(emitterId, duel.Emitter(u)->GetId()) << u;
        EXPECT_EQ(nullptr, duel.Emitter(u)->GetNextComponent()) << "one part under the ship in universe " << u;
    }
    duel.Beam(false);
    duel.RunCycles(Messenger::CYCLE_DELAY + 2);
}

namespace {

// A computer's pilot as the run's summary tells it from a person's.
class ComputerPilot : public FakeDataController {
public:
    using FakeDataController::FakeDataController;
    bool IsAI() const override { return true; }
    BaseController* Clone(AbstractThing* owner) const override { return new ComputerPilot(*this, owner, COPY); }
    BaseController* CreateFor(AbstractThing* owner) const override { return new ComputerPilot(*this, owner); }
};

} // namespace

// A beam is one shot of its weapon in the run's summary, however many steps
// make it (the weapon's press, the action that builds emitter and beam, in
// every universe); the emitter's own sound still plays when the beam is made.
TEST(BeamWeapon, ABeamOfAComputersShipCountsAsOneShot) {
    constexpr int SIDE = 4, EMITTER_SOUND = 21;
    static std::vector<int> heard;
    heard.clear();
    CombatTally::Reset();
    const auto previous = Weapon::SetFireSoundPlayer([](int sound, const ObjId&) {
        heard.push_back(sound);
        return true;
    });
    {
        BeamDuel duel;
        ComputerPilot pilotPrototype{AI_FIGHTER_CONTROLLER_CLASS};
        duel.hull.genericType = SHIP_GENERIC_TYPE;
        duel.emitter.fireSound = EMITTER_SOUND;
        const ObjId computers = duel.Create(V(0, 20, 0), SIDE);
        for (int u = 0; u < 2; ++u) {
            duel.game.world().SetCurrentUniverse(u);
            ObjectDatabase::CreateController(AI_FIGHTER_CONTROLLER_CLASS, duel.In(u, computers));
        }
        duel.game.world().ClearCurrentUniverse();
        duel.ship = computers; // the beam duel's trigger and weapon are this ship's
        duel.Beam(true);
        duel.RunCycles(2 * Messenger::CYCLE_DELAY + 4); // past the beam's making in both universes
        ASSERT_NE(nullptr, duel.Emitter(0));
        EXPECT_EQ(1, CombatTally::Side(SIDE).shots);
        EXPECT_EQ(1, CombatTally::Total().shots);
        EXPECT_NE(std::find(heard.begin(), heard.end(), EMITTER_SOUND), heard.end());
        duel.Beam(false);
        duel.RunCycles(Messenger::CYCLE_DELAY + 2);
        EXPECT_EQ(1, CombatTally::Total().shots) << "a release is no shot";
    }
    Weapon::SetFireSoundPlayer(previous);
    CombatTally::Reset();
}

// A release before any held update found the emitter detaches it by the
// record's id once it is there.
TEST(BeamWeapon, AReleaseBeforeTheEmitterWasFoundStillDetachesIt) {
    BeamDuel duel;
    duel.Beam(true);
    duel.Beam(false);
    EXPECT_FALSE(duel.Weapon().IsBeamActive());
    duel.RunCycles(1);
    duel.RunCycles(2);
    EXPECT_EQ(nullptr, duel.Emitter(0));
    duel.RunCycles(Messenger::CYCLE_DELAY + 2);
    EXPECT_EQ(nullptr, duel.Emitter(1));
}

TEST(BeamWeapon, TheWeaponsRecordHoldsTheEmitterRecordImage) {
    BeamDuel duel;
    duel.Beam(true);
    DataBuffer buffer;
    duel.Weapon().Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<Weapon> read(ObjectDatabase::ReadWeapon(duel.In(0, duel.ship), 8, &buffer));
    EXPECT_TRUE(buffer.IsReadDone());
    auto* copy = dynamic_cast<EnergyBeamWeapon*>(read.get());
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(copy->IsBeamActive());
    EXPECT_EQ(nullptr, copy->GetEmitter());
    EXPECT_TRUE(copy->GetMaxAimAngles() == V(30, 30, 30));
    RecordImage a(EnergyBeamWeapon::IMAGE_SIZE), b(EnergyBeamWeapon::IMAGE_SIZE);
    RecordWriter wa = a.Writer(), wb = b.Writer();
    EnergyBeamWeapon::WriteImage(duel.Weapon().GetEmitterRecord(), wa);
    EnergyBeamWeapon::WriteImage(copy->GetEmitterRecord(), wb);
    EXPECT_EQ(0, std::memcmp(a.Bytes(), b.Bytes(), a.Size()));
    EXPECT_EQ(duel.Weapon().GetEmitterRecord().beamId, copy->GetEmitterRecord().beamId);
    duel.Beam(false);
    duel.RunCycles(2);
}

// Beams aim at the world origin (nothing moves the aim point): seen from
// ships at these places, the angles are limited to 30 on every axis.
TEST(BeamWeapon, AimAnglesAreLimitedPerAxis) {
    BeamDuel duel;
    const struct {
        V place;
        V expected;
    } cases[] = {
        {V(0, 0, -10), V(0, 0, 0)},     // straight ahead
        {V(0, -10, 0), V(-30, 0, 0)},   // -90 above, limited
        {V(-10, 0, -10), V(0, 30, -30)}, // 60 and -90, limited
        {V(0, 0, 0), V(0, 0, 0)},       // at the origin itself
    };
    for (const auto& c : cases) {
        Hull* ship = duel.In(0, duel.Create(c.place));
        auto* weapon = dynamic_cast<EnergyBeamWeapon*>(ship->GetWeaponInfo()->GetSecondaryWeapon(0));
        const V angles = weapon->ComputeAimAngles(*ship);
        EXPECT_NEAR(c.expected.x, angles.x, 1e-9) << c.place.x << " " << c.place.y << " " << c.place.z;
        EXPECT_NEAR(c.expected.y, angles.y, 1e-9) << c.place.x << " " << c.place.y << " " << c.place.z;
        EXPECT_NEAR(c.expected.z, angles.z, 1e-9) << c.place.x << " " << c.place.y << " " << c.place.z;
    }
}

// The things of a universe saved with shots in flight come back the same:
// the shots, and the ship with its weapon set, its cannon's energy and shot
// record (what a restored game reads, record by record).
TEST(ShotsInFlight, ShotsAndArmedShipsSavedInFlightReadBackTheSame) {
    Duel duel;
    duel.Trigger(duel.ship, true);
    duel.RunCycles(10);
    duel.game.world().SetCurrentUniverse(0);
    int shots = 0, things = 0;
    for (LocationThing* thing : duel.game.Universe(0).GetSpaceRegion(REGION).Members()) {
        DataBuffer saved;
        thing->Write(&saved);
        saved.BeginRead();
        std::unique_ptr<AbstractThing> read(ObjectDatabase::ReadClassInstance(&saved));
        ASSERT_NE(nullptr, read);
        EXPECT_TRUE(saved.IsReadDone());
        // A thing outside its universe writes its own links differently: a
        // record read back writes what it read.
        DataBuffer once;
        read->Write(&once);
        once.BeginRead();
        std::unique_ptr<AbstractThing> twice(ObjectDatabase::ReadClassInstance(&once));
        DataBuffer again;
        twice->Write(&again);
        ASSERT_EQ(once.StoredDataSize(), again.StoredDataSize());
        EXPECT_EQ(0, std::memcmp(once.Data(), again.Data(), once.StoredDataSize()));
        if (auto* shot = dynamic_cast<Projectile*>(read.get())) {
            ++shots;
            auto* original = dynamic_cast<Projectile*>(thing);
            EXPECT_EQ(nullptr, shot->GetNearestHit());
            EXPECT_EQ(original->GetOwnerId(), shot->GetOwnerId());
            EXPECT_EQ(original->GetBirthCycle(), shot->GetBirthCycle());
            EXPECT_TRUE(original->GetLaunchVector() == shot->GetLaunchVector());
            EXPECT_EQ(original->IsLaunched(), shot->IsLaunched());
        }
        if (auto* hull = dynamic_cast<Hull*>(read.get()); hull && hull->GetWeaponInfo()) {
            const auto* cannon = dynamic_cast<PlasmaCannon*>(hull->GetWeaponInfo()->GetPrimaryWeapon(0));
            const auto* original =
                dynamic_cast<PlasmaCannon*>(static_cast<Hull*>(thing)->GetWeaponInfo()->GetPrimaryWeapon(0));
            EXPECT_EQ(original->GetEnergyLevel(), cannon->GetEnergyLevel());
            EXPECT_EQ(original->GetLastFireCycle(), cannon->GetLastFireCycle());
            EXPECT_EQ(original->IsFiring(), cannon->IsFiring());
        }
        ++things;
    }
    EXPECT_GT(shots, 0);
    EXPECT_EQ(shots + 3, things);
    duel.game.world().ClearCurrentUniverse();
}
