/*
 * Builds fighters with their components, and the two pieces an ejection leaves, and carries their
 * definitions to and from fixed-offset records. A fighter is constructed, given its definition,
 * fitted with components and only then entered into the universe. A piece counts its updates in
 * age; that one counter, held against the definition's lifetime, decides both when it may strike
 * its partner and when it posts its own destruction. Age is saved with the piece but is not part
 * of its initial state.
 */
#include "objects/Fighter.h"

#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "net/Messenger.h"
#include "sim/ObjectActions.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"

namespace {

Fighter fighterPrototype(FIGHTER_CLASS);
FighterPiece fighterPiecePrototype(EJECTION_PIECE_CLASS);

// The fighter classes; 34 is the one the players fly and the carriers'
// squadrons launch, 35 and 36 are its pod and base piece.
FighterDefinition vaneFighterDef(34, 511000);
FighterDefinition fighterDef39(39, 511001);
FighterDefinition fighterDef90(90, 511002);
FighterDefinition fighterDef96(96, 511003);
FighterDefinition fighterDef53(53, 511004);
FighterDefinition fighterDef78(78, 511005);
FighterDefinition fighterDef79(79, 511006);
FighterDefinition fighterDef86(86, 511007);
FighterDefinition fighterDef94(94, 511008);
FighterDefinition fighterDef101(101, 511009);
FighterDefinition fighterDef105(105, 511010);
FighterDefinition fighterDef107(107, 511011);
FighterDefinition fighterDef109(109, 511012);
FighterDefinition fighterDef113(113, 511013);
FighterDefinition fighterDef95(95, 511014);
// Types 35 and 36 equal DEFAULT_POD_TYPE and DEFAULT_BASE_TYPE, so a fighter definition that keeps
// its defaults names these two.
FighterPieceDefinition vanePodDef(35, 512001);
FighterPieceDefinition vaneBasePieceDef(36, 512002);

} // namespace

// ---- Definitions. ----

void FighterDefinition::CopyFrom(const RecordReader& data) {
    ASSERT_AS(data.Bytes(), "data");
    // Offsets count from the start of the whole record, not from the end of the ship's part. The
    // one-byte eject flag sits at 12832 and the pod offset at 12840, so the 7 bytes between them
    // belong to no field here.
    data.GetXYZ<double>(OFFSET_POD_OFFSET, podOffset);
    data.GetXYZ<double>(OFFSET_BASE_OFFSET, baseOffset);
    podType = data.Get<int32_t>(OFFSET_POD_TYPE);
    baseType = data.Get<int32_t>(OFFSET_BASE_TYPE);
    data.GetXYZ<double>(OFFSET_THIRD_VECTOR, thirdVector);
    ejectFlag = data.Get<uint8_t>(OFFSET_EJECT_FLAG);
    ShipDefinition::CopyFrom(data);
}

void FighterDefinition::WriteRecord(RecordWriter& record) const {
    // The base writes its part first, then the fighter's fields go in at the same offsets that
    // CopyFrom reads. A field added to one must be added to the other, and RECORD_SIZE must grow
    // with it.
    ShipDefinition::WriteRecord(record);
    record.Put<uint8_t>(OFFSET_EJECT_FLAG, ejectFlag);
    record.PutXYZ<double>(OFFSET_POD_OFFSET, podOffset);
    record.PutXYZ<double>(OFFSET_BASE_OFFSET, baseOffset);
    record.Put<int32_t>(OFFSET_POD_TYPE, podType);
    record.Put<int32_t>(OFFSET_BASE_TYPE, baseType);
    record.PutXYZ<double>(OFFSET_THIRD_VECTOR, thirdVector);
}

void FighterPieceDefinition::CopyFrom(const RecordReader& data) {
    ASSERT_AS(data.Bytes(), "data");
    // The piece's fields start where the fighter's record ends, at 12920, so a change to the
    // fighter's record size moves them too.
    lifetime = data.Get<int32_t>(OFFSET_LIFETIME);
    selfDestruct = data.Get<uint8_t>(OFFSET_SELF_DESTRUCT);
    FighterDefinition::CopyFrom(data);
}

void FighterPieceDefinition::WriteRecord(RecordWriter& record) const {
    FighterDefinition::WriteRecord(record);
    record.Put<int32_t>(OFFSET_LIFETIME, lifetime);
    record.Put<uint8_t>(OFFSET_SELF_DESTRUCT, selfDestruct);
}

// ---- Creation records. ----

FighterPieceInitialState::FighterPieceInitialState(DataBuffer* buffer) : FighterInitialState(buffer) {
    // The base constructor has already consumed the fighter's part, which leaves the buffer at the
    // partner's 4 bytes, as Write lays them out.
    buffer->Read(partnerId);
}

void FighterPieceInitialState::Write(DataBuffer* buffer) const {
    FighterInitialState::Write(buffer);
    buffer->Write(partnerId, 4);
}

// ---- Fighter. ----

void Fighter::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    Ship::Write(buffer);
}

const FighterDefinition& Fighter::GetFighterDefinition() const {
    return DefinitionAs<FighterDefinition>(GetExactType(), "FighterDefinition");
}

AbstractThing* Fighter::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const FighterInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const FighterInitialState*>(info)");
    const FighterDefinition& shipDef = DefinitionAs<FighterDefinition>(state->exactType, "FighterDefinition");
    // Held by a unique_ptr while it is being fitted out, so that an exception from a component
    // does not leak the half-built fighter.
    auto fighter = std::make_unique<Fighter>(state);
    fighter->ApplyDefinition();
    for (int i = 0; i < shipDef.numComponents; ++i) {
        const ComponentPlacement& placement = shipDef.components[i];
        const ShipComponentDefinition& componentDef = ShipComponentDefinitionOf(placement.componentType);
        // Each component starts from the fighter's transform and takes its scale and region; the
        // placement's position becomes a translation in the component's local transform.
        ShipComponentInitialState componentState(fighter->GetTransform());
        componentState.exactType = placement.componentType;
        componentState.scale = state->scale;
        // Asked for inside the loop, after the previous component was added, so each request sees
        // the fighter as it then stands.
        componentState.objectId = ObjectArray::NextComponentIdOf(fighter->GetId());
        componentState.spaceRegionId = state->spaceRegionId;
        componentState.localTransform.SetTranslationMatrix(placement.position);
        componentState.addToUniverse = state->addToUniverse;
        MoveableThing* component = ObjectDatabase::CreateMoveableInstance(componentDef.objectClass, &componentState);
        ASSERT(component);
        fighter->AddComponent(component);
    }
    // The pointer is released before the universe gets it, or the fighter would have two owners.
    // The universe receives it with its components already on; without addToUniverse the caller
    // alone holds it.
    Fighter* made = fighter.release();
    if (state->addToUniverse)
        TheCurrentUniverse().AddObject(made);
    return made;
}

void Fighter::ApplyEjectState(Ship& oldFighter) {
    // Call this after ApplyDefinition, since applying a definition can replace the damage points
    // copied here.
    SetDamagePoints(oldFighter.GetDamagePoints());
    SetLinearVelocity(oldFighter.GetLinearVelocity());
    AddThrust(oldFighter.GetAngularVelocity());
    // The squadron travels with the pilot.
    const ObjId squadron = oldFighter.GetSquadronId();
    SetSquadronId(squadron);
}

// ---- Fighter piece. ----

FighterPiece::FighterPiece(const FighterPieceInitialState* state)
    : Fighter(state), partnerId(state->partnerId), age(0) {}

FighterPiece::FighterPiece(DataBuffer* buffer) : Fighter(buffer), partnerId(nullId), age(0) {
    // Read in the order Write stores them. The saved age goes on counting: this path does not run
    // ApplyDefinition, which would set it back to 0.
    buffer->Read(partnerId);
    buffer->Read(age);
}

void FighterPiece::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    Fighter::Write(buffer);
    buffer->Write(partnerId, 4);
    buffer->WriteData(&age, sizeof age);
}

void FighterPiece::GetInitialState(InitialState* state) const {
    auto* pieceState = dynamic_cast<FighterPieceInitialState*>(state);
    ASSERT_AS(pieceState, "dynamic_cast<FighterPieceInitialState*>(state)");
    // The age is left out, so a piece made from this state begins a new lifetime.
    if (pieceState)
        pieceState->partnerId = partnerId;
    Fighter::GetInitialState(state);
}

const FighterPieceDefinition& FighterPiece::GetPieceDefinition() const {
    return DefinitionAs<FighterPieceDefinition>(GetExactType(), "FighterPieceDefinition");
}

void FighterPiece::Sample() {
    const FighterPieceDefinition& def = GetPieceDefinition();
    // With a lifetime of 300 this first holds once 300 updates have been counted. The destruction
    // is sent as an action instead of deleting the piece here, so the object is still there for
    // Fighter::Sample below.
    if (def.selfDestruct && age >= def.lifetime) {
        const DestroyObjectInfo info(GetId());
        TheMessenger().SendAction(ObjectDatabase::CreateAction(DESTROY_OBJECT_ACTION_TYPE, info));
    }
    Fighter::Sample();
}

void FighterPiece::ApplyDefinition() {
    // This also restarts the time in which the partner is ignored.
    age = 0;
    Fighter::ApplyDefinition();
}

void FighterPiece::Update() {
    // Raised before the base updates, so that the fighter's update already runs with the new age,
    // 1 on the first call.
    age += 1;
    Fighter::Update();
}

AbstractThing* FighterPiece::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const FighterPieceInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const FighterPieceInitialState*>(info)");
    (void)DefinitionAs<FighterPieceDefinition>(state->exactType, "FighterPieceDefinition");
    // The definition lookup above is made for its check alone and its result is dropped. Unlike a
    // fighter, a piece gets no components here, whatever its definition lists.
    auto piece = std::make_unique<FighterPiece>(state);
    piece->ApplyDefinition();
    FighterPiece* made = piece.release();
    if (state->addToUniverse)
        TheCurrentUniverse().AddObject(made);
    return made;
}

bool FighterPiece::CanCollideWith(LocationThing* other) {
    // A null other counts as not being the partner.
    if (!other || other->GetId() != partnerId)
        return true;
    // The pieces come from one fighter and start close together, so an early collision would
    // strike them both at birth. With a lifetime of 100, age 99 still ignores the partner and age
    // 100 does not.
    return age >= GetPieceDefinition().lifetime;
}
