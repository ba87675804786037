#include "objects/Ship.h"

#include "objects/controllers/DecoratorController.h"

#include <algorithm>
#include <memory>

#include "command/Report.h"
#include "foundation/AssertAs.h"
#include "foundation/CockpitInfo.h"
#include "foundation/DataBuffer.h"
#include "foundation/RandomNumberGenerator.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "objects/Explosion.h"
#include "objects/FireDatabase.h"
#include "objects/Turret.h"
#include "objects/controllers/HumanFighterController.h"
#include "objects/controllers/PhysicalController.h"
#include "sim/Action.h"
#include "sim/Multiverse.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerShips.h"
#include "sim/PlayerUniverse.h"
#include "sim/SendableActions.h"
#include "world/MeridanePlayer.h"
#include "world/ObjectDatabase.h"

namespace {

ShipComponent shipComponentPrototype(SHIP_COMPONENT_CLASS);

// The player's controller plays the cockpit sounds of the ship's definition.
HumanFighterController::CockpitSounds ShipCockpitSounds(int exactType) {
    const auto* def = dynamic_cast<const ShipDefinition*>(ObjectDatabase::FindObjectDefinition(exactType));
    if (!def)
        return {};
    return {def->cockpitSounds[ShipDefinition::COCKPIT_SOUND], def->cockpitSounds[ShipDefinition::TARGET_WARNING_SOUND]};
}
[[maybe_unused]] const bool cockpitSoundsInstalled = (HumanFighterController::SetCockpitSoundSource(ShipCockpitSounds), true);


} // namespace

// ---- Creation record. ----

ShipInitialState::ShipInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {
    buffer->Read(pilot);
    buffer->Read(squadronId);
}

void ShipInitialState::Write(DataBuffer* buffer) const {
    MoveableInitialState::Write(buffer);
    buffer->Write(pilot, 4);
    buffer->Write(squadronId, 4);
}

// ---- Construction and the record. ----

Ship::Ship(int classType) : MoveableThing(classType), squadronId(nullId), reservedWord(RESERVED_WORD) {}

Ship::Ship(int classType, const ShipInitialState* state)
    : MoveableThing(classType, state), squadronId(state->squadronId), reservedWord(RESERVED_WORD) {
    ASSERT_AS(state->pilot != INVALID_PILOT, "info->pilot != INVALID_PILOT");
    CreateControllers(state->pilot);
}

Ship::Ship(int classType, const MoveableInitialState* state, ObjId squadron)
    : MoveableThing(classType, state), squadronId(squadron), reservedWord(RESERVED_WORD) {}

Ship::Ship(const Ship& other)
    : MoveableThing(other), squadronId(other.squadronId), reservedWord(other.reservedWord),
      gunPlacementList(other.gunPlacementList) {}

Ship::Ship(DataBuffer* buffer) : MoveableThing(buffer) {
    buffer->Read(squadronId);
    buffer->Read(reservedWord);
    uint16_t count = 0;
    buffer->Read(count);
    // The count comes from a saved or exchanged record: the list never holds
    // more placements than a definition can give a ship.
    if (count > MAX_GUN_PLACEMENTS)
        throw DataBufferError("a ship record lists " + std::to_string(count) + " gun placements, at most " +
                              std::to_string(MAX_GUN_PLACEMENTS) + " are possible");
    for (uint16_t i = 0; i < count; ++i) {
        ObjId id;
        buffer->Read(id);
        gunPlacementList.AddToEnd(id);
    }
}

Ship::~Ship() = default;

void Ship::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    MoveableThing::Write(buffer);
    buffer->Write(squadronId, 4);
    buffer->Write(reservedWord, 4);
    const uint16_t count = gunPlacementList.GetSize();
    buffer->WriteData(&count, sizeof count);
    for (uint16_t at = gunPlacementList.GetFirst(); at != 0; at = gunPlacementList.GetNext(at))
        buffer->Write(gunPlacementList.GetItem(at), 4);
}

void Ship::CreateControllers(uint32_t pilot) {
    const ObjectDefinition* def = ObjectDatabase::GetObjectDefinition(GetExactType());
    ObjectDatabase::CreateController(def->aiControllerClass, this);
    if (pilot != HUMAN_PILOT)
        return;
    // The player's own program flies the ship in the player's universe;
    // everywhere else its controls arrive as actions.
    if (GetId().IsCurrentUniverse() && GetId().IsLocalUniverse()) {
        ObjectDatabase::CreateController(def->humanControllerClass, this);
    } else {
        ObjectDatabase::CreateController(def->remoteControllerClass, this);
        // Every universe knows which ship each player flies, as the player's
        // own universe does (its human controller notes it there): the
        // programs of one game must hold the same player records.
        const int owner = GetId().GetPlayerNum();
        PlayerUniverse& universe = TheCurrentUniverse();
        if (owner >= 0 && owner < universe.GetPlayerCount())
            universe.GetPlayer(owner).SetPlayerShipId(GetId());
    }
}

const ShipDefinition& Ship::GetShipDefinition() const { return ShipDefinitionOf(GetExactType()); }

bool Ship::IsFlownByPlayer() const {
    const ObjectDefinition* def = ObjectDatabase::FindObjectDefinition(GetExactType());
    if (!def)
        return false;
    for (BaseController* cur = GetMyController(); cur;) {
        if (cur->GetClassType() == def->humanControllerClass || cur->GetClassType() == def->remoteControllerClass)
            return true;
        auto* decorator = dynamic_cast<AbstractController*>(cur);
        cur = decorator ? decorator->GetInnerController() : nullptr;
    }
    return false;
}

// ---- The cycle. ----

void Ship::Sample() {
    ASSERT(GetId().IsCurrentUniverse());
    const VerifyObjectInfo info(this);
    SendableAction* verify = ObjectDatabase::CreateSendableAction(VERIFY_OBJECT_ACTION_TYPE, info);
    PlayerUniverse& universe = TheCurrentUniverse();
    ObjId playerShip = nullId;
    const MeridanePlayer* local = TheLocalPlayerPtr();
    if (universe.IsLocal() && local && local->GetPlayerShipId(&playerShip) && playerShip == GetId())
        TheMessenger().SendExternalAction(verify);
    else
        TheMessenger().SendAction(verify);
    MoveableThing::Sample();
}

void Ship::ApplyDefinition() {
    // A type whose definition is not a ship's is refused here, before any
    // ship field of it is read.
    (void)GetShipDefinition();
    const Vector3d<double> p = GetPosition();
    const double s = GetScaledSize();
    SetExtents(Vector3d<double>(p.x - s, p.y - s, p.z - s), Vector3d<double>(p.x + s, p.y + s, p.z + s));
    EnableHelm();
    PhysicalThing::ApplyDefinition();
}

void Ship::Update() { MoveableThing::Update(); }

int Ship::GetShipClassType() const { return GetShipDefinition().objectClass; }

// ---- Death. ----

// The marks a person's controller put on the things it targeted and
// selected are what this program shows of that person's choices; the next
// ship starts with neither, so the marks go with the ship that made them.
// Only the marks: the world (and so every universe) is left as it is.
void Ship::ReleasePersonsMarks() {
    PlayerUniverse& universe = TheCurrentUniverse();
    PhysicalController* controller = GetPhysicalController();
    if (!controller || !controller->IsHuman() || !controller->Data())
        return;
    PhysicalController* data = controller->Data();
    const auto unmark = [&universe](const ObjId& id, bool target) {
        LocationThing* thing = nullptr;
        if (id.IsNull() || !universe.IsValid(id) || !universe.GetPointer(id, &thing) || !thing)
            return;
        target ? thing->UnmarkTargeted() : thing->UnmarkSelected();
    };
    unmark(data->GetCurrentTarget(), true);
    unmark(GetCurrentTargetId(), true);
    Table<ObjId>& selections = data->GetSelectionList();
    for (uint16_t i = selections.GetFirst(); i != 0; i = selections.GetNext(i))
        unmark(selections.GetItem(i), false);
}

void Ship::Kill(int how) {
    const ObjId killerId = ObjId::FromWord(uint32_t(how));
    PlayerUniverse& universe = TheCurrentUniverse();
    const bool flownByPlayer = IsFlownByPlayer();
    ReleasePersonsMarks();
    // What is posted, is posted once: by the universe the ship belongs to
    // (every universe runs every player's lists).
    const bool own = GetId().IsCurrentUniverse();
    if (own) {
        SendExplosion();
        if (flownByPlayer) {
            TheCurrentPlayer().SetDead();
            const ResurectPlayerInfo resurrect(this);
            TheMessenger().SendAction(ObjectDatabase::CreateAction(RESURECT_PLAYER_ACTION_TYPE, resurrect));
        }
    }
    // Every universe keeps its own score table: the killer's player scores
    // when a player's ship killed another player's ship.
    // Asked of the universe, not of this program's player: every program
    // must score alike.
    if (flownByPlayer && IsAPlayersShip(universe, killerId))
        universe.GetPlayer(killerId.GetPlayerNum()).RecordKill(GetId().GetPlayerNum());
    if (own && !GetSuperiorId().IsNull())
        SendDeathReport();
    SetLocationFlag1();
    SetFlag2();
}

void Ship::SendExplosion() {
    const int weakest = GetWeakestDamageSection();
    const int cycle = TheCurrentUniverse().GameCycle();
    RandomNumberGenerator random(unsigned(GetId().Value()), unsigned(cycle) & 0xFFFF, unsigned(weakest + 1) & 0xFFFF);
    const int entry = TheFireDatabase().PickExplosion(GetExactType(), random);
    if (entry == 0) {
        // Nothing describes how this type burns: the ship dies without fire.
        Trace(TRACE_SYSTEM, "SHIP: no explosion for exact type %d\n", GetExactType());
        return;
    }
    ExplosionInitialState state;
    state.exactType = EXPLOSION_EXACT_TYPE;
    state.objectId = TheCurrentUniverse().GetInternalId();
    state.spaceRegionId = GetSpaceRegionId();
    const double radius = GetRadius();
    state.scale = radius;
    state.innerRadius = radius;
    state.outerRadius = radius;
    state.position = GetPosition();
    state.ownerId = GetId();
    // An explosion is counted with its owner's side, like every thing.
    state.raceType = GetRaceType();
    state.firstFlag = 1;
    state.secondFlag = 1;
    state.addToUniverse = 0;
    state.explosionIndex = entry;
    TheMessenger().SendAction(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, state));
}

void Ship::SendDeathReport() {
    DeathReportData data(DEATH_REPORT_TYPE);
    data.fromId = GetId();
    data.deadObj = GetId();
    data.deadObjExactType = GetExactType();
    data.forwardToSuperior = true;
    const SendReportInfo info(new DeathReport(data), GetSuperiorId());
    TheMessenger().SendAction(ObjectDatabase::CreateAction(SEND_REPORT_ACTION_TYPE, info));
}

// ---- Turrets. ----

template <class Action>
void Ship::ForEachTurret(Action action) {
    for (uint16_t at = gunPlacementList.GetFirst(); at != 0; at = gunPlacementList.GetNext(at)) {
        LocationThing* otherThing = nullptr;
        ASSERT_AS(FindComponent(gunPlacementList.GetItem(at), &otherThing),
                  "FindComponent(gunPlacementList.GetItem(tableOffset), &otherThing)");
        auto* turret = dynamic_cast<Turret*>(otherThing);
        ASSERT_AS(turret, "dynamic_cast<Turret*>(otherThing)");
        if (turret)
            action(*turret);
    }
}

void Ship::TurretsTrackAndFire() { SetTurretsFireState(TURRET_TRACK_AND_FIRE); }
void Ship::TurretsTrackOnly() { SetTurretsFireState(TURRET_TRACK_ONLY); }
void Ship::TurretsStandDown() { SetTurretsFireState(TURRET_STAND_DOWN); }

void Ship::SetTurretsFireState(const TurretFireState& state) {
    ASSERT_AS(gunPlacementList.GetSize(), "gunPlacementList.GetSize()");
    ForEachTurret([&](Turret& turret) { turret.SetFireState(state); });
}

void Ship::SetTurretsTarget(const ObjId& newTargetId) {
    ASSERT_AS(TheCurrentUniverse().IsValid(newTargetId), "TheCurrentUniverse().IsValid(newTargetId)");
    if (gunPlacementList.IsEmpty())
        return;
    ForEachTurret([&](Turret& turret) { turret.SetTarget(newTargetId); });
}

bool Ship::ResetTurrets() {
    if (gunPlacementList.IsEmpty())
        return false;
    for (uint16_t at = gunPlacementList.GetFirst(); at != 0;) {
        const uint16_t next = gunPlacementList.GetNext(at);
        LocationThing* otherThing = nullptr;
        if (!FindComponent(gunPlacementList.GetItem(at), &otherThing)) {
            gunPlacementList.Remove(at);
        } else {
            auto* turret = dynamic_cast<Turret*>(otherThing);
            ASSERT_AS(turret, "dynamic_cast<Turret*>(otherThing)");
            if (turret) {
                turret->ClearTarget();
                turret->SetFireState(TURRET_STAND_DOWN);
            }
        }
        at = next;
    }
    return true;
}

void Ship::AddGunPlacement(MoveableThing* object) {
    ASSERT(object);
    if (!object)
        return;
    const ObjId id = object->GetId();
    AddComponent(object);
    gunPlacementList.AddToEnd(id);
}

bool Ship::GetControllerTarget(ObjId* out) {
    PhysicalController* controller = GetPhysicalController();
    if (!controller)
        return false;
    *out = controller->GetCurrentTarget();
    return true;
}

bool Ship::GetControllerTarget(ObjId* out) const { return const_cast<Ship*>(this)->GetControllerTarget(out); }

// ---- Cockpit. ----

double Ship::GetCockpitHullValue() const {
    return std::max(0.0, GetDamagePoints() * GetPhysicalDefinition()->inverseDamagePoints);
}

void Ship::FillCockpitInfo(CockpitInfo* info) {
    ASSERT(info);
    Vector3d<double> v = GetLinearVelocity();
    TransformByInverseOrientation(v);
    info->hullFraction = GetCockpitHullValue();
    info->throttle = GetCockpitSecondValue();
    const double maxSpeed = GetMaxSpeed();
    const double ratio = maxSpeed != 0.0 ? v.z / maxSpeed : 0.0;
    info->forwardSpeed = std::max(-1.0, std::min(1.0, ratio));
    info->weaponCharge = GetPrimaryCharge();
    info->inertialFlight = IsMotionFlagClear() ? 1 : 0;
    PhysicalController* controller = GetPhysicalController();
    if (!controller)
        return;
    // A decorator (a player's controller laid over the pilot) keeps no
    // locks: the data controller below it does.
    PhysicalController* holder = dynamic_cast<DecoratorController*>(controller) ? controller->Data() : controller;
    info->lockWarning = holder->IsTargetLocked() ? 1 : 0;
    const ObjId target = GetCurrentTargetId();
    LocationThing* thing = nullptr;
    if (!target.IsNull() && TheCurrentUniverse().GetPointer(target, &thing) && thing) {
        info->targetType = thing->GetExactType();
        info->targetDistance = GetCurrentTargetRange();
    }
}

// ---- Ship component. ----

void ShipComponent::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    MoveableThing::Write(buffer);
}

void ShipComponent::ApplyDefinition() {
    const ShipComponentDefinition& def = ShipComponentDefinitionOf(GetExactType());
    PhysicalThing::ApplyDefinition();
    AddThrust(def.spin);
}

AbstractThing* ShipComponent::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const ShipComponentInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const ShipComponentInitialState*>(info)");
    // A record of a type that is no plain component is refused with the
    // type named.
    (void)ShipComponentDefinitionOf(state->exactType);
    auto made = std::make_unique<ShipComponent>(state);
    made->ApplyDefinition();
    return made.release();
}
