/*
 * Runs a bay that either takes a ship in or sends queued ships out, as a state machine stepped
 * once per Update. QueueLaunch and DockShip start the work by setting isActive and baySetting;
 * Update then counts stateCycles, reads the door's state and hands over to UpdateLaunching or
 * UpdateDocking. A launched ship rides out on a dummy component, while a docking ship is passed to
 * the parent's watcher in ShipArrived. The two directions share shipId: it names the expected ship
 * while docking and the dummy while launching. A bay may have no door, and DoorStateFor then
 * supplies the door states that the machine waits for.
 */
#include "objects/ShipBay.h"

#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "objects/BayWatcher.h"
#include "objects/Door.h"
#include "objects/DummyComponent.h"
#include "sim/GameEvent.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/RecordForms.h"

namespace {

ShipBay bayPrototype(BAY_CLASS);
BayDefinition bayDefinition(BAY_EXACT_TYPE, BAY_DEFINITION_ID);

// What the docking ship is told when its bay is ready for it.
constexpr int32_t DOCK_BAY_READY_NOTICE = 8;

// Launch dummies take component ids of their own range: the bay's own
// component number with this bit set.
constexpr unsigned DUMMY_COMPONENT_BIT = 0x800;

} // namespace

// ---- The creation record ----

BayInitialState::BayInitialState(const QevDoubleMatrix& parentRelative) { localTransform = parentRelative; }

// The door record is cloned, so each copy can delete its own. ownsDoorState starts at 0 and
// becomes 1 only once the clone is in place; a source without a door leaves the copy owning
// nothing.
BayInitialState::BayInitialState(const BayInitialState& other)
    : MoveableInitialState(other), isDoubleDoor(other.isDoubleDoor), doorPosition(other.doorPosition),
      launchAngles(other.launchAngles), doorInitialState(nullptr), ownsDoorState(0), bayNumber(other.bayNumber),
      doorOpenCycles(other.doorOpenCycles), idleCycles(other.idleCycles), releaseCycles(other.releaseCycles),
      bayMode(other.bayMode), baySize(other.baySize) {
    if (other.doorInitialState) {
        InitialState* is = other.doorInitialState->Clone();
        ASSERT_AS(dynamic_cast<MoveableInitialState*>(is), "dynamic_cast<MoveableInitialState*>(is)");
        doorInitialState = static_cast<MoveableInitialState*>(is);
        ownsDoorState = 1;
    }
}

// With ownsDoorState at 0 the door record belongs to someone else and is left alone.
BayInitialState::~BayInitialState() {
    if (ownsDoorState) delete doorInitialState;
}

// ---- Construction and records ----

ShipBay::ShipBay(int classType)
    : MoveableThing(classType), isActive(0), shipId(nullId), doorId(nullId), bayState(BAY_IDLE),
      baySetting(DORMANT_BAY_SETTING), stateCycles(0), launchAngles(0, 0, 0), bayNumber(0), reservedByte(0),
      doorOpenCycles(0), idleCycles(0), releaseCycles(0), syncInterval(0), secondReservedByte(0),
      bayMode(NO_BAY_MODE), baySize(0, 0, 0), syncBayId(nullId), twin(nullptr), syncCountdown(0) {}

// The door is not made here: doorId stays null until CreateFromInitialState attaches one. The bay
// starts inactive, so Update does nothing for it until a launch or a docking is requested.
ShipBay::ShipBay(const BayInitialState* state)
    : MoveableThing(INVALID_CLASS_TYPE, state), isActive(0), shipId(nullId), doorId(nullId), bayState(BAY_IDLE),
      baySetting(DORMANT_BAY_SETTING), stateCycles(0), launchAngles(state->launchAngles),
      bayNumber(state->bayNumber), reservedByte(0), doorOpenCycles(state->doorOpenCycles),
      idleCycles(state->idleCycles), releaseCycles(state->releaseCycles), syncInterval(0), secondReservedByte(0),
      bayMode(state->bayMode), baySize(state->baySize), syncBayId(nullId), twin(nullptr), syncCountdown(0) {}

// The ids are copied as they stand, but twin is not: it is a cached pointer that GetSyncBay looks
// up again from syncBayId.
ShipBay::ShipBay(const ShipBay& other)
    : MoveableThing(other), isActive(other.isActive), shipId(other.shipId), doorId(other.doorId),
      bayState(other.bayState), baySetting(other.baySetting), stateCycles(other.stateCycles),
      launchAngles(other.launchAngles), bayNumber(other.bayNumber), reservedByte(other.reservedByte),
      doorOpenCycles(other.doorOpenCycles), idleCycles(other.idleCycles), releaseCycles(other.releaseCycles),
      syncInterval(other.syncInterval), secondReservedByte(other.secondReservedByte), bayMode(other.bayMode),
      baySize(other.baySize), launchQueue(other.launchQueue), syncBayId(other.syncBayId), twin(nullptr),
      syncCountdown(other.syncCountdown) {}

// The reads must follow the order and widths used by Write; a field added to one and not the other
// shifts every later value.
ShipBay::ShipBay(DataBuffer* buffer) : MoveableThing(buffer), twin(nullptr) {
    buffer->Read(isActive);
    buffer->Read(shipId);
    buffer->Read(doorId);
    buffer->Read(bayState);
    buffer->Read(baySetting);
    buffer->Read(stateCycles);
    launchAngles = ReadVectorItem(buffer);
    buffer->Read(bayNumber);
    buffer->Read(reservedByte);
    buffer->Read(doorOpenCycles);
    buffer->Read(idleCycles);
    buffer->Read(releaseCycles);
    buffer->Read(syncInterval);
    buffer->Read(secondReservedByte);
    buffer->Read(bayMode);
    baySize = ReadVectorItem(buffer);
    buffer->Read(syncBayId);
    buffer->Read(syncCountdown);
    // The ships are moved by pointer out of a local queue until Pop returns null, which leaves the
    // local queue empty when it is destroyed.
    BayQueue read(buffer);
    while (Ship* ship = read.Pop()) launchQueue.Push(ship);
}

ShipBay::~ShipBay() = default;

// twin is left out of the record because syncBayId is enough to find it again.
void ShipBay::Write(DataBuffer* buffer) const {
    ASSERT_AS(buffer, "buffer");
    MoveableThing::Write(buffer);
    buffer->Write(isActive, 4);
    buffer->Write(shipId, 4);
    buffer->Write(doorId, 4);
    buffer->Write(bayState, 4);
    buffer->Write(baySetting, 4);
    buffer->Write(stateCycles, 4);
    WriteVectorItem(buffer, launchAngles);
    buffer->WriteData(&bayNumber, sizeof bayNumber);
    buffer->WriteChar(char(reservedByte), 1);
    buffer->Write(doorOpenCycles, 4);
    buffer->Write(idleCycles, 4);
    buffer->Write(releaseCycles, 4);
    buffer->Write(syncInterval, 4);
    buffer->WriteChar(char(secondReservedByte), 1);
    buffer->Write(bayMode, 4);
    WriteVectorItem(buffer, baySize);
    buffer->Write(syncBayId, 4);
    buffer->Write(syncCountdown, 4);
    launchQueue.Write(buffer);
}

AbstractThing* ShipBay::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const BayInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const BayInitialState*>(info)");
    auto bay = std::make_unique<ShipBay>(state);
    // A record without a door gives a bay whose doorId is null, which the other methods test
    // before they ask for the door.
    if (state->doorInitialState == nullptr) {
        bay->doorId.Clear();
    } else {
        // The door needs its own id and position written into its record, and the caller's record
        // is const, so a clone is edited and freed at the end of the block.
        std::unique_ptr<InitialState> record(state->doorInitialState->Clone());
        auto* doorState = static_cast<MoveableInitialState*>(record.get());
        if (state->isDoubleDoor)
            ASSERT_AS(dynamic_cast<DoubleDoorInitialState*>(doorState),
                      "dynamic_cast<DoubleDoorInitialState*>(state->doorInitialState)");
        else
            ASSERT_AS(dynamic_cast<BayDoorInitialState*>(doorState),
                      "dynamic_cast<BayDoorInitialState*>(state->doorInitialState)");
        doorState->objectId = ObjectArray::NextComponentId();
        doorState->localTransform.SetTranslationMatrix(state->doorPosition);
        MoveableThing* door = ObjectDatabase::CreateMoveableInstance(
            state->isDoubleDoor ? DOUBLEDOOR_CLASS : BAYDOOR_CLASS, doorState);
        // TheDoor looks this id up among the bay's components, so noting the id and adding the
        // component belong together.
        bay->doorId = door->GetId();
        bay->AddComponent(door);
    }
    bay->ApplyDefinition();
    return bay.release();
}

void ShipBay::AttachToParent(PhysicalThing* newParent) {
    // This has to be worked out before the base call changes the parent. Detaching, or attaching
    // again to the same parent, must not register the bay a second time.
    const bool newlyAttached = newParent != nullptr && newParent != GetParent();
    MoveableThing::AttachToParent(newParent);
    if (!newlyAttached)
        return;
    BayWatcher* watcher = GetParent()->GetBayWatcher();
    ASSERT_AS(watcher, "GetParent()->GetBayWatcher()");
    if (watcher) {
        const bool registered = watcher->RegisterBay(this);
        ASSERT_AS(registered, "GetParent()->GetBayWatcher()->RegisterBay(this)");
    }
}

// ---- For the watchers ----

bool ShipBay::QueueLaunch(Ship* ship) {
    // bayState is left alone: a launch already under way finishes first, and UpdateLaunching takes
    // the next ship when the bay is back at BAY_IDLE.
    isActive = 1;
    baySetting = LAUNCHING_BAY_SETTING;
    launchQueue.Push(ship);
    return true;
}

// The bay must be able to dock and the id must not be null. The door is only told to open here;
// UpdateDocking moves the bay on to BAY_OPEN once it is open, which for a bay without a door is
// the next Update.
bool ShipBay::DockShip(const ObjId& theId) {
    ASSERT_AS(CanDock(), "CanDock()");
    ASSERT_AS(theId != nullId, "theId != nullId");
    shipId = theId;
    isActive = 1;
    stateCycles = 0;
    if (!doorId.IsNull()) TheDoor()->Open();
    bayState = BAY_OPENING;
    baySetting = DOCKING_BAY_SETTING;
    return true;
}

bool ShipBay::ShipArrived(Ship* ship) {
    ASSERT_AS(ship && ship->GetId() == shipId, "ship->GetId() == shipId");
    if (!ship)
        return false;
    // The door can already be open while bayState is still BAY_OPENING, because only Update moves
    // the state on. A ship arriving in that gap is sent the ready notice here.
    if (baySetting == DOCKING_BAY_SETTING && bayState == BAY_OPENING) {
        const GameEventActionInfo info(INTERNAL_GAME_EVENT_ACTION_TYPE, GetId(), ship->GetId(),
                                       new NotifyGameEvent(DOCK_BAY_READY_NOTICE));
        TheMessenger().SendAction(ObjectDatabase::CreateAction(INTERNAL_GAME_EVENT_ACTION_TYPE, info));
    }
    ASSERT_AS(doorId.IsNull() || TheDoor()->GetDoorState() == DOOR_IS_OPEN,
              "doorId.IsNull() || TheDoor()->GetDoorState() == DOOR_IS_OPEN");
    bayState = BAY_SHIP_INSIDE;
    // The ship comes aboard: out of space, into its squadron's list. From
    // here on the watcher owns it; the bay sees it gone and closes.
    BayWatcher* watcher = GetParent() ? GetParent()->GetBayWatcher() : nullptr;
    // Without a watcher or without room the ship is not handed over, yet the method still returns
    // true. Otherwise it leaves its region's list before the watcher takes it.
    if (watcher && watcher->HasRoomFor(ship)) {
        if (ship->GetSpaceRegionId() >= 0 && !ship->GetNextId().IsNull())
            TheCurrentUniverse().GetSpaceRegion(ship->GetSpaceRegionId()).RemoveObject(ship);
        watcher->AddShip(ship);
    }
    return true;
}

// thing starts as null, so an id that yields no object, or one that is not a ship, fails the cast
// and returns false.
bool ShipBay::ShipArrived(const ObjId& id) {
    LocationThing* thing = nullptr;
    TheCurrentUniverse().GetPointer(id, &thing);
    auto* ship = dynamic_cast<Ship*>(thing);
    return ship != nullptr && ShipArrived(ship);
}

bool ShipBay::AcceptsShip(const LocationThing* thing) const {
    if (!CanDock())
        return false;
    // The side is asked of the root object the bay hangs on, not of the bay itself.
    if (GetRootObject()->GetRaceType() != thing->GetRaceType())
        return false;
    ASSERT_AS(thing->IsShip(), "thing->IsShip()");
    return true;
}

bool ShipBay::CanDockShip(const ObjId& id) const {
    LocationThing* thing = nullptr;
    const bool found = TheCurrentUniverse().GetPointer(id, &thing);
    ASSERT_AS(found, "TheCurrentUniverse().GetPointer(id, &thing)");
    if (!found || !thing->IsShip())
        return false;
    ASSERT_AS(dynamic_cast<Ship*>(thing), "dynamic_cast<Ship*>(thing)");
    return AcceptsShip(thing);
}

// Only the object's kind and the bay's readiness count here; unlike docking, sides are not
// compared.
bool ShipBay::CanLaunchShip(const ObjId& id) const {
    LocationThing* thing = nullptr;
    const bool found = TheCurrentUniverse().GetPointer(id, &thing);
    ASSERT_AS(found, "TheCurrentUniverse().GetPointer(id, &thing)");
    if (!found || !thing->IsShip())
        return false;
    return CanLaunch();
}

// A bay without a door counts as open. The null test must come first, since TheDoor asserts that
// the component exists.
bool ShipBay::DoorIsOpen() { return doorId.IsNull() || TheDoor()->GetDoorState() == DOOR_IS_OPEN; }

// Call this only with a non-null doorId; each caller here tests that first.
Door* ShipBay::TheDoor() {
    LocationThing* door = nullptr;
    const bool found = FindComponent(doorId, &door);
    ASSERT_AS(found, "FindComponent(doorId,&door)");
    ASSERT_AS(dynamic_cast<Door*>(door), "dynamic_cast<Door*>(door)");
    return dynamic_cast<Door*>(door);
}

// Valid only between LaunchHeldShip and FinishLaunch, when shipId names the dummy among the bay's
// components. While docking, shipId names a ship in the universe instead.
DummyComponent* ShipBay::GetHeldDummy() {
    LocationThing* ship = nullptr;
    const bool found = FindComponent(shipId, &ship);
    ASSERT_AS(found, "FindComponent(shipId,&ship)");
    ASSERT_AS(dynamic_cast<DummyComponent*>(ship), "dynamic_cast<DummyComponent*>(ship)");
    return dynamic_cast<DummyComponent*>(ship);
}

// The other bay is looked up on first use and kept in twin. A bay with no syncBayId normally gets
// null, which SyncReady treats as nothing to wait for.
ShipBay* ShipBay::GetSyncBay() {
    if (!syncBayId.IsNull() && twin == nullptr) {
        LocationThing* thing = nullptr;
        const bool found = TheCurrentUniverse().GetPointer(syncBayId, &thing);
        ASSERT_AS(found, "TheCurrentUniverse().GetPointer(syncBayId,&thing)");
        ASSERT_AS(dynamic_cast<const ShipBay*>(thing), "dynamic_cast<const ShipBay*>(thing)");
        twin = dynamic_cast<ShipBay*>(thing);
    }
    return twin;
}

// Spaces launches against the other bay, and changes the countdown with each call. With
// syncInterval 3 and the countdown at 0, a call that finds the other bay absent or past
// BAY_SHIP_INSIDE sets it to 3 and returns false; the next calls leave 2 and 1, and the one after
// reaches 0 and returns true. The comparison depends on the numeric order of the bay states.
bool ShipBay::SyncReady() {
    if (syncInterval < 1)
        return true;
    if (syncCountdown < 1) {
        ShipBay* other = GetSyncBay();
        if (other == nullptr || other->GetBayState() > BAY_SHIP_INSIDE) syncCountdown = syncInterval;
        return false;
    }
    syncCountdown -= 1;
    return syncCountdown == 0;
}

// The same bay always gets the same dummy id, so it can have one dummy at a time. Component number
// 5, for example, becomes 0x805 before the mask is applied.
ObjId ShipBay::DummyId() const {
    return ObjId(GetId().Value(), int((GetId().ComponentId() | DUMMY_COMPONENT_BIT) & ObjId::MAX_COMPONENT_ID));
}

// ---- The machine ----

int ShipBay::DoorStateFor(int state) {
    // Without a door, the bay is told that the door has already reached the position it waits for,
    // so opening and closing each pass at the next Update. Other states get -1.
    if (!doorId.IsNull())
        return TheDoor()->GetDoorState();
    if (state == BAY_OPENING)
        return DOOR_IS_OPEN;
    if (state == BAY_CLOSING)
        return DOOR_IS_CLOSED;
    return -1;
}

void ShipBay::Update() {
    MoveableThing::Update();
    if (!isActive)
        return;
    ASSERT_AS(baySetting != DORMANT_BAY_SETTING, "baySetting != DORMANT_BAY_SETTING");
    // The count rises before the state is examined, so a state entered with stateCycles at 0 sees
    // 1 on its first Update.
    stateCycles += 1;
    const int doorState = DoorStateFor(bayState);
    if (baySetting == DOCKING_BAY_SETTING) {
        UpdateDocking(doorState);
    } else {
        ASSERT_AS(baySetting == LAUNCHING_BAY_SETTING, "baySetting == LAUNCHING_BAY_SETTING");
        UpdateLaunching(doorState);
    }
}

void ShipBay::UpdateDocking(int doorState) {
    if (!shipId.IsNull()) {
        // The ship is gone from space: destroyed on its way, or aboard now.
        LocationThing* ship = nullptr;
        const bool inSpace = TheCurrentUniverse().GetPointer(shipId, &ship) && ship && !ship->TestFlag1();
        if (!inSpace) {
            if (!doorId.IsNull()) {
                // A door already closed or closing is not commanded again.
                if (TheDoor()->GetDoorState() != DOOR_IS_CLOSED && TheDoor()->GetDoorState() != DOOR_IS_CLOSING)
                    TheDoor()->Close();
                bayState = BAY_CLOSING;
            } else {
                // With no door to wait for, the bay skips closing and resting and is free at once.
                isActive = 0;
                bayState = BAY_IDLE;
            }
            // Clearing the id makes this branch run once per docking; later Updates go on to the
            // switch and wait for the door.
            shipId.Clear();
            return;
        }
    }
    switch (bayState) {
    // Nothing is timed in these states: an open bay waits until the check above finds the ship
    // gone.
    case BAY_IDLE:
    case BAY_OPEN:
    case BAY_SHIP_INSIDE:
        break;
    case BAY_DOCK_CLOSING:
    case BAY_CLOSING:
        if (doorState == DOOR_IS_CLOSED) {
            bayState = BAY_RESTING;
            stateCycles = 0;
        }
        break;
    case BAY_OPENING:
        if (doorState == DOOR_IS_OPEN) {
            stateCycles = 0;
            bayState = BAY_OPEN;
        }
        break;
    case BAY_RESTING:
        // With idleCycles 10 the bay rests for ten Updates and is free on the tenth; 0 and 1 both
        // end the rest on the first.
        if (stateCycles >= idleCycles) {
            bayState = BAY_IDLE;
            isActive = 0;
        }
        break;
    default:
        ASSERT_AS(false, "!(\"BIG PROBLEM HERE\")");
        break;
    }
}

void ShipBay::UpdateLaunching(int doorState) {
    switch (bayState) {
    case BAY_IDLE:
        // The queue is tested first because SyncReady runs the countdown: an empty bay must not
        // use it up.
        if (!launchQueue.IsEmpty() && SyncReady()) {
            if (!doorId.IsNull()) TheDoor()->Open();
            LaunchHeldShip(launchQueue.Pop());
            bayState = BAY_OPENING;
            baySetting = LAUNCHING_BAY_SETTING;
        }
        break;
    case BAY_OPENING:
        if (doorState == DOOR_IS_OPEN) {
            stateCycles = 0;
            // The dummy is let go only now, so the ship does not start out before the door is
            // open.
            FinishLaunch();
            bayState = BAY_RELEASING;
        }
        break;
    case BAY_RELEASING:
        // Entered with the count at 0, this state lasts exactly one Update.
        if (stateCycles >= 1) {
            stateCycles = 0;
            bayState = BAY_LAUNCH_HOLD;
        }
        break;
    case BAY_LAUNCH_HOLD:
        // The comparison is strict: with doorOpenCycles 5 the door stays open for counts 1 to 5
        // and is told to close on the sixth Update.
        if (stateCycles > doorOpenCycles) {
            bayState = BAY_CLOSING;
            if (!doorId.IsNull()) TheDoor()->Close();
            stateCycles = 0;
        }
        break;
    case BAY_CLOSING:
        if (doorState == DOOR_IS_CLOSED) {
            bayState = BAY_RESTING;
            stateCycles = 0;
        }
        break;
    case BAY_RESTING:
        if (stateCycles >= idleCycles) {
            bayState = BAY_IDLE;
            // With ships still queued the bay stays active, and the next launch can begin from
            // BAY_IDLE on the following Update.
            if (launchQueue.IsEmpty()) isActive = 0;
        }
        break;
    // BAY_OPEN, BAY_SHIP_INSIDE and BAY_DOCK_CLOSING are docking states, so meeting one during a
    // launch trips this assertion.
    default:
        ASSERT_AS(false, "!(\"BIG PROBLEM HERE\")");
        break;
    }
}

void ShipBay::LaunchHeldShip(Ship* ship) {
    ASSERT_AS(CanLaunch(), "CanLaunch()");
    const ObjId dummyId = DummyId();
    // A dummy of an earlier launch still carrying its ship out lets it go
    // now: the new dummy takes the same id.
    LocationThing* earlier = nullptr;
    if (FindComponent(dummyId, &earlier)) {
        // The release must come before the destruction, so that the old dummy no longer carries
        // its ship when it goes.
        if (auto* dummy = dynamic_cast<DummyComponent*>(earlier)) dummy->ReleaseNow();
        DestroyComponent(dummyId);
    }
    DummyComponentInitialState state(QevDoubleMatrix{});
    state.scale = 1.0;
    state.exactType = DUMMY_COMPONENT_EXACT_TYPE;
    state.holdCycles = releaseCycles;
    state.objectId = dummyId;
    state.addToUniverse = 0;
    // The order x, y, z matters: rotations do not commute, so with more than one angle set another
    // order would point the ship elsewhere.
    state.localTransform.RotateAboutXAxis(launchAngles.x);
    state.localTransform.RotateAboutYAxis(launchAngles.y);
    state.localTransform.RotateAboutZAxis(launchAngles.z);
    MoveableThing* made = ObjectDatabase::CreateMoveableInstance(DUMMY_COMPONENT_CLASS, &state);
    auto* dummy = dynamic_cast<DummyComponent*>(made);
    ASSERT_AS(dummy, "dynamic_cast<DummyComponent*>(ship)");
    // From here until FinishLaunch shipId is the dummy's id, not the launched ship's; GetHeldDummy
    // relies on this and on the dummy being a component.
    shipId = made->GetId();
    AddComponent(made);
    dummy->HoldShip(ship);
    stateCycles = 0;
}

void ShipBay::FinishLaunch() {
    // The dummy is found through shipId, so the id may be cleared only afterwards. The dummy
    // itself stays attached, and the next LaunchHeldShip removes it if it is still there.
    GetHeldDummy()->BeginRelease();
    shipId.Clear();
}
