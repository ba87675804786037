/*
 * Adds a component at the end of an owner's chain, so that the chain keeps the order of adding;
 * the component must not yet have a parent or a follower.
 */
#include "objects/ComponentChain.h"

#include "foundation/Assert.h"
#include "world/MoveableThing.h"

void AppendComponent(PhysicalThing& owner, MoveableThing* component) {
    ASSERT(component && component->GetParent() == nullptr && component->GetNextComponent() == nullptr);
    MoveableThing* last = owner.GetFirstComponent();
    if (!last) {
        owner.SetFirstComponent(component);
        component->AttachToParent(&owner);
        return;
    }
    while (last->GetNextComponent())
        last = last->GetNextComponent();
    // A component's neighbours share its parent.
    last->SetNextComponent(component);
}
