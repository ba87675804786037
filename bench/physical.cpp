// Physical things colliding: one universe whose region holds 500 moving
// boxes in a closed cube small enough that they meet often. Each cycle runs
// the region's collision pass, the collision response of every pair that
// touches and, a cycle later, the collide actions that push the things apart
// and cost them damage. Reports cycles per second and the collisions handled
// per cycle.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/BouncingThings.h"
#include "bench/CountedCollide.h"
#include "net/Messenger.h"
#include "sim/CollisionModel.h"
#include "sim/PhysicalActions.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "tests/fakes/MeleeGame.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"

namespace {

using namespace bench;

constexpr int NUM_BOXES = 500;
constexpr double BOX_CUBE = 400.0;

class BoxRegion {
public:
    BoxRegion() : game(1) {
        ObjectDatabaseTestAccess::SetCollisionModel(BOX_TYPE, &model);
        def.objectClass = SHIP_COMPONENT_CLASS;
        def.collisionType = OBB_COLLISION;
        def.size = 20.0;
        def.hasCollisionModel = true;
        def.damageable = true;
        def.mass = 100.0;
        def.damagePoints = 1e12; // nothing dies
        def.baseMaxSpeed = 100.0;
        def.baseMaxAcceleration = 10.0;
        def.Prepare();
        game.world().SetCurrentUniverse(0);
        Lcg random;
        for (int i = 0; i < NUM_BOXES; ++i) {
            MoveableInitialState state;
            state.exactType = BOX_TYPE;
            state.objectId = game.Universe(0).GetExternalId();
            state.spaceRegionId = REGION;
            state.transform.SetTranslation(
                Vector3d<double>(random.Next(BOX_CUBE), random.Next(BOX_CUBE), random.Next(BOX_CUBE)));
            state.velocity = Vector3d<double>(random.Next(6), random.Next(6), random.Next(6));
            boxes.push_back(std::make_unique<Mover>(&state, BOX_CUBE));
            boxes.back()->ApplyDefinition();
            boxes.back()->Move();
            game.Universe(0).AddObject(boxes.back().get());
        }
        game.Universe(0).GetSpaceRegion(REGION).SortLists();
        game.world().ClearCurrentUniverse();
    }
    ~BoxRegion() {
        game.world().SetCurrentUniverse(0);
        for (auto& box : boxes) game.Universe(0).GetSpaceRegion(REGION).RemoveObject(box.get());
        boxes.clear();
        game.world().ClearCurrentUniverse();
        ObjectDatabaseTestAccess::ClearCollisionModels();
    }

    MeleeGame game;
    CountedCollide collidePrototype{OBJECT_COLLIDE_ACTION_TYPE};
    CollisionModel model{Vector3d<double>(0.5, 0.5, 0.5)};
    MoveableDefinition def{BOX_TYPE, 1};
    std::vector<std::unique_ptr<Mover>> boxes;
};

// 1,000 cycles of the region.
void CollidingBoxes(benchmark::State& state) {
    long handled = 0;
    long cycles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto region = std::make_unique<BoxRegion>();
        CountedCollide::count = 0;
        state.ResumeTiming();
        for (int c = 0; c < 1000; ++c)
            region->game.RunCycle();
        state.PauseTiming();
        handled += CountedCollide::count;
        cycles += 1000;
        region.reset();
        state.ResumeTiming();
    }
    state.counters["cycles/s"] = benchmark::Counter(double(cycles), benchmark::Counter::kIsRate);
    state.counters["collisions/cycle"] = double(handled) / double(cycles);
    state.counters["collisions"] = double(handled) / double(state.iterations());
}
BENCHMARK(CollidingBoxes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
