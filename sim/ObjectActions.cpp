/*
 * Carries requests to create, destroy, break, detach or revive things from an info record to a
 * change in the universes. A prototype's Create builds the action, and its constructor settles
 * whatever the universes must agree on; Execute then applies it to the universe it is given. Steps
 * that send a further action, such as an explosion or the next count of a countdown, run in the
 * owning player's universe alone, or every universe would send its own copy. Two replaceable
 * function pointers supply the explosion and fighter records. Each Execute returns true even when
 * its target is gone or nothing could be made.
 */
#include "sim/ObjectActions.h"

#include <memory>
#include <string>

#include "foundation/ApplicationSettings.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "objects/Fighter.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/InitialState.h"
#include "world/MeridanePlayer.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"
#include "world/PhysicalDefinition.h"
#include "world/PhysicalThing.h"

namespace {

// A record without an id takes one from the universe making the action.
void DrawIdIfMissing(InitialState& state) {
    // An id already in the record is kept. The explosion of a broken thing relies on this: its id
    // was drawn when the blow-apart action was made.
    if (!state.objectId.IsNull()) return;
    PlayerUniverse& universe = TheCurrentUniverse();
    state.objectId = state.useInternalId ? universe.GetInternalId() : universe.GetExternalId();
}

// The definition found by exact type names the class that builds the thing. An unknown type stops
// here, while a refusal by the class is only traced.
void BuildThing(InitialState* state) {
    const ObjectDefinition* def = ObjectDatabase::GetObjectDefinition(state->exactType);
    ASSERT_AS(def != nullptr, "def != NULL");
    // A class may refuse a record whose thing cannot be made any more (a
    // fire on a thing that went in the same cycle): nothing is made.
    if (!ObjectDatabase::CreateClassInstance(def->objectClass, state))
        Trace(TRACE_SIM, "Creation of a thing of type %d refused by its class\n", state->exactType);
}

} // namespace

// ---- Creation. ----

CreateObjectAction::CreateObjectAction(const LocationInitialState& state)
    : InternalAction(ActionInfo(CREATE_OBJECT_ACTION_TYPE)) {
    // The clone belongs to the action, so the caller may change or delete its own record at once.
    // The cast relies on Clone returning the same class as the original.
    auto* copy = static_cast<LocationInitialState*>(state.Clone());
    initialState = copy;
    DrawIdIfMissing(*copy);
    ASSERT_AS(initialState != nullptr, "initialState != NULL");
    // Checked when the action is made, so a bad region stops at the code that asked for it and not
    // later in Execute.
    ASSERT_AS(copy->spaceRegionId != INVALID_SPACE_REGION, "initialState->spaceRegionId != INVALID_SPACE_REGION");
    ASSERT_AS(copy->spaceRegionId < NUMBER_OF_SPACE_REGIONS,
              "initialState->spaceRegionId < NUMBER_OF_SPACE_REGIONS");
}

// A prototype holds no record; deleting null does nothing.
CreateObjectAction::~CreateObjectAction() { delete initialState; }

// The creation record is itself the ActionInfo. A record that is not a located one stops here.
Action* CreateObjectAction::Create(const ActionInfo& info) const {
    const auto* state = dynamic_cast<const LocationInitialState*>(&info);
    ASSERT_AS(state, "dynamic_cast<const LocationInitialState*>(&info)");
    return new CreateObjectAction(*state);
}

// The owner is read from the record's id, which the constructor has filled by now. A prototype has
// no record and answers 0.
int CreateObjectAction::GetPlayerNum() const { return initialState ? initialState->objectId.GetPlayerNum() : 0; }

bool CreateObjectAction::Execute(PlayerUniverse* universe) {
    ASSERT_AS(universe != nullptr, "universe != NULL");
    // Has to come before the build, so that the base for component ids is this thing's and not one
    // left by an earlier creation.
    ObjectArray::SetBaseComponentId(initialState->objectId);
    BuildThing(initialState);
    return true;
}

// There is no region to check here. The constructor accepts any InitialState, but Create lets only
// non-located ones through.
CreateNonLocationAction::CreateNonLocationAction(const InitialState& state)
    : InternalAction(ActionInfo(CREATE_NON_LOCATION_ACTION_TYPE)) {
    initialState = state.Clone();
    DrawIdIfMissing(*initialState);
    ASSERT_AS(initialState != nullptr, "initialState != NULL");
}

CreateNonLocationAction::~CreateNonLocationAction() { delete initialState; }

Action* CreateNonLocationAction::Create(const ActionInfo& info) const {
    const auto* state = dynamic_cast<const NonLocationInitialState*>(&info);
    ASSERT_AS(state, "dynamic_cast<const NonLocationInitialState*>(&info)");
    return new CreateNonLocationAction(*state);
}

int CreateNonLocationAction::GetPlayerNum() const {
    return initialState ? initialState->objectId.GetPlayerNum() : 0;
}

bool CreateNonLocationAction::Execute(PlayerUniverse* universe) {
    ASSERT_AS(universe != nullptr, "universe != NULL");
    // Unlike CreateObjectAction, no base component id is set first.
    BuildThing(initialState);
    return true;
}

// ---- Destruction. ----

Action* DestroyObjectAction::Create(const ActionInfo& info) const {
    const auto* destroy = dynamic_cast<const DestroyObjectInfo*>(&info);
    ASSERT_AS(destroy, "dynamic_cast<const DestroyObjectInfo*>(&info)");
    return new DestroyObjectAction(*destroy);
}

namespace {
// The root a component id belongs to: the same number and player, no component.
ObjId RootOf(const ObjId& id) { return ObjId::FromWord(id.Word() & 0xFFFFFu); }
} // namespace

// A target that is already gone counts as done, so two destroy actions for one thing do no harm. A
// live thing is told first with Destroy, then taken out of its root or the universe.
bool DestroyObjectAction::Execute(PlayerUniverse* universe) {
    ASSERT_AS(universe != nullptr, "universe != NULL");
    LocationThing* thing = nullptr;
    if (!universe->GetPointer(id, &thing)) return true;
    // A thing that is already dead is not destroyed twice but is still removed below.
    if (thing->IsAlive()) thing->Destroy();
    if (id.ComponentId() != 0) {
        // A component (a fire put out by a hit, say) is no member of the
        // region's list: its root takes it out of its tree.
        AbstractThing* root = nullptr;
        // RootOf keeps the low 20 bits of the id's word: 0x00300045 becomes 0x00000045. The cast
        // gives null when the root is gone or not physical, and the failure is then only traced.
        auto* physical = universe->GetPointer(RootOf(id), &root) ? dynamic_cast<PhysicalThing*>(root) : nullptr;
        if (!physical || !physical->DestroyComponent(id))
            Trace(TRACE_SIM, "DestroyObjectAction: component %u of %d has no root holding it\n", id.ComponentId(),
                  id.Value());
        return true;
    }
    universe->DestroyObject(id);
    return true;
}

// ---- Breaking apart. ----

BlowApartObjectAction::ExplosionMaker BlowApartObjectAction::explosionMaker = nullptr;

// Returns the old maker so that a caller can put it back. With none set, Execute traces and makes
// no explosion.
BlowApartObjectAction::ExplosionMaker BlowApartObjectAction::SetExplosionMaker(ExplosionMaker maker) {
    ExplosionMaker previous = explosionMaker;
    explosionMaker = maker;
    return previous;
}

// The containers (or the explosion) get their ids here, from the universe
// making the action, so that every universe uses the same.
BlowApartObjectAction::BlowApartObjectAction(const BlowApartObjectInfo& info)
    : InternalAction(ActionInfo(BLOW_APART_OBJECT_ACTION_TYPE)), id(info.id), damagedChunk(info.damagedChunk) {
    PlayerUniverse& universe = TheCurrentUniverse();
    PhysicalThing* thing = nullptr;
    // If the thing is already gone, the action is still made, with no new ids.
    if (!universe.GetTypedPointer(id, &thing) || thing == nullptr) return;
    const PhysicalDefinition* def = thing->GetPhysicalDefinition();
    // One id for each container when the type falls apart, otherwise a single one for the
    // explosion. CountBlowApartIds has to agree with what BlowApart uses, because Execute draws no
    // more.
    const int needed = def && def->fallsApart ? thing->CountBlowApartIds(damagedChunk) : 1;
    for (int i = 0; i < needed; ++i)
        newIds.push_back(universe.GetInternalId());
}

// The cast is unchecked, so the caller must pass a BlowApartObjectInfo. That info carries
// INVALID_ACTION_TYPE, which is why the constructor gives its base the type by name and does not
// hand on the info.
Action* BlowApartObjectAction::Create(const ActionInfo& info) const {
    return new BlowApartObjectAction(static_cast<const BlowApartObjectInfo&>(info));
}

// Unlike DestroyObjectAction, this insists that the thing still exists. A type that falls apart is
// split and removed here; for the others only an explosion is requested, and this method leaves
// the thing itself in place.
bool BlowApartObjectAction::Execute(PlayerUniverse* universe) {
    LocationThing* located = nullptr;
    ASSERT_AS(universe->GetPointer(id, &located), "universe->GetPointer(id, &thing)");
    ASSERT_AS(located, "thing");
    auto* thing = dynamic_cast<PhysicalThing*>(located);
    ASSERT_AS(thing, "dynamic_cast<PhysicalThing*>(thing)");
    const PhysicalDefinition* def = thing->GetPhysicalDefinition();
    ASSERT_AS(def, "dynamic_cast<const PhysicalDefinition*>(def)");
    if (!def->fallsApart) {
        // Every universe runs the explosion's creation that one of them
        // posts: the universe of the thing's owner posts it.
        if (universe->GetPlayerNum() != id.GetPlayerNum()) return true;
        if (explosionMaker == nullptr || newIds.empty()) {
            Trace(TRACE_SIM, "Blow-apart of %d: no explosion can be made\n", id.Value());
            return true;
        }
        LocationInitialState* explosion = explosionMaker(*thing, newIds.front());
        if (explosion == nullptr) {
            Trace(TRACE_SIM, "Blow-apart of %d: no explosion entry\n", id.Value());
            return true;
        }
        // The action made from the record keeps a clone, so the record, owned here since the maker
        // returned it, can be deleted right after.
        TheMessenger().SendImmediateAction(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, *explosion));
        delete explosion;
        return true;
    }
    ContainerIds ids(newIds);
    // BlowApart works on the whole thing, so it runs before Destroy and before the universe drops
    // it. The ids are used in the order in which they were drawn.
    thing->BlowApart(damagedChunk, ids);
    if (thing->IsAlive()) thing->Destroy();
    universe->DestroyObject(id);
    return true;
}

// ---- Detaching. ----

DetatchComponentAction::DetatchComponentAction(const DetatchComponentInfo& info)
    : InternalAction(info), objectId(info.objectId), componentId(info.componentId), destroy(info.destroy),
      newId(info.componentId) {
    // newId starts as the component's present id. A component whose component part is 0 already
    // has an id of its own and keeps it, and one about to be destroyed needs none, so neither uses
    // up an id.
    if (componentId.ComponentId() != 0 && !destroy) newId = TheCurrentUniverse().GetInternalId();
}

Action* DetatchComponentAction::Create(const ActionInfo& info) const {
    const auto* detach = dynamic_cast<const DetatchComponentInfo*>(&info);
    ASSERT_AS(detach, "dynamic_cast<const DetatchComponentInfo*>(&info)");
    return new DetatchComponentAction(*detach);
}

// A missing owner is accepted, but an owner without the named component is an error.
bool DetatchComponentAction::Execute(PlayerUniverse* universe) {
    ASSERT_AS(universe != nullptr, "universe != NULL");
    LocationThing* obj = nullptr;
    if (!universe->GetPointer(objectId, &obj)) return true;
    LocationThing* component = nullptr;
    // The pointer is fetched before the removal because the component can no longer be found
    // through its owner afterwards. RemoveComponent must only unlink it, since it is used below.
    ASSERT_AS(obj->FindComponent(componentId, &component), "obj->FindComponent(componentId,&component)");
    ASSERT_AS(obj->RemoveComponent(componentId), "obj->RemoveComponent(componentId)");
    if (!destroy) {
        // The new id is set first, so that the universe takes the thing in under the id it will
        // keep.
        component->SetId(newId);
        universe->AddObjectNear(component, obj);
        return true;
    }
    // An id with component part 0 is the thing's own and goes back to the universe. Any other is a
    // part of its root's id and is not released.
    if (componentId.ComponentId() == 0) universe->ReleaseId(componentId);
    component->ClearAlive();
    component->Destroy();
    // The component is in no tree or list by now, so this action is the last to hold it and must
    // delete it.
    delete component;
    return true;
}

// ---- Resurrection. ----

ResurectPlayerAction::FighterStateMaker ResurectPlayerAction::fighterStateMaker = nullptr;

// Passing null brings back the default, PlayerFighterState.
ResurectPlayerAction::FighterStateMaker ResurectPlayerAction::SetFighterStateMaker(FighterStateMaker maker) {
    FighterStateMaker previous = fighterStateMaker;
    fighterStateMaker = maker;
    return previous;
}

// Copies the id, player and region and does not keep the ship pointer, as the ship may be deleted
// before the countdown ends. COUNTDOWN is 48 cycles, three seconds at 16 cycles a second.
ResurectPlayerAction::ResurectPlayerAction(const ResurectPlayerInfo& info)
    : InternalAction(info), playerNum(info.ship->GetId().GetPlayerNum()), countdown(COUNTDOWN),
      shipId(info.ship->GetId()), spaceRegionId(info.ship->GetSpaceRegionId()) {}

// Makes the next step of a running countdown: only the count changes.
ResurectPlayerAction::ResurectPlayerAction(const ResurectPlayerAction& from, int32_t countdown)
    : InternalAction(ActionInfo(RESURECT_PLAYER_ACTION_TYPE)), playerNum(from.playerNum), countdown(countdown),
      shipId(from.shipId), spaceRegionId(from.spaceRegionId) {}

Action* ResurectPlayerAction::Create(const ActionInfo& info) const {
    const auto* resurrect = dynamic_cast<const ResurectPlayerInfo*>(&info);
    ASSERT_AS(resurrect, "dynamic_cast<const ResurectPlayerInfo*>(&info)");
    return new ResurectPlayerAction(*resurrect);
}

// The order of fields must match the reading constructor. The type comes first because the
// InternalAction base reads it before the fields here.
void ResurectPlayerAction::WriteSaved(DataBuffer* buffer) const {
    const uint16_t storedType = uint16_t(GetType());
    buffer->WriteData(&storedType, sizeof storedType);
    buffer->Write(playerNum, 4);
    buffer->Write(countdown, 4);
    buffer->Write(shipId.Word(), 4);
    buffer->Write(spaceRegionId, 4);
}

ResurectPlayerAction::ResurectPlayerAction(DataBuffer* buffer) : InternalAction(buffer) {
    uint32_t shipWord = 0;
    buffer->Read(playerNum);
    buffer->Read(countdown);
    buffer->Read(shipWord);
    buffer->Read(spaceRegionId);
    shipId = ObjId::FromWord(shipWord);
}

InternalAction* ResurectPlayerAction::CreateSaved(DataBuffer* buffer) const {
    // The constructor is private, which rules out make_unique. The unique_ptr frees the action if
    // the check below throws.
    auto action = std::unique_ptr<ResurectPlayerAction>(new ResurectPlayerAction(buffer));
    // Each value is checked before the action can run, since the player number and region are used
    // later to choose settings and place the fighter. A countdown of 0 is valid: it is the last
    // step.
    if (action->GetType() != RESURECT_PLAYER_ACTION_TYPE || action->playerNum < 0 ||
        action->playerNum >= Messenger::MAX_PLAYERS || action->countdown < 0 || action->countdown > COUNTDOWN ||
        action->spaceRegionId < 0 || action->spaceRegionId >= NUMBER_OF_SPACE_REGIONS)
        throw SavedGameError("a waiting new fighter's record is damaged (player " + std::to_string(action->playerNum) +
                             ", countdown " + std::to_string(action->countdown) + ", region " +
                             std::to_string(action->spaceRegionId) + ")");
    return action.release();
}

namespace {
// The player flies the new fighter.
LocationInitialState* PlayerFighterState(int exactType, const Vector3d<double>& position, int spaceRegionId,
                                         uint32_t physicalTag, int /*playerNum*/) {
    // The caller owns the record and deletes it after sending. The player number is passed for the
    // sake of makers set through SetFighterStateMaker.
    auto* state = new FighterInitialState;
    // On the players' side, as the fighter the game started it in.
    state->raceType = HUMAN_FACTION;
    state->pilot = HUMAN_PILOT;
    state->exactType = exactType;
    state->transform.SetTranslation(position);
    state->scale = 1.0;
    state->spaceRegionId = spaceRegionId;
    state->physicalTag = physicalTag;
    return state;
}
} // namespace

// Other players' universes ignore the action. In the owner's, each run sends a copy with the count
// one lower: 48, 47 and so on down to 0, and the run at 0 asks for the fighter.
bool ResurectPlayerAction::Execute(PlayerUniverse* universe) {
    if (universe->GetPlayerNum() != playerNum) return true;
    if (countdown != 0) {
        TheMessenger().SendAction(new ResurectPlayerAction(*this, countdown - 1));
        return true;
    }
    // Four fighter settings serve all the players, in turn.
    const int exactType = TheApplicationSettings().GetPlayerFighterType(playerNum % 4);
    const Vector3d<double> position = TheMultiverse().GetStartPosition(shipId.Value(), playerNum);
    // The same rule as in SendPlayerFighters: player 5 gets tag 2, and a type other than 34 gets
    // 0.
    const uint32_t tag = exactType == PLAYER_FIGHTER_TYPE ? uint32_t(playerNum % 4 + 1) : 0;
    FighterStateMaker maker = fighterStateMaker ? fighterStateMaker : PlayerFighterState;
    LocationInitialState* state = maker(exactType, position, spaceRegionId, tag, playerNum);
    TheMessenger().SendAction(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, *state));
    delete state;
    TheCurrentPlayer().SetAlive();
    return true;
}

// The prototypes, one per type.
namespace {
// Built from a type alone, with null ids and no record, these serve only to have Create called on
// them, and CreateSaved on the last. Running Execute on a creation prototype would follow a null
// record.
CreateObjectAction createObjectPrototype(CREATE_OBJECT_ACTION_TYPE);
CreateNonLocationAction createNonLocationPrototype(CREATE_NON_LOCATION_ACTION_TYPE);
DestroyObjectAction destroyObjectPrototype(DESTROY_OBJECT_ACTION_TYPE);
BlowApartObjectAction blowApartObjectPrototype(BLOW_APART_OBJECT_ACTION_TYPE);
DetatchComponentAction detatchComponentPrototype(DETATCH_COMPONENT_ACTION_TYPE);
ResurectPlayerAction resurectPlayerPrototype(RESURECT_PLAYER_ACTION_TYPE);
} // namespace
