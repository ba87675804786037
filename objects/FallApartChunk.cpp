/*
 * Builds, saves and collides the single pieces of a broken thing. A chunk keeps just the broken
 * type and an index into that type's chunk list; its piece number is looked up through these two
 * on demand, so both must stay valid as long as it lives. A new chunk is constructed first and
 * then fitted to its collision model by ApplyDefinition, while one read from a buffer has its type
 * and index checked against the database.
 */
#include "objects/FallApartChunk.h"

#include <cstring>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "sim/CollisionModel.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalDefinition.h"
#include "world/RecordForms.h"

namespace {

FallApartChunk chunkPrototype(FALL_APART_CHUNK_CLASS);
FallApartChunkDefinition chunkDefinition(FALL_APART_CHUNK_EXACT_TYPE, FALL_APART_CHUNK_DEFINITION_ID);

// The broken type's definition when it is a physical one with chunks.
const PhysicalDefinition* BrokenDefinition(int32_t type) {
    // The pointer cast gives null for a null definition as well as for one of another kind, so
    // callers have a single failure to test.
    return dynamic_cast<const PhysicalDefinition*>(ObjectDatabase::GetObjectDefinition(type));
}

} // namespace

void FallApartChunkDefinition::Prepare() {
    // Set first, so that the flag already holds while the base class prepares the definition.
    fallApartModel = true;
    MoveableDefinition::Prepare();
}

FallApartChunk::FallApartChunk(int classType)
    : MoveableThing(classType), parentType(-1), chunkIndex(-1), cycleNumber(0), size(0, 0, 0) {}

// The base is built before the members, so scale and definition can already be used for the size.
// The cycle number is absolute: a chunk made at cycle 500 keeps 510.
FallApartChunk::FallApartChunk(const FallApartChunkInitialState* state)
    : MoveableThing(INVALID_CLASS_TYPE, state), parentType(state->sourceType), chunkIndex(state->chunkIndex),
      cycleNumber(TheCurrentUniverse().GameCycle() + CYCLE_OFFSET),
      size(GetLocationDefinition()->extents * GetScale()) {
    SetDamagePoints(INITIAL_DAMAGE_POINTS);
}

FallApartChunk::FallApartChunk(DataBuffer* buffer) : MoveableThing(buffer) {
    buffer->Read(parentType);
    buffer->Read(chunkIndex);
    buffer->Read(cycleNumber);
    size = ReadVectorItem(buffer);
    const PhysicalDefinition* def = BrokenDefinition(parentType);
    // The sign is tested before the cast, since -1 as unsigned would be a huge index. With 6
    // chunks, indices 0 to 5 pass.
    if (def == nullptr || chunkIndex < 0 || unsigned(chunkIndex) >= def->GetNumFallApartChunks())
        throw DataBufferError("a chunk's record names no chunk of a broken type");
}

void FallApartChunk::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    MoveableThing::Write(buffer);
    // The buffer constructor reads these four values in this same order after the base's part;
    // change both together.
    buffer->Write(parentType, 4);
    buffer->Write(chunkIndex, 4);
    buffer->Write(cycleNumber, 4);
    WriteVectorItem(buffer, size);
}

void FallApartChunk::GetInitialState(InitialState* /*state*/) const { ASSERT_AS(false, "false"); }

const PhysicalDefinition* FallApartChunk::GetOriginalPhysicalDefinition() const {
    const PhysicalDefinition* def = BrokenDefinition(parentType);
    ASSERT_AS(def, "dynamic_cast<const PhysicalDefinition*>(ObjectDef(parentType))");
    return def;
}

int FallApartChunk::GetPieceIndex() const {
    const PhysicalDefinition* def = GetOriginalPhysicalDefinition();
    ASSERT_AS(chunkIndex >= 0 && unsigned(chunkIndex) < def->GetNumFallApartChunks(),
              "GetOriginalPhysicalDefinition()->fallApartChunks");
    // The index into the list and the piece number are different things: chunk 2 whose entry holds
    // fallApartIndex 5 is piece 5.
    return def->fallApartChunks[size_t(chunkIndex)].fallApartIndex;
}

void FallApartChunk::ApplyDefinition() {
    PhysicalThing::ApplyDefinition();
    CollisionModel* model = GetCollisionModel();
    if (model == nullptr) return;
    // The scale must be set before the extents are asked for, or the box would be made from the
    // old scale. At position (10, 0, 0) with extents (2, 1, 1) the box runs from (8, -1, -1) to
    // (12, 1, 1).
    model->SetScale(GetRadius());
    const Vector3d<double> e = model->GetScaledExtents();
    const Vector3d<double> position = GetTransform().Translation();
    SetExtents(position - e, position + e);
}

AbstractThing* FallApartChunk::CreateFromInitialState(const InitialState* state) const {
    const auto* chunkState = dynamic_cast<const FallApartChunkInitialState*>(state);
    ASSERT_AS(chunkState, "dynamic_cast<const FallApartChunkInitialState*>(state)");
    auto* chunk = new FallApartChunk(chunkState);
    // Applied after construction, because virtual calls made in a base constructor would not reach
    // this class's overrides. The chunk is handed back without being entered into the universe
    // here.
    chunk->ApplyDefinition();
    return chunk;
}

bool FallApartChunk::CanCollideWith(LocationThing* other) {
    const int type = other->GetExactType();
    return type != FALL_APART_CHUNK_EXACT_TYPE && type != ContainerSetup::CONTAINER_EXACT_TYPE;
}

unsigned char* FallApartChunk::WriteExtraData(DataBuffer* buffer) {
    return WriteRenderRecord(buffer, FALLAPART_RENDERCOMPONENT_TYPE, RenderComponentData::LONG_SIZE);
}

void FallApartChunk::UpdateRenderData(unsigned char* record) {
    int32_t type = 0;
    std::memcpy(&type, record + RenderComponentData::OFFSET_TYPE, 4);
    ASSERT_AS(type == FALLAPART_RENDERCOMPONENT_TYPE, "component->GetType() == FALLAPART_RENDERCOMPONENT_TYPE");
    // Looked up afresh at each update and written over the record's extra word; memcpy is used
    // because the record is plain bytes.
    const int32_t piece = GetPieceIndex();
    std::memcpy(record + RenderComponentData::OFFSET_EXTRA_WORD, &piece, 4);
    MoveableThing::UpdateRenderData(record);
}
