#include "sim/SendableActions.h"

#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "net/RecordingReader.h"
#include "objects/controllers/PhysicalController.h"
#include "objects/controllers/PlaybackController.h"
#include "objects/BayWatcher.h"
#include "objects/Fighter.h"
#include "objects/JumpGate.h"
#include "objects/ShipBay.h"
#include "sim/ActionRecordError.h"
#include "sim/LockStepCheck.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/WeaponControls.h"
#include "world/MoveableThing.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"
#include "world/RecordForms.h"
#include "world/SuperiorThing.h"

namespace {

// ---- Items. ----

void WriteNumber(DataBuffer* buffer, const ObjId& id) {
    const uint16_t number = uint16_t(id.Value());
    buffer->WriteData(&number, sizeof number);
}

// A 16-bit object number, widened back to the id the object array made for
// it. Every record names a thing, so number 0 is refused.
ObjId ReadNumber(DataBuffer* buffer) {
    uint16_t number = 0;
    buffer->Read(number);
    if (number == 0)
        RefuseRecord(buffer, "a record names the null object");
    return ObjId(number);
}

void WriteFullId(DataBuffer* buffer, const ObjId& id) { buffer->Write(id.Word(), 4); }

// A full id: not null, made by one of the game's universes.
ObjId ReadFullId(DataBuffer* buffer) {
    uint32_t word = 0;
    buffer->Read(word);
    const ObjId id = ObjId::FromWord(word);
    if (id.IsNull())
        RefuseRecord(buffer, "a record names the null object");
    if (id.GetPlayerNum() >= ObjId::GetNumPlayers())
        RefuseRecord(buffer, "a record names an id of no universe of the game");
    return id;
}

// ---- Looking things up. ----

// What a record names may be gone, or never have been, by the time it runs
// (a peer's or a recording's record is outside input): such a record does
// nothing here and says so in the trace.
template <class T>
T* Find(PlayerUniverse* universe, const ObjId& id, const char* who) {
    AbstractThing* thing = nullptr;
    if (!universe->GetPointer(id, &thing) || !thing) {
        Trace(TRACE_SIM, "%s: object %d not found in universe %d\n", who, id.Value(), universe->GetPlayerNum());
        return nullptr;
    }
    T* typed = dynamic_cast<T*>(thing);
    if (!typed)
        Trace(TRACE_SIM, "%s: object %d is of another kind\n", who, id.Value());
    return typed;
}

// A located thing (or a component of one) that a record names. The object
// array's located lookup may only be asked of ids that name located things;
// a record may name a commander.
bool FindLocated(PlayerUniverse* universe, const ObjId& id, LocationThing** thing) {
    *thing = nullptr;
    AbstractThing* root = nullptr;
    if (!universe->GetPointer(id, &root) || !dynamic_cast<LocationThing*>(root))
        return false;
    return universe->GetPointer(id, thing) && *thing;
}

bool IdOfCurrentUniverse(const ObjId& id) { return id.GetPlayerNum() == TheCurrentUniverse().GetPlayerNum(); }

// The helm's axes and selectors on a moving thing whose helm is enabled.
void ApplyHelm(MoveableThing* ship, const Helm& helm) {
    if (!ship->IsHelmEnabled())
        return;
    ship->SetHelmSettings(helm.GetPitch(), helm.GetYaw(), helm.GetRoll(), helm.GetThrottle());
    ship->SetLateralSlide(helm.GetLateralSlide());
    ship->SetVerticalSlide(helm.GetVerticalSlide());
    ship->SetTrigger(helm.GetTrigger());
    ship->SetHelmHold(helm.GetHelmHold());
}

// Selector 1 takes the next weapon of the group, 2 and 3 the previous one.
void SelectWeapon(int selector, WeaponControls& weapons, void (WeaponControls::*next)(),
                  void (WeaponControls::*previous)()) {
    if (selector == 1)
        (weapons.*next)();
    else if (selector != 0)
        (weapons.*previous)();
}

// Only the universe whose player flies the ship fires its weapons (the shots
// travel as actions of their own); the selectors go first.
void ApplyWeapons(MoveableThing* ship, const Helm& helm, bool withSelectors) {
    if (!IdOfCurrentUniverse(ship->GetId()))
        return;
    auto* weapons = dynamic_cast<WeaponControls*>(ship);
    if (!weapons)
        return;
    if (withSelectors) {
        SelectWeapon(helm.GetPrimaryWeaponSelect(), *weapons, &WeaponControls::NextPrimaryWeapon,
                     &WeaponControls::PreviousPrimaryWeapon);
        SelectWeapon(helm.GetSecondaryWeaponSelect(), *weapons, &WeaponControls::NextSecondaryWeapon,
                     &WeaponControls::PreviousSecondaryWeapon);
    }
    weapons->SetPrimaryFiring(helm.GetSwitch());
    weapons->SetSecondaryFiring(helm.GetSecondSwitch());
}

MoveableThing* FindControlledShip(PlayerUniverse* universe, const ObjId& shipId) {
    AbstractThing* thing = nullptr;
    if (!universe->GetPointer(shipId, &thing) || !thing) {
        DebugTrace("You are player #%d\n", TheMultiverse().LocalPlayerNum());
        DebugTrace("failed to access %d (pn=%d,pu=%d,cn=%d)\n", int(shipId.Word()), shipId.GetPlayerNum(),
                   TheCurrentUniverse().GetPlayerNum(), universe->GameCycle());
        return nullptr;
    }
    auto* ship = dynamic_cast<MoveableThing*>(thing);
    if (!ship)
        Trace(TRACE_SIM, "Ship control: object %d does not move\n", shipId.Value());
    return ship;
}

// What a carrier tells a ship that asks to dock.
constexpr int32_t NO_BAY_NOTICE = 4;
constexpr int32_t BAY_ASSIGNED_NOTICE = 5;
constexpr int32_t DOCKING_REFUSED_NOTICE = 6;
constexpr int32_t DOCKING_ACCEPTED_NOTICE = 7;

void Notify(const ObjId& fromId, const ObjId& toId, int32_t notice) {
    const GameEventActionInfo info(INTERNAL_GAME_EVENT_ACTION_TYPE, fromId, toId, new NotifyGameEvent(notice));
    TheMessenger().SendAction(ObjectDatabase::CreateAction(INTERNAL_GAME_EVENT_ACTION_TYPE, info));
}

// The bay watcher of the carrier a docking record names: the watcher of the
// dockee's root object. Null, with a trace line, when the dockee is gone or
// its root keeps no watcher (the station's bays belong to its cylinder).
BayWatcher* DockeeWatcher(PlayerUniverse* universe, const ObjId& dockeeId, const char* who) {
    auto* dockee = Find<PhysicalThing>(universe, dockeeId, who);
    if (!dockee)
        return nullptr;
    BayWatcher* watcher = dockee->GetRootObject()->GetBayWatcher();
    if (!watcher)
        Trace(TRACE_SIM, "%s: object %d keeps no bay watcher\n", who, dockeeId.Value());
    return watcher;
}

// The prototypes, one per type.
ChangeShipAction changeShipPrototype(CHANGE_SHIP_ACTION_TYPE);
ShipControlAction shipControlPrototype(SHIP_CONTROL_ACTION_TYPE);
PlayerShipControlAction playerShipControlPrototype(PLAYER_SHIP_CONTROL_ACTION_TYPE);
VerifyObjectAction verifyObjectPrototype(VERIFY_OBJECT_ACTION_TYPE);
JumpgateAction jumpgateActivatePrototype(JUMPGATE_ACTIVATE_ACTION_TYPE);
JumpgateAction jumpgateResetPrototype(JUMPGATE_RESET_ACTION_TYPE);
LaunchAction launchSquadronPrototype(LAUNCH_SQUADRON_ACTION_TYPE);
LaunchAction launchShipPrototype(LAUNCH_SHIP_ACTION_TYPE);
DockInitiateAction dockInitiatePrototype(DOCK_INITIATE_ACTION_TYPE);
DockActualAction dockActualPrototype(DOCK_ACTUAL_ACTION_TYPE);
SendableGameEventAction sendableGameEventPrototype(SENDABLE_GAME_EVENT_ACTION_TYPE);
ShipEjectAction shipEjectPrototype(SHIP_EJECT_ACTION_TYPE);
AddSubordinateAction addSubordinatePrototype(ADD_SUBORDINATE_ACTION_TYPE);

} // namespace

// ---- Change ship. ----

ChangeShipAction::ChangeShipAction(DataBuffer* buffer) : SendableAction(buffer) {
    ASSERT(buffer != NULL);
    shipId = ReadNumber(buffer);
}

Action* ChangeShipAction::Create(const ActionInfo& info) const {
    const auto* record = dynamic_cast<const ChangeShipInfo*>(&info);
    ASSERT_AS(record, "dynamic_cast<const ChangeShipInfo*>(&info)");
    return new ChangeShipAction(*record);
}

void ChangeShipAction::Write(DataBuffer* buffer) const {
    ASSERT(buffer != NULL);
    WriteType(buffer);
    WriteNumber(buffer, shipId);
}

bool ChangeShipAction::Execute(PlayerUniverse* playerUniverse) {
    ASSERT(playerUniverse != NULL);
    auto* ship = Find<LocationThing>(playerUniverse, shipId, "Change ship");
    if (!ship)
        return false;
    // A peer may name any id, a region's list ends too: those have no
    // definition, and nobody pilots them.
    const ObjectDefinition* definition = ObjectDatabase::FindObjectDefinition(ship->GetExactType());
    if (!definition) {
        Trace(TRACE_SIM, "Change ship: object %d has no definition\n", shipId.Value());
        return false;
    }
    const bool pilotedHere = IdOfCurrentUniverse(shipId) && playerUniverse->IsLocal();
    const int controllerClass = pilotedHere ? definition->humanControllerClass : definition->remoteControllerClass;
    // A peer may name a thing nobody pilots (its definition names no
    // controller class we have).
    if (!ObjectDatabase::HasControllerClass(controllerClass)) {
        Trace(TRACE_SIM, "Change ship: object %d has no pilot's controller (class %d)\n", shipId.Value(), controllerClass);
        return false;
    }
    ObjectDatabase::CreateController(controllerClass, ship);
    return true;
}

// ---- Ship control. ----

ShipControlAction::ShipControlAction(DataBuffer* buffer) : SendableAction(buffer) {
    shipId = ReadNumber(buffer);
    helm = Helm::FromBytes(static_cast<const uint8_t*>(buffer->ReadData(Helm::SIZE)));
}

Action* ShipControlAction::Create(const ActionInfo& info) const {
    const auto* record = dynamic_cast<const ShipControlInfo*>(&info);
    ASSERT_AS(record, "dynamic_cast<const ShipControlInfo*>(&info)");
    return new ShipControlAction(*record);
}

void ShipControlAction::Write(DataBuffer* buffer) const {
    WriteType(buffer);
    WriteNumber(buffer, shipId);
    uint8_t bytes[Helm::SIZE];
    helm.ToBytes(bytes);
    buffer->WriteData(bytes, sizeof bytes);
}

bool ShipControlAction::Execute(PlayerUniverse* universe) {
    MoveableThing* ship = FindControlledShip(universe, shipId);
    if (!ship)
        return false;
    MarkChanged(ship);
    ApplyHelm(ship, helm);
    ApplyWeapons(ship, helm, false);
    return true;
}

// ---- Player ship control. ----

PlayerShipControlAction::PlayerShipControlAction(DataBuffer* buffer) : SendableAction(buffer) {
    shipId = ReadNumber(buffer);
    helm = PlayerHelm::FromBytes(static_cast<const uint8_t*>(buffer->ReadData(PlayerHelm::SIZE)));
}

Action* PlayerShipControlAction::Create(const ActionInfo& info) const {
    const auto* record = dynamic_cast<const PlayerShipControlInfo*>(&info);
    ASSERT_AS(record, "dynamic_cast<const PlayerShipControlInfo*>(&info)");
    return new PlayerShipControlAction(*record);
}

void PlayerShipControlAction::Write(DataBuffer* buffer) const {
    WriteType(buffer);
    WriteNumber(buffer, shipId);
    uint8_t bytes[PlayerHelm::SIZE];
    helm.ToBytes(bytes);
    buffer->WriteData(bytes, sizeof bytes);
}

bool PlayerShipControlAction::Execute(PlayerUniverse* universe) {
    MoveableThing* ship = FindControlledShip(universe, shipId);
    if (!ship)
        return false;
    MarkChanged(ship);
    ApplyHelm(ship, helm.helm);
    ApplyWeapons(ship, helm.helm, true);
    return true;
}

// ---- Verify object. ----

uint32_t VerifyObjectAction::TransformChecksum(LocationThing* thing) {
    DataBuffer image;
    WriteMatrixItem(&image, thing->GetTransform());
    image.Rewind();
    return ObjectDatabase::DataChecksum(image.ReadData(MATRIX_ITEM_SIZE), MATRIX_ITEM_SIZE);
}

VerifyObjectAction::VerifyObjectAction(const VerifyObjectInfo& info)
    : SendableAction(info), objectId(info.thing->GetId()), checksum(TransformChecksum(info.thing)) {}

VerifyObjectAction::VerifyObjectAction(DataBuffer* buffer) : SendableAction(buffer) {
    // No object is named by the notice of parted worlds.
    uint16_t number = 0;
    buffer->Read(number);
    objectId = number == 0 ? nullId : ObjId(number);
    buffer->Read(checksum);
}


Action* VerifyObjectAction::Create(const ActionInfo& info) const {
    const auto* record = dynamic_cast<const VerifyObjectInfo*>(&info);
    ASSERT_AS(record, "dynamic_cast<const VerifyObjectInfo*>(&info)");
    return new VerifyObjectAction(*record);
}

void VerifyObjectAction::Write(DataBuffer* buffer) const {
    ASSERT(buffer != NULL);
    WriteType(buffer);
    WriteNumber(buffer, objectId);
    buffer->Write(checksum, 4);
}

bool VerifyObjectAction::Execute(PlayerUniverse* universe) {
    ASSERT(universe != NULL);
    if (objectId.IsNull()) {
        if (int(checksum) != TheMultiverse().LocalPlayerNum())
            LockStepCheck::HeardNotice(int(checksum), universe->GetPlayerNum(), universe->GameCycle());
        return true;
    }
    // The checksum is of the thing's place in the universe of its owner, and
    // only there is it the same: elsewhere the owner's actions come later, and
    // a hit decided by another player's universe lands at another point of
    // the thing's history. So each program checks its copy of the owner's
    // universe against the owner's program.
    if (objectId.GetPlayerNum() != universe->GetPlayerNum())
        return true;
    LocationThing* thing = nullptr;
    if (!FindLocated(universe, objectId, &thing))
        return false;
    if (thing->IsChanged())
        return true;
    if (TransformChecksum(thing) != checksum) {
        DebugTrace("Mismatch num %d cycle %d\n", universe->GetPlayerNum(), universe->GameCycle());
        // The game ends in order on every program (LockStepCheck), not here.
        LockStepCheck::FoundParting(universe->GetPlayerNum(), universe->GameCycle(), int(objectId.Value()));
    }
    return true;
}

// ---- Jump gates. ----

JumpgateAction::JumpgateAction(DataBuffer* buffer) : SendableAction(buffer) {
    if (GetType() != JUMPGATE_ACTIVATE_ACTION_TYPE && GetType() != JUMPGATE_RESET_ACTION_TYPE)
        RefuseRecord(buffer, "a jump gate record of another type");
    gateId = ReadNumber(buffer);
    callerId = ReadNumber(buffer);
    uint8_t flag = 0;
    buffer->Read(flag);
    if (flag > 1)
        RefuseRecord(buffer, "a hyperspace flag other than 0 or 1");
    fromHyperspace = flag != 0;
}

Action* JumpgateAction::Create(const ActionInfo& info) const {
    const auto* record = dynamic_cast<const JumpgateInfo*>(&info);
    ASSERT_AS(record, "dynamic_cast<const JumpgateInfo*>(&info)");
    return new JumpgateAction(*record);
}

// The flag travels: without it every program but the sender would open the
// gate towards hyperspace.
void JumpgateAction::Write(DataBuffer* buffer) const {
    WriteType(buffer);
    WriteNumber(buffer, gateId);
    WriteNumber(buffer, callerId);
    const uint8_t flag = fromHyperspace ? 1 : 0;
    buffer->WriteData(&flag, sizeof flag);
}

bool JumpgateAction::Execute(PlayerUniverse* universe) {
    auto* gate = Find<LocationThing>(universe, gateId, "Jump gate");
    if (!gate)
        return false;
    if (GetType() == JUMPGATE_ACTIVATE_ACTION_TYPE && !Find<LocationThing>(universe, callerId, "Jump gate"))
        return false;
    // A record may name a thing that is no gate: it opens nothing.
    auto* jumpGate = dynamic_cast<JumpGate*>(gate);
    if (!jumpGate)
        return true;
    // Results ignored: a gate that is busy (or not open) stays as it is.
    if (GetType() == JUMPGATE_ACTIVATE_ACTION_TYPE)
        jumpGate->Activate(fromHyperspace ? jumpGate->GetSpaceRegionId() : 0, callerId);
    else
        jumpGate->FinishRecharge();
    return true;
}

// ---- Launch. ----

LaunchAction::LaunchAction(DataBuffer* buffer) : SendableAction(buffer) {
    bayOwnerId = ReadFullId(buffer);
    switch (GetType()) {
    case LAUNCH_SQUADRON_ACTION_TYPE:
        buffer->Read(squadId);
        shipId = nullId;
        break;
    case LAUNCH_SHIP_ACTION_TYPE:
        shipId = ReadFullId(buffer);
        squadId = -1;
        break;
    default:
        RefuseRecord(buffer, "a launch record of another type");
    }
}

Action* LaunchAction::Create(const ActionInfo& info) const {
    switch (info.type) {
    case LAUNCH_SQUADRON_ACTION_TYPE: {
        const auto* record = dynamic_cast<const LaunchSquadronInfo*>(&info);
        ASSERT_AS(record, "dynamic_cast<const LaunchSquadronInfo*>(&info)");
        return new LaunchAction(*record);
    }
    case LAUNCH_SHIP_ACTION_TYPE: {
        const auto* record = dynamic_cast<const LaunchShipInfo*>(&info);
        ASSERT_AS(record, "dynamic_cast<const LaunchShipInfo*>(&info)");
        return new LaunchAction(*record);
    }
    default:
        // Launch-all has no prototype, so no program could read its record:
        // it is refused here rather than sent.
        ASSERT(false);
        return nullptr;
    }
}

void LaunchAction::Write(DataBuffer* buffer) const {
    ASSERT(buffer != NULL);
    WriteType(buffer);
    WriteFullId(buffer, bayOwnerId);
    if (GetType() == LAUNCH_SQUADRON_ACTION_TYPE)
        buffer->Write(squadId, 4);
    else
        WriteFullId(buffer, shipId);
}

// A launch record may come from a peer or a recording: a carrier that is
// gone or keeps no watcher, or a ship or squadron no longer aboard, makes
// the launch do nothing (with a trace line), the same in every program.
bool LaunchAction::Execute(PlayerUniverse* universe) {
    ASSERT(universe != NULL);
    auto* carrier = Find<PhysicalThing>(universe, bayOwnerId, "Launch");
    if (!carrier)
        return false;
    BayWatcher* watcher = carrier->GetBayWatcher();
    if (!watcher) {
        Trace(TRACE_SIM, "Launch: object %d keeps no bay watcher\n", bayOwnerId.Value());
        return false;
    }
    bool launched = false;
    switch (GetType()) {
    case LAUNCH_SQUADRON_ACTION_TYPE:
        launched = watcher->LaunchSquadron(squadId);
        break;
    case LAUNCH_SHIP_ACTION_TYPE:
        launched = watcher->LaunchShip(shipId);
        break;
    default:
        launched = watcher->LaunchAll();
        break;
    }
    if (!launched)
        Trace(TRACE_SIM, "Launch: carrier %d launched nothing (type %d, squadron %d, ship %d)\n", bayOwnerId.Value(),
              int(GetType()), int(squadId), shipId.Value());
    return launched;
}

// ---- Docking. ----

DockingAction::DockingAction(DataBuffer* buffer) : SendableAction(buffer) {
    dockeeId = ReadFullId(buffer);
    dockerId = ReadFullId(buffer);
}

void DockingAction::Write(DataBuffer* buffer) const {
    WriteType(buffer);
    WriteFullId(buffer, dockeeId);
    WriteFullId(buffer, dockerId);
}

Action* DockInitiateAction::Create(const ActionInfo& info) const {
    const auto* record = dynamic_cast<const DockInitiateInfo*>(&info);
    ASSERT_AS(record, "dynamic_cast<const DockInitiateInfo*>(&info)");
    return new DockInitiateAction(*record);
}

// The carrier's watcher picks an idle bay and opens it for the ship; the
// ship hears whether it got one. A carrier without a watcher has no bay
// for it either.
bool DockInitiateAction::Execute(PlayerUniverse* /*universe*/) {
    ASSERT(dockerId != nullId && dockeeId != nullId);
    PlayerUniverse* current = TheCurrentUniversePtr();
    auto* docker = current ? Find<PhysicalThing>(current, dockerId, "DOCKINITATEACTION") : nullptr;
    if (!docker) {
        DebugTrace("DOCKINITATEACTION: Invalid docker\n");
        return false;
    }
    BayWatcher* watcher = DockeeWatcher(current, dockeeId, "DOCKINITATEACTION");
    const ObjId bayId = watcher ? watcher->DockShip(dockerId) : nullId;
    if (bayId.IsNull())
        Notify(dockeeId, dockerId, NO_BAY_NOTICE);
    else if (docker->GetPhysicalController())
        Notify(dockeeId, dockerId, BAY_ASSIGNED_NOTICE);
    return !bayId.IsNull();
}

Action* DockActualAction::Create(const ActionInfo& info) const {
    const auto* record = dynamic_cast<const DockActualInfo*>(&info);
    ASSERT_AS(record, "dynamic_cast<const DockActualInfo*>(&info)");
    return new DockActualAction(*record);
}

// The ship is at its carrier: the carrier's watcher says whether it takes
// the ship, and the ship is told. The bay that expects it brings it aboard
// when it arrives.
bool DockActualAction::Execute(PlayerUniverse* /*universe*/) {
    ASSERT(dockerId != nullId && dockeeId != nullId);
    PlayerUniverse* current = TheCurrentUniversePtr();
    auto* docker = current ? Find<PhysicalThing>(current, dockerId, "DOCKACTUALACTION") : nullptr;
    if (!docker) {
        DebugTrace("DOCKACTUALACTION: Invalid docker\n");
        return false;
    }
    BayWatcher* watcher = DockeeWatcher(current, dockeeId, "DOCKACTUALACTION");
    auto* ship = dynamic_cast<Ship*>(docker);
    const bool accepted = watcher && ship && watcher->AcceptsShip(ship);
    Notify(dockeeId, dockerId, accepted ? DOCKING_ACCEPTED_NOTICE : DOCKING_REFUSED_NOTICE);
    return accepted;
}

// ---- Game event. ----

SendableGameEventAction::SendableGameEventAction(const GameEventActionInfo& info)
    : SendableAction(info), targetId(info.toId), fromId(info.fromId) {
    ASSERT(info.event);
    ASSERT(dynamic_cast<SendableGameEvent*>(info.event));
    gameEvent = info.event->Clone();
}

SendableGameEventAction::SendableGameEventAction(DataBuffer* buffer) : SendableAction(buffer) {
    ASSERT(buffer != NULL);
    targetId = ReadNumber(buffer);
    fromId = ReadNumber(buffer);
    // Only a target change travels; another event's record has no length we
    // could skip, so the record is refused rather than left half read.
    if (buffer->Peek<uint16_t>() != TARGET_CHANGE_EVENT_TYPE)
        RefuseRecord(buffer, "a game event record of a type that does not travel");
    gameEvent = new TargetChangeEvent(buffer);
}

Action* SendableGameEventAction::Create(const ActionInfo& info) const {
    return new SendableGameEventAction(static_cast<const GameEventActionInfo&>(info));
}

void SendableGameEventAction::Write(DataBuffer* buffer) const {
    WriteType(buffer);
    WriteNumber(buffer, targetId);
    WriteNumber(buffer, fromId);
    ASSERT(gameEvent);
    gameEvent->Write(buffer);
}

bool SendableGameEventAction::Execute(PlayerUniverse* playerUniverse) {
    ASSERT(playerUniverse != NULL);
    LocationThing* target = nullptr;
    if (!FindLocated(playerUniverse, targetId, &target)) {
        Trace(0, "SGEA: Target for Game Event not found\n");
        return false;
    }
    ASSERT(gameEvent != NULL);
    target->ReceiveGameEvent(gameEvent, fromId);
    return true;
}

// ---- Eject. ----

ShipEjectAction::ShipEjectAction(const ShipEjectInfo& info)
    : SendableAction(info), shipId(info.shipId), baseId(info.baseId), podId(info.podId) {
    // Drawn here, in the program of the player who ejects, from the universe
    // making the action (the player's own, where input is handed over):
    // every other program takes the same ids off its list when it first runs
    // the action.
    if (baseId.IsNull() || podId.IsNull()) {
        PlayerUniverse& maker = TheCurrentUniverse();
        baseId = maker.GetObjectArray()->GetExternalIdAhead();
        podId = maker.GetObjectArray()->GetExternalIdAhead();
        drawnAhead = true;
    }
    ids = Ids::Held;
}

ShipEjectAction::~ShipEjectAction() { SettleDrawnIds(); }

void ShipEjectAction::SettleDrawnIds() {
    if (!drawnAhead)
        return;
    ObjectArray::SettleIdDrawnAhead(baseId);
    ObjectArray::SettleIdDrawnAhead(podId);
    drawnAhead = false;
}

ShipEjectAction::ShipEjectAction(DataBuffer* buffer) : SendableAction(buffer) {
    ASSERT(buffer != NULL);
    shipId = ReadNumber(buffer);
    baseId = ReadNumber(buffer);
    podId = ReadNumber(buffer);
    // The maker draws both pieces' ids from the list of the ship owner's
    // universe, two different ones.
    if (baseId.GetPlayerNum() != shipId.GetPlayerNum() || podId.GetPlayerNum() != shipId.GetPlayerNum())
        RefuseRecord(buffer, "an eject record names pieces of another universe");
    if (baseId == podId || baseId == shipId || podId == shipId)
        RefuseRecord(buffer, "an eject record names one id twice");
}

Action* ShipEjectAction::Create(const ActionInfo& info) const {
    const auto* record = dynamic_cast<const ShipEjectInfo*>(&info);
    ASSERT_AS(record, "dynamic_cast<const ShipEjectInfo*>(&info)");
    return new ShipEjectAction(*record);
}

void ShipEjectAction::Write(DataBuffer* buffer) const {
    WriteType(buffer);
    WriteNumber(buffer, shipId);
    WriteNumber(buffer, baseId);
    WriteNumber(buffer, podId);
}

bool ShipEjectAction::TakeIds() {
    if (ids == Ids::Unclaimed) {
        const bool base = ObjectArray::ClaimExternalId(baseId);
        const bool pod = ObjectArray::ClaimExternalId(podId);
        ids = base && pod ? Ids::Held : Ids::Refused;
        if (ids == Ids::Refused) {
            Trace(TRACE_SIM, "SHIPEJECT: the pieces' ids %d and %d are not free here; nothing ejects\n",
                  baseId.Value(), podId.Value());
            // One that was free goes back as an id no universe will hold.
            for (int u = 0; u < TheMultiverse().UniverseCount(); ++u) {
                if (base)
                    TheMultiverse().GetUniverse(u).ReleaseId(baseId);
                if (pod)
                    TheMultiverse().GetUniverse(u).ReleaseId(podId);
            }
        }
    }
    return ids == Ids::Held;
}

void ShipEjectAction::ReleaseIds(PlayerUniverse* universe) {
    universe->ReleaseId(baseId);
    universe->ReleaseId(podId);
}

bool ShipEjectAction::Execute(PlayerUniverse* playerUniverse) {
    Trace(0, "SHIPEJECT: %d\n", shipId.Value());
    DebugTrace("SHIPEJECT: %d\n", shipId.Value());
    Dump("SHIPEJECT: %d\n", shipId.Value());
    ASSERT(playerUniverse != NULL);
    // Before anything else, and whatever this universe makes of the
    // record: every program must take the ids off its lists alike.
    if (!TakeIds())
        return false;
    // From here this universe holds the ids, as its pieces or counted as
    // released, and a state saved from now on holds them with it.
    SettleDrawnIds();
    // A peer's record may name any thing: only a fighter ejects.
    auto* fighter = Find<Fighter>(playerUniverse, shipId, "SHIPEJECT");
    const FighterDefinition* def = fighter ? &fighter->GetFighterDefinition() : nullptr;
    if (!def || !def->ejectFlag) {
        ReleaseIds(playerUniverse);
        return false;
    }
    // A fighter already killed (it burns while its pilot waits to fly again)
    // has no pilot to eject: End pressed then would fly a dead player on in a
    // pod. Every universe carries the killed mark alike.
    if (fighter->TestFlag2()) {
        Trace(TRACE_SIM, "SHIPEJECT: %d is already destroyed; nothing ejects\n", shipId.Value());
        ReleaseIds(playerUniverse);
        return false;
    }
    Trace(0, "SHIPEJECT PASS: %d\n", shipId.Value());
    DebugTrace("SHIPEJECT PASS: %d\n", shipId.Value());
    Dump("SHIPEJECT PASS: %d\n", shipId.Value());
    // The base stays where the fighter's base was, the pod flies on.
    const auto makePiece = [&](const ObjId& id, const ObjId& partner, int exactType, Vector3d<double> offset,
                               double scale, double throttle) {
        FighterPieceInitialState state;
        state.objectId = id;
        state.partnerId = partner;
        state.exactType = exactType;
        state.transform = fighter->GetTransform();
        fighter->TransformToWorld(offset);
        state.transform.SetTranslation(offset);
        state.scale = scale;
        state.pilot = COMPUTER_PILOT;
        state.spaceRegionId = fighter->GetSpaceRegionId();
        // Without a side the pieces would stop the region's counts (every
        // located thing has one); they stay the pilot's side's.
        state.raceType = fighter->GetRaceType();
        auto* piece = dynamic_cast<FighterPiece*>(ObjectDatabase::CreateClassInstance(EJECTION_PIECE_CLASS, &state));
        ASSERT_AS(piece, "dynamic_cast<FighterPiece*>(base)");
        piece->ApplyEjectState(*fighter);
        piece->SetHelmSettings(0.0, 0.0, 0.0, throttle);
        return piece;
    };
    makePiece(baseId, podId, def->baseType, def->baseOffset, 1.0, 0.0);
    FighterPiece* pod = makePiece(podId, baseId, def->podType, def->podOffset, fighter->GetScale(), 1.0);
    PhysicalController* fighterController = fighter->GetPhysicalController();
    ASSERT_AS(fighterController, "fighterController");
    const int controllerClass = fighterController ? fighterController->GetClassType() : INVALID_CLASS_TYPE;
    // Whether a player flew the fighter, as every universe knows it: the
    // player records are the same in every program.
    const int owner = shipId.GetPlayerNum();
    ObjId flown;
    const bool playersShip = owner < playerUniverse->GetPlayerCount() &&
                             playerUniverse->GetPlayer(owner).GetPlayerShipId(&flown) && flown == shipId;
    const bool flownHere = shipId.IsCurrentUniverse() && playerUniverse->IsLocal() && controllerClass != INVALID_CLASS_TYPE;
    // A playback flies on in the pod from where it stands in the recording
    // (a new one would start the recording over).
    auto* playback = dynamic_cast<PlaybackController*>(fighterController);
    std::unique_ptr<RecordingReader> recording = flownHere && playback ? playback->ReleaseRecording() : nullptr;
    playerUniverse->DestroyObject(shipId);
    if (!playersShip)
        return true;
    if (flownHere) {
        // The player flies on in the pod, in the program that flew the fighter.
        Dump("SHIPEJECT: Human Controller\n");
        Trace(0, "SHIPEJECT: Human Controller\n");
        DebugTrace("SHIPEJECT: Human Controller\n");
        ObjectDatabase::CreateController(controllerClass, pod);
        if (auto* podPlayback = dynamic_cast<PlaybackController*>(pod->GetPhysicalController()))
            podPlayback->AdoptRecording(std::move(recording));
    } else {
        // Everywhere else the pod is flown as the player's fighter was: by
        // the stand-in that takes the player's controls, and the universe's
        // record names it as the player's ship. A pod left to its computer
        // pilot there would steer (and be counted) unlike the player's own.
        const ObjectDefinition* podDefinition = ObjectDatabase::FindObjectDefinition(pod->GetExactType());
        if (podDefinition && ObjectDatabase::HasControllerClass(podDefinition->remoteControllerClass))
            ObjectDatabase::CreateController(podDefinition->remoteControllerClass, pod);
        playerUniverse->GetPlayer(owner).SetPlayerShipId(podId);
    }
    return true;
}

// ---- Add subordinate. ----

AddSubordinateAction::AddSubordinateAction(DataBuffer* buffer) : SendableAction(buffer) {
    superiorId = ReadFullId(buffer);
    subordinateId = ReadFullId(buffer);
}

Action* AddSubordinateAction::Create(const ActionInfo& info) const {
    const auto* record = dynamic_cast<const AddSubordinateInfo*>(&info);
    ASSERT_AS(record, "dynamic_cast<const AddSubordinateInfo*>(&info)");
    return new AddSubordinateAction(*record);
}

void AddSubordinateAction::Write(DataBuffer* buffer) const {
    ASSERT(buffer != NULL);
    WriteType(buffer);
    WriteFullId(buffer, superiorId);
    WriteFullId(buffer, subordinateId);
}

bool AddSubordinateAction::Execute(PlayerUniverse* universe) {
    ASSERT(universe != NULL);
    ASSERT(superiorId != nullId);
    ASSERT(subordinateId != nullId);
    auto* subordinate = Find<AbstractThing>(universe, subordinateId, "Add subordinate");
    auto* superior = Find<SuperiorThing>(universe, superiorId, "Add subordinate");
    if (!subordinate || !superior)
        return false;
    // A record from a peer may pair any two things.
    if (!superior->IsValidSubordinate(subordinate)) {
        Trace(TRACE_SIM, "Add subordinate: %d may not serve under %d\n", subordinateId.Value(), superiorId.Value());
        return false;
    }
    // The table keeps the thing's own id: a full id from a record may carry
    // component bits that the thing's own id has not.
    const ObjId ownId = subordinate->GetId();
    const ObjId previousId = subordinate->GetSuperiorId();
    if (!previousId.IsNull()) {
        auto* previous = Find<SuperiorThing>(universe, previousId, "Add subordinate");
        if (!previous)
            return false;
        if (previous->FindSubordinate(ownId) < 0) {
            Trace(TRACE_SIM, "Add subordinate: %d is not in the table of %d\n", ownId.Value(), previousId.Value());
            return false;
        }
        previous->RemoveSubordinate(ownId);
    }
    superior->AddSubordinate(ownId);
    return true;
}

bool SenderMayIssue(const SendableAction& action, int player) {
    switch (action.GetType()) {
    case VERIFY_OBJECT_ACTION_TYPE:
    case JUMPGATE_ACTIVATE_ACTION_TYPE:
    case JUMPGATE_RESET_ACTION_TYPE:
    case SENDABLE_GAME_EVENT_ACTION_TYPE:
        return true;
    case DOCK_INITIATE_ACTION_TYPE:
    case DOCK_ACTUAL_ACTION_TYPE:
        // A player docks the ships it flies, at any carrier.
        return static_cast<const DockingAction&>(action).dockerId.GetPlayerNum() == player;
    default:
        return action.GetPlayerNum() == player;
    }
}
