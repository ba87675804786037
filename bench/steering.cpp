// Steering a dogfight: 200 of the sample game's fighters in one region,
// scattered through a cube, in squadrons of 8, each attacking a fighter of
// another squadron. Per simulation cycle, in microseconds for all 200:
// - SteeringNearbyLists: each fighter's nearby lists as the sensing would
//   make them (the region's nearby query at 1600 x maximum speed, then split
//   into squadron mates and others), a stand-in for the real sensing;
// - SteeringInterceptMode: each fighter's attack navigation mode over those
//   lists (look-ahead avoidance, separation, the weapon intercept) and the
//   attack steer-to-helm conversion. Goal: under 1 ms a cycle on one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/BouncingThings.h"
#include "sim/SpaceRegion.h"
#include "tests/ai/ProbeBehavior.h"
#include "tests/ai/SampleShipWorld.h"

namespace {

constexpr int NUM_FIGHTERS = 200;
constexpr int SQUADRON_SIZE = 8;
constexpr double CUBE = 6000.0;
constexpr double SENSING_FACTOR = 1600.0;

// An attack behaviour as far as the steering needs: it keeps its aim.
class BenchAttack : public ProbeBehavior {
public:
    using ProbeBehavior::ProbeBehavior;
    void SetPrimaryIntercept(const Vector3d<double>& point) override { intercept = point; }
    void SetTargetingError(const Vector3d<double>& error) override { targetingError = error; }
    Vector3d<double> intercept;
    Vector3d<double> targetingError;
};

class Dogfight {
public:
    Dogfight() {
        bench::Lcg random;
        for (int i = 0; i < NUM_FIGHTERS; ++i) {
            const int type = i % 2 ? SampleShipWorld::FIGHTER : SampleShipWorld::OTHER_FIGHTER;
            const Vector3d<double> at(random.Next(CUBE), random.Next(CUBE), random.Next(CUBE));
            Ship* ship = world.Make(type, at, ObjId(1000 + i / SQUADRON_SIZE));
            ship->SetLinearVelocity(Vector3d<double>(random.Next(2.0), random.Next(2.0), random.Next(2.0)) *
                                    ship->GetMaxSpeed());
            fighters.push_back(ship);
            pilots.push_back(SampleShipWorld::PilotOf(ship));
            AITestBehaviorData data(0.8, nullptr);
            behaviors.push_back(std::make_unique<BenchAttack>(ProbeBehavior::TYPE, AIBehaviorSelection{}, &data));
        }
        // Each attacks a fighter of the next squadron.
        for (int i = 0; i < NUM_FIGHTERS; ++i)
            pilots[i]->SetCurrentTarget(fighters[(i + SQUADRON_SIZE) % NUM_FIGHTERS]->GetId(), nullptr);
        world.Universe().GetSpaceRegion(SampleShipWorld::REGION).SortLists();
    }
    ~Dogfight() {
        for (TestPilot* pilot : pilots)
            pilot->SetCurrentTarget(ObjId(), nullptr);
    }

    // The lists of every fighter; the mean length of the all list.
    double Sense() {
        long kept = 0;
        for (int i = 0; i < NUM_FIGHTERS; ++i) {
            Ship* ship = fighters[i];
            TestPilot* pilot = pilots[i];
            ship->ClearNearbyCache();
            NearbyList* found = nullptr;
            ship->FindNearbyObjects(SENSING_FACTOR * ship->GetMaxSpeed(), &found);
            pilot->allNearby.RemoveAll();
            pilot->squadronMates.RemoveAll();
            pilot->othersNearby.RemoveAll();
            if (found == nullptr)
                continue;
            const ObjId squadron = ship->GetSquadronId();
            const ObjId target = pilot->GetCurrentTarget();
            for (uint16_t e = found->GetFirst(); e != 0; e = found->GetNext(e)) {
                const NearbyInfo& info = found->GetItem(e);
                Ship* other = nullptr;
                if (!world.Universe().GetTypedPointer(info.id, &other))
                    continue;
                pilot->allNearby.AddToEnd(info);
                if (other->GetSquadronId() == squadron)
                    pilot->squadronMates.AddToEnd(info);
                else if (info.id != target)
                    pilot->othersNearby.AddToEnd(info);
            }
            kept += pilot->allNearby.GetSize();
        }
        return double(kept) / NUM_FIGHTERS;
    }

    void Steer() {
        for (int i = 0; i < NUM_FIGHTERS; ++i) {
            BenchAttack& behavior = *behaviors[i];
            const Vector3d<double> steering = behavior.InterceptSteering(pilots[i]);
            behavior.HelmFromSteeringAttack(&steering, 2.0, pilots[i]);
            benchmark::DoNotOptimize(behavior.MyHelm());
        }
    }

    SampleShipWorld world;
    std::vector<Ship*> fighters;
    std::vector<TestPilot*> pilots;
    std::vector<std::unique_ptr<BenchAttack>> behaviors;
};

void SteeringNearbyLists(benchmark::State& state) {
    Dogfight dogfight;
    double mean = 0.0;
    for (auto _ : state)
        mean = dogfight.Sense();
    state.counters["nearby"] = mean;
}
BENCHMARK(SteeringNearbyLists)->Unit(benchmark::kMicrosecond);

void SteeringInterceptMode(benchmark::State& state) {
    Dogfight dogfight;
    state.counters["nearby"] = dogfight.Sense();
    for (auto _ : state)
        dogfight.Steer();
}
BENCHMARK(SteeringInterceptMode)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
