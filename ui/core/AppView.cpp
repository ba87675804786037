/*
 * Gives views static access to the root view and the application manager, and implements the group
 * that owns child views. Adding and removing children keep one array packed, with its spare
 * entries at the end, so the index of a child is also its drawing order. Rendering walks that
 * array forwards and event delivery walks it backwards. A group deletes the children it still
 * holds, so a view that must survive has to be removed first.
 */
#include "ui/core/AppView.h"

#include "foundation/Assert.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppRootView.h"

AppRootView* AppView::rootView = nullptr;
AppManager* AppView::appManager = nullptr;

AppRootView* AppView::GetRootView() {
    ASSERT(rootView);
    return rootView;
}

AppManager* AppView::GetAppManager() {
    ASSERT(appManager);
    return appManager;
}

double AppView::GetInterpolation() { return GetRootView()->GetInterpolation(); }
M3DSceneList* AppView::GetPlayerSceneList() { return GetAppManager()->GetPlayerSceneList(); }
int AppView::GetPlayerSpaceRegion() { return GetAppManager()->GetPlayerSpaceRegion(); }
AppRegionObserverInfo& AppView::GetPlayerRegionInfo() { return GetAppManager()->GetPlayerRegionInfo(); }
void AppView::MarkObserverForCockpit() { GetAppManager()->MarkObserverForCockpit(); }
void AppView::MarkObserverForOutside() { GetAppManager()->MarkObserverForOutside(); }
bool AppView::IsNewFrame() { return GetAppManager()->IsNewFrame(); }
void AppView::RenderWorldSpaceArt(M3DCamera* camera) { GetAppManager()->RenderWorldSpaceArt(camera); }

AppViewGroup::AppViewGroup() : AppView(AppNormalizedRect(0, 0, 1, 1)) {}

AppViewGroup::AppViewGroup(const AppNormalizedRect& r) : AppView(r) {}

AppViewGroup::~AppViewGroup() {
    for (uint32_t i = 0; i < childrenCount; ++i) delete children[i];
    delete[] children;
    children = nullptr;
    childrenCount = 0;
    pending.clear();
}

// The consumed state is tested before each child, so an event taken by the group's own handler
// reaches no child.
void AppViewGroup::HandOut(AppEvent* event) {
    HandleEvent(event);
    // Children may come and go while they handle it: the count is read anew.
    for (int i = int(childrenCount) - 1; i >= 0 && event->state != APPEVENT_CONSUMED; --i)
        if (uint32_t(i) < childrenCount)
            children[i]->Respond(event);
}

// An immediate event is handed out at once, even in the middle of another, and the caller sees its
// final state. Any other event is queued as a copy, so a consumed mark set later does not reach
// the caller's event.
void AppViewGroup::Respond(AppEvent* event) {
    ASSERT(event);
    if (event->state == APPEVENT_CONSUMED)
        return;
    if (event->state == APPEVENT_IMMEDIATE) {
        HandOut(event);
        return;
    }
    pending.push_back(*event);
    // A nested call stops here; the loop of the outer call will take the event it has just queued.
    if (busy)
        return;
    busy = true;
    while (!pending.empty()) {
        AppEvent copy = pending.front();
        pending.pop_front();
        HandOut(&copy);
    }
    busy = false;
}

void AppViewGroup::Render() {
    Draw();
    // Pushed after Draw, so that the group's rectangle frames its children and not its own
    // drawing.
    rect.Push();
    for (uint32_t i = 0; i < childrenCount; ++i) children[i]->Render();
    AppNormalizedRect::Pop();
}

// Needs room for at least the current children; freeSlots is left for the caller to set.
void AppViewGroup::Reallocate(uint32_t entries) {
    AppView** fresh = entries ? new AppView*[entries] : nullptr;
    for (uint32_t i = 0; i < childrenCount; ++i) fresh[i] = children[i];
    delete[] children;
    children = fresh;
}

int AppViewGroup::AddChild(AppView* view) {
    ASSERT(view);
    if (freeSlots == 0) {
        // With 16 children and no free slot this makes 32 entries; the new child takes one and 15
        // stay free.
        Reallocate(childrenCount + blockSize);
        freeSlots = uint16_t(blockSize - 1);
    } else {
        freeSlots -= 1;
    }
    children[childrenCount++] = view;
    view->owner = this;
    // The new count, not the index: the first child gives 1.
    return int(childrenCount);
}

// Closes the gap so the order holds, and hands the view to the caller without deleting it. The
// view's owner pointer is untouched here; RemoveChild clears it.
AppView* AppViewGroup::RemoveChildAt(int index) {
    ASSERT(index >= 0);
    ASSERT(uint32_t(index) < childrenCount);
    AppView* view = children[index];
    for (uint32_t i = uint32_t(index); i + 1 < childrenCount; ++i) children[i] = children[i + 1];
    childrenCount -= 1;
    freeSlots += 1;
    // Going from 17 children to 16 raises the free slots from 15 to 16, so the array shrinks to 31
    // entries with 15 free.
    if (freeSlots >= blockSize) {
        Reallocate(childrenCount + blockSize - 1);
        freeSlots = uint16_t(blockSize - 1);
    }
    return view;
}

bool AppViewGroup::RemoveChild(AppView* view) {
    ASSERT(view);
    const int index = IndexOf(view);
    if (index < 0)
        return false;
    RemoveChildAt(index);
    view->owner = nullptr;
    return true;
}

int AppViewGroup::IndexOf(AppView* view) const {
    ASSERT(view);
    for (uint32_t i = 0; i < childrenCount; ++i)
        if (children[i] == view)
            return int(i);
    return -1;
}

void AppViewGroup::DeleteChildren() {
    // The group is made empty before any child is deleted, so a child's destructor that reaches
    // back finds a valid, empty group.
    AppView** old = children;
    const uint32_t n = childrenCount;
    children = new AppView*[blockSize];
    childrenCount = 0;
    freeSlots = blockSize;
    for (uint32_t i = 0; i < n; ++i) delete old[i];
    delete[] old;
}
