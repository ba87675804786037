#pragma once
// A node that owns an array of child nodes, and the ship node of a scene list.
// The array grows and shrinks four entries at a time; the group's sphere is
// rebuilt from the children's only when something below it changed.
#include <cstdint>

#include "render/scene/M3DNode.h"
#include "world/ObjId.h"

class M3DGroup : public M3DNode {
public:
    static constexpr uint16_t GROWTH_STEP = 4;
    static constexpr uint32_t NOT_A_CHILD = 0xFFFFFFFF;

    M3DGroup() = default;
    ~M3DGroup() override;

    bool UpdateSphere(double time, M3DMatrixStack& stack) override;
    bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) override;
    bool IsGroup() const override { return true; }

    // The group takes `o` over and becomes its parent.
    void AddChild(M3DNode* o);
    uint32_t IndexOfChild(const M3DNode* o) const;
    M3DNode* GetChild(uint32_t index) const { return index < childrenCount ? children[index] : nullptr; }
    uint32_t GetChildCount() const { return childrenCount; }
    // Hands the child back to the caller, parentless; false when it is not a child.
    bool RemoveChild(M3DNode* o);
    // Hands the child back; its parent pointer is left as it was.
    M3DNode* RemoveChildAt(uint32_t index);
    void DeleteChildren();

    bool ChildrenChanged() const { return childrenChanged; }
    // Entries allocated, used or free.
    uint32_t GetCapacity() const { return childrenCount + freeSlots; }

protected:
    // The children's update, with their results ORed into childrenChanged;
    // rebuilds the sphere when it is set. True when it did.
    bool UpdateChildren(double time, M3DMatrixStack& stack);
    void AddChildrenToRenderingList(M3DRenderingList& list, M3DCamera& camera);

    bool childrenChanged = true;

private:
    void TakeOut(uint32_t index);
    void ShrinkList();

    M3DNode** children = nullptr;
    uint32_t childrenCount = 0;
    uint16_t freeSlots = 0;
    uint16_t growthStep = GROWTH_STEP;
};

// The node of one object in a scene list: a group of the object's top
// components, which are placed in world coordinates (the ship has no
// transform of its own and keeps no sphere).
class M3DShip : public M3DGroup {
public:
    M3DShip() = default;
    // Updates every child and reports no change.
    bool UpdateSphere(double time, M3DMatrixStack& stack) override;

    ObjId GetId() const { return id; }
    void SetId(ObjId i) { id = i; }
    int32_t GetRaceType() const { return raceType; }
    void SetRaceType(int32_t r) { raceType = r; }

private:
    ObjId id;
    int32_t raceType = -1;
};
