// One simulation cycle of a melee multiverse (Process, Update, Generate,
// Finish) with 1, 4 and 15 universes of 1,000 moving things each (half boxes,
// half spheres in a 4,000-unit cube of one region). Every universe holds the
// same things under the same ids, as lock-step makes them. The first cycle
// delay is run before timing, so every universe runs in every timed cycle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/BouncingThings.h"
#include "net/Messenger.h"
#include "sim/CollisionModel.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "tests/fakes/MeleeGame.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"

namespace {

using namespace bench;

class Melee1000 {
public:
    explicit Melee1000(int universes) : game(universes), things(universes) {
        // Settings common to both shapes are written through pointers to the two definitions; what
        // differs follows the loop.
        for (auto* def : {&boxDef, &sphereDef}) {
            def->objectClass = SHIP_COMPONENT_CLASS;
            def->size = 40.0;
            def->mass = def->damagePoints = 1.0;
        }
        boxDef.collisionType = OBB_COLLISION;
        boxDef.hasCollisionModel = true;
        sphereDef.collisionType = BOUNDING_SPHERE_COLLISION;
        // The database is given the address of a member, so the destructor has to clear the entry
        // before boxModel goes away.
        ObjectDatabaseTestAccess::SetCollisionModel(BOX_TYPE, &boxModel);
        boxDef.Prepare();
        sphereDef.Prepare();
        std::vector<ObjId> ids;
        game.world().SetCurrentUniverse(0);
        // Ids are drawn once, from universe 0, and reused: thing i carries ids[i] in every
        // universe.
        for (int i = 0; i < NUM_THINGS; ++i)
            ids.push_back(game.Universe(0).GetExternalId());
        for (int u = 0; u < universes; ++u) {
            game.world().SetCurrentUniverse(u);
            // A new generator for each universe restarts the sequence, which is what gives thing i
            // the same position and velocity everywhere. Moving it out of this loop would make the
            // universes differ.
            Lcg random;
            for (int i = 0; i < NUM_THINGS; ++i) {
                MoveableInitialState state;
                // Even indices become boxes and odd ones spheres, so 1,000 things split into 500
                // of each.
                state.exactType = i % 2 ? SPHERE_TYPE : BOX_TYPE;
                state.objectId = ids[i];
                state.spaceRegionId = REGION;
                state.transform.SetTranslation(
                    Vector3d<double>(random.Next(CUBE), random.Next(CUBE), random.Next(CUBE)));
                state.velocity = Vector3d<double>(random.Next(10), random.Next(10), random.Next(10));
                state.angularVelocity = Vector3d<double>(random.Next(4), random.Next(4), random.Next(4));
                things[u].push_back(std::make_unique<Mover>(&state));
                things[u].back()->Move();
                // The universe gets a plain pointer while ownership stays in things, so a thing
                // must leave its region before it is freed.
                game.Universe(u).AddObject(things[u].back().get());
            }
            // Sorted once per universe, after its last thing has been added.
            game.Universe(u).GetSpaceRegion(REGION).SortLists();
        }
        game.world().ClearCurrentUniverse();
        while (game.LocalCycle() <= Messenger::CYCLE_DELAY)
            game.RunCycle();
    }
    ~Melee1000() {
        // Each universe is made current while its things are taken out of the region, and only
        // then are they freed. Clearing first would leave the region's lists pointing at freed
        // memory.
        for (size_t u = 0; u < things.size(); ++u) {
            game.world().SetCurrentUniverse(int(u));
            for (auto& thing : things[u]) game.Universe(int(u)).GetSpaceRegion(REGION).RemoveObject(thing.get());
            things[u].clear();
        }
        game.world().ClearCurrentUniverse();
        ObjectDatabaseTestAccess::ClearCollisionModels();
    }

    MeleeGame game;
    CollisionModel boxModel{Vector3d<double>(0.5, 0.3, 0.4)};
    MoveableDefinition boxDef{BOX_TYPE, 1};
    MoveableDefinition sphereDef{SPHERE_TYPE, 2};
    // The outer index is the universe, the inner one the order of creation.
    std::vector<std::vector<std::unique_ptr<Mover>>> things;
};

void MultiverseCycle(benchmark::State& state) {
    // Built once, outside the timed loop, so each iteration carries on from where the previous
    // cycle left the things.
    Melee1000 melee(int(state.range(0)));
    for (auto _ : state)
        melee.game.RunCycle();
    state.counters["things"] = double(state.range(0) * NUM_THINGS);
    // This rate multiplies the value by the iteration count before dividing by time: 4 universes
    // hold 4,000 things, and at 2 ms a cycle that gives 2,000,000 things a second.
    state.counters["things/s"] =
        benchmark::Counter(double(state.range(0) * NUM_THINGS), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(MultiverseCycle)->Arg(1)->Arg(4)->Arg(15)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
