/*
 * Burns fires on the surfaces of other things. PostImpactFire turns a hit into an initial state
 * and posts it as an action; CreateFromInitialState later builds the fire and, when asked, adds it
 * to its owner as a component. An attached fire has its owner destroy it when its removal cycle
 * comes, while an unattached one is left to whoever made it. The table offset chosen at the start
 * sets the duration and is passed on in the render record.
 */
#include "objects/Fire.h"

#include <cstring>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "foundation/Geometry.h"
#include "foundation/RandomNumberGenerator.h"
#include "objects/EffectActions.h"
#include "objects/FireDatabase.h"
#include "sim/ActionInfo.h"
#include "sim/CollisionInfo.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectArray.h"
#include "world/PhysicalThing.h"
#include "world/RecordForms.h"

namespace {

Fire firePrototype(FIRE_CLASS);
FireDefinition fireDefinition(FIRE_EXACT_TYPE, FIRE_DEFINITION_ID);

// Rows x, y and the normal as z, and the translation p: the frame of a spot
// on a surface.
QevDoubleMatrix SurfaceFrame(const Vector3d<double>& p, const Vector3d<double>& n) {
    QevDoubleMatrix m;
    m.SetIdentity();
    // The axis least aligned with the normal keeps the cross product well away from zero. For n =
    // (0, 0, 1) and the x axis, the rows become (0, -1, 0), (1, 0, 0) and n, a right-handed frame.
    // The normal is used as it is, so it must have unit length.
    const Vector3d<double> a = LeastAlignedAxis(n);
    m.Row(0) = (a ^ n).Normalized();
    m.Row(1) = (n ^ m.Row(0)).Normalized();
    m.Row(2) = n;
    m.SetTranslation(p);
    return m;
}

} // namespace

FireInitialState::FireInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {
    buffer->Read(ownerId);
    localPosition = ReadVectorItem(buffer);
    normal = ReadVectorItem(buffer);
    buffer->Read(tableOffset);
    uint8_t flag = 0;
    buffer->Read(flag);
    // The flag travels as one byte, and any non-zero value counts as true.
    attachToOwner = flag != 0;
}

void FireInitialState::Write(DataBuffer* buffer) const {
    MoveableInitialState::Write(buffer);
    buffer->Write(ownerId, 4);
    WriteVectorItem(buffer, localPosition);
    WriteVectorItem(buffer, normal);
    buffer->Write(tableOffset, 4);
    buffer->WriteChar(attachToOwner ? 1 : 0, 1);
}

Fire::Fire(int classType)
    : MoveableThing(classType), ownerId(nullId), removalCycle(0), tableOffset(0), attached(true) {}

// The end is kept as an absolute cycle: made at cycle 1000 with a duration of 150, the fire ends
// at 1150. Since that number is saved, a restored fire keeps its end instead of burning its full
// time again.
Fire::Fire(const FireInitialState* state)
    : MoveableThing(INVALID_CLASS_TYPE, state), ownerId(state->ownerId),
      removalCycle(TheCurrentUniverse().GameCycle() + TheFireDatabase().GetFireDuration(state->tableOffset)),
      tableOffset(state->tableOffset), attached(state->attachToOwner) {}

Fire::Fire(DataBuffer* buffer) : MoveableThing(buffer) {
    buffer->Read(ownerId);
    buffer->Read(removalCycle);
    buffer->Read(tableOffset);
    uint8_t flag = 0;
    buffer->Read(flag);
    attached = flag != 0;
}

void Fire::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    MoveableThing::Write(buffer);
    buffer->Write(ownerId, 4);
    buffer->Write(removalCycle, 4);
    buffer->Write(tableOffset, 4);
    buffer->WriteChar(attached ? 1 : 0, 1);
}

AbstractThing* Fire::CreateFromInitialState(const InitialState* info) const {
    ASSERT_AS(dynamic_cast<const FireInitialState*>(info), "dynamic_cast<const FireInitialState*>(info)");
    const FireInitialState& state = *static_cast<const FireInitialState*>(info);
    ASSERT(!state.ownerId.IsNull());
    // Stays null for an unattached fire, whose owner is not looked up at all. Callers must be
    // ready for a null result when an attached fire's owner is gone or is not a physical thing.
    AbstractThing* owner = nullptr;
    if (state.attachToOwner &&
        (!TheCurrentUniverse().GetPointer(state.ownerId, &owner) || !dynamic_cast<PhysicalThing*>(owner))) {
        // The thing it was to burn on went before it (a hit that finished
        // it in the same cycle): in every universe alike, no fire.
        Trace(TRACE_SIM, "Fire for %d: the thing is gone, no fire\n", state.ownerId.Value());
        return nullptr;
    }
    Fire* fire = new Fire(&state);
    fire->ApplyDefinition();
    if (state.attachToOwner)
        static_cast<PhysicalThing*>(owner)->AddComponent(fire);
    // An attached fire now belongs to its owner's components, so the pointer must not be deleted
    // by the caller; an unattached one is the caller's to keep and free.
    return fire;
}

void Fire::Update() {
    // The base updates first, because the fire may no longer exist at the end of this method. With
    // a removal cycle of 1150, cycle 1149 returns early and cycle 1150 goes on to the removal.
    MoveableThing::Update();
    if (!attached || TheCurrentUniverse().GameCycle() < removalCycle)
        return;
    AbstractThing* myOwner = nullptr;
    ASSERT(TheCurrentUniverse().GetPointer(ownerId, &myOwner));
    // The owner deletes this fire within the call: nothing of it may be
    // touched after.
    static_cast<PhysicalThing*>(myOwner)->DestroyComponent(GetId());
}

unsigned char* Fire::WriteExtraData(DataBuffer* buffer) {
    ASSERT_AS(buffer, "buffer");
    unsigned char* record = WriteRenderRecord(buffer, FIRE_RENDERCOMPONENT_TYPE, RENDER_RECORD_SIZE);
    record[RENDER_OFFSET_FLAG] = 1;
    // Copied as bytes, so the field needs no particular alignment in the record.
    std::memcpy(record + RENDER_OFFSET_TABLE_OFFSET, &tableOffset, 4);
    return record;
}

void Fire::UpdateRenderData(unsigned char* record) {
    int32_t type = 0;
    std::memcpy(&type, record + RenderComponentData::OFFSET_TYPE, 4);
    ASSERT_AS(type == FIRE_RENDERCOMPONENT_TYPE, "component->GetType() == FIRE_RENDERCOMPONENT_TYPE");
    // Just the base's part is refreshed; this method leaves the flag and table offset as
    // WriteExtraData put them.
    MoveableThing::UpdateRenderData(record);
}

int Fire::GetDurationCycles() const { return TheFireDatabase().GetFireDuration(tableOffset); }

void PostImpactFire(const LocationThing& source, PhysicalThing& struck, const CollisionInfo& record,
                    const ObjId& ownerId, double scale) {
    // A copy, because TransformToLocal changes its argument in place. Kept in the struck thing's
    // frame, the spot moves along with that thing.
    Vector3d<double> local = record.GetPoint();
    struck.TransformToLocal(local);
    const Vector3d<double> normal = record.GetNormal();
    // Seeded from the source's id and the game cycle, so every universe that handles the same hit
    // picks the same fire. The unsigned products simply wrap around.
    const uint32_t h =
        (uint32_t(source.GetId().Value()) * 2654435761u) ^ (uint32_t(TheCurrentUniverse().GameCycle()) * 40503u);
    // Three overlapping 16-bit parts of the hash: 0x12345678 gives 0x5678, 0x1234 and 0x3456.
    RandomNumberGenerator random(h & 0xFFFF, (h >> 16) & 0xFFFF, (h >> 8) & 0xFFFF);
    FireInitialState fire;
    fire.exactType = FIRE_EXACT_TYPE;
    fire.localPosition = local;
    fire.normal = normal;
    fire.scale = scale;
    fire.ownerId = ownerId;
    // The id is drawn from the root of the struck thing, even when the hit landed on one of its
    // components.
    fire.objectId = ObjectArray::NextGainedComponentIdOf(struck.GetRootObjectId());
    fire.spaceRegionId = source.GetSpaceRegionId();
    // The kind of fire depends on what struck, not on what was struck.
    fire.tableOffset = TheFireDatabase().PickFire(source.GetExactType(), false, random);
    fire.localTransform = SurfaceFrame(local, normal);
    // Nothing burns yet when this returns. The struck thing may be gone by the time the action is
    // carried out, which CreateFromInitialState allows for.
    PostEffectAction(CREATE_OBJECT_ACTION_TYPE, fire);
}
