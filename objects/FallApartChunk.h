#pragma once
// One piece of a broken thing. A container holds its thing's chunks as
// components and lets them come off as free bodies that move and collide
// like any other, with the collision model and render model of their piece,
// but never with other chunks or containers.
#include <cstdint>

#include "foundation/Vector3d.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"

constexpr int FALL_APART_CHUNK_EXACT_TYPE = 134;
constexpr int FALL_APART_CHUNK_DEFINITION_ID = 990070;

// The container fills the two fields; only the moveable part travels in a
// record.
class FallApartChunkInitialState : public MoveableInitialState {
public:
    FallApartChunkInitialState() = default;
    FallApartChunkInitialState(const FallApartChunkInitialState& other) = default;
    explicit FallApartChunkInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {}
    InitialState* Clone() const override { return new FallApartChunkInitialState(*this); }

    int32_t sourceType = -1;
    int32_t chunkIndex = -1;
};

// Chunks take their collision models from the fall-apart models, by piece.
class FallApartChunkDefinition : public MoveableDefinition {
public:
    FallApartChunkDefinition(int exactType, int definitionId) : MoveableDefinition(exactType, definitionId) {}
    void Prepare() override;
};

class FallApartChunk : public MoveableThing {
public:
    // Chunks start with these points until their definition's replace them.
    static constexpr double INITIAL_DAMAGE_POINTS = 10000.0;
    // The cycle number kept with a chunk lies this far after its creation.
    static constexpr int32_t CYCLE_OFFSET = 10;

    explicit FallApartChunk(int classType);
    explicit FallApartChunk(const FallApartChunkInitialState* state);
    FallApartChunk(const FallApartChunk& other) = default;
    // A record that names no broken type with chunks, or a chunk it does not
    // have, is refused (DataBufferError).
    explicit FallApartChunk(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~FallApartChunk() override = default;
    AbstractThing* Clone() const override { return new FallApartChunk(*this); }
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override;
    void ApplyDefinition() override;
    AbstractThing* CreateFromInitialState(const InitialState* state) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new FallApartChunk(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new FallApartChunkInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new FallApartChunkInitialState; }
    Vector3d<double> GetExtents() const override { return size; }
    bool CanCollideWith(LocationThing* other) override;
    int GetPieceIndex() const override;
    unsigned char* WriteExtraData(DataBuffer* buffer) override;
    void UpdateRenderData(unsigned char* record) override;

    // The definition of the broken type, which holds the chunk records.
    const PhysicalDefinition* GetOriginalPhysicalDefinition() const;
    int32_t GetParentType() const { return parentType; }
    int32_t GetChunkIndex() const { return chunkIndex; }
    int32_t GetCycleNumber() const { return cycleNumber; }

private:
    int32_t parentType;
    int32_t chunkIndex;
    int32_t cycleNumber;
    Vector3d<double> size;
};
