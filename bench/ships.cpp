// Ships flying: one universe whose region holds 16 computer-flown fighters,
// each with two spinning components, under full throttle and a steady turn.
// Each cycle every fighter samples (its verification record), updates its
// helm, motion and components, and the region sorts and sweeps them.
// Reports simulation cycles per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/BouncingThings.h"
#include "net/Messenger.h"
#include "objects/Fighter.h"
#include "objects/Ship.h"
#include "tests/fakes/RecordPilot.h"
#include "sim/Multiverse.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "tests/fakes/MeleeGame.h"
#include "world/ObjectDatabase.h"

namespace {

using namespace bench;

constexpr int NUM_FIGHTERS = 16;
constexpr int FIGHTER_TYPE = 34;
constexpr int COMPONENT_TYPE = 29;
constexpr int SQUADRON = 632;
constexpr int CYCLES = 1000;

// Members are built in declaration order before the constructor body runs, so the game, the
// prototypes and both definitions already exist when the first ship is created. They are destroyed
// in reverse, which makes the game the last to go.
class FighterRegion {
public:
    FighterRegion() : game(1) {
        fighter.objectClass = FIGHTER_CLASS;
        fighter.size = 10.0;
        fighter.halfSize = 5.0;
        fighter.mass = 5000.0;
        fighter.damagePoints = 200.0;
        fighter.baseMaxSpeed = 30.0;
        fighter.baseMaxAcceleration = 3.0;
        fighter.maxYawRate = fighter.maxPitchRate = fighter.maxRollRate = 4.0;
        fighter.aiControllerClass = AI_FIGHTER_CONTROLLER_CLASS;
        fighter.numComponents = 2;
        // Both mounts name the same component type, so the single component definition below
        // serves the two of them; only the offsets differ.
        fighter.components[0] = {COMPONENT_TYPE, Vector3d<double>(0, 1, 0)};
        fighter.components[1] = {COMPONENT_TYPE, Vector3d<double>(0, 0, -2)};
        component.objectClass = SHIP_COMPONENT_CLASS;
        component.size = 1.0;
        component.halfSize = 0.5;
        component.mass = 1.0;
        component.damagePoints = 1.0;
        component.spin = Vector3d<double>(0, 0, 3);
        // Prepare comes after the fields are filled in and before any ship is created from the
        // definitions.
        fighter.Prepare();
        component.Prepare();
        // A universe whose cycle number is still negative is advanced once before objects are
        // created in it.
        if (game.Universe(0).GameCycle() < 0)
            game.Universe(0).IncrementGameCycle();
        Lcg random;
        for (int i = 0; i < NUM_FIGHTERS; ++i) {
            FighterInitialState state;
            state.exactType = FIGHTER_TYPE;
            state.pilot = COMPUTER_PILOT;
            state.squadronId = ObjId(SQUADRON);
            state.spaceRegionId = REGION;
            state.transform.SetTranslation(
                Vector3d<double>(random.Next(2000.0), random.Next(2000.0), random.Next(2000.0)));
            game.world().SetCurrentUniverse(0);
            // The create action is run directly on the universe, so the ship can be looked up
            // straight afterwards without waiting for a cycle.
            std::unique_ptr<Action> create(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, state));
            create->Run(&game.Universe(0));
            // The state above sets no object id. It is read back from the action's own initial
            // state, and only after Run.
            const ObjId id = static_cast<CreateObjectAction&>(*create).GetInitialState()->objectId;
            Ship* ship = nullptr;
            game.Universe(0).GetTypedPointer(id, &ship);
            ship->SetHelmSettings(0.1, 0.3, 0.0, 1.0);
            game.world().ClearCurrentUniverse();
        }
    }
    // This body runs before any member is destroyed, so the ships go while their definitions and
    // prototypes still exist.
    ~FighterRegion() { game.world().DestroyUniverses(); }

    MeleeGame game;
    Fighter fighterPrototype{FIGHTER_CLASS};
    ShipComponent componentPrototype{SHIP_COMPONENT_CLASS};
    RecordPilot pilot{AI_FIGHTER_CONTROLLER_CLASS};
    CreateObjectAction createPrototype{CREATE_OBJECT_ACTION_TYPE};
    FighterDefinition fighter{FIGHTER_TYPE, 511000};
    ShipComponentDefinition component{COMPONENT_TYPE, 502001};
};

// 1,000 cycles of 16 fighters.
void FlyingFighters(benchmark::State& state) {
    long cycles = 0;
    for (auto _ : state) {
        // Building the region is kept off the clock, as is tearing it down below; the timed part
        // is the cycle loop alone.
        state.PauseTiming();
        auto region = std::make_unique<FighterRegion>();
        state.ResumeTiming();
        for (int c = 0; c < CYCLES; ++c)
            region->game.RunCycle();
        state.PauseTiming();
        cycles += CYCLES;
        region.reset();
        state.ResumeTiming();
    }
    // The count covers the whole run and the library divides it by the measured time: three
    // iterations make 3,000 cycles, so 1.5 seconds would report 2,000 a second.
    state.counters["cycles/s"] = benchmark::Counter(double(cycles), benchmark::Counter::kIsRate);
}
// An iteration is 1,000 cycles, so its time in milliseconds is also the time of one cycle in
// microseconds.
BENCHMARK(FlyingFighters)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
