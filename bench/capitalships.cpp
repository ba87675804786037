// Capital ships' turrets at work: one universe whose region holds 6 hulls of
// a destroyer's size, each carrying 14 turrets with their guns (12 light, 2
// heavy, half of them under the keel), drifting through the region; every
// hull's turrets track and fire at the next hull. Each cycle every hull and
// its turrets sample and update (yaw, pitch, the line of fire against the
// hull), the turrets send their changes of fire, those actions run, and the
// region sorts and sweeps. Reports simulation cycles per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/BouncingThings.h"
#include "objects/Turret.h"
#include "sim/CollisionModel.h"
#include "sim/Multiverse.h"
#include "sim/PhysicalActions.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "tests/fakes/MeleeGame.h"
#include "world/CollisionType.h"
#include "world/MoveableDefinition.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"

namespace {

using namespace bench;

constexpr int NUM_SHIPS = 6;
constexpr int TURRETS_PER_SHIP = 14;
constexpr int HULL_TYPE = BOX_TYPE;
constexpr int LIGHT_TURRET = 30;
constexpr int LIGHT_GUNS = 31;
constexpr int HEAVY_TURRET = 32;
constexpr int HEAVY_GUNS = 33;
constexpr double HULL_SIZE = 620.0;
constexpr int CYCLES = 1000;

class CapitalShipRegion {
public:
    CapitalShipRegion() : game(1) {
        Shape(hull, SHIP_COMPONENT_CLASS, HULL_SIZE);
        // The hull stops the turrets' lines of fire but collides with nothing.
        hull.collisionType = TESTABLE_BUT_NOT_COLLIDEABLE;
        hull.hasCollisionModel = true;
        ObjectDatabaseTestAccess::SetCollisionModel(HULL_TYPE, &hullModel);
        for (TurretDefinition* t : {&lightTurret, &heavyTurret}) {
            Shape(*t, TURRET_CLASS, 26.0);
            t->turnRate = 3.75f;
            t->gunOffset = Vector3d<double>(0, 8, 2);
        }
        lightTurret.gunType = LIGHT_GUNS;
        heavyTurret.gunType = HEAVY_GUNS;
        for (TurretGunsDefinition* g : {&lightGuns, &heavyGuns}) {
            Shape(*g, TURRET_GUNS_CLASS, 8.4);
            g->turnRate = 2.5f;
        }
        for (MoveableDefinition* def : std::initializer_list<MoveableDefinition*>{
                 &hull, &lightTurret, &heavyTurret, &lightGuns, &heavyGuns})
            def->Prepare();
        PlayerUniverse& universe = game.Universe(0);
        if (universe.GameCycle() < 0) universe.IncrementGameCycle();
        game.world().SetCurrentUniverse(0);
        Lcg random;
        for (int s = 0; s < NUM_SHIPS; ++s) {
            MoveableInitialState state;
            state.exactType = HULL_TYPE;
            state.objectId = universe.GetExternalId();
            state.spaceRegionId = REGION;
            state.transform.SetTranslation(
                Vector3d<double>(random.Next(6000.0), random.Next(2000.0), random.Next(6000.0)));
            state.transform.RotateAboutYAxis(random.Next(360.0));
            state.velocity = Vector3d<double>(random.Next(4.0), random.Next(1.0), random.Next(4.0));
            ships.push_back(std::make_unique<Mover>(&state, 8000.0));
            Mover* ship = ships.back().get();
            ship->ApplyDefinition();
            for (int i = 0; i < TURRETS_PER_SHIP; ++i) turrets.push_back(Mount(*ship, i));
            ship->Move();
            universe.AddObject(ship);
        }
        for (int s = 0; s < NUM_SHIPS; ++s)
            for (int i = 0; i < TURRETS_PER_SHIP; ++i) {
                Turret* turret = turrets[size_t(s * TURRETS_PER_SHIP + i)];
                turret->SetTarget(ships[size_t((s + 1) % NUM_SHIPS)]->GetId());
                turret->SetFireState(TURRET_TRACK_AND_FIRE);
            }
        universe.GetSpaceRegion(REGION).SortLists();
        game.world().ClearCurrentUniverse();
    }
    ~CapitalShipRegion() {
        game.world().SetCurrentUniverse(0);
        for (auto& ship : ships) game.Universe(0).GetSpaceRegion(REGION).RemoveObject(ship.get());
        ships.clear();
        game.world().ClearCurrentUniverse();
        ObjectDatabaseTestAccess::ClearCollisionModels();
    }

    // A cycle of the simulation, then every turret sends its change of fire,
    // as a capital ship's pilot has it do.
    void Cycle() {
        game.RunCycle();
        game.world().SetCurrentUniverse(0);
        for (Turret* turret : turrets) turret->UpdateFireState();
        game.world().ClearCurrentUniverse();
    }

    // Turret i of a hull: pairs along the hull, alternately on deck and under
    // the keel; the last two are heavy.
    Turret* Mount(Mover& ship, int i) {
        const bool keel = i % 2 == 1;
        TurretInitialState state(ship.GetTransform());
        state.exactType = i >= 12 ? HEAVY_TURRET : LIGHT_TURRET;
        state.objectId = ObjectArray::NextComponentIdOf(ship.GetId());
        state.maxYaw = 150, state.minYaw = -150;
        state.gunMaxPitch = 10, state.gunMinPitch = -75;
        state.gunPlacementIndex = uint32_t(i);
        state.localTransform.SetTranslationMatrix(
            Vector3d<double>(i % 4 < 2 ? 50 : -50, keel ? -40 : 40, 200 - 30.0 * (i / 2)));
        state.localTransform.RotateAboutZAxis(keel ? 180 : 0);
        auto* turret = dynamic_cast<Turret*>(ObjectDatabase::CreateMoveableInstance(TURRET_CLASS, &state));
        ship.AddComponent(turret);
        return turret;
    }

    // How many of the guns want to fire now.
    int Firing() const {
        int n = 0;
        for (const Turret* turret : turrets) n += turret->GetGuns() && turret->GetGuns()->IsFiring() ? 1 : 0;
        return n;
    }

    static void Shape(MoveableDefinition& def, int objectClass, double size) {
        def.objectClass = objectClass;
        def.size = size;
        def.halfSize = size / 2;
        def.collisionType = NO_COLLISION;
        def.mass = 1e6;
        def.damagePoints = 1e9;
        def.baseMaxSpeed = 5.0;
        def.baseMaxAcceleration = 0.05;
    }

    MeleeGame game;
    // A long, low box (scaled by the hull's radius).
    CollisionModel hullModel{Vector3d<double>(0.08, 0.05, 0.4)};
    Turret turretPrototype{TURRET_CLASS};
    TurretGuns gunsPrototype{TURRET_GUNS_CLASS};
    SetTurretFireStateAction fireStatePrototype{SET_TURRET_FIRE_STATE_ACTION_TYPE};
    MoveableDefinition hull{HULL_TYPE, 0};
    TurretDefinition lightTurret{LIGHT_TURRET, 603209};
    TurretDefinition heavyTurret{HEAVY_TURRET, 603210};
    TurretGunsDefinition lightGuns{LIGHT_GUNS, 603101};
    TurretGunsDefinition heavyGuns{HEAVY_GUNS, 603102};
    std::vector<std::unique_ptr<Mover>> ships;
    std::vector<Turret*> turrets;
};

// 1,000 cycles of 6 ships with 14 turrets each.
void CapitalShipsWithTurrets(benchmark::State& state) {
    long cycles = 0;
    int firing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto region = std::make_unique<CapitalShipRegion>();
        state.ResumeTiming();
        for (int c = 0; c < CYCLES; ++c) region->Cycle();
        state.PauseTiming();
        cycles += CYCLES;
        firing = region->Firing();
        region.reset();
        state.ResumeTiming();
    }
    state.counters["cycles/s"] = benchmark::Counter(double(cycles), benchmark::Counter::kIsRate);
    state.counters["guns firing at the end"] = firing;
}
BENCHMARK(CapitalShipsWithTurrets)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
