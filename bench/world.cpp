// A space region of 1,000 moving things (half boxes, half spheres) in a cube,
// bouncing off its walls. Each iteration is one cycle: the region's update
// (motion and re-sort), then either a nearby query of every thing after the
// region's sweep, or the region's generate pass with its collision pair
// tests. Counters give the pairs tried, passed by the pre-tests and hit per
// cycle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/BouncingThings.h"
#include "sim/CollisionModel.h"
#include "sim/SimCounters.h"
#include "sim/SpaceRegion.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/TestWorld.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"

namespace {

using namespace bench;

// Fixture that builds the populated region once per benchmark run. Members are destroyed in
// reverse order, so the world goes before the definitions, the model and the sandbox that were set
// up ahead of it.
class Region1000 {
public:
    Region1000() : boxModel(Vector3d<double>(0.5, 0.3, 0.4)) {
        for (auto* def : {&boxDef, &sphereDef}) {
            def->objectClass = SHIP_COMPONENT_CLASS;
            def->size = 40.0;
            def->mass = def->damagePoints = 1.0;
        }
        boxDef.collisionType = OBB_COLLISION;
        boxDef.hasCollisionModel = true;
        sphereDef.collisionType = BOUNDING_SPHERE_COLLISION;
        // The database is given the address of a member, so the destructor clears the registration
        // in its body, while boxModel still exists.
        ObjectDatabaseTestAccess::SetCollisionModel(BOX_TYPE, &boxModel);
        boxDef.Prepare();
        sphereDef.Prepare();
        PlayerUniverse& universe = world.Universe(0);
        Lcg random;
        for (int i = 0; i < NUM_THINGS; ++i) {
            MoveableInitialState state;
            // Even indices become boxes and odd ones spheres: 0 is a box, 1 a sphere, 2 a box
            // again.
            state.exactType = i % 2 ? SPHERE_TYPE : BOX_TYPE;
            state.objectId = universe.GetExternalId();
            state.transform.SetTranslation(Vector3d<double>(random.Next(CUBE), random.Next(CUBE), random.Next(CUBE)));
            state.velocity = Vector3d<double>(random.Next(10), random.Next(10), random.Next(10));
            state.angularVelocity = Vector3d<double>(random.Next(4), random.Next(4), random.Next(4));
            // The vector owns the things, while the universe and the region are given raw
            // pointers. Holding each through a unique_ptr keeps its address fixed when the vector
            // grows.
            things.push_back(std::make_unique<Mover>(&state));
            universe.AddLocationPointer(things.back()->GetId(), things.back().get());
            things.back()->Move();
            Region().AddObject(things.back().get());
        }
        Region().SortLists();
    }
    ~Region1000() {
        // Each thing leaves the region before it is destroyed, so the region is not left with a
        // pointer to a deleted thing.
        for (auto& thing : things) Region().RemoveObject(thing.get());
        things.clear();
        ObjectDatabaseTestAccess::ClearCollisionModels();
    }

    SpaceRegion& Region() { return world.Universe(0).GetSpaceRegion(REGION); }
    void Cycle() {
        world.Universe(0).IncrementGameCycle();
        Region().Update();
    }

    ObjectDatabaseSandbox sandbox;
    CollisionModel boxModel;
    MoveableDefinition boxDef{BOX_TYPE, 1};
    MoveableDefinition sphereDef{SPHERE_TYPE, 2};
    TestWorld world{1};
    std::vector<std::unique_ptr<Mover>> things;
};

void FindNearbyObjects(benchmark::State& state) {
    // Built ahead of the loop, because the library starts timing only when the loop begins; set-up
    // is not measured.
    Region1000 region;
    const double distance = double(state.range(0));
    size_t found = 0;
    for (auto _ : state) {
        region.Cycle();
        // The sweep has to follow the cycle, so that the queries see the extents of this cycle's
        // positions.
        region.Region().SweepExtents();
        for (auto& thing : region.things) {
            NearbyList* list = nullptr;
            found += thing->FindNearbyObjects(distance, &list);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * NUM_THINGS);
    // Average over all queries: 10 iterations of 1,000 things make 10,000 queries, so 50,000 found
    // would show as 5.
    state.counters["found/query"] = double(found) / double(state.iterations() * NUM_THINGS);
}
// Registers two runs; each reads its distance, 250 or 1000, through state.range(0).
BENCHMARK(FindNearbyObjects)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same, then a second, smaller query of every thing, which its cache answers.
void FindNearbyObjectsCached(benchmark::State& state) {
    Region1000 region;
    for (auto _ : state) {
        region.Cycle();
        region.Region().SweepExtents();
        for (auto& thing : region.things) {
            NearbyList* list = nullptr;
            // The wide query must come first: a list gathered for 1000 also covers 500, but not
            // the other way round. DoNotOptimize keeps the unused results from being optimised
            // away.
            benchmark::DoNotOptimize(thing->FindNearbyObjects(1000, &list));
            benchmark::DoNotOptimize(thing->FindNearbyObjects(500, &list));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * NUM_THINGS * 2);
}
BENCHMARK(FindNearbyObjectsCached)->Unit(benchmark::kMicrosecond);

// Motion and re-sort alone, the base the other two stand on.
void RegionUpdate(benchmark::State& state) {
    Region1000 region;
    for (auto _ : state) region.Cycle();
    state.SetItemsProcessed(int64_t(state.iterations()) * NUM_THINGS);
}
BENCHMARK(RegionUpdate)->Unit(benchmark::kMicrosecond);

void CollisionPairTests(benchmark::State& state) {
    Region1000 region;
    // The counters are static and outlive a run, so they are zeroed after set-up and just before
    // the loop; otherwise earlier runs would inflate the averages.
    SimCounters::numAxisTests = SimCounters::numAxisHits = SimCounters::numObjectHits = 0;
    for (auto _ : state) {
        region.Cycle();
        region.Region().Generate();
    }
    // Held as a double so the divisions keep their fraction: 7 hits in 2 cycles give 3.5.
    const double cycles = double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * NUM_THINGS);
    state.counters["pairs/cycle"] = SimCounters::numAxisTests / cycles;
    state.counters["pretested/cycle"] = SimCounters::numAxisHits / cycles;
    state.counters["hits/cycle"] = SimCounters::numObjectHits / cycles;
}
BENCHMARK(CollisionPairTests)->Unit(benchmark::kMicrosecond);

} // namespace

// This defines main, so it must stay outside the unnamed namespace to be the program's entry
// point.
BENCHMARK_MAIN();
