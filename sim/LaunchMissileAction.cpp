/*
 * Carries out a missile launch from a creation record. The posting constructor clones the record,
 * so the action owns a copy that lives as long as it does; Execute then builds the object that the
 * record's exact type defines, or gives up the drawn id when the launcher cannot be found. The
 * prototype below is made from a type alone and holds no record: Create is the step that turns an
 * incoming record into a full action.
 */
#include "sim/LaunchMissileAction.h"

#include "foundation/AssertAs.h"
#include "objects/Missile.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"

namespace {
LaunchMissileAction launchMissilePrototype(LAUNCH_MISSILE_ACTION_TYPE);
} // namespace

LaunchMissileAction::LaunchMissileAction(const MissileInitialState& state)
    : InternalAction(ActionInfo(LAUNCH_MISSILE_ACTION_TYPE)) {
    // Checked before the copy is taken: a refused record leaves nothing behind.
    ASSERT_AS(state.spaceRegionId != INVALID_SPACE_REGION, "initialState->spaceRegionId != INVALID_SPACE_REGION");
    ASSERT_AS(state.spaceRegionId < NUMBER_OF_SPACE_REGIONS, "initialState->spaceRegionId < NUMBER_OF_SPACE_REGIONS");
    initialState = static_cast<MissileInitialState*>(state.Clone());
    ASSERT_AS(initialState != nullptr, "initialState != NULL");
}

LaunchMissileAction::~LaunchMissileAction() { delete initialState; }

Action* LaunchMissileAction::Create(const ActionInfo& info) const {
    const auto* state = dynamic_cast<const MissileInitialState*>(&info);
    ASSERT_AS(state, "dynamic_cast<const MissileInitialState*>(&info)");
    return new LaunchMissileAction(*state);
}

// Without a record, as in the prototype, the answer is player 0.
int LaunchMissileAction::GetPlayerNum() const { return initialState ? initialState->objectId.GetPlayerNum() : 0; }

bool LaunchMissileAction::Execute(PlayerUniverse* universe) {
    ASSERT_AS(universe != nullptr, "universe != NULL");
    LocationThing* launcher = nullptr;
    if (!universe->GetPointer(initialState->ownerId, &launcher)) {
        // The id drawn for the missile would otherwise stay taken for good:
        // every universe counts it as made and gone.
        const ObjId& id = initialState->objectId;
        AbstractThing* holder = nullptr;
        // The id is released only if it is set, has component 0 and finds no thing in this
        // universe; an id that a thing here already holds must stay taken.
        if (!id.IsNull() && id.ComponentId() == 0 && !universe->GetPointer(id, &holder)) universe->ReleaseId(id);
        return true;
    }
    const int type = initialState->exactType;
    // The range test comes before the lookup: a negative type, or one from NUMBER_OF_EXACT_TYPES
    // up, gives a null definition, and the action then ends without building.
    const ObjectDefinition* def =
        type >= 0 && type < NUMBER_OF_EXACT_TYPES ? ObjectDatabase::GetObjectDefinition(type) : nullptr;
    ASSERT_AS(dynamic_cast<const MissileDefinition*>(def),
              "dynamic_cast<const MissileDefinition*>(ObjectDef(initialState->exactType))");
    if (!def) return true;
    ASSERT_AS(ObjectDatabase::CreateClassInstance(def->objectClass, initialState),
              "ObjectDatabase::CreateClassInstance(def->objectClass, initialState)");
    return true;
}
