// Cannon fire: one universe whose region holds 16 armed fighters on a ring,
// each facing the centre and holding its trigger for 1,000 cycles. The shots
// fly across the ring and strike fighters on the far side. Reports cycles
// per second, the shots alive per cycle and the hits per cycle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/CountedCollide.h"
#include "objects/PlasmaCannon.h"
#include "objects/Projectile.h"
#include "objects/WeaponInfo.h"
#include "sim/CollisionModel.h"
#include "sim/Multiverse.h"
#include "sim/ObjectActions.h"
#include "sim/PhysicalActions.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "sim/WeaponActions.h"
#include "tests/fakes/LoggedActions.h"
#include "tests/fakes/MeleeGame.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"

namespace {

using bench::CountedCollide;

constexpr int FIGHTER_TYPE = 40;
constexpr int SHOT_TYPE = 1;
constexpr int REGION = 3;
constexpr int NUM_FIGHTERS = 16;
constexpr double RING_RADIUS = 300.0;

// A fighter that only marks itself dead: nothing dies here anyway.
class Fighter : public MoveableThing {
public:
    // Builds the prototype from a class type alone; fighters in the ring use the constructor
    // below, which takes an initial state.
    explicit Fighter(int classType) : MoveableThing(classType) {}
    explicit Fighter(const MoveableInitialState* state) : MoveableThing(FIGHTER_CLASS, state) {}
    Fighter(const Fighter&) = default;
    AbstractThing* Clone() const override { return new Fighter(*this); }
    AbstractThing* CreateFromInitialState(const InitialState* state) const override {
        return new Fighter(static_cast<const MoveableInitialState*>(state));
    }
    AbstractThing* CreateFromBuffer(DataBuffer*) const override { return nullptr; }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new MoveableInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new MoveableInitialState; }
    void Destroy() override { ClearAlive(); }
};

// The constructor fills in the definitions, runs the empty universe past the message delay, and
// only then adds the fighters with their triggers held. After that, RunCycle is all the benchmark
// needs to call.
class Ring {
public:
    Ring() : game(1) {
        ObjectDatabaseTestAccess::SetCollisionModel(FIGHTER_TYPE, &model);
        fighter.objectClass = FIGHTER_CLASS;
        fighter.collisionType = OBB_COLLISION;
        fighter.size = 12.0;
        fighter.hasCollisionModel = true;
        fighter.damageable = true;
        fighter.mass = 10.0;
        // Far beyond what shots of 20 damage can wear down in 1,000 cycles, so the number of
        // fighters stays constant and the load steady.
        fighter.damagePoints = 1e12;
        fighter.baseMaxSpeed = 30.0;
        fighter.baseMaxAcceleration = 3.0;
        fighter.hasWeapons = true;
        WeaponMount& guns = fighter.weaponMounts[0];
        guns.weaponType = 0;
        guns.word = 2;
        // The two muzzles sit 3 units either side of the centre line and 8 units forward along the
        // third axis, the one turned towards the centre below.
        guns.muzzles[0] = Vector3d<double>(-3, 0, 8);
        guns.muzzles[1] = Vector3d<double>(3, 0, 8);
        fighter.Prepare();
        shot.objectClass = PROJECTILE_CLASS;
        shot.collisionType = VECTOR_COLLISION;
        shot.size = 1.0;
        shot.mass = shot.damagePoints = 1.0;
        shot.speed = 35.0;
        shot.lifetime = 48;
        shot.damage = 20;
        shot.impactStrength = 0.05;
        shot.Prepare();
        cannon.weaponType = 0;
        cannon.weaponClassType = PLASMA_CANNON_WEAPON_CLASS;
        cannon.projectileType = SHOT_TYPE;
        // Four cycles of recharge return 4 * 25 = 100, the price of one shot, which matches the
        // refire interval of 4. A full store of 600 covers six shots.
        cannon.rechargePerCycle = 25;
        cannon.energyPerShot = 100;
        cannon.maxEnergy = 600;
        cannon.refireCycles = 4;

        // The bound is inclusive, so this runs CYCLE_DELAY + 1 cycles while the universe has no
        // fighters. None of them fall in the timed part.
        for (int c = 0; c <= Messenger::CYCLE_DELAY; ++c)
            game.RunCycle();
        game.world().SetCurrentUniverse(0);
        for (int i = 0; i < NUM_FIGHTERS; ++i) {
            // Sixteen fighters stand 22.5 degrees apart.
            const double a = 2.0 * M_PI * i / NUM_FIGHTERS;
            MoveableInitialState state;
            state.exactType = FIGHTER_TYPE;
            state.objectId = game.Universe(0).GetExternalId();
            state.spaceRegionId = REGION;
            // Facing the centre: the forward axis points inwards.
            const Vector3d<double> in(-std::sin(a), 0, -std::cos(a));
            // The side axis is the cross product of up (0, 1, 0) and forward, which keeps the
            // three rows perpendicular and of unit length. For i = 4 the angle is a quarter turn:
            // forward is (-1, 0, 0), the side axis (0, 0, 1) and the position (300, 0, 0), so the
            // fighter looks back along x at the centre.
            state.transform.Row(0) = Vector3d<double>(in.z, 0, -in.x);
            state.transform.Row(1) = Vector3d<double>(0, 1, 0);
            state.transform.Row(2) = in;
            state.transform.SetTranslation(Vector3d<double>(-in.x * RING_RADIUS, 0.0, -in.z * RING_RADIUS));
            // Handed to the universe as a plain pointer. The ring keeps just the id and has no
            // delete of its own; the fighters go with DestroyUniverses.
            auto* thing = new Fighter(&state);
            // The definition is applied and the thing moved into place before it joins the
            // universe, and the trigger is set after that.
            thing->ApplyDefinition();
            thing->Move();
            game.Universe(0).AddObject(thing);
            thing->SetPrimaryFiring(true);
            fighters.push_back(thing->GetId());
        }
        game.world().ClearCurrentUniverse();
    }
    // Universes go first, while the definitions, prototypes and collision model their objects rely
    // on still exist. The database's pointer to the model is cleared next, before the member
    // itself is destroyed.
    ~Ring() {
        game.world().DestroyUniverses();
        ObjectDatabaseTestAccess::ClearCollisionModels();
    }

    // The shots alive in the region now.
    int LiveShots() {
        int live = 0;
        SpaceRegion& region = game.Universe(0).GetSpaceRegion(REGION);
        // Walks the region's x-axis list between its head and tail markers, which are not counted
        // themselves. Fighters share the list, so the cast picks out projectiles, and shots
        // already dead but still listed are skipped.
        for (LocationThing* t = region.GetHead().GetXAxisNext(); t && t != &region.GetTail(); t = t->GetXAxisNext())
            if (t->IsAlive() && dynamic_cast<Projectile*>(t))
                ++live;
        return live;
    }

    // Declared first, so it is built before the sandbox and the prototypes and outlives them.
    MeleeGame game;
    // The game's own destroy and creation actions replace the logged ones.
    ObjectDatabaseSandbox actions;
    // The prototypes come after the sandbox, so they are built once it is in place and destroyed
    // before it.
    Fighter fighterPrototype{FIGHTER_CLASS};
    Projectile projectilePrototype{PROJECTILE_CLASS};
    PlasmaCannon cannonPrototype{PLASMA_CANNON_WEAPON_CLASS};
    DestroyObjectAction destroyPrototype{DESTROY_OBJECT_ACTION_TYPE};
    LoggedInternalAction firePrototype{CREATE_OBJECT_ACTION_TYPE};
    CreateProjectilesAction shotsPrototype{CREATE_PROJECTILES_ACTION_TYPE};
    CountedCollide collidePrototype{OBJECT_COLLIDE_ACTION_TYPE};
    // The database holds this member's address while the ring lives.
    CollisionModel model{Vector3d<double>(0.5, 0.5, 0.5)};
    MoveableDefinition fighter{FIGHTER_TYPE, 1};
    ProjectileDefinition shot{SHOT_TYPE, 2};
    PlasmaCannonDefinition cannon{0};
    std::vector<ObjId> fighters;
};

void RingOfFire(benchmark::State& state) {
    long cycles = 0, shotsAlive = 0, hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto ring = std::make_unique<Ring>();
        // The counter is static and shared by all rings, so it starts again from zero here.
        // Without this, a later ring would add the hits of earlier ones a second time.
        CountedCollide::count = 0;
        state.ResumeTiming();
        for (int c = 0; c < 1000; ++c) {
            ring->game.RunCycle();
            // Samples are taken at c = 0, 10, ... 990, which is 100 per ring. The clock is stopped
            // for each, so walking the list does not count as simulation time.
            if (c % 10 == 0) {
                state.PauseTiming();
                shotsAlive += ring->LiveShots();
                state.ResumeTiming();
            }
        }
        state.PauseTiming();
        // Read before the ring is torn down, so it covers just the 1,000 cycles above.
        hits += CountedCollide::count;
        cycles += 1000;
        ring.reset();
        state.ResumeTiming();
    }
    state.counters["cycles/s"] = benchmark::Counter(double(cycles), benchmark::Counter::kIsRate);
    // One sample per ten cycles makes cycles / 10 the number of samples: three rings give 3,000
    // cycles and 300 samples, so a sum of 12,000 shots is a mean of 40.
    state.counters["shots alive"] = double(shotsAlive) / double(cycles / 10);
    state.counters["hits/cycle"] = double(hits) / double(cycles);
}
// Three iterations, each with a new ring, so the empty start and the build-up of shots are part of
// every one.
BENCHMARK(RingOfFire)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
