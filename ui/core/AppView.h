#pragma once
// The view tree: a view is a rectangle in its owner's normalised units; a
// group owns an ordered list of children. A group draws itself, then its
// children from the first added to the last (the last on top); it hands an
// event to itself, then to its children from the last added to the first,
// until one marks it consumed. Events that reach a group while it is
// already handing one out wait in its queue and follow in arrival order,
// never re-entrantly. Main thread only.
#include <cstdint>
#include <deque>

#include "ui/core/AppEvent.h"
#include "ui/core/AppNormalizedRect.h"

class AppManager;
class AppRootView;
class AppViewGroup;
class M3DCamera;
class M3DSceneList;
struct AppRegionObserverInfo;

class AppView : public AppResponder {
public:
    AppView() = default;
    explicit AppView(const AppNormalizedRect& rect) : rect(rect) {}
    ~AppView() override = default;
    AppView(const AppView&) = delete;
    AppView& operator=(const AppView&) = delete;

    virtual void SetRect(const AppNormalizedRect& r) { rect = r; }
    virtual void Render() { Draw(); }
    virtual void Draw() {}

    AppNormalizedRect GetRect() const { return rect; }
    AppViewGroup* GetOwner() const { return owner; }

    static AppRootView* GetRootView();
    static AppManager* GetAppManager();
    static bool HasRootView() { return rootView != nullptr; }

    // The frame the application manager keeps, for the views that draw it.
    static double GetInterpolation();
    static M3DSceneList* GetPlayerSceneList();
    static int GetPlayerSpaceRegion();
    static AppRegionObserverInfo& GetPlayerRegionInfo();
    static void MarkObserverForCockpit();
    static void MarkObserverForOutside();
    static bool IsNewFrame();
    static void RenderWorldSpaceArt(M3DCamera* camera);

protected:
    AppNormalizedRect rect;

private:
    friend class AppViewGroup;
    friend class AppRootView;
    friend class AppManager;
    AppViewGroup* owner = nullptr;
    static AppRootView* rootView;
    static AppManager* appManager;
};

class AppViewGroup : public AppView {
public:
    static constexpr uint16_t BLOCK_SIZE = 16;

    AppViewGroup();
    explicit AppViewGroup(const AppNormalizedRect& rect);
    // Deletes the children and whatever events still wait.
    ~AppViewGroup() override;

    void Respond(AppEvent* event) override;
    void Render() override;

    virtual int AddChild(AppView* view);
    virtual bool RemoveChild(AppView* view);
    virtual AppView* RemoveChildAt(int index);

    AppView* GetChild(uint32_t index) const { return index < childrenCount ? children[index] : nullptr; }
    uint32_t GetChildrenCount() const { return childrenCount; }
    int IndexOf(AppView* view) const;
    void DeleteChildren();

    // The child array: entries held, of which the last `GetFreeSlots` are free.
    uint32_t GetCapacity() const { return childrenCount + freeSlots; }
    uint16_t GetFreeSlots() const { return freeSlots; }
    size_t GetPendingCount() const { return pending.size(); }

private:
    void Reallocate(uint32_t entries);
    void HandOut(AppEvent* event);

    std::deque<AppEvent> pending;
    AppView** children = nullptr;
    uint32_t childrenCount = 0;
    uint16_t freeSlots = 0;
    uint16_t blockSize = BLOCK_SIZE;
    bool busy = false;
};
