#pragma once
// The root of the view tree and keeper of the layer stack: index 0 is the
// system layer, the last index the top layer. Layers ask it to push or pop
// layers by id; it applies all requests of a frame together at the next
// ProcessQueue (pops first), builds new layers through its factory, and then
// merges the bindings of all layers into one table for the input thread,
// with a new epoch. Input read with an older table is dropped, so a layer
// index carried by an input event never points at a layer that moved. It
// also drains the application manager's thread queue.
#include <cstdint>

#include "foundation/input/InputBindingTable.h"
#include "ui/core/AppView.h"

struct GenericInputEvent;
class ThreadQueue;
class AppViewLayer;

enum AppViewEnum : int {
    APPVIEW_INVALID = 0,
    APPVIEWLAYER_SYSTEM = 1,
    APPVIEW_MAIN_MENU = 2,
    APPVIEW_COMBAT = 4,
    APPVIEW_CREDITS = 5,
    APPVIEW_CREDITS_2 = 6,
    APPVIEW_CREDITS_3 = 7,
    APPVIEW_NETWORK = 8, // asked for by the Network mode; no layer
    APPVIEW_AUTOSTART = 9,
    APPVIEW_END_GAME = 10,
    APPVIEW_DEATH = 11,
    APPVIEW_VIEWER = 12,
    APPVIEW_LAYOUT_EDITOR = 13,
    APPVIEW_VIDEO_MODES = 15,
    APPVIEW_PAUSE = 16,
    APPVIEW_CONTROL_BINDINGS = 18,
    APPVIEW_KEY_CATCH = 19,
    APPVIEW_LAYOUT_LOAD_SAVE = 20,
    APPVIEW_LAYOUT_PROPERTIES = 21,
    APPVIEW_MAX = 22, // to SendToLayer: every layer
};

class AppRootView : public AppViewGroup {
public:
    static constexpr int MAX_APPVIEWS = 10;
    using LayerMaker = AppViewLayer* (*)();

    explicit AppRootView(AppManager* manager);
    ~AppRootView() override;

    void HandleEvent(AppEvent*) override {}
    void Draw() override {}

    static AppRootView* Instance();
    static bool SendToLayer(AppEvent* event, AppViewEnum ave);
    bool SendEvent(AppEvent* event, AppViewEnum ave);

    // A request that the queue holds already is not repeated: two presses
    // of one key in a frame ask once. Each request is checked again against
    // the stack it meets when it is applied (ApplyRequests).
    int RequestPush(AppViewEnum ave);
    int RequestPop(AppViewEnum ave);
    void RequestPopIfTop(AppViewEnum ave);
    bool IsLayerPresent(AppViewEnum ave) const;
    bool IsLayerAbove(AppViewEnum a, AppViewEnum b) const;
    AppViewLayer* FindLayer(AppViewEnum ave) const;
    AppViewLayer* GetLayer(uint32_t index) const;
    AppViewLayer* GetTopLayer() const;

    // Once a frame: the requests, then the messages of the queue.
    void ProcessQueue(ThreadQueue* threadQueue);
    void Render(double interpolation);
    double GetInterpolation() const { return interpolation; }

    // Pops first, then pushes, each checked against the stack as it then
    // stands: a pop of an id that is not stacked is dropped (traced); a pop
    // of a layer below the top takes with it the layers above that stand
    // over it and leaves the others in place; a push of an id already
    // stacked, or of a layer whose ground is not stacked, is dropped.
    void ApplyRequests();
    void PopLayers(int n, const AppViewEnum* ids);
    void PushLayers(int n, const AppViewEnum* ids);
    // The layer of an id, or null (traced) when no layer of that id is built.
    AppViewLayer* CreateLayer(AppViewEnum ave);
    void BuildBindings(int epoch);
    void RouteInputEvent(const GenericInputEvent& genericEvent, uint32_t time);
    void ProcessMessages(ThreadQueue* queue);
    // The player's ship is on screen again: the death tint goes (with the
    // next requests applied, before the frame that shows the ship is drawn).
    void EndDeathTint();

    int GetInputEpoch() const { return inputEpoch; }
    int GetAckEpoch() const { return ackEpoch; }
    const InputBindingTable& GetLastBindings() const { return lastBindings; }

    // The factory's makers by id (null: no layer). Returns the previous one.
    static LayerMaker SetLayerMaker(AppViewEnum ave, LayerMaker maker);
    static bool HasLayerMaker(AppViewEnum ave) { return ave > APPVIEW_INVALID && ave < APPVIEW_MAX && GetLayerMaker(ave); }
    static LayerMaker GetLayerMaker(AppViewEnum ave);
    // A layer that only has a meaning over another (the pause box and the
    // death tint over the game): it is never pushed without that ground and
    // leaves with it. APPVIEW_INVALID: none. Returns the previous ground.
    static AppViewEnum SetLayerGround(AppViewEnum ave, AppViewEnum ground);
    static AppViewEnum GetLayerGround(AppViewEnum ave);
    bool IsPushRequested(AppViewEnum ave) const;
    bool IsPopRequested(AppViewEnum ave) const;

private:
    // Takes the layer at `index` off the stack, telling every layer first,
    // and deletes it.
    void RemoveLayerAt(uint32_t index);

    AppManager* appManager;
    double interpolation = 0;
    int inputEpoch = 1;
    int ackEpoch = 0;
    AppViewEnum pushEnum[MAX_APPVIEWS] = {};
    int nPushViews = 0;
    AppViewEnum popEnum[MAX_APPVIEWS] = {};
    int nPopViews = 0;
    InputBindingTable lastBindings;
};
