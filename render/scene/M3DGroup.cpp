/*
 * Keeps an owned array of child nodes and passes sphere updates and list collection down to them.
 * childrenChanged links the two halves: adding or taking out a child sets it, as does a child
 * reporting a change, and UpdateChildren clears it once the sphere is rebuilt. childrenCount plus
 * freeSlots is the allocated size throughout.
 */
#include "render/scene/M3DGroup.h"

#include <algorithm>

#include "foundation/Assert.h"

M3DGroup::~M3DGroup() {
    for (uint32_t i = 0; i < childrenCount; ++i) delete children[i];
    delete[] children;
}

void M3DGroup::AddChild(M3DNode* o) {
    ASSERT(o);
    if (freeSlots == 0) {
        // With 4 children and no free slot, the fifth gets an array of 8, leaving 3 free.
        auto* grown = new M3DNode*[childrenCount + growthStep];
        std::copy(children, children + childrenCount, grown);
        delete[] children;
        children = grown;
        freeSlots = uint16_t(growthStep - 1);
    } else {
        --freeSlots;
    }
    children[childrenCount++] = o;
    o->SetParent(this);
    childrenChanged = true;
}

uint32_t M3DGroup::IndexOfChild(const M3DNode* o) const {
    ASSERT(o);
    for (uint32_t i = 0; i < childrenCount; ++i)
        if (children[i] == o) return i;
    return NOT_A_CHILD;
}

void M3DGroup::TakeOut(uint32_t index) {
    // Closes the gap and keeps the children's order; the overlapping copy is valid because it
    // moves entries towards the front.
    std::copy(children + index + 1, children + childrenCount, children + index);
    --childrenCount;
    if (++freeSlots >= growthStep) ShrinkList();
    childrenChanged = true;
}

bool M3DGroup::RemoveChild(M3DNode* o) {
    const uint32_t index = IndexOfChild(o);
    if (index == NOT_A_CHILD) return false;
    o->SetParent(nullptr);
    TakeOut(index);
    return true;
}

M3DNode* M3DGroup::RemoveChildAt(uint32_t index) {
    ASSERT(index < childrenCount);
    M3DNode* o = children[index];
    TakeOut(index);
    return o;
}

void M3DGroup::ShrinkList() {
    ASSERT(children);
    // Leaves three slots free, so an add straight after a removal needs no new array: 5 children
    // in 8 slots become 4 in 7.
    auto* shrunk = new M3DNode*[childrenCount + growthStep - 1];
    std::copy(children, children + childrenCount, shrunk);
    delete[] children;
    children = shrunk;
    freeSlots = uint16_t(growthStep - 1);
}

void M3DGroup::DeleteChildren() {
    for (uint32_t i = 0; i < childrenCount; ++i) {
        delete children[i];
        children[i] = nullptr;
    }
    childrenCount = 0;
    delete[] children;
    children = new M3DNode*[growthStep];
    freeSlots = growthStep;
}

bool M3DGroup::UpdateChildren(double time, M3DMatrixStack& stack) {
    // Every child is updated even after one has reported a change, since each must reach the new
    // time.
    for (uint32_t i = 0; i < childrenCount; ++i)
        if (children[i]->UpdateSphere(time, stack)) childrenChanged = true;
    if (!childrenChanged) return false;
    BoundingSphere s;
    for (uint32_t i = 0; i < childrenCount; ++i) s.Include(children[i]->GetSphere());
    sphere = s;
    childrenChanged = false;
    return true;
}

bool M3DGroup::UpdateSphere(double time, M3DMatrixStack& stack) { return UpdateChildren(time, stack); }

void M3DGroup::AddChildrenToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    // An invisible child is skipped together with everything below it.
    for (uint32_t i = 0; i < childrenCount; ++i)
        if (children[i]->IsVisible(camera)) children[i]->AddToRenderingList(list, camera);
}

bool M3DGroup::AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    AddChildrenToRenderingList(list, camera);
    return true;
}

bool M3DShip::UpdateSphere(double time, M3DMatrixStack& stack) {
    // Calls the children directly, so childrenChanged is neither read nor cleared and no sphere is
    // built.
    for (uint32_t i = 0; i < GetChildCount(); ++i) GetChild(i)->UpdateSphere(time, stack);
    return false;
}
