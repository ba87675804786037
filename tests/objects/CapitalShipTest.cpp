// Capital ships, transports and utility ships: what they are built with from
// their definitions, the story squadrons of the destroyer, their records,
// and the refusal of definitions of the wrong class.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "objects/CapitalShip.h"
#include "objects/ShipMounts.h"
#include "objects/TransportShip.h"
#include "objects/Turret.h"
#include "objects/controllers/NullPilotController.h"
#include "sim/ObjectActions.h"
#include "sim/SendableActions.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/MeleeGame.h"
#include "world/ObjectDatabase.h"

namespace {

// Bays that are only counted, and a watcher that is only a number, so the
// capital ship's part in them shows.
struct FakeWatcherRecord {
    int numSquadrons, squadronLimit;
};

class CountingBaySupport : public CarrierBaySupport {
public:
    BayWatcher* NewWatcher(int numSquadrons, int squadronLimit) override {
        return Wrap(new FakeWatcherRecord{numSquadrons, squadronLimit});
    }
    BayWatcher* ReadWatcher(DataBuffer* buffer) override {
        auto* record = new FakeWatcherRecord{};
        buffer->Read(record->numSquadrons);
        buffer->Read(record->squadronLimit);
        return Wrap(record);
    }
    BayWatcher* CopyWatcher(const BayWatcher& watcher) override { return Wrap(new FakeWatcherRecord(Of(watcher))); }
    void WriteWatcher(const BayWatcher& watcher, DataBuffer* buffer) override {
        buffer->Write(Of(watcher).numSquadrons, 4);
        buffer->Write(Of(watcher).squadronLimit, 4);
    }
    void DeleteWatcher(BayWatcher* watcher) override { delete &Of(*watcher); }
    void SampleWatcher(BayWatcher&) override { ++samples; }
    void ResetWatcher(BayWatcher&) override { ++resets; }
    void AddBay(CapitalShip&, const CapitalShipDefinition::BayRecord& bay, int index) override {
        bays.push_back(index);
        firstBytes.push_back(bay[176]);
    }
    void PostRegistration(const ObjId& carrierId, const InitialState& shipState) override {
        const auto& ship = dynamic_cast<const ShipInitialState&>(shipState);
        registrations.push_back({carrierId, ship.objectId, ship.squadronId.Word(), ship.exactType,
                                 ship.spaceRegionId, ship.addToUniverse, ship.pilot});
    }

    static const FakeWatcherRecord& Of(const BayWatcher& watcher) {
        return *reinterpret_cast<const FakeWatcherRecord*>(&watcher);
    }
    static FakeWatcherRecord& Of(BayWatcher& watcher) { return *reinterpret_cast<FakeWatcherRecord*>(&watcher); }
    static BayWatcher* Wrap(FakeWatcherRecord* record) { return reinterpret_cast<BayWatcher*>(record); }

    struct Registration {
        ObjId carrier, ship;
        uint32_t squadron;
        int exactType, region, addToUniverse;
        uint32_t pilot;
    };
    std::vector<Registration> registrations;
    std::vector<int> bays;
    std::vector<int> firstBytes;
    int samples = 0, resets = 0;
};

class CapitalShipTest : public testing::Test {
protected:
    static constexpr int STORY_REGION = 54;
    static constexpr int DESTROYER = 28;
    static constexpr int CARRIER = 22;
    static constexpr int TURRET = 30;
    static constexpr int GUNS = 31;
    static constexpr int COMPONENT = 29;
    static constexpr int TRANSPORT = 70;
    static constexpr int UTILITY = 48;

    CapitalShipTest() {
        previous = SetCarrierBaySupport(&bays);
        for (ShipDefinition* def : {static_cast<ShipDefinition*>(&destroyer), static_cast<ShipDefinition*>(&carrier),
                                    static_cast<ShipDefinition*>(&transport), static_cast<ShipDefinition*>(&utility)})
            Shape(*def, 100.0);
        destroyer.objectClass = carrier.objectClass = CAPITAL_SHIP_CLASS;
        transport.objectClass = TRANSPORT_SHIP_CLASS;
        utility.objectClass = UTILITY_SHIP_CLASS;
        Shape(turret, 5.0);
        turret.objectClass = TURRET_CLASS;
        turret.turnRate = 3;
        turret.gunType = GUNS;
        turret.gunOffset = Vector3d<double>(0, 1, 0);
        Shape(guns, 2.0);
        guns.objectClass = TURRET_GUNS_CLASS;
        Shape(component, 10.0);
        component.objectClass = SHIP_COMPONENT_CLASS;
        component.numSubTypes = 4;
        // Two turrets, a component and a bay, two squadrons of three.
        for (ShipDefinition* def : {static_cast<ShipDefinition*>(&destroyer), static_cast<ShipDefinition*>(&transport),
                                    static_cast<ShipDefinition*>(&utility)}) {
            def->numGunPlacements = 2;
            for (int i = 0; i < 2; ++i) {
                GunPlacement& p = def->gunPlacements[i];
                p.placementType = TURRET;
                p.position = Vector3d<double>(10.0 * (i + 1), 20, 0);
                p.maxAngles = Vector3d<double>(0, 100 + i, 0);
                p.minAngles = Vector3d<double>(0, -100 - i, 0);
                p.gunMaxAngles = Vector3d<double>(10 + i, 0, 0);
                p.gunMinAngles = Vector3d<double>(-70 - i, 0, 0);
                p.gunAngles = Vector3d<double>(5, 0, 0);
                p.orientation = Vector3d<double>(0, 30.0 * i, 0);
            }
            def->numComponents = 1;
            def->components[0] = {COMPONENT, Vector3d<double>(0, 0, -30)};
        }
        destroyer.numBays = 1;
        destroyer.bays[0][176] = 4;
        destroyer.numSquadrons = 2;
        destroyer.squadronLimit = 3;
        for (MoveableDefinition* def : std::initializer_list<MoveableDefinition*>{
                 &destroyer, &carrier, &transport, &utility, &turret, &guns, &component})
            def->Prepare();
        if (game.Universe(0).GameCycle() < 0) game.Universe(0).IncrementGameCycle();
        game.world().SetCurrentUniverse(0);
    }
    ~CapitalShipTest() override {
        things.clear();
        game.world().DestroyUniverses();
        SetCarrierBaySupport(previous);
    }

    static void Shape(MoveableDefinition& def, double size) {
        def.genericType = SHIP_GENERIC_TYPE;
        def.size = size;
        def.baseMaxSpeed = 10.0;
        def.baseMaxAcceleration = 1.0;
        def.mass = 5.0;
        def.damagePoints = 200.0;
        def.aiControllerClass = AI_FIGHTER_CONTROLLER_CLASS;
    }

    template <class State>
    State ShipState(int exactType, int region = STORY_REGION, bool placed = false) {
        State state;
        state.exactType = exactType;
        state.objectId = game.Universe(0).GetExternalId();
        state.pilot = COMPUTER_PILOT;
        state.spaceRegionId = region;
        state.scale = 1.0;
        state.addToUniverse = placed ? 1 : 0;
        return state;
    }

    // Builds a ship; the test keeps it unless it entered the universe.
    template <class T, class State>
    T* Build(int classType, const State& state) {
        ObjectArray::SetBaseComponentId(state.objectId);
        auto* ship = dynamic_cast<T*>(ObjectDatabase::CreateClassInstance(classType, &state));
        if (ship && !state.addToUniverse) things.emplace_back(ship);
        return ship;
    }

    // The actions filed for the next cycle, and the messenger emptied.
    std::vector<Action*> Filed() {
        std::vector<Action*> actions;
        ActionIterator list = TheMessenger().GetInternalActions(0, game.Universe(0).GameCycle() + 1);
        for (list.First(); !list.IsDone(); list.Next()) actions.push_back(&list.CurrentAction());
        return actions;
    }

    static std::vector<MoveableThing*> Components(const PhysicalThing& ship) {
        std::vector<MoveableThing*> parts;
        for (MoveableThing* c = ship.GetFirstComponent(); c; c = c->GetNextComponent()) parts.push_back(c);
        return parts;
    }

    static std::vector<unsigned char> Bytes(const AbstractThing& thing) {
        DataBuffer buffer;
        thing.Write(&buffer);
        return std::vector<unsigned char>(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
    }

    MeleeGame game{1};
    CountingBaySupport bays;
    CarrierBaySupport* previous = nullptr;
    CapitalShip capitalPrototype{CAPITAL_SHIP_CLASS};
    TransportShip transportPrototype{TRANSPORT_SHIP_CLASS};
    UtilityShip utilityPrototype{UTILITY_SHIP_CLASS};
    Turret turretPrototype{TURRET_CLASS};
    TurretGuns gunsPrototype{TURRET_GUNS_CLASS};
    ShipComponent componentPrototype{SHIP_COMPONENT_CLASS};
    NullPilotController computerPilot{AI_FIGHTER_CONTROLLER_CLASS};
    LaunchAction launchPrototype{LAUNCH_SQUADRON_ACTION_TYPE};
    CapitalShipDefinition destroyer{DESTROYER, 501012};
    CapitalShipDefinition carrier{CARRIER, 501001};
    TransportShipDefinition transport{TRANSPORT, 521006};
    UtilityShipDefinition utility{UTILITY, 530002};
    TurretDefinition turret{TURRET, 603209};
    TurretGunsDefinition guns{GUNS, 603101};
    ShipComponentDefinition component{COMPONENT, 502001};
    std::vector<std::unique_ptr<AbstractThing>> things;
};

} // namespace

TEST_F(CapitalShipTest, TheStoryDestroyerRegistersTwoSquadronsAndLaunchesTheFirst) {
    const auto state = ShipState<CapitalShipInitialState>(DESTROYER, STORY_REGION, true);
    auto* ship = Build<CapitalShip>(CAPITAL_SHIP_CLASS, state);
    ASSERT_NE(nullptr, ship);
    ASSERT_EQ(6u, bays.registrations.size());
    std::vector<uint32_t> squadrons;
    for (const auto& r : bays.registrations) {
        EXPECT_EQ(ship->GetId(), r.carrier);
        EXPECT_EQ(34, r.exactType);
        EXPECT_EQ(STORY_REGION, r.region);
        EXPECT_EQ(0, r.addToUniverse);
        EXPECT_EQ(uint32_t(COMPUTER_PILOT), r.pilot);
        squadrons.push_back(r.squadron);
    }
    EXPECT_EQ((std::vector<uint32_t>{217, 217, 217, 409, 409, 409}), squadrons);
    for (size_t i = 1; i < bays.registrations.size(); ++i)
        EXPECT_NE(bays.registrations[i - 1].ship, bays.registrations[i].ship);
    const std::vector<Action*> filed = Filed();
    ASSERT_EQ(1u, filed.size());
    auto* launch = dynamic_cast<LaunchAction*>(filed[0]);
    ASSERT_NE(nullptr, launch);
    EXPECT_EQ(LAUNCH_SQUADRON_ACTION_TYPE, launch->GetType());
    EXPECT_EQ(ship->GetId(), launch->bayOwnerId);
    EXPECT_EQ(217, launch->squadId);
    EXPECT_EQ((std::vector<int>{0}), bays.bays);
    EXPECT_EQ((std::vector<int>{4}), bays.firstBytes);
}

// With the generated definition's six ships a squadron: twelve registrations.
TEST_F(CapitalShipTest, SixShipsASquadronMakeTwelveRegistrations) {
    destroyer.squadronLimit = 6;
    Build<CapitalShip>(CAPITAL_SHIP_CLASS, ShipState<CapitalShipInitialState>(DESTROYER, STORY_REGION, true));
    EXPECT_EQ(12u, bays.registrations.size());
    EXPECT_EQ(1u, Filed().size());
}

TEST_F(CapitalShipTest, OtherTypesRegionsAndUnplacedShipsPostNothing) {
    carrier.numSquadrons = 2, carrier.squadronLimit = 6;
    Build<CapitalShip>(CAPITAL_SHIP_CLASS, ShipState<CapitalShipInitialState>(CARRIER, STORY_REGION, true));
    Build<CapitalShip>(CAPITAL_SHIP_CLASS, ShipState<CapitalShipInitialState>(DESTROYER, STORY_REGION + 1, true));
    auto* unplaced =
        Build<CapitalShip>(CAPITAL_SHIP_CLASS, ShipState<CapitalShipInitialState>(DESTROYER, STORY_REGION, false));
    EXPECT_TRUE(bays.registrations.empty());
    EXPECT_TRUE(Filed().empty());
    // Not placed: turrets and components, but no bays, and not in the universe.
    EXPECT_EQ(1u, bays.bays.size()); // the other-region destroyer's
    EXPECT_EQ(3u, Components(*unplaced).size());
    EXPECT_FALSE(game.Universe(0).Contains(unplaced->GetId()));
}

TEST_F(CapitalShipTest, ACapitalShipCarriesItsTurretsAsGunPlacementsThenItsComponents) {
    auto* ship = Build<CapitalShip>(CAPITAL_SHIP_CLASS, ShipState<CapitalShipInitialState>(DESTROYER, 3));
    const std::vector<MoveableThing*> parts = Components(*ship);
    ASSERT_EQ(3u, parts.size());
    EXPECT_EQ(2, ship->GetNumGunPlacements());
    for (int i = 0; i < 2; ++i) {
        auto* t = dynamic_cast<Turret*>(parts[size_t(i)]);
        ASSERT_NE(nullptr, t) << i;
        EXPECT_EQ(uint32_t(i), t->GetGunPlacementIndex());
        EXPECT_EQ(float(100 + i), t->GetMaxYaw());
        EXPECT_EQ(float(-100 - i), t->GetMinYaw());
        EXPECT_EQ(float(30 * i), t->GetInitialYaw());
        ASSERT_NE(nullptr, t->GetGuns());
        EXPECT_EQ(float(-70 - i), t->GetGuns()->GetMinPitch());
        EXPECT_EQ(float(10 + i), t->GetGuns()->GetMaxPitch());
        EXPECT_EQ(5.0f, t->GetGuns()->GetInitialPitch());
    }
    EXPECT_EQ(COMPONENT, parts[2]->GetExactType());
    // Every part its own component id.
    std::vector<int> ids;
    for (MoveableThing* p : parts) ids.push_back(p->GetId().ComponentId());
    ids.push_back(dynamic_cast<Turret*>(parts[0])->GetGuns()->GetId().ComponentId());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    // The watcher has the definition's squadrons.
    ASSERT_NE(nullptr, ship->GetBayWatcher());
    EXPECT_EQ(2, CountingBaySupport::Of(*ship->GetBayWatcher()).numSquadrons);
    EXPECT_EQ(3, CountingBaySupport::Of(*ship->GetBayWatcher()).squadronLimit);
    EXPECT_EQ(0, ship->GetReservedValue());
    // The ship commands them.
    ship->TurretsTrackOnly();
    EXPECT_EQ(uint32_t(TURRET_TRACK_ONLY), dynamic_cast<Turret*>(parts[1])->GetFireState());
    EXPECT_EQ(uint32_t(TURRET_TRACK_ONLY), dynamic_cast<Turret*>(parts[1])->GetGuns()->GetFireState());
}

TEST_F(CapitalShipTest, ACapitalShipRecordRoundTripsThroughSaveAndCopy) {
    auto* ship = Build<CapitalShip>(CAPITAL_SHIP_CLASS, ShipState<CapitalShipInitialState>(DESTROYER, 3));
    const std::vector<unsigned char> original = Bytes(*ship);
    DataBuffer buffer;
    ship->Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<AbstractThing> restored(ObjectDatabase::ReadClassInstance(&buffer));
    ASSERT_NE(nullptr, restored);
    EXPECT_TRUE(buffer.IsReadDone());
    EXPECT_EQ(original, Bytes(*restored));
    // A copy for another universe carries the same parts, turrets under
    // their ids, and a watcher of its own.
    std::unique_ptr<AbstractThing> copy(ship->Clone());
    auto* copied = dynamic_cast<CapitalShip*>(copy.get());
    ASSERT_NE(nullptr, copied);
    const std::vector<MoveableThing*> parts = Components(*ship), copiedParts = Components(*copied);
    ASSERT_EQ(parts.size(), copiedParts.size());
    for (size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(Bytes(*parts[i]), Bytes(*copiedParts[i])) << i;
    ASSERT_NE(nullptr, copied->GetBayWatcher());
    EXPECT_NE(ship->GetBayWatcher(), copied->GetBayWatcher());
    EXPECT_EQ(2, CountingBaySupport::Of(*copied->GetBayWatcher()).numSquadrons);
    EXPECT_EQ(2, copied->GetNumGunPlacements());
    auto* restoredShip = dynamic_cast<CapitalShip*>(restored.get());
    ASSERT_NE(nullptr, restoredShip);
    EXPECT_EQ(3, CountingBaySupport::Of(*restoredShip->GetBayWatcher()).squadronLimit);
    EXPECT_EQ(2, restoredShip->GetNumGunPlacements());
}

TEST_F(CapitalShipTest, ATransportCarriesItsTurretsAsPlainComponentsAndGivesItsSkin) {
    auto state = ShipState<TransportShipInitialState>(TRANSPORT, 3);
    state.physicalTag = 3;
    auto* ship = Build<TransportShip>(TRANSPORT_SHIP_CLASS, state);
    const std::vector<MoveableThing*> parts = Components(*ship);
    ASSERT_EQ(3u, parts.size());
    EXPECT_NE(nullptr, dynamic_cast<Turret*>(parts[0]));
    EXPECT_NE(nullptr, dynamic_cast<Turret*>(parts[1]));
    EXPECT_EQ(0, ship->GetNumGunPlacements());
    EXPECT_EQ(3u, parts[2]->GetPhysicalTag());
    // A component with fewer looks keeps its own.
    component.numSubTypes = 2;
    auto* plain = Build<TransportShip>(TRANSPORT_SHIP_CLASS, state);
    EXPECT_EQ(0u, Components(*plain)[2]->GetPhysicalTag());
    // Read back, it is the ship record.
    const std::vector<unsigned char> original = Bytes(*ship);
    DataBuffer buffer;
    ship->Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<AbstractThing> restored(ObjectDatabase::ReadClassInstance(&buffer));
    ASSERT_NE(nullptr, dynamic_cast<TransportShip*>(restored.get()));
    EXPECT_EQ(original, Bytes(*restored));
}

TEST_F(CapitalShipTest, AUtilityShipIsBuiltWithoutComponents) {
    auto* ship = Build<UtilityShip>(UTILITY_SHIP_CLASS, ShipState<UtilityShipInitialState>(UTILITY, 3));
    ASSERT_NE(nullptr, ship);
    EXPECT_EQ(nullptr, ship->GetFirstComponent());
    DataBuffer buffer;
    ship->Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<AbstractThing> restored(ObjectDatabase::ReadClassInstance(&buffer));
    ASSERT_NE(nullptr, dynamic_cast<UtilityShip*>(restored.get()));
    EXPECT_EQ(Bytes(*ship), Bytes(*restored));
}

// Counts beyond the tables build the tables' worth; a placement whose type
// is defined by another class stops the game with both named.
TEST_F(CapitalShipTest, PlacementCountsAreBoundedAndWrongClassesRefused) {
    transport.numGunPlacements = 30;
    transport.numComponents = 9;
    for (GunPlacement& p : transport.gunPlacements) p = transport.gunPlacements[0];
    for (ComponentPlacement& c : transport.components) c = transport.components[0];
    auto* ship = Build<TransportShip>(TRANSPORT_SHIP_CLASS, ShipState<TransportShipInitialState>(TRANSPORT, 3));
    EXPECT_EQ(size_t(ShipDefinition::MAX_GUN_PLACEMENTS + ShipDefinition::MAX_COMPONENTS), Components(*ship).size());

    transport.numGunPlacements = 1, transport.numComponents = 0;
    transport.gunPlacements[0].placementType = COMPONENT;
    EXPECT_FATAL(Build<TransportShip>(TRANSPORT_SHIP_CLASS, ShipState<TransportShipInitialState>(TRANSPORT, 3)),
                 "exact type 29 is not a TurretDefinition");
    transport.numGunPlacements = 0, transport.numComponents = 1;
    transport.components[0].componentType = TURRET;
    EXPECT_FATAL(Build<TransportShip>(TRANSPORT_SHIP_CLASS, ShipState<TransportShipInitialState>(TRANSPORT, 3)),
                 "exact type 30 is not a ShipComponentDefinition");
    EXPECT_FATAL(Build<TransportShip>(TRANSPORT_SHIP_CLASS, ShipState<TransportShipInitialState>(UTILITY, 3)),
                 "exact type 48 is not a TransportShipDefinition");
}
