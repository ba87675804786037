#pragma once
// What a broken thing leaves: a moveable composite that holds up to ten of
// the thing's fall-apart chunks as components, placed and moving where the
// thing was, and that follows one of the broken type's fall-apart rules.
// When it breaks (at once for a thing just broken, 320 cycles after it was
// made for a group), single chunks fly off as free things and each group
// that a rule names becomes a smaller container of its own; then the
// container is gone.
//
// Every id a break hands out is drawn when its blow-apart is sent, by the
// universe of the container's owner, and carried by the action: every
// universe makes the same things under the same ids.
#include <cstdint>

#include "foundation/Vector3d.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"

class FallApartChunk;
struct FallApartRule;

constexpr int CONTAINER_OBJECT_EXACT_TYPE = ContainerSetup::CONTAINER_EXACT_TYPE;
constexpr int CONTAINER_OBJECT_DEFINITION_ID = 990000;

class ContainerObjectInitialState : public MoveableInitialState {
public:
    static constexpr int MAX_PIECES = ContainerSetup::MAX_CHUNKS;
    // A container made for a group breaks this many cycles after it was made.
    static constexpr int32_t GROUP_BREAK_DELAY = 320;

    ContainerObjectInitialState() = default;
    ContainerObjectInitialState(const ContainerObjectInitialState& other) = default;
    // Only the moveable part travels in a record: the rest keeps its defaults.
    explicit ContainerObjectInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {}
    InitialState* Clone() const override { return new ContainerObjectInitialState(*this); }

    int32_t sourceType = -1;
    int32_t ruleToFollow = -1;
    int32_t breakDelay = 2;
    // The chunks' places in the container's frame.
    Vector3d<double> offset[MAX_PIECES] = {};
};

// A container always breaks by its rule when it is blown apart.
class ContainerObjectDefinition : public MoveableDefinition {
public:
    ContainerObjectDefinition(int exactType, int definitionId) : MoveableDefinition(exactType, definitionId) {}
    void Prepare() override;
};

class ContainerObject : public MoveableThing {
public:
    static constexpr int MAX_PIECES = ContainerObjectInitialState::MAX_PIECES;

    explicit ContainerObject(int classType);
    explicit ContainerObject(const ContainerObjectInitialState* state);
    ContainerObject(const ContainerObject& other) = default;
    // A record naming no broken type with chunks, or a rule it does not
    // have, is refused (DataBufferError).
    explicit ContainerObject(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~ContainerObject() override = default;
    AbstractThing* Clone() const override { return new ContainerObject(*this); }
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override;
    void Sample() override;
    void ApplyDefinition() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new ContainerObject(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new ContainerObjectInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new ContainerObjectInitialState; }
    Vector3d<double> GetExtents() const override;
    void Kill(int killerId) override;
    bool CanCollideWith(LocationThing* other) override;
    void Move() override;
    void BlowApart(int damagedChunk, ContainerIds& ids) override;
    int CountBlowApartIds(int damagedChunk) override;

    // Breaks the container by its rule, handing out the ids in order.
    void BreakApart(ContainerIds& ids);
    // Whether a break by its rule would do anything.
    bool CanBreakApart() const;

    int32_t GetSourceType() const { return sourceType; }
    int32_t GetRuleToFollow() const { return ruleToFollow; }
    uint32_t GetBreakApartCycle() const { return breakApartCycle; }
    bool HoldsPiece(int i) const { return pieces[i]; }
    const ObjId& GetPieceId(int i) const { return pieceIds[i]; }
    int CountPieces() const;

private:
    const PhysicalDefinition& SourceDefinition() const;
    const FallApartRule* Rule() const;
    FallApartChunk* FindPiece(int i);
    MoveableThing* DetachChunk(int chunkIndex, ContainerIds& ids);
    void CreateContainer(const bool mask[MAX_PIECES], ContainerIds& ids);
    void PlaceComponents(ContainerObjectInitialState& state, const bool mask[MAX_PIECES],
                         const QevDoubleMatrix& transform);
    void ComputeExtents();

    int32_t sourceType;
    int32_t ruleToFollow;
    uint32_t breakApartCycle;
    bool pieces[MAX_PIECES];
    ObjId pieceIds[MAX_PIECES];
};
