/*
 * Implements what every pilot of a physical thing shares: taking and releasing targets, picking
 * them, matching speed, opening jump gates and sending the helm. State lives in the innermost
 * controller, reached through Data(), while each controller keeps only its own permission flags.
 * Computer pilots write a new target into that data at once; for a person it is only requested by
 * a posted event. The picks read a distance-ordered list of nearby things and return an id without
 * applying it. In the post-think phase a changed helm becomes one ship-control action.
 */
#include "objects/controllers/PhysicalController.h"

#include <cmath>
#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "objects/Ship.h"
#include "objects/controllers/JumpGateAccess.h"
#include "sim/GameEvent.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/SendableActions.h"
#include "sim/SpaceRegion.h"
#include "world/MoveableThing.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"
#include "world/PhysicalThing.h"
#include "world/SpaceRegionTables.h"

// ---- TargetCycleMemory ----------------------------------------------------

int TargetCycleMemory::command = TargetCycleMemory::TARGET_NEXT;
// Slot 1 holds the newer remembered pick and slot 0 the older.
ObjId TargetCycleMemory::previous[2];

void TargetCycleMemory::Reset() {
    command = RESET;
    previous[0] = nullId;
    previous[1] = nullId;
}

void TargetCycleMemory::SetCommand(int newCommand) {
    if (newCommand == command)
        return;
    // Reset also sets the command to RESET, so the new command has to be stored after it.
    Reset();
    command = newCommand;
}

// ---- Construction and record ---------------------------------------------

PhysicalController::PhysicalController(int classType)
    : AbstractController(classType), allowedToNavigate(false), allowedToTarget(false) {
    // A prototype only serves to make other controllers, so it stays disabled and without
    // permissions.
    SetEnabled(false);
}

PhysicalController::PhysicalController(const PhysicalController& prototype, AbstractThing* owner)
    : AbstractController(prototype, owner), allowedToNavigate(true), allowedToTarget(true) {
    SetEnabled(true);
}

PhysicalController::PhysicalController(const PhysicalController& source, AbstractThing* owner, CopyTag)
    : AbstractController(source, owner, COPY), allowedToNavigate(true), allowedToTarget(true) {
    SetEnabled(true);
}

PhysicalController::PhysicalController(AbstractThing* owner, DataBuffer* buffer)
    : AbstractController(owner, buffer, BasePartOnly{}) {
    // The four bytes are read in the order WritePhysical puts them: enabled, navigate, target,
    // has-inner. Changing one side alone shifts everything that follows in the record.
    uint8_t enabled = 0, navigate = 0, target = 0, hasInner = 0;
    buffer->Read(enabled);
    buffer->Read(navigate);
    buffer->Read(target);
    buffer->Read(hasInner);
    SetEnabled(enabled != 0);
    allowedToNavigate = navigate != 0;
    allowedToTarget = target != 0;
    // The inner record follows directly, and reading it builds the rest of the chain below this
    // controller.
    if (hasInner)
        SetInner(ReadInner(owner, buffer));
}

void PhysicalController::WritePhysical(DataBuffer* buffer) const {
    WriteBase(buffer);
    buffer->WriteChar(IsEnabled() ? 1 : 0, 1);
    buffer->WriteChar(allowedToNavigate ? 1 : 0, 1);
    buffer->WriteChar(allowedToTarget ? 1 : 0, 1);
    BaseController* inner = GetInnerController();
    // This byte tells the reader whether another record follows. An enabled controller with both
    // permissions and nothing below it writes 1, 1, 1, 0.
    buffer->WriteChar(inner ? 1 : 0, 1);
    if (inner)
        inner->Write(buffer);
}

// Pure virtual in the class but defined all the same: a concrete controller must override it and
// can still call this body by its qualified name.
void PhysicalController::Write(DataBuffer* buffer) const { WritePhysical(buffer); }

// Only passes the call down; setting this controller's own flag or permissions is left to the
// overriding class.
void PhysicalController::Enable() { EnableInner(); }

// ---- Owner and chain ------------------------------------------------------

PhysicalThing* PhysicalController::GetPhysicalOwner() {
    AbstractThing* myOwner = GetOwner();
    auto* physical = dynamic_cast<PhysicalThing*>(myOwner);
    ASSERT_AS(physical, "dynamic_cast<PhysicalThing*>(myOwner)");
    return physical;
}

const PhysicalThing* PhysicalController::GetPhysicalOwner() const {
    // The cast selects the non-const overload; without it this function would call itself without
    // end.
    return const_cast<PhysicalController*>(this)->GetPhysicalOwner();
}

PhysicalController* PhysicalController::GetInner() const {
    // Null both when there is no inner controller and when it is not a physical one, so every walk
    // down the chain stops there.
    return dynamic_cast<PhysicalController*>(GetInnerController());
}

PhysicalController* PhysicalController::GetDataController() {
    PhysicalController* inner = GetInner();
    // In a chain A over B over C, all three get C. A controller with nothing physical below it is
    // its own data controller.
    return inner ? inner->GetDataController() : this;
}

void PhysicalController::ForbidInnerNavigation() {
    // Starts below this controller, whose own permission is left as it is.
    for (PhysicalController* below = GetInner(); below; below = below->GetInner())
        below->ForbidNavigation();
}

void PhysicalController::ForbidInnerTargeting() {
    for (PhysicalController* below = GetInner(); below; below = below->GetInner())
        below->ForbidTargeting();
}

void PhysicalController::EnableInner() {
    // Goes one step down only; whether the call travels further is up to the inner controller's
    // Enable.
    if (BaseController* inner = GetInnerController())
        inner->Enable();
}

bool PhysicalController::GetTargetObject(LocationThing** target) {
    *target = nullptr;
    // The pointer was cleared above, so the second test cannot be satisfied by a value the caller
    // left in it.
    return TheCurrentUniverse().GetPointer(Data()->GetCurrentTarget(), target) && *target;
}

// ---- Target and selection -------------------------------------------------

void PhysicalController::PostTargetEvent(const ObjId& target, bool taken) {
    // A thing that ends with its game (the universe torn down, no cycle
    // running) has nobody left to tell.
    if (!Messenger::InstancePtr() || !TheCurrentUniversePtr())
        return;
    // A computer pilot's lock event goes straight to the target, with the owner as sender; the
    // target's data controller files that sender among its lockers.
    if (!IsHuman()) {
        GameEventActionInfo info(INTERNAL_GAME_EVENT_ACTION_TYPE, GetOwnerId(), target, new TargetLockEvent(taken));
        PostAction(ObjectDatabase::CreateAction(INTERNAL_GAME_EVENT_ACTION_TYPE, info));
        return;
    }
    ASSERT(GetOwner());
    // Every universe learns of a person's target through its own ship.
    GameEventActionInfo info(SENDABLE_GAME_EVENT_ACTION_TYPE, GetOwnerId(), GetOwnerId(),
                             new TargetChangeEvent(target, taken));
    PostAction(ObjectDatabase::CreateAction(SENDABLE_GAME_EVENT_ACTION_TYPE, info));
}

void PhysicalController::SetTarget(const ObjId& target, double distance) {
    // The null id is ignored rather than taken as a release; ClearTarget is the way to drop a
    // target.
    if (target == nullId)
        return;
    // Held again or not, a release always comes before a take.
    if (Data()->GetCurrentTarget() != nullId)
        ClearTarget();
    LocationThing* thing = nullptr;
    // The id may name a thing that is already gone. Nothing new is taken then, although the old
    // target has been released.
    if (!TheCurrentUniverse().GetPointer(target, &thing) || !thing) {
        ClearTarget();
        return;
    }
    // A person's target is taken where the target event runs, by the data
    // controller, in every universe of every program alike: here it is only
    // asked for. The mark is what this program shows; the world checksum
    // leaves it out.
    if (IsHuman()) {
        thing->MarkTargeted();
        PostTargetEvent(target, true);
        return;
    }
    // The distance is used only from here on, by a computer pilot; a person's request carries just
    // the target id.
    const int type = thing->GetExactType();
    Trace(0, "Targeting %s at distance %f\n", ObjectDatabase::HasObjectName(type) ? ObjectDatabase::GetObjectName(type) : "?",
          distance);
    PostTargetEvent(target, true);
    PhysicalController* data = Data();
    // Both values are written in the name of this controller, as the data controller checks the
    // setter. The range is kept because TargetNext and TargetPrevious continue from it.
    data->SetCurrentTarget(target, this);
    data->SetTargetRange(distance, this);
}

void PhysicalController::ClearTarget() {
    PhysicalController* data = Data();
    const ObjId current = data->GetCurrentTarget();
    if (current == nullId)
        return;
    // A ship that ends with its game (no universe current) only forgets.
    LocationThing* thing = nullptr;
    // Asks for the pointer because there may be no universe at this moment; the reference form
    // used elsewhere assumes there is one.
    PlayerUniverse* universe = TheCurrentUniversePtr();
    const bool found = universe && universe->GetPointer(current, &thing) && thing;
    if (IsHuman()) {
        // Let go where the event runs, as the take.
        if (found) {
            PostTargetEvent(current, false);
            thing->UnmarkTargeted();
        }
        return;
    }
    if (found)
        PostTargetEvent(current, false);
    // Runs even when the target no longer resolves, so a computer pilot does not hold on to a
    // thing that has vanished. Only the release event needs the target to exist.
    data->SetCurrentTarget(nullId, this);
    data->SetLockedTarget(nullId, this);
    data->SetTargetRange(0.0, this);
}

void PhysicalController::SelectThing(const ObjId& id) {
    // A computer pilot's selection is just the list. A person's also marks the thing itself, and
    // choosing a selected thing again deselects it.
    if (!IsHuman()) {
        Data()->AddSelection(id, this);
        return;
    }
    LocationThing* thing = nullptr;
    if (!TheCurrentUniverse().GetPointer(id, &thing))
        return;
    ASSERT(thing);
    if (thing->IsSelected()) {
        DeselectThing(id);
        return;
    }
    thing->MarkSelected();
    Data()->AddSelection(id, this);
}

void PhysicalController::DeselectThing(const ObjId& id) {
    if (!IsHuman()) {
        Data()->RemoveSelection(id, this);
        return;
    }
    LocationThing* thing = nullptr;
    if (!TheCurrentUniverse().GetPointer(id, &thing) || !thing)
        return;
    // The mark is removed below even when the id is not in this list, so mark and list end up
    // agreeing.
    if (Data()->GetSelectionList().Contains(id))
        Data()->RemoveSelection(id, this);
    thing->UnmarkSelected();
}

// ---- Target picks ---------------------------------------------------------

namespace {

// The thing of a list entry; null (skipped) when it does not resolve.
LocationThing* Resolve(const ObjId& id) {
    LocationThing* thing = nullptr;
    // List entries are ids, not pointers, and an id can outlive its thing; the callers skip a
    // null.
    if (!TheCurrentUniverse().GetPointer(id, &thing))
        return nullptr;
    ASSERT(thing);
    return thing;
}

bool IsRecentPick(const ObjId& id) {
    return id == TargetCycleMemory::previous[0] || id == TargetCycleMemory::previous[1];
}

void RememberPick(const ObjId& lastPick) {
    // The older pick drops out: with A and B remembered, adding C leaves B and C.
    TargetCycleMemory::previous[0] = TargetCycleMemory::previous[1];
    TargetCycleMemory::previous[1] = lastPick;
}

// The things of the owner's region within the radius of its position, nearest
// first (an equal distance keeps the region's order), read without a trace:
// no sweep, no nearby cache, no visit marks.
unsigned ListWithoutTrace(PhysicalThing* owner, double radius, NearbyList* list) {
    list->RemoveAll();
    const Vector3d<double> position = owner->GetPosition();
    for (LocationThing* thing : TheCurrentUniverse().GetSpaceRegion(owner->GetSpaceRegionId()).Members()) {
        if (thing == owner)
            continue;
        const double distance = thing->DistanceToExtent(position);
        if (distance > radius)
            continue;
        const NearbyInfo info(thing->GetId(), distance);
        // Walks past every entry that is nearer or equally far, then inserts before the first
        // farther one. With 100, 300 and 500 listed, a new 300 goes before 500 and so after the
        // earlier 300. Position 0 means the end was reached, and the entry is appended.
        uint16_t at = list->GetFirst();
        while (at != 0 && list->GetItem(at).distance <= distance)
            at = list->GetNext(at);
        if (at != 0)
            list->AddBefore(at, info);
        else
            list->AddToEnd(info);
    }
    return list->GetCount();
}

// The things a pick chooses from: the owner's nearby list, or for a person a
// list read without a trace in the world. A person's pick is this program's
// alone (only its result travels, as the target event): it must leave the
// world as it found it, or the programs' copies of the universe part.
unsigned FindPickCandidates(PhysicalController& picker, NearbyList** list) {
    PhysicalThing* owner = picker.GetPhysicalOwner();
    if (!picker.IsHuman())
        return owner->FindNearbyObjects(PhysicalController::TARGET_SEARCH_RADIUS, list);
    // One list serves all human picks and is refilled on each call, so its entries must not be
    // kept past the pick that asked for them.
    static NearbyList picks(16);
    *list = &picks;
    return ListWithoutTrace(owner, PhysicalController::TARGET_SEARCH_RADIUS, &picks);
}

} // namespace


bool PhysicalController::TargetNext(ObjId& result, double& resultDistance, bool fromCurrent) {
    // Without fromCurrent the search starts at distance 0 and excludes nothing, so the nearest
    // targetable thing wins. With it, the search goes on from the range stored when the current
    // target was taken, not from the target's distance now.
    double start = 0.0;
    ObjId exclude = nullId;
    if (fromCurrent) {
        start = Data()->GetTargetRange();
        exclude = Data()->GetCurrentTarget();
    }
    NearbyList* list = nullptr;
    const unsigned count = FindPickCandidates(*this, &list);
    if (count == 0 || !list) {
        Trace(0, "No Targets\n");
        result = nullId;
        resultDistance = 0.0;
        return false;
    }
    unsigned examined = 0;
    for (uint16_t i = list->GetFirst(); i != 0 && examined < count; i = list->GetNext(i), ++examined) {
        const NearbyInfo& entry = list->GetItem(i);
        LocationThing* thing = Resolve(entry.id);
        if (!thing || !thing->ShowsTargetMark() || !IsTargetable(thing))
            continue;
        // The list runs outward, so the first entry to pass is the nearest one left. With the
        // current target taken at 500 and others at 300, 700 and 900, the one at 700 is picked.
        if (entry.distance < start || entry.id == exclude)
            continue;
        // Recent picks are skipped only when more than two things are nearby and only on the first
        // pass; the second pass may return them.
        if (IsHuman() && fromCurrent && count > 2 && IsRecentPick(entry.id))
            continue;
        // Must come before result is overwritten: what is remembered is the id the caller passed
        // in, not the new pick.
        if (IsHuman())
            RememberPick(result);
        result = entry.id;
        resultDistance = entry.distance;
        return true;
    }
    // Nothing lies farther out, so the search wraps round to the nearest thing. The second pass
    // has fromCurrent false, which limits this to one repeat.
    if (fromCurrent)
        return TargetNext(result, resultDistance, false);
    // Here result keeps what the caller passed in, while an empty list sets it to the null id; the
    // return value is what tells whether a pick was made.
    return false;
}

bool PhysicalController::TargetPrevious(ObjId& result, double& resultDistance, bool fromCurrent) {
    // The mirror image of TargetNext: it walks inward from the search radius, or from the stored
    // range of the current target.
    double start = TARGET_SEARCH_RADIUS;
    ObjId exclude = nullId;
    if (fromCurrent) {
        start = Data()->GetTargetRange();
        exclude = Data()->GetCurrentTarget();
    }
    NearbyList* list = nullptr;
    const unsigned count = FindPickCandidates(*this, &list);
    if (count == 0 || !list) {
        Trace(0, "No Targets\n");
        result = nullId;
        resultDistance = 0.0;
        return false;
    }
    // The list may hold entries beyond the radius (a cached wider query):
    // the walk back starts at the last entry within it.
    uint16_t last = list->GetFirst();
    // Moves count - 1 steps from the first entry: with a count of 4, three steps lead to the
    // fourth.
    for (unsigned k = 1; k < count && last != 0; ++k)
        last = list->GetNext(last);
    unsigned examined = 0;
    for (uint16_t i = last; i != 0 && examined < count; i = list->GetPrevious(i), ++examined) {
        const NearbyInfo& entry = list->GetItem(i);
        LocationThing* thing = Resolve(entry.id);
        if (!thing || !thing->ShowsTargetMark() || !IsTargetable(thing))
            continue;
        // Walking inward, the first entry to pass is the farthest one not beyond the start. With
        // the current target at 500 and others at 200, 300 and 700, the one at 300 is picked.
        if (entry.distance > start || entry.id == exclude)
            continue;
        if (IsHuman() && fromCurrent && count > 2 && IsRecentPick(entry.id))
            continue;
        if (IsHuman())
            RememberPick(result);
        result = entry.id;
        resultDistance = entry.distance;
        return true;
    }
    // Nothing lies nearer, so one more pass starts again from the farthest thing within the
    // radius.
    if (fromCurrent)
        return TargetPrevious(result, resultDistance, false);
    return false;
}

bool PhysicalController::TargetFront(ObjId& result) {
    PhysicalThing* owner = GetPhysicalOwner();
    NearbyList* list = nullptr;
    const unsigned count = FindPickCandidates(*this, &list);
    if (count == 0 || !list) {
        Trace(0, "No Targets\n");
        return false;
    }
    // Starting the best angle at the cone's limit makes the limit and the search one test. The
    // comparison is strict, so a thing at exactly 3 degrees is not picked.
    double best = FRONT_CONE_DEGREES;
    unsigned examined = 0;
    for (uint16_t i = list->GetFirst(); i != 0 && examined < count; i = list->GetNext(i), ++examined) {
        const NearbyInfo& entry = list->GetItem(i);
        LocationThing* thing = Resolve(entry.id);
        if (!thing || !thing->ShowsTargetMark() || !IsTargetable(thing))
            continue;
        Vector3d<double> local = thing->GetPosition();
        // In the owner's own frame the nose points along +z, so a negative z lies behind the ship.
        owner->TransformToLocal(local);
        if (local.z < 0.0)
            continue;
        local.Normalize();
        // Rounding can push the cosine of a unit vector slightly past 1, where acos gives NaN; the
        // clamp prevents that. A local position of (1, 0, 20) gives about 2.9 degrees and falls
        // inside the cone, while (1, 0, 10) gives about 5.7 and does not.
        const double cosine = std::fmax(-1.0, std::fmin(1.0, Vector3d<double>(0, 0, 1).Dot(local)));
        const double angle = std::fabs(std::acos(cosine) * 180.0 / M_PI);
        if (angle < best) {
            result = entry.id;
            best = angle;
        }
    }
    // The answer is read from result itself, which the walk leaves alone when nothing lies in the
    // cone, so callers must pass it in as the null id.
    return result != nullId;
}

bool PhysicalController::TargetTargeting(ObjId& result, bool fromCurrent) {
    ObjId start = nullId;
    if (fromCurrent)
        start = Data()->GetCurrentTarget();
    Table<ObjId>& lockers = Data()->GetTargetLockList();
    const unsigned n = lockers.GetCount();
    if (n == 0) {
        Trace(0, "No Targets\n");
        result = nullId;
        return false;
    }
    uint16_t first = lockers.GetFirst();
    // Continues from the current target's place in the list. If that ship is not a locker, Find
    // gives 0, the loop does not run and the second pass starts at the top.
    if (fromCurrent && start != nullId)
        first = lockers.Find(start);
    // Read apart from start, because the second pass must still skip the current target. With
    // lockers A, B and C and C targeted, the first pass finds nothing and the second returns A; a
    // lone locker already targeted gives false.
    const ObjId current = Data()->GetCurrentTarget();
    unsigned examined = 0;
    for (uint16_t i = first; i != 0 && examined < n; i = lockers.GetNext(i), ++examined) {
        const ObjId id = lockers.GetItem(i);
        LocationThing* thing = Resolve(id);
        if (!thing || !thing->ShowsTargetMark() || !IsTargetable(thing) || id == current)
            continue;
        result = id;
        return true;
    }
    if (fromCurrent)
        return TargetTargeting(result, false);
    return false;
}

bool PhysicalController::TryTarget(const ObjId& id) {
    LocationThing* thing = nullptr;
    // Only tests whether the id exists and may be targeted; taking it is left to SetTarget.
    return TheCurrentUniverse().GetPointer(id, &thing) && thing && IsTargetable(thing);
}

double PhysicalController::MatchSpeed() {
    LocationThing* thing = nullptr;
    const ObjId target = Data()->GetCurrentTarget();
    if (target == nullId || !TheCurrentUniverse().GetPointer(target, &thing) || !thing) {
        Trace(0, "CONTROLLER: Ignoring Match Speed Request.... no target\n");
        return 0.0;
    }
    // Only a ship's speed is matched, and only by a ship: its parts and
    // racks fly with it but are no ships.
    auto* targetShip = dynamic_cast<Ship*>(thing);
    auto* ownShip = dynamic_cast<Ship*>(GetPhysicalOwner());
    if (!targetShip || !ownShip)
        return 0.0;
    const double maxSpeed = ownShip->GetMaxSpeed();
    // Avoids dividing by zero for a ship with no positive top speed; it gets full throttle.
    if (maxSpeed <= 0.0)
        return 1.0;
    // A target at 150 and an own top speed of 200 give 0.75. A target at 300 would give 1.5 and is
    // held to 1.
    const double ratio = targetShip->GetLinearVelocity().Length() / maxSpeed;
    return ratio > 1.0 ? 1.0 : ratio;
}

// ---- Jump gate ------------------------------------------------------------

int PhysicalController::MapGateStatus(LocationThing* gate, bool exitHyperspace) {
    auto* access = dynamic_cast<JumpGateAccess*>(gate);
    ASSERT_AS(access, "dynamic_cast<JumpGate*>(gate)");
    if (!access)
        return JUMPGATE_NONE;
    switch (access->GetStatus()) {
    case JUMPGATE_READY: {
        // Opening is only requested here: JUMPGATE_ACTIVATED means the action was posted, not that
        // the gate is open. The last value tells whether the ship is leaving hyperspace.
        const JumpgateInfo info(JUMPGATE_ACTIVATE_ACTION_TYPE, gate->GetId(), GetOwnerId(), exitHyperspace);
        PostAction(ObjectDatabase::CreateAction(JUMPGATE_ACTIVATE_ACTION_TYPE, info));
        return JUMPGATE_ACTIVATED;
    }
    case JUMPGATE_RECHARGING:
        return JUMPGATE_IS_RECHARGING;
    case JUMPGATE_OPENING:
        return JUMPGATE_IS_OPENING;
    case JUMPGATE_OPEN:
        return JUMPGATE_IS_OPEN;
    default:
        return JUMPGATE_IS_RECHARGING;
    }
}

int PhysicalController::ActivateJumpGate() {
    PhysicalThing* owner = GetPhysicalOwner();
    PlayerUniverse& universe = TheCurrentUniverse();
    LocationThing* gate = nullptr;
    // Region 0 is hyperspace. The gate to open belongs to the region the beacon stands for, so
    // reach is measured to the beacon and not to the gate.
    if (owner->GetSpaceRegionId() == 0) {
        // The beacon steered to, as the data controller keeps it.
        if (Data()->GetNavigationMode() != NAVIGATION_TO_BEACON)
            return JUMPGATE_NO_BEACON;
        LocationThing* beacon = nullptr;
        ASSERT_AS(universe.GetPointer(Data()->GetCurrentHyperspaceBeaconId(), &beacon) && beacon,
                  "TheCurrentUniverse().GetPointer(owner->GetNavigationData().currentBeaconId,&beacon)");
        if (!beacon)
            return JUMPGATE_NO_BEACON;
        // Being exactly at the reach already counts as too far: 10000 is refused and 9999
        // accepted.
        if ((beacon->GetPosition() - owner->GetPosition()).Length() >= BEACON_REACH)
            return JUMPGATE_TOO_FAR;
        auto* region = dynamic_cast<HyperspaceBeaconAccess*>(beacon);
        ASSERT_AS(region, "dynamic_cast<HyperspaceBeacon*>(beacon)");
        if (!region)
            return JUMPGATE_NONE;
        const int destination = region->GetRegionValue();
        // The region number comes from the beacon and indexes the definitions next, so it is
        // checked against the table's range first.
        if (destination < 0 || destination >= NUMBER_OF_SPACE_REGIONS)
            return JUMPGATE_NONE;
        const SpaceRegionDefinition& def = ObjectDatabase::GetSpaceRegionDefinition(destination);
        // The gate id is looked up only if the region is defined as having a gate; one that does
        // not resolve is answered as no gate.
        if (!def.hasJumpGate || !universe.GetPointer(def.jumpGateId, &gate) || !gate)
            return JUMPGATE_NONE;
        return MapGateStatus(gate, true);
    }
    const SpaceRegionDefinition& def = ObjectDatabase::GetSpaceRegionDefinition(owner->GetSpaceRegionId());
    if (!def.hasJumpGate || !universe.GetPointer(def.jumpGateId, &gate) || !gate)
        return JUMPGATE_NONE;
    // In normal space the gate itself must be nearer than 15000, and no beacon is needed.
    if ((gate->GetPosition() - owner->GetPosition()).Length() >= GATE_REACH)
        return JUMPGATE_TOO_FAR;
    return MapGateStatus(gate, false);
}

// ---- Controls -------------------------------------------------------------

void PhysicalController::SendControls() {
    // The inner controller finishes its phase first, even when this one may not navigate. If it
    // lost its permission to an outer controller, it stops at the test below and the helm is not
    // sent twice.
    if (PhysicalController* inner = GetInner())
        inner->PostThink();
    if (!AllowedToNavigate())
        return;
    // A copy, taken before ZeroHelm clears the changed mark in the data controller, so the action
    // carries the helm as it was set. With the mark cleared, later cycles send nothing until a
    // changed helm is set again.
    const Helm helm = Data()->GetHelm();
    if (!helm.IsChanged())
        return;
    ZeroHelm();
    const PlayerShipControlInfo info(GetOwnerId(), helm);
    PostAction(ObjectDatabase::CreateAction(PLAYER_SHIP_CONTROL_ACTION_TYPE, info));
}
