#pragma once
// A fire: flames, sparks or debris fixed to a place on its owner, where a
// beam, projectile or missile hit it or where an explosion set it. It is a
// component of the owner and moves with it; it names its fire database entry
// by table offset, hands that offset to the renderer, and, when it was
// attached to its owner on creation, asks the owner to destroy it once the
// entry's longest layer has played. A fire that an explosion keeps is
// created unattached: the explosion alone adds, removes and deletes it.
#include <cstdint>

#include "foundation/Vector3d.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"

class CollisionInfo;
class PhysicalThing;

constexpr int FIRE_EXACT_TYPE = 136;
constexpr int FIRE_DEFINITION_ID = 305000;
// The render-component type of a fire's render record.
constexpr int32_t FIRE_RENDERCOMPONENT_TYPE = 2;

class FireInitialState : public MoveableInitialState {
public:
    FireInitialState() = default;
    FireInitialState(const FireInitialState& other) = default;
    explicit FireInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new FireInitialState(*this); }

    ObjId ownerId = nullId;
    Vector3d<double> localPosition{0, 0, 0}; // in the owner's frame
    Vector3d<double> normal{0, 0, 0};
    int32_t tableOffset = 0;
    bool attachToOwner = true;
};

class FireDefinition : public MoveableDefinition {
public:
    FireDefinition(int exactType, int definitionId) : MoveableDefinition(exactType, definitionId) {}
};

class Fire : public MoveableThing {
public:
    // The fire's own bytes of its (long) render record.
    static constexpr unsigned RENDER_RECORD_SIZE = RenderComponentData::LONG_SIZE;
    static constexpr unsigned RENDER_OFFSET_FLAG = RenderComponentData::OFFSET_EXTRA_WORD;
    static constexpr unsigned RENDER_OFFSET_TABLE_OFFSET = RenderComponentData::OFFSET_EXTRA_WORD + 4;

    explicit Fire(int classType);
    explicit Fire(const FireInitialState* state);
    Fire(const Fire& other) = default;
    explicit Fire(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~Fire() override = default;
    AbstractThing* Clone() const override { return new Fire(*this); }
    void Write(DataBuffer* buffer) const override;
    void Update() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new Fire(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new FireInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new FireInitialState; }
    // Writes the render-component type and reserves the fire's render
    // record, its own bytes set (the rest is the physical thing's to fill);
    // answers the record.
    unsigned char* WriteExtraData(DataBuffer* buffer) override;
    void UpdateRenderData(unsigned char* record) override;

    // The longest layer of the fire's entry, in cycles (0 when the offset
    // names no entry).
    int GetDurationCycles() const;

    const ObjId& GetOwnerId() const { return ownerId; }
    int32_t GetRemovalCycle() const { return removalCycle; }
    int32_t GetTableOffset() const { return tableOffset; }
    bool IsAttached() const { return attached; }

private:
    ObjId ownerId;
    int32_t removalCycle;
    int32_t tableOffset;
    bool attached;
};

// Posts the creation of a fire of `scale`, owned by `ownerId`, where `source`
// (a shot or a beam's emitter) struck `struck` at the record's point, lying
// on the surface there. The fire is part of the world, so every universe
// makes the same one, whoever looks: its id is the struck root's next
// component id and its entry is picked by a generator seeded by the source's
// id and the cycle.
void PostImpactFire(const LocationThing& source, PhysicalThing& struck, const CollisionInfo& record,
                    const ObjId& ownerId, double scale);
