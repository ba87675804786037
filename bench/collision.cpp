// The collision work of a cycle and its parts.
//
// RegionCycle: a region of N moving boxes (N = 200, 2,000) at the same
// density, so that each box meets about as many neighbours whatever N is;
// each iteration is one cycle: every box updates and moves, the region
// re-sorts its nodes, then walks the pairs with the pre-tests and the exact
// tests. Its counters give the pairs tried and hit per cycle, and the time
// per box shows how the cost grows with N.
//
// SegmentHit and ModelHit: one query against collision models of 1, 8 and 64
// boxes (12, 96 and 768 triangles), half of the queries meeting the model.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/BouncingThings.h"
#include "sim/CollisionInfo.h"
#include "sim/CollisionModel.h"
#include "sim/CollisionModelWriter.h"
#include "sim/SimCounters.h"
#include "sim/SpaceRegion.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/TestWorld.h"
#include "world/InitialState.h"
#include "world/ModelMatrix.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"

namespace {

using namespace bench;
using F = Vector3d<float>;

// The region owns its boxes.
class BoxRegion {
public:
    explicit BoxRegion(int count) : boxModel(Vector3d<double>(0.5, 0.3, 0.4)) {
        boxDef.objectClass = SHIP_COMPONENT_CLASS;
        boxDef.size = 40.0;
        boxDef.collisionType = OBB_COLLISION;
        boxDef.hasCollisionModel = true;
        ObjectDatabaseTestAccess::SetCollisionModel(BOX_TYPE, &boxModel);
        boxDef.mass = boxDef.damagePoints = 1.0;
        boxDef.Prepare();
        // 1,000 boxes to a cube of CUBE: the same density at every count.
        const double edge = CUBE * std::cbrt(count / 1000.0);
        PlayerUniverse& universe = world.Universe(0);
        Lcg random;
        for (int i = 0; i < count; ++i) {
            MoveableInitialState state;
            state.exactType = BOX_TYPE;
            state.objectId = universe.GetExternalId();
            state.spaceRegionId = REGION;
            state.transform.SetTranslation(Vector3d<double>(random.Next(edge), random.Next(edge), random.Next(edge)));
            state.velocity = Vector3d<double>(random.Next(10), random.Next(10), random.Next(10));
            state.angularVelocity = Vector3d<double>(random.Next(4), random.Next(4), random.Next(4));
            auto* box = new Mover(&state, edge);
            universe.AddLocationPointer(box->GetId(), box);
            box->Move();
            Region().AddObject(box);
        }
        Region().SortLists();
    }
    ~BoxRegion() { ObjectDatabaseTestAccess::ClearCollisionModels(); }

    SpaceRegion& Region() { return world.Universe(0).GetSpaceRegion(REGION); }
    void Cycle() {
        world.Universe(0).IncrementGameCycle();
        Region().Update();
        Region().Generate();
    }

    ObjectDatabaseSandbox sandbox;
    CollisionModel boxModel;
    MoveableDefinition boxDef{BOX_TYPE, 1};
    TestWorld world{1};
};

void RegionCycle(benchmark::State& state) {
    const int count = int(state.range(0));
    SimCounters::numAxisTests = SimCounters::numAxisHits = SimCounters::numObjectHits = 0;
    {
        BoxRegion region(count);
        for (auto _ : state) region.Cycle();
    }
    const double cycles = double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.counters["pairs/cycle"] = SimCounters::numAxisTests / cycles;
    state.counters["pretested/cycle"] = SimCounters::numAxisHits / cycles;
    state.counters["hits/cycle"] = SimCounters::numObjectHits / cycles;
    state.counters["ns/box"] = benchmark::Counter(double(count) * cycles, benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
}
BENCHMARK(RegionCycle)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A model of n^3 boxes on a grid filling the unit cube.
CollisionModel BoxesModel(int n) {
    CollisionMesh mesh;
    const float cell = 1.0f / float(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k)
                mesh.AddBox(F(-0.5f + cell * (float(i) + 0.5f), -0.5f + cell * (float(j) + 0.5f),
                              -0.5f + cell * (float(k) + 0.5f)),
                            F(cell * 0.35f, cell * 0.35f, cell * 0.35f), (i + j + k) % 4);
    const std::vector<uint8_t> bytes = WriteCollisionModel(mesh);
    CollisionModel model;
    std::string error;
    if (!model.Read(bytes.data(), bytes.size(), error)) std::abort();
    model.SetScale(10);
    return model;
}

// Segments across the model from random sides: half meet it.
void SegmentHit(benchmark::State& state) {
    CollisionModel model = BoxesModel(int(state.range(0)));
    Lcg random;
    std::vector<std::pair<F, F>> segments;
    for (int i = 0; i < 256; ++i) {
        const F start(float(random.Next(30)), float(random.Next(30)), 20.0f);
        const F end(float(random.Next(8)), float(random.Next(8)), -20.0f);
        segments.emplace_back(start, end);
    }
    CollisionInfo record;
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        const auto& s = segments[i++ & 255];
        hits += model.SegmentHit(s.first, s.second, record, false);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["triangles"] = double(model.GetTriangleCount());
    state.counters["hit ratio"] = double(hits) / double(state.iterations());
}
BENCHMARK(SegmentHit)->Arg(1)->Arg(2)->Arg(4);

// The model against a turned copy of itself at distances where about half
// the placements touch.
void ModelHit(benchmark::State& state) {
    CollisionModel model = BoxesModel(int(state.range(0)));
    CollisionModel other = BoxesModel(int(state.range(0)));
    Lcg random;
    std::vector<std::pair<ModelMatrix, F>> placements;
    for (int i = 0; i < 256; ++i) {
        QevDoubleMatrix turn;
        turn.RotateAboutXAxis(random.Next(360));
        turn.RotateAboutYAxis(random.Next(360));
        turn.RotateAboutZAxis(random.Next(360));
        const F position(float(random.Next(24)), float(random.Next(24)), float(random.Next(24)));
        placements.emplace_back(ModelMatrix(turn), position);
    }
    CollisionInfo record;
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        const auto& p = placements[i++ & 255];
        hits += model.ModelHit(p.first, p.second, &other, record, false);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["triangles"] = double(model.GetTriangleCount());
    state.counters["hit ratio"] = double(hits) / double(state.iterations());
}
BENCHMARK(ModelHit)->Arg(1)->Arg(2)->Arg(4);

} // namespace

BENCHMARK_MAIN();
