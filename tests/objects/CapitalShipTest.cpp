// Capital ships, transports and utility ships: what they are built with from
// their definitions, the story squadrons of the destroyer, the carriers'
// bays and watchers launching and docking fighters, their records, and the
// refusal of definitions of the wrong class.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "objects/CapitalShip.h"
#include "objects/Door.h"
#include "objects/DummyComponent.h"
#include "objects/Fighter.h"
#include "objects/ShipBay.h"
#include "objects/ShipMounts.h"
#include "objects/TransportShip.h"
#include "objects/Turret.h"
#include "tests/fakes/RecordPilot.h"
#include "sim/CommandActions.h"
#include "sim/ObjectActions.h"
#include "sim/RegisterShipWithBayAction.h"
#include "sim/SendableActions.h"
#include "sim/SpaceRegion.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/MeleeGame.h"
#include "tests/objects/ThingRecords.h"
#include "world/ObjectDatabase.h"

namespace {

// Supplies one universe, the prototypes of the classes involved and a small set of definitions.
// Tests change a definition's fields before they call Build, and the ship then built follows the
// changed numbers. A ship that is placed belongs to the universe; an unplaced one is kept in
// things.
class CapitalShipTest : public testing::Test {
protected:
    // A placed destroyer files its squadrons in this region; the same ship one region further on
    // files nothing.
    static constexpr int STORY_REGION = 54;
    static constexpr int DESTROYER = 28;
    static constexpr int CARRIER = 22;
    static constexpr int TURRET = 30;
    static constexpr int GUNS = 31;
    static constexpr int COMPONENT = 29;
    static constexpr int TRANSPORT = 70;
    static constexpr int UTILITY = 48;

    CapitalShipTest() {
        // Shape fills the values the ships share but leaves objectClass alone, so each definition
        // gets its class afterwards.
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
            // The angles depend on the index so that swapped placements show up: the first turret
            // turns between -100 and 100, the second between -101 and 101, and their guns pitch
            // from -70 to 10 and from -71 to 11.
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
            // The component follows the turrets in the ship's chain, so tests find it at index 2.
            def->numComponents = 1;
            def->components[0] = {COMPONENT, Vector3d<double>(0, 0, -30)};
        }
        // One bay under the bow with a double door, launching and docking.
        destroyer.numBays = 1;
        BayPlacement& bay = destroyer.bays[0];
        bay.hasDoor = true;
        bay.doorType = STATION_OUTER_DOOR_EXACT_TYPE;
        bay.doorState = DOOR_IS_CLOSED;
        bay.doorAxis = 1;
        bay.bayTransform.SetTranslation(Vector3d<double>(0, -20, 40));
        // The low half of this word becomes the bay number, here 2.
        bay.setId = 0x10002;
        bay.bayVector = Vector3d<double>(0, 0, 0);
        // These three come back from the built bay as its door opening cycles (4), idle cycles (5)
        // and release cycles (10); the fourth value is the mode that decides whether it may
        // launch, dock or both.
        bay.bayValue1 = 4;
        bay.bayValue2 = 5;
        bay.bayValue3 = 10;
        bay.bayValue4 = DOCKING_AND_LAUNCHING_BAY_MODE;
        destroyer.numSquadrons = 2;
        // Two squadrons of three ships make the six registrations the story tests expect.
        destroyer.squadronLimit = 3;
        Shape(fighter, 10.0);
        fighter.objectClass = FIGHTER_CLASS;
        for (MoveableDefinition* def : {static_cast<MoveableDefinition*>(&doorHalf),
                                        static_cast<MoveableDefinition*>(&doorPartner)}) {
            Part(*def, BAYDOOR_CLASS, 2 * 8000.0 * 0.007609891002232);
            // Part sets a mass of 1.0, so the doors' own mass has to be assigned after it.
            def->mass = 10000.0;
        }
        Part(doubleDoor, DOUBLEDOOR_CLASS, double(0.1f));
        Part(bayDefinition, BAY_CLASS, 60.0);
        Part(dummyDefinition, DUMMY_COMPONENT_CLASS, 1.0);
        // Prepare comes after the fields of these definitions are filled in. The bay, door and
        // dummy definitions are included because a placed destroyer builds them along with itself.
        for (MoveableDefinition* def : std::initializer_list<MoveableDefinition*>{
                 &destroyer, &carrier, &transport, &utility, &turret, &guns, &component, &fighter, &doorHalf,
                 &doorPartner, &doubleDoor, &bayDefinition, &dummyDefinition})
            def->Prepare();
        // A universe whose cycle is still negative is moved on by one before ships are built, as
        // Filed counts from the current cycle.
        if (game.Universe(0).GameCycle() < 0) game.Universe(0).IncrementGameCycle();
        game.world().SetCurrentUniverse(0);
    }
    // Unplaced ships go first, then the universe with the placed ones. Both happen in the
    // destructor body, while the prototypes and definitions declared as members still exist.
    ~CapitalShipTest() override {
        things.clear();
        game.world().DestroyUniverses();
    }

    // A bay's part: the bay, its door or the launch dummy.
    static void Part(MoveableDefinition& def, int objectClass, double size) {
        def.objectClass = objectClass;
        def.generalType = BAY_GENERAL_TYPE;
        def.genericType = BAY_GENERIC_TYPE;
        def.size = size;
        def.mass = 1.0;
        def.damagePoints = 10000000.0;
    }

    // The controller class matches that of the computerPilot prototype, which stands by for ships
    // whose state names COMPUTER_PILOT. The caller still has to set objectClass.
    static void Shape(MoveableDefinition& def, double size) {
        def.genericType = SHIP_GENERIC_TYPE;
        def.size = size;
        def.baseMaxSpeed = 10.0;
        def.baseMaxAcceleration = 1.0;
        def.mass = 5.0;
        def.damagePoints = 200.0;
        def.aiControllerClass = AI_FIGHTER_CONTROLLER_CLASS;
    }

    // Takes a new external id from the universe on each call, so a state stands for one ship;
    // TransportShip tests that build twice from the same state keep both ships out of the
    // universe. With placed false the ship gets its region number without being entered there.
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
        // Set before the ship is created, because its parts are made during creation and take
        // their ids under the ship's: a bay has the same id value as its ship and differs in the
        // component id.
        ObjectArray::SetBaseComponentId(state.objectId);
        auto* ship = dynamic_cast<T*>(ObjectDatabase::CreateClassInstance(classType, &state));
        // A placed ship is left to the universe; keeping it here as well would delete it twice.
        if (ship && !state.addToUniverse) things.emplace_back(ship);
        return ship;
    }

    // The actions filed for the next cycle, and the messenger emptied.
    std::vector<Action*> Filed() {
        std::vector<Action*> actions;
        // What a ship files while it is being built is due one cycle after the current one, so
        // that cycle's list is read. The order of filing is kept, which lets a test check that the
        // launch comes last.
        ActionIterator list = TheMessenger().GetInternalActions(0, game.Universe(0).GameCycle() + 1);
        for (list.First(); !list.IsDone(); list.Next()) actions.push_back(&list.CurrentAction());
        return actions;
    }

    // Follows the sibling links from the first component. The order is that of construction, and
    // tests index into it: turrets, then components. Guns hang below their turret and do not
    // appear here.
    static std::vector<MoveableThing*> Components(const PhysicalThing& ship) {
        std::vector<MoveableThing*> parts;
        for (MoveableThing* c = ship.GetFirstComponent(); c; c = c->GetNextComponent()) parts.push_back(c);
        return parts;
    }

    // Keeps the order of the definition's bay records, so bays[1] in a test is the bay made from
    // record 1.
    static std::vector<ShipBay*> Bays(const PhysicalThing& ship) {
        std::vector<ShipBay*> bays;
        for (MoveableThing* c : Components(ship))
            if (auto* bay = dynamic_cast<ShipBay*>(c)) bays.push_back(bay);
        return bays;
    }

    // Filters by dynamic type and keeps the order, so front() is the first action of that type to
    // be filed.
    template <class A>
    static std::vector<A*> Of(const std::vector<Action*>& actions) {
        std::vector<A*> found;
        for (Action* a : actions)
            if (auto* typed = dynamic_cast<A*>(a)) found.push_back(typed);
        return found;
    }

    // The story destroyer, placed, with its fighters registered aboard (the
    // filed registrations run); the launch it filed is answered.
    CapitalShip* StoryDestroyerWithFightersAboard(LaunchAction** launch = nullptr) {
        // The ship has to be placed and in the story region, otherwise nothing is filed and no
        // fighters come aboard.
        auto* ship = Build<CapitalShip>(CAPITAL_SHIP_CLASS,
                                        ShipState<CapitalShipInitialState>(DESTROYER, STORY_REGION, true));
        const std::vector<Action*> filed = Filed();
        // The registrations are executed here directly instead of waiting for their cycle. The
        // launch is handed over unexecuted, so the caller starts with both squadrons still aboard;
        // it is null if none was filed.
        for (RegisterShipWithBayAction* r : Of<RegisterShipWithBayAction>(filed)) r->Execute(&game.Universe(0));
        if (launch) *launch = Of<LaunchAction>(filed).empty() ? nullptr : Of<LaunchAction>(filed).front();
        return ship;
    }

    // Gives null both for an id that is gone and for one that belongs to something other than a
    // fighter.
    Fighter* FindFighter(const ObjId& id) {
        Fighter* found = nullptr;
        return game.Universe(0).GetTypedPointer(id, &found) ? found : nullptr;
    }

    // Three signs must agree: a region number, a link to a next thing, and flag 1 clear. The
    // region number alone is not enough, since a fighter's record carries its region even while it
    // is aboard.
    static bool InSpace(const LocationThing& thing) {
        return thing.GetSpaceRegionId() >= 0 && !thing.GetNextId().IsNull() && !thing.TestFlag1();
    }

    // Declared first so that it is destroyed last, after the prototypes and definitions that were
    // built while it existed.
    MeleeGame game{1};
    // Tests do not use these prototypes by name. They have to exist because ObjectDatabase creates
    // and reads instances by class number.
    CapitalShip capitalPrototype{CAPITAL_SHIP_CLASS};
    TransportShip transportPrototype{TRANSPORT_SHIP_CLASS};
    UtilityShip utilityPrototype{UTILITY_SHIP_CLASS};
    Turret turretPrototype{TURRET_CLASS};
    TurretGuns gunsPrototype{TURRET_GUNS_CLASS};
    ShipComponent componentPrototype{SHIP_COMPONENT_CLASS};
    RecordPilot computerPilot{AI_FIGHTER_CONTROLLER_CLASS};
    LaunchAction launchPrototype{LAUNCH_SQUADRON_ACTION_TYPE};
    RegisterShipWithBayAction registerPrototype{REGISTER_SHIP_WITH_BAY_ACTION_TYPE};
    InternalGameEventAction gameEventPrototype{INTERNAL_GAME_EVENT_ACTION_TYPE};
    Fighter fighterPrototype{FIGHTER_CLASS};
    ShipBay bayPrototype{BAY_CLASS};
    DummyComponent dummyPrototype{DUMMY_COMPONENT_CLASS};
    BayDoor bayDoorPrototype{BAYDOOR_CLASS};
    DoubleDoor doubleDoorPrototype{DOUBLEDOOR_CLASS};
    CapitalShipDefinition destroyer{DESTROYER, 501012};
    CapitalShipDefinition carrier{CARRIER, 501001};
    TransportShipDefinition transport{TRANSPORT, 521006};
    UtilityShipDefinition utility{UTILITY, 530002};
    TurretDefinition turret{TURRET, 603209};
    TurretGunsDefinition guns{GUNS, 603101};
    ShipComponentDefinition component{COMPONENT, 502001};
    // The fighters registered by the destroyer are of this type, number 34 in the expectations
    // below; without the definition they could not be built.
    FighterDefinition fighter{CapitalShip::STORY_FIGHTER_TYPE, 511000};
    // The bay record names the type of one half, but a double door consists of two, so the partner
    // needs a definition too.
    BayDoorDefinition doorHalf{STATION_OUTER_DOOR_EXACT_TYPE, 601002};
    BayDoorDefinition doorPartner{STATION_OUTER_DOOR_PARTNER_EXACT_TYPE, 601003};
    DoubleDoorDefinition doubleDoor{DOUBLE_DOOR_EXACT_TYPE, DOUBLE_DOOR_DEFINITION_ID};
    BayDefinition bayDefinition{BAY_EXACT_TYPE, BAY_DEFINITION_ID};
    DummyComponentDefinition dummyDefinition{DUMMY_COMPONENT_EXACT_TYPE, DUMMY_COMPONENT_DEFINITION_ID};
    // Holds the ships that did not enter the universe. The destructor empties it before the
    // universes go.
    std::vector<std::unique_ptr<AbstractThing>> things;
};

} // namespace

TEST_F(CapitalShipTest, TheStoryDestroyerRegistersTwoSquadronsAndLaunchesTheFirst) {
    auto state = ShipState<CapitalShipInitialState>(DESTROYER, STORY_REGION, true);
    // Differs from the default so that the check on the fighters' records can tell an inherited
    // side from an unset one.
    state.raceType = 3;
    auto* ship = Build<CapitalShip>(CAPITAL_SHIP_CLASS, state);
    ASSERT_NE(nullptr, ship);
    const std::vector<Action*> filed = Filed();
    const std::vector<RegisterShipWithBayAction*> registrations = Of<RegisterShipWithBayAction>(filed);
    // Two squadrons times the limit of three.
    ASSERT_EQ(6u, registrations.size());
    std::vector<uint32_t> squadrons;
    for (const RegisterShipWithBayAction* r : registrations) {
        EXPECT_EQ(ship->GetId(), r->GetCarrierId());
        const auto* record = dynamic_cast<const FighterInitialState*>(r->GetShipState());
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(34, record->exactType);
        EXPECT_EQ(STORY_REGION, record->spaceRegionId);
        // The fighters are to be taken aboard, so their records must not ask to be entered in
        // space.
        EXPECT_EQ(0, record->addToUniverse);
        EXPECT_EQ(uint32_t(COMPUTER_PILOT), record->pilot);
        EXPECT_EQ(3, record->raceType) << "the fighters fly for their carrier's side";
        squadrons.push_back(record->squadronId.Word());
    }
    EXPECT_EQ((std::vector<uint32_t>{217, 217, 217, 409, 409, 409}), squadrons);
    // Compares neighbours in filing order: two fighters registered one after the other must not
    // share an id.
    for (size_t i = 1; i < registrations.size(); ++i)
        EXPECT_NE(registrations[i - 1]->GetShipState()->objectId, registrations[i]->GetShipState()->objectId);
    // The launch goes last, after the registrations.
    ASSERT_EQ(7u, filed.size());
    auto* launch = dynamic_cast<LaunchAction*>(filed.back());
    ASSERT_NE(nullptr, launch);
    EXPECT_EQ(LAUNCH_SQUADRON_ACTION_TYPE, launch->GetType());
    EXPECT_EQ(ship->GetId(), launch->bayOwnerId);
    // The launch names the first squadron alone; 409 stays aboard.
    EXPECT_EQ(217, launch->squadId);
    const std::vector<ShipBay*> bays = Bays(*ship);
    ASSERT_EQ(1u, bays.size());
    EXPECT_EQ(4, bays[0]->GetDoorOpenCycles());
}

// With the generated definition's six ships a squadron: twelve registrations.
TEST_F(CapitalShipTest, SixShipsASquadronMakeTwelveRegistrations) {
    // The limit is read when the ship is built, so changing it after Prepare still counts: 2 x 6
    // registrations and one launch make 13 actions.
    destroyer.squadronLimit = 6;
    Build<CapitalShip>(CAPITAL_SHIP_CLASS, ShipState<CapitalShipInitialState>(DESTROYER, STORY_REGION, true));
    const std::vector<Action*> filed = Filed();
    EXPECT_EQ(12u, Of<RegisterShipWithBayAction>(filed).size());
    EXPECT_EQ(1u, Of<LaunchAction>(filed).size());
    EXPECT_EQ(13u, filed.size());
}

TEST_F(CapitalShipTest, OtherTypesRegionsAndUnplacedShipsPostNothing) {
    // The carrier is given squadrons so that its silence comes from its type and not from having
    // nothing to register.
    carrier.numSquadrons = 2, carrier.squadronLimit = 6;
    auto* other = Build<CapitalShip>(CAPITAL_SHIP_CLASS, ShipState<CapitalShipInitialState>(CARRIER, STORY_REGION, true));
    auto* elsewhere =
        Build<CapitalShip>(CAPITAL_SHIP_CLASS, ShipState<CapitalShipInitialState>(DESTROYER, STORY_REGION + 1, true));
    // Right type and right region, but not placed: this isolates the third condition.
    auto* unplaced =
        Build<CapitalShip>(CAPITAL_SHIP_CLASS, ShipState<CapitalShipInitialState>(DESTROYER, STORY_REGION, false));
    EXPECT_TRUE(Filed().empty());
    // Not placed: turrets and components, but no bays, and not in the universe.
    EXPECT_EQ(0u, Bays(*other).size());
    // Having bays depends on being placed, not on the region, so the destroyer in region 55 has
    // one although it files nothing.
    EXPECT_EQ(1u, Bays(*elsewhere).size());
    EXPECT_EQ(0u, Bays(*unplaced).size());
    // Two turrets and one component.
    EXPECT_EQ(3u, Components(*unplaced).size());
    EXPECT_FALSE(game.Universe(0).Contains(unplaced->GetId()));
}

// Every bay of the definition's records, placed as its record says, with a
// double door only where the record gives one; each registers with the
// ship's own watcher, made with the definition's squadron numbers.
TEST_F(CapitalShipTest, APlacedCapitalShipHasTheBaysOfItsRecordsAndItsWatcher) {
    destroyer.numBays = 3;
    // Both further records start as copies of the first, so a difference between the built bays
    // comes from the fields changed below.
    destroyer.bays[1] = destroyer.bays[0];
    destroyer.bays[1].doorType = -1; // a door asked for, of no type
    destroyer.bays[1].bayTransform.SetTranslation(Vector3d<double>(30, 0, 0));
    destroyer.bays[1].bayValue4 = LAUNCHING_BAY_MODE;
    destroyer.bays[2] = destroyer.bays[0];
    destroyer.bays[2].hasDoor = false; // a door type, but no door asked for
    destroyer.bays[2].bayVector = Vector3d<double>(0, 90, 0);
    auto* ship = Build<CapitalShip>(CAPITAL_SHIP_CLASS, ShipState<CapitalShipInitialState>(DESTROYER, 3, true));
    const std::vector<ShipBay*> bays = Bays(*ship);
    ASSERT_EQ(3u, bays.size());
    EXPECT_FALSE(bays[0]->GetDoorId().IsNull());
    // The record gives the type of a door half, yet the bay's door is the double door around it.
    EXPECT_NE(nullptr, dynamic_cast<DoubleDoor*>(bays[0]->TheDoor()));
    EXPECT_EQ(DOOR_IS_CLOSED, bays[0]->TheDoor()->GetDoorState());
    // Both conditions are needed for a door: the second record asks for one without a valid type,
    // the third has a type without asking.
    EXPECT_TRUE(bays[1]->GetDoorId().IsNull());
    EXPECT_TRUE(bays[2]->GetDoorId().IsNull());
    EXPECT_EQ(Vector3d<double>(0, -20, 40), bays[0]->GetLocalTransform()[3]);
    EXPECT_EQ(Vector3d<double>(30, 0, 0), bays[1]->GetLocalTransform()[3]);
    EXPECT_EQ(Vector3d<double>(0, 90, 0), bays[2]->GetLaunchAngles());
    for (ShipBay* bay : bays) {
        EXPECT_EQ(2, bay->GetBayNumber()); // the low half of the set id
        EXPECT_EQ(4, bay->GetDoorOpenCycles());
        EXPECT_EQ(5, bay->GetIdleCycles());
        EXPECT_EQ(10, bay->GetReleaseCycles());
        // The bay is a part of the ship, so it shares the ship's id value.
        EXPECT_EQ(ship->GetId().Value(), bay->GetId().Value());
    }
    EXPECT_EQ(DOCKING_AND_LAUNCHING_BAY_MODE, bays[0]->GetBayMode());
    EXPECT_EQ(LAUNCHING_BAY_MODE, bays[1]->GetBayMode());
    GenericBayWatcher* watcher = ship->GetGenericBayWatcher();
    ASSERT_NE(nullptr, watcher);
    EXPECT_EQ(watcher, ship->GetBayWatcher());
    EXPECT_EQ(2, watcher->GetNumSquadrons());
    EXPECT_EQ(3, watcher->GetSquadronLimit());
    ASSERT_EQ(3, watcher->GetNumShipBays());
    // The bays register in the order of their records, which is also the order in which the
    // watcher prefers them on a tie.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bays[size_t(i)], watcher->GetShipBay(i));
}

// The story destroyer's fighters come aboard by their registrations, leave
// through the bay when the squadron is launched (the door opens, a launch
// dummy carries each out, the ship is set free in the carrier's region) and
// one docks back: the bay opens for it and the dock takes it aboard.
TEST_F(CapitalShipTest, AFighterRegisteredAboardLaunchesThroughTheBayAndDocksBack) {
    LaunchAction* launch = nullptr;
    CapitalShip* ship = StoryDestroyerWithFightersAboard(&launch);
    ASSERT_NE(nullptr, launch);
    GenericBayWatcher& watcher = *ship->GetGenericBayWatcher();
    ASSERT_EQ(3, watcher.GetFightersInSquadron(0));
    ASSERT_EQ(3, watcher.GetFightersInSquadron(1));
    // The ids are copied now because the launch empties the list, and the test follows the ships
    // by id after that.
    std::vector<ObjId> squadron;
    for (const Ship* aboard : watcher.GetShipList(0)) {
        EXPECT_TRUE(aboard->TestFlag1());
        squadron.push_back(aboard->GetId());
    }
    const ObjId first = squadron.front();
    ShipBay* bay = Bays(*ship).front();

    // The launch just moves the three fighters from the list to the bay's queue. Nothing opens
    // until the ship is updated.
    ASSERT_TRUE(launch->Execute(&game.Universe(0)));
    EXPECT_EQ(0, watcher.GetFightersInSquadron(0));
    EXPECT_EQ(3, bay->GetQueueCount());
    ship->Update();
    EXPECT_EQ(BAY_OPENING, bay->GetBayState());
    EXPECT_EQ(DOOR_IS_OPENING, bay->TheDoor()->GetDoorState());
    Fighter* fighter = FindFighter(first);
    ASSERT_NE(nullptr, fighter);
    // The bay takes the head of the queue into its launch dummy as soon as it starts to open, so
    // the fighter has a carrier through the bay but is not yet in space.
    EXPECT_EQ(fighter, bay->GetHeldDummy()->GetShip());
    EXPECT_FALSE(InSpace(*fighter));
    int released = 0;
    // released stays 0 until an update leaves the fighter in space. The bound of 400 ends the loop
    // if the bay never lets go, and the assertion below then fails.
    for (int c = 0; c < 400 && !released; ++c) {
        ship->Update();
        if (InSpace(*fighter)) released = c;
    }
    ASSERT_NE(0, released);
    EXPECT_EQ(STORY_REGION, fighter->GetSpaceRegionId());
    // The fighter is set free at full throttle, so it moves away from the bay.
    EXPECT_DOUBLE_EQ(1.0, fighter->GetThrottle());
    // The rest of the squadron follows; then the bay rests and frees itself.
    for (int c = 0; c < 1000 && bay->IsActive(); ++c) ship->Update();
    EXPECT_FALSE(bay->IsActive());
    // The bay became idle after the whole squadron was out, not just after the first ship.
    for (const ObjId& id : squadron) EXPECT_TRUE(InSpace(*FindFighter(id)));

    // Docking: the watcher opens the idle bay for the ship.
    DockInitiateAction initiate(DockInitiateInfo(ship->GetId(), first));
    // Needs an idle bay, which is why the launches are run to their end before this.
    EXPECT_TRUE(initiate.Execute(&game.Universe(0)));
    EXPECT_EQ(bay, watcher.DockingBayOf(first));
    EXPECT_EQ(DOCKING_BAY_SETTING, bay->GetBaySetting());
    // The carrier takes the ship: the action only tells it so; the ship
    // stays out until its bay brings it aboard.
    ship->Update();
    DockActualAction actual(DockActualInfo(ship->GetId(), first));
    EXPECT_TRUE(actual.Execute(&game.Universe(0)));
    EXPECT_TRUE(InSpace(*fighter));
    // The bay needs several updates to open. Arrival is reported only in the open state.
    for (int c = 0; c < 400 && bay->GetBayState() != BAY_OPEN; ++c) ship->Update();
    ASSERT_EQ(BAY_OPEN, bay->GetBayState());
    // The test reports the arrival itself, as nothing here flies the fighter to the bay. This is
    // the call that takes the ship from space and puts it aboard.
    EXPECT_TRUE(bay->ShipArrived(fighter));
    EXPECT_FALSE(InSpace(*fighter));
    EXPECT_TRUE(fighter->TestFlag1());
    // Its squadron's list had emptied with the launch: it takes it again.
    ASSERT_EQ(0, watcher.FindSquadron(217));
    EXPECT_EQ(1, watcher.GetFightersInSquadron(0));
    EXPECT_EQ(fighter, watcher.GetShipList(0).front());
    // The bay sees the ship gone from space, closes and frees itself.
    for (int c = 0; c < 400 && bay->IsActive(); ++c) ship->Update();
    EXPECT_FALSE(bay->IsActive());
    EXPECT_EQ(DOOR_IS_CLOSED, bay->TheDoor()->GetDoorState());
    // A docker that is gone is refused.
    DockActualAction gone(DockActualInfo(ship->GetId(), ObjId(4000)));
    // No thing has the id 4000, so the action finds no ship and reports false.
    EXPECT_FALSE(gone.Execute(&game.Universe(0)));
}

// A carrier with a squadron aboard and another queued at its bay is written,
// read back and copied: the copies' parts (bays with their doors and queued
// fighters, turrets) and watchers write the same bytes as the original's,
// and their bays register with their own watchers.
TEST_F(CapitalShipTest, ACarrierWithBaysAndFightersCopiesAndRestoresByteForByte) {
    LaunchAction* launch = nullptr;
    CapitalShip* ship = StoryDestroyerWithFightersAboard(&launch);
    // Executed without an update afterwards, so the first squadron sits in the bay's queue while
    // the second is in the watcher's list. The record therefore has to carry ships held in both
    // places.
    ASSERT_TRUE(launch->Execute(&game.Universe(0)));
    ASSERT_EQ(3, Bays(*ship).front()->GetQueueCount());
    DataBuffer watcherRecord;
    ship->GetBayWatcher()->Write(&watcherRecord);
    // Copied out before the twins are made, as the fixed value both are compared with.
    const std::vector<unsigned char> watcherBytes(watcherRecord.Data(),
                                                  watcherRecord.Data() + watcherRecord.StoredDataSize());

    DataBuffer buffer;
    ship->Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<AbstractThing> restored(ObjectDatabase::ReadClassInstance(&buffer));
    // Nothing may be left over: a part that reads less than it wrote would shift the parts after
    // it.
    EXPECT_TRUE(buffer.IsReadDone());
    std::unique_ptr<AbstractThing> copy(ship->Clone());
    // The ship read from the buffer and the clone are made in different ways but must pass the
    // same checks.
    for (AbstractThing* made : {restored.get(), copy.get()}) {
        auto* twin = dynamic_cast<CapitalShip*>(made);
        ASSERT_NE(nullptr, twin);
        // Ties the parts to the twin before its parts and its watcher are looked at.
        twin->SetComponentParents();
        const std::vector<MoveableThing*> parts = Components(*ship), twinParts = Components(*twin);
        ASSERT_EQ(parts.size(), twinParts.size());
        for (size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(Bytes(*parts[i]), Bytes(*twinParts[i])) << i;
        GenericBayWatcher* watcher = twin->GetGenericBayWatcher();
        ASSERT_NE(nullptr, watcher);
        // A shared watcher would let a launch from one ship empty the lists of the other.
        EXPECT_NE(ship->GetGenericBayWatcher(), watcher);
        DataBuffer twinRecord;
        watcher->Write(&twinRecord);
        EXPECT_EQ(watcherBytes, std::vector<unsigned char>(twinRecord.Data(),
                                                           twinRecord.Data() + twinRecord.StoredDataSize()));
        ASSERT_EQ(1, watcher->GetNumShipBays());
        // The watcher must point at the twin's own bay; equal bytes alone would not show a pointer
        // still aimed at the original's.
        EXPECT_EQ(Bays(*twin).front(), watcher->GetShipBay(0));
        EXPECT_EQ(3, watcher->GetFightersInSquadron(1));
        EXPECT_EQ(3, watcher->GetShipBay(0)->GetQueueCount());
    }
}

// A launch of a squadron, a ship or a carrier that is not there does nothing.
TEST_F(CapitalShipTest, LaunchesOfWhatIsNotAboardDoNothing) {
    CapitalShip* ship = StoryDestroyerWithFightersAboard();
    GenericBayWatcher& watcher = *ship->GetGenericBayWatcher();
    EXPECT_FALSE(LaunchAction(LaunchSquadronInfo(ship->GetId(), 5)).Execute(&game.Universe(0)));
    EXPECT_FALSE(LaunchAction(LaunchShipInfo(ship->GetId(), ObjId(4000))).Execute(&game.Universe(0)));
    EXPECT_FALSE(LaunchAction(LaunchSquadronInfo(ObjId(4001), 217)).Execute(&game.Universe(0)));
    EXPECT_EQ(3, watcher.GetFightersInSquadron(0));
    EXPECT_EQ(0, Bays(*ship).front()->GetQueueCount());
    // The last ship of the second list belongs to squadron 409, so a single ship can be launched
    // without the rest: the list goes from 3 to 2 and the queue from 0 to 1.
    const ObjId one = watcher.GetShipList(1).back()->GetId();
    EXPECT_TRUE(LaunchAction(LaunchShipInfo(ship->GetId(), one)).Execute(&game.Universe(0)));
    EXPECT_EQ(2, watcher.GetFightersInSquadron(1));
    EXPECT_EQ(1, Bays(*ship).front()->GetQueueCount());
}

// A carrier whose bays only dock launches nothing: its fighters stay aboard
// (a launch through such a bay would stop the game at its first step).
TEST_F(CapitalShipTest, ACarrierWhoseBaysOnlyDockLaunchesNothing) {
    // The mode is copied into the bay when the ship is built, so it has to be changed before the
    // destroyer is made.
    destroyer.bays[0].bayValue4 = DOCKING_BAY_MODE;
    LaunchAction* launch = nullptr;
    CapitalShip* ship = StoryDestroyerWithFightersAboard(&launch);
    // The destroyer files its launch whatever its bays can do. The refusal comes when the action
    // is executed and finds no bay that launches.
    ASSERT_NE(nullptr, launch);
    EXPECT_FALSE(launch->Execute(&game.Universe(0)));
    GenericBayWatcher& watcher = *ship->GetGenericBayWatcher();
    EXPECT_FALSE(watcher.LaunchAll());
    EXPECT_FALSE(watcher.LaunchShip(watcher.GetShipList(1).front()->GetId()));
    EXPECT_EQ(3, watcher.GetFightersInSquadron(0));
    EXPECT_EQ(3, watcher.GetFightersInSquadron(1));
    EXPECT_EQ(0, Bays(*ship).front()->GetQueueCount());
    // A few updates show that the refused launches left nothing behind that would start the bay
    // later.
    for (int c = 0; c < 5; ++c) ship->Update();
    EXPECT_FALSE(Bays(*ship).front()->IsActive());
}

// Only fighters go aboard: a record of another type is refused, and its id
// goes back; nothing is built and the watcher holds what it held.
TEST_F(CapitalShipTest, ARegistrationOfAShipThatIsNoFighterIsRefused) {
    CapitalShip* ship = StoryDestroyerWithFightersAboard();
    // A capital ship, a ship component and a type for which the fixture has no definition.
    for (int exactType : {DESTROYER, COMPONENT, 99}) {
        auto record = ShipState<FighterInitialState>(exactType, STORY_REGION);
        const ObjId id = record.objectId;
        RegisterShipWithBayAction action(RegisterShipWithBayInfo(ship->GetId(), &record));
        // Execute reports true even though the ship is refused, so the result says nothing about
        // the outcome; the id and the two lists have to be checked.
        EXPECT_TRUE(action.Execute(&game.Universe(0))) << exactType;
        EXPECT_FALSE(game.Universe(0).Contains(id)) << exactType;
        EXPECT_EQ(3, ship->GetGenericBayWatcher()->GetFightersInSquadron(0)) << exactType;
        EXPECT_EQ(3, ship->GetGenericBayWatcher()->GetFightersInSquadron(1)) << exactType;
    }
}

TEST_F(CapitalShipTest, ACapitalShipCarriesItsTurretsAsGunPlacementsThenItsComponents) {
    // Built unplaced, so the ship has no bays and the chain holds just turrets and the component.
    auto* ship = Build<CapitalShip>(CAPITAL_SHIP_CLASS, ShipState<CapitalShipInitialState>(DESTROYER, 3));
    const std::vector<MoveableThing*> parts = Components(*ship);
    ASSERT_EQ(3u, parts.size());
    EXPECT_EQ(2, ship->GetNumGunPlacements());
    for (int i = 0; i < 2; ++i) {
        auto* t = dynamic_cast<Turret*>(parts[size_t(i)]);
        ASSERT_NE(nullptr, t) << i;
        // The index ties a turret to the entry of the definition it was built from, and the angles
        // below are compared with that entry: for index 1 a yaw from -101 to 101, starting at 30.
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
    // The guns are a part of the turret and not in the ship's chain, so one set is added by hand.
    ids.push_back(dynamic_cast<Turret*>(parts[0])->GetGuns()->GetId().ComponentId());
    // std::unique finds equal neighbours only, hence the sort. If it returns the end, no two ids
    // were the same.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    // The watcher has the definition's squadrons.
    ASSERT_NE(nullptr, ship->GetBayWatcher());
    EXPECT_EQ(2, ship->GetBayWatcher()->GetNumSquadrons());
    EXPECT_EQ(3, ship->GetBayWatcher()->GetSquadronLimit());
    EXPECT_EQ(0, ship->GetReservedValue());
    // The ship commands them.
    ship->TurretsTrackOnly();
    EXPECT_EQ(uint32_t(TURRET_TRACK_ONLY), dynamic_cast<Turret*>(parts[1])->GetFireState());
    // Checked on the second turret and on its guns, to show that the command reaches past the
    // first part and down to the guns.
    EXPECT_EQ(uint32_t(TURRET_TRACK_ONLY), dynamic_cast<Turret*>(parts[1])->GetGuns()->GetFireState());
}

TEST_F(CapitalShipTest, ACapitalShipRecordRoundTripsThroughSaveAndCopy) {
    auto* ship = Build<CapitalShip>(CAPITAL_SHIP_CLASS, ShipState<CapitalShipInitialState>(DESTROYER, 3));
    // Taken before the ship is written or cloned, so a later change to the ship by either would
    // show in the comparisons.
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
    EXPECT_EQ(2, copied->GetBayWatcher()->GetNumSquadrons());
    EXPECT_EQ(2, copied->GetNumGunPlacements());
    auto* restoredShip = dynamic_cast<CapitalShip*>(restored.get());
    ASSERT_NE(nullptr, restoredShip);
    // The definition's limit of 3 arrives through the saved watcher, and the two gun placements
    // are counted again from the restored turrets.
    EXPECT_EQ(3, restoredShip->GetBayWatcher()->GetSquadronLimit());
    EXPECT_EQ(2, restoredShip->GetNumGunPlacements());
}

TEST_F(CapitalShipTest, ATransportCarriesItsTurretsAsPlainComponentsAndGivesItsSkin) {
    auto state = ShipState<TransportShipInitialState>(TRANSPORT, 3);
    // With four looks defined for the component, tag 3 is the highest that still fits, so the
    // transport can pass it on.
    state.physicalTag = 3;
    auto* ship = Build<TransportShip>(TRANSPORT_SHIP_CLASS, state);
    const std::vector<MoveableThing*> parts = Components(*ship);
    ASSERT_EQ(3u, parts.size());
    EXPECT_NE(nullptr, dynamic_cast<Turret*>(parts[0]));
    EXPECT_NE(nullptr, dynamic_cast<Turret*>(parts[1]));
    // Unlike on a capital ship, the turrets are there in the chain but are not counted as gun
    // placements.
    EXPECT_EQ(0, ship->GetNumGunPlacements());
    EXPECT_EQ(3u, parts[2]->GetPhysicalTag());
    // A component with fewer looks keeps its own.
    component.numSubTypes = 2;
    auto* plain = Build<TransportShip>(TRANSPORT_SHIP_CLASS, state);
    // Tag 3 is out of range for two looks, so the component stays at 0 instead of taking the
    // ship's.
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
    // The definition does list two turrets and a component, so the empty chain comes from the
    // class and not from missing data.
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
    // Both counts exceed the size of their tables. Reading on to the given count would run past
    // the arrays.
    transport.numGunPlacements = 30;
    transport.numComponents = 9;
    // The tables are filled with valid entries to the end, so the bounded count still finds
    // something to build in each place.
    for (GunPlacement& p : transport.gunPlacements) p = transport.gunPlacements[0];
    for (ComponentPlacement& c : transport.components) c = transport.components[0];
    auto* ship = Build<TransportShip>(TRANSPORT_SHIP_CLASS, ShipState<TransportShipInitialState>(TRANSPORT, 3));
    EXPECT_EQ(size_t(ShipDefinition::MAX_GUN_PLACEMENTS + ShipDefinition::MAX_COMPONENTS), Components(*ship).size());

    // The component count is set to 0 so that the wrong gun placement is the one entry left to
    // fail; the next case reverses this.
    transport.numGunPlacements = 1, transport.numComponents = 0;
    transport.gunPlacements[0].placementType = COMPONENT;
    EXPECT_FATAL(Build<TransportShip>(TRANSPORT_SHIP_CLASS, ShipState<TransportShipInitialState>(TRANSPORT, 3)),
                 "exact type 29 is not a TurretDefinition");
    transport.numGunPlacements = 0, transport.numComponents = 1;
    transport.components[0].componentType = TURRET;
    EXPECT_FATAL(Build<TransportShip>(TRANSPORT_SHIP_CLASS, ShipState<TransportShipInitialState>(TRANSPORT, 3)),
                 "exact type 30 is not a ShipComponentDefinition");
    // Here the ship's own type is wrong: 48 is defined as a utility ship and cannot serve a
    // transport, so building stops before its parts matter.
    EXPECT_FATAL(Build<TransportShip>(TRANSPORT_SHIP_CLASS, ShipState<TransportShipInitialState>(UTILITY, 3)),
                 "exact type 48 is not a TransportShipDefinition");
}
