/*
 * Turns posted weapon records into projectiles, beam emitters with their beams, and new ray
 * lengths. One prototype per action type stands at namespace scope; its Create casts the generic
 * ActionInfo to the record it expects and returns an action holding its own copy of the data.
 * Execute then looks up the firing thing or the beam by id in the universe it is given, since that
 * thing may have gone in the meantime, and builds through ObjectDatabase or adjusts the emitter.
 * The two Execute methods that build read their record without a null test, so they must not be
 * run on a prototype.
 */
#include "sim/WeaponActions.h"

#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "objects/EnergyBeam.h"
#include "objects/Projectile.h"
#include "objects/Weapon.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"
#include "world/PhysicalThing.h"

namespace {

void AssertRegion(const LocationInitialState& state) {
    ASSERT_AS(state.spaceRegionId != INVALID_SPACE_REGION, "initialState->spaceRegionId != INVALID_SPACE_REGION");
    ASSERT_AS(state.spaceRegionId < NUMBER_OF_SPACE_REGIONS, "initialState->spaceRegionId < NUMBER_OF_SPACE_REGIONS");
}

// The barrels whose projectiles a record makes, with the id each takes.
template <class Visit>
void ForEachFiringOffset(const ProjectileInitialState& state, Visit visit) {
    // An alternating record yields one barrel, any other yields them all: with numOffsets 4 and
    // curOffset 2, the first visits barrel 2 alone, the second visits 0 to 3. A curOffset outside
    // that range makes an alternating record visit nothing. The condition reads curOffset afresh
    // on each turn, so a visitor that writes it must store the index being visited, as Execute
    // does.
    for (int i = 0; i < state.numOffsets; ++i)
        if (!state.alternateFire || i == state.curOffset)
            visit(i, state.offsetIds[i]);
}

// These carry a type and no record: initialState stays null in the first two, which is why
// GetPlayerNum tests it and why the destructors have to accept null.
CreateProjectilesAction createProjectilesPrototype(CREATE_PROJECTILES_ACTION_TYPE);
CreateEnergyBeamAction createEnergyBeamPrototype(CREATE_ENERGY_BEAM_ACTION_TYPE);
SetEnergyBeamLengthAction setEnergyBeamLengthPrototype(SET_ENERGY_BEAM_LENGTH_ACTION_TYPE);

} // namespace

// ---- Projectiles. ----

CreateProjectilesAction::CreateProjectilesAction(const ProjectileInitialState& state)
    : InternalAction(ActionInfo(CREATE_PROJECTILES_ACTION_TYPE)) {
    // Held until the record has passed its checks: a refused record is not kept.
    std::unique_ptr<ProjectileInitialState> made(static_cast<ProjectileInitialState*>(state.Clone()));
    ASSERT_AS(made, "initialState");
    AssertRegion(*made);
    ASSERT_AS(made->IsValid(), "initialState->numOffsets > 0 && initialState->numOffsets <= MAX_WEAPON_OFFSETS");
    initialState = made.release();
}

CreateProjectilesAction::~CreateProjectilesAction() { delete initialState; }

Action* CreateProjectilesAction::Create(const ActionInfo& info) const {
    const auto* state = dynamic_cast<const ProjectileInitialState*>(&info);
    ASSERT_AS(state, "dynamic_cast<const ProjectileInitialState*>(&info)");
    return new CreateProjectilesAction(*state);
}

// The record's own id is not set: its barrels' ids are.
int CreateProjectilesAction::GetPlayerNum() const {
    if (!initialState)
        return 0;
    // The owner's player is the fallback for when no barrel is visited. Otherwise the last barrel
    // visited decides: with three barrels firing together, the third id's player is returned.
    int player = initialState->ownerId.GetPlayerNum();
    ForEachFiringOffset(*initialState, [&](int, const ObjId& id) { player = id.GetPlayerNum(); });
    return player;
}

bool CreateProjectilesAction::Execute(PlayerUniverse* universe) {
    ASSERT_AS(universe != nullptr, "universe != NULL");
    PhysicalThing* owner = nullptr;
    if (!universe->GetTypedPointer(initialState->ownerId, &owner) || owner == nullptr) {
        // Ids that are null or already name something in the universe are left alone; releasing
        // the latter would give back an id in use.
        ForEachFiringOffset(*initialState, [&](int, const ObjId& id) {
            if (!id.IsNull() && !universe->Contains(id))
                universe->ReleaseId(id);
        });
        return true;
    }
    // A null pointer passes through dynamic_cast as null, so the one assertion covers both an
    // unknown exact type and a definition that is not a projectile's.
    const auto* def = dynamic_cast<const ProjectileDefinition*>(ObjectDatabase::FindObjectDefinition(initialState->exactType));
    ASSERT_AS(def, "dynamic_cast<const ProjectileDefinition*>(ObjectDef(initialState->exactType))");
    ForEachFiringOffset(*initialState, [&](int i, const ObjId& id) {
        // One record serves each barrel in turn, so its index and id, and the base component id,
        // must be set before each CreateClassInstance. Two barrels firing together hand it over
        // first with 0 and offsetIds[0], then with 1 and offsetIds[1].
        initialState->curOffset = i;
        initialState->objectId = id;
        ObjectArray::SetBaseComponentId(id);
        ASSERT_AS(ObjectDatabase::CreateClassInstance(def->objectClass, initialState),
                  "ObjectDatabase::CreateClassInstance(def->objectClass, initialState)");
    });
    return true;
}

// ---- Energy beams. ----

CreateEnergyBeamAction::CreateEnergyBeamAction(const BeamEmitterInitialState& state)
    : InternalAction(ActionInfo(CREATE_ENERGY_BEAM_ACTION_TYPE)) {
    std::unique_ptr<BeamEmitterInitialState> made(static_cast<BeamEmitterInitialState*>(state.Clone()));
    ASSERT_AS(made, "initialState");
    AssertRegion(*made);
    initialState = made.release();
}

CreateEnergyBeamAction::~CreateEnergyBeamAction() { delete initialState; }

Action* CreateEnergyBeamAction::Create(const ActionInfo& info) const {
    const auto* state = dynamic_cast<const BeamEmitterInitialState*>(&info);
    ASSERT_AS(state, "dynamic_cast<const BeamEmitterInitialState*>(&info)");
    return new CreateEnergyBeamAction(*state);
}

int CreateEnergyBeamAction::GetPlayerNum() const {
    // The player comes from the emitter's own id, not from the thing that fired; a prototype
    // answers 0.
    return initialState ? initialState->objectId.GetPlayerNum() : 0;
}

bool CreateEnergyBeamAction::Execute(PlayerUniverse* universe) {
    ASSERT_AS(universe != nullptr, "universe != NULL");
    ObjectArray::SetBaseComponentId(initialState->objectId);
    LocationThing* root = nullptr;
    if (!universe->GetPointer(initialState->rootObjectId, &root) || root == nullptr) {
        if (!initialState->beamId.IsNull() && !universe->Contains(initialState->beamId))
            universe->ReleaseId(initialState->beamId);
        return true;
    }
    // The beam's record is taken from the emitter's before either thing is created, and lives only
    // until Execute returns. Both definitions are checked first too, so a missing beam definition
    // shows up before an emitter has been made.
    EnergyBeamInitialState beamState(*initialState);
    const ObjectDefinition* emitterDef = ObjectDatabase::FindObjectDefinition(initialState->exactType);
    const ObjectDefinition* beamDef = ObjectDatabase::FindObjectDefinition(ENERGY_BEAM_EXACT_TYPE);
    ASSERT_AS(emitterDef, "emitterDef");
    ASSERT_AS(beamDef, "beamDef");
    ASSERT_AS(ObjectDatabase::CreateClassInstance(emitterDef->objectClass, initialState),
              "ObjectDatabase::CreateClassInstance(emitterDef->objectClass, initialState)");
    ASSERT_AS(ObjectDatabase::CreateClassInstance(beamDef->objectClass, &beamState),
              "ObjectDatabase::CreateClassInstance(beamDef->objectClass, &beamInitialState)");
    // The weapon counted the shot when it posted this action: the emitter's
    // own sound only.
    if (const auto* emitter = dynamic_cast<const BeamEmitterDefinition*>(emitterDef))
        Weapon::PlaySoundOfShot(emitter->fireSound, initialState->rootObjectId);
    return true;
}

// ---- Beam length. ----

Action* SetEnergyBeamLengthAction::Create(const ActionInfo& info) const {
    const auto* length = dynamic_cast<const BeamLengthInfo*>(&info);
    ASSERT_AS(length, "dynamic_cast<const BeamLengthInfo*>(&info)");
    // Id and length are copied by value, so this action owns no record and needs no destructor of
    // its own.
    return new SetEnergyBeamLengthAction(length->beamId, length->length);
}

bool SetEnergyBeamLengthAction::Execute(PlayerUniverse* universe) {
    ASSERT_AS(universe != nullptr, "universe != NULL");
    LocationThing* thing = nullptr;
    if (!universe->GetPointer(beamId, &thing) || thing == nullptr)
        return true;
    auto* beam = dynamic_cast<EnergyBeam*>(thing);
    ASSERT_AS(beam, "dynamic_cast<EnergyBeam*>(beam)");
    BeamEmitter* emitter = beam->GetBeamEmitter();
    // The id leads to the beam, but the length is set on its emitter, stored and applied with the
    // same value.
    emitter->SetBeamLength(length);
    emitter->ApplyBeamLength(length);
    return true;
}
