/*
 * Keeps the interface's layers as a stack, the system layer at index 0, and decides which of them
 * an input event or a thread message reaches. Pushes and pops are only noted when requested;
 * ProcessQueue applies them, merges the layers' bindings into one table, and then empties the
 * message queue. Each merge carries a new epoch number, and user input is thrown away until that
 * number comes back in a message, because input names its layer by index and an index means
 * nothing on another stack. Requests made while messages are handled wait for the next
 * ProcessQueue.
 */
#include "ui/core/AppRootView.h"

#include <cstring>
#include <typeinfo>

#include "foundation/Assert.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/ThreadQueue.h"
#include "foundation/Trace.h"
#include "foundation/GenericInputEvent.h"
#include "render/projectors/Projector3D.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppViewLayer.h"

namespace {

AppRootView* appRootView = nullptr;

// Does no range check of its own: a caller must have tested `ave` first. A null entry means that
// no layer can be made for that number.
AppRootView::LayerMaker& Maker(AppViewEnum ave) {
    static AppRootView::LayerMaker makers[APPVIEW_MAX] = {};
    return makers[ave];
}

// The layer that another one stands over: PushLayers refuses a layer whose ground is not stacked,
// and PopLayers removes it together with its ground.
AppViewEnum& Ground(AppViewEnum ave) {
    static AppViewEnum grounds[APPVIEW_MAX] = {};
    return grounds[ave];
}

// The concrete class's name as the run-time type information gives it.
const char* ClassName(const AppViewLayer* layer) {
    // The dereference makes typeid look at the object's real class, so the layer must still be
    // alive. GCC and Clang put the length first, so "9GameLayer" becomes "GameLayer"; a name
    // without leading digits stays whole.
    const char* name = typeid(*layer).name();
    while (*name >= '0' && *name <= '9') ++name; // the mangled length
    return name;
}

} // namespace

AppRootView::LayerMaker AppRootView::SetLayerMaker(AppViewEnum ave, LayerMaker maker) {
    ASSERT(ave > APPVIEW_INVALID);
    ASSERT(ave < APPVIEW_MAX);
    LayerMaker old = Maker(ave);
    Maker(ave) = maker;
    return old;
}

AppRootView::LayerMaker AppRootView::GetLayerMaker(AppViewEnum ave) {
    ASSERT(ave > APPVIEW_INVALID);
    ASSERT(ave < APPVIEW_MAX);
    return Maker(ave);
}

AppViewEnum AppRootView::SetLayerGround(AppViewEnum ave, AppViewEnum ground) {
    ASSERT(ave > APPVIEW_INVALID);
    ASSERT(ave < APPVIEW_MAX);
    ASSERT(ground >= APPVIEW_INVALID);
    ASSERT(ground < APPVIEW_MAX);
    AppViewEnum old = Ground(ave);
    Ground(ave) = ground;
    return old;
}

AppViewEnum AppRootView::GetLayerGround(AppViewEnum ave) {
    ASSERT(ave > APPVIEW_INVALID);
    ASSERT(ave < APPVIEW_MAX);
    return Ground(ave);
}

AppRootView::AppRootView(AppManager* manager) : AppViewGroup(AppNormalizedRect(0, 0, 1, 1)), appManager(manager) {
    std::memset(&lastBindings, 0, sizeof lastBindings);
    appRootView = this;
    rootView = this;
}

AppRootView::~AppRootView() {
    // The layers go while the root view is still theirs to reach.
    DeleteChildren();
    // A root view made later has taken the pointer over, and must not lose it when this one goes.
    if (appRootView == this)
        appRootView = nullptr;
    if (rootView == this)
        rootView = nullptr;
}

AppRootView* AppRootView::Instance() {
    ASSERT(appRootView);
    return appRootView;
}

bool AppRootView::SendToLayer(AppEvent* event, AppViewEnum ave) { return Instance()->SendEvent(event, ave); }

AppViewLayer* AppRootView::GetLayer(uint32_t v) const {
    AppViewLayer* layer = dynamic_cast<AppViewLayer*>(GetChild(v));
    ASSERT(GetChild(v) && layer);
    return layer;
}

AppViewLayer* AppRootView::GetTopLayer() const {
    return GetChildrenCount() ? GetLayer(GetChildrenCount() - 1) : nullptr;
}

// APPVIEW_MAX addresses every layer, from the bottom up, and then the answer is true even for an
// empty stack. Otherwise the lowest layer with that number gets the event, and true means only
// that it was delivered, not that the layer made use of it.
bool AppRootView::SendEvent(AppEvent* event, AppViewEnum ave) {
    ASSERT(event);
    if (ave == APPVIEW_MAX) {
        for (uint32_t v = 0; v < GetChildrenCount(); ++v) GetLayer(v)->Respond(event);
        return true;
    }
    for (uint32_t v = 0; v < GetChildrenCount(); ++v) {
        AppViewLayer* layer = GetLayer(v);
        if (layer->GetLayerEnum() == ave) {
            layer->Respond(event);
            return true;
        }
    }
    return false;
}

bool AppRootView::IsPushRequested(AppViewEnum ave) const {
    for (int i = 0; i < nPushViews; ++i)
        if (pushEnum[i] == ave)
            return true;
    return false;
}

bool AppRootView::IsPopRequested(AppViewEnum ave) const {
    for (int i = 0; i < nPopViews; ++i)
        if (popEnum[i] == ave)
            return true;
    return false;
}

int AppRootView::RequestPush(AppViewEnum ave) {
    ASSERT(ave > APPVIEW_INVALID);
    ASSERT(ave < APPVIEW_MAX);
    ASSERT(nPushViews > -1);
    // Two presses of one key in a slow frame ask twice; one layer comes.
    if (IsPushRequested(ave))
        return nPushViews;
    ASSERT(nPushViews < MAX_APPVIEWS);
    pushEnum[nPushViews++] = ave;
    return nPushViews;
}

int AppRootView::RequestPop(AppViewEnum ave) {
    ASSERT(ave > APPVIEW_INVALID);
    ASSERT(ave < APPVIEW_MAX);
    ASSERT(nPopViews > -1);
    if (IsPopRequested(ave))
        return nPopViews;
    ASSERT(nPopViews < MAX_APPVIEWS);
    popEnum[nPopViews++] = ave;
    return nPopViews;
}

// The test is made now, against the stack without its pending requests. The pop comes later and
// applies even if the layer is no longer on top by then.
void AppRootView::RequestPopIfTop(AppViewEnum ave) {
    ASSERT(ave > APPVIEW_INVALID);
    ASSERT(ave < APPVIEW_MAX);
    AppViewLayer* layer = GetTopLayer();
    ASSERT(layer);
    if (layer->GetLayerEnum() == ave)
        RequestPop(ave);
}

bool AppRootView::IsLayerPresent(AppViewEnum ave) const { return FindLayer(ave) != nullptr; }

// Walks down from the top, and whichever of the two is met first decides. If only one of them is
// stacked, that one counts as above. Index 0 is not visited, so the system layer is not found
// here.
bool AppRootView::IsLayerAbove(AppViewEnum a, AppViewEnum b) const {
    for (uint32_t v = GetChildrenCount(); v-- > 1;) {
        const AppViewEnum id = GetLayer(v)->GetLayerEnum();
        if (id == a)
            return true;
        if (id == b)
            return false;
    }
    // Neither is stacked above the system layer: no order to answer.
    Trace(TRACE_SYSTEM, "layer order asked of %d and %d, neither is stacked\n", int(a), int(b));
    return false;
}

AppViewLayer* AppRootView::FindLayer(AppViewEnum ave) const {
    for (uint32_t v = 0; v < GetChildrenCount(); ++v)
        if (GetLayer(v)->GetLayerEnum() == ave)
            return GetLayer(v);
    return nullptr;
}

void AppRootView::ProcessQueue(ThreadQueue* threadQueue) {
    // Goes before the messages, so that input already queued for the old stack meets the raised
    // epoch and is thrown out.
    ApplyRequests();
    ASSERT(threadQueue);
    ProcessMessages(threadQueue);
}

void AppRootView::ApplyRequests() {
    const bool popped = nPopViews > 0, pushed = nPushViews > 0;
    // The requests are taken first: layers built or told now may ask anew.
    AppViewEnum pops[MAX_APPVIEWS], pushes[MAX_APPVIEWS];
    const int nPops = nPopViews, nPushes = nPushViews;
    std::memcpy(pops, popEnum, sizeof pops);
    std::memcpy(pushes, pushEnum, sizeof pushes);
    nPopViews = nPushViews = 0;
    // Pops go before pushes: a layer asked both to go and to come in one batch is replaced by a
    // new one, whereas the push would be dropped if the old one were still stacked.
    if (popped)
        PopLayers(nPops, pops);
    if (pushed)
        PushLayers(nPushes, pushes);
    if (!popped && !pushed)
        return;
    // Raised even if every request of the batch was dropped, so input pauses until the new table
    // is acknowledged all the same.
    inputEpoch += 1;
    BuildBindings(inputEpoch);
}

// The leaving event goes out while the layer is still a child and alive; whoever receives the
// pointer must not keep it. The layer has to be out of the group before it is deleted, or the
// group would hold a dangling child. Layers above it move down by one index.
void AppRootView::RemoveLayerAt(uint32_t index) {
    AppViewLayer* layer = GetLayer(index);
    AppEvent leaving(APPEVENT_LAYER_LEAVING, APPEVENT_IMMEDIATE, static_cast<void*>(layer));
    Respond(&leaving);
    RemoveChild(layer);
    Trace(TRACE_SYSTEM, "POP: %s\n", ClassName(layer));
    delete layer;
}

// A request was made against the stack of its frame; it is applied to the
// stack as the earlier requests of the batch left it. The system layer at
// index 0 is never popped.
void AppRootView::PopLayers(int n, const AppViewEnum* ids) {
    for (int pop = 0; pop < n; ++pop) {
        // The system layer is the stack's floor: asking it to go is a fault.
        ASSERT(ids[pop] != APPVIEWLAYER_SYSTEM);
        // Zero doubles as "not found", since the search stops above the system layer.
        uint32_t index = 0;
        for (uint32_t v = GetChildrenCount(); v-- > 1;)
            if (GetLayer(v)->GetLayerEnum() == ids[pop]) {
                index = v;
                break;
            }
        if (index == 0) {
            Trace(TRACE_SYSTEM, "pop of %d dropped: no such layer above the system layer\n", int(ids[pop]));
            continue;
        }
        // The layers above that stand over this one leave first, from the top.
        for (uint32_t above = GetChildrenCount(); above-- > index + 1;)
            if (GetLayerGround(GetLayer(above)->GetLayerEnum()) == ids[pop])
                RemoveLayerAt(above);
        // The index still holds, because only layers above it have gone. If those at 2 and 4 stand
        // over the one at 1, 4 goes first, then 2; the old 3 moves to 2 and 1 is untouched.
        RemoveLayerAt(index);
    }
    // Asked once after the whole batch, as only the layer finally on top has a say.
    if (AppViewLayer* top = GetTopLayer())
        appManager->SetMouseCursorVisible(top->IsCursorVisible());
}

void AppRootView::PushLayers(int n, const AppViewEnum* ids) {
    for (int push = 0; push < n; ++push) {
        if (IsLayerPresent(ids[push])) {
            Trace(TRACE_SYSTEM, "push of %d dropped: it is stacked already\n", int(ids[push]));
            continue;
        }
        // The range test keeps a bad number from indexing past the table; CreateLayer asserts on
        // it later.
        const AppViewEnum ground = ids[push] > APPVIEW_INVALID && ids[push] < APPVIEW_MAX ? Ground(ids[push])
                                                                                            : APPVIEW_INVALID;
        // Each layer is stacked before the next request is looked at, so a ground and the layer
        // over it may come in one batch, the ground first.
        if (ground != APPVIEW_INVALID && !IsLayerPresent(ground)) {
            Trace(TRACE_SYSTEM, "push of %d dropped: %d, which it stands over, is not stacked\n", int(ids[push]),
                  int(ground));
            continue;
        }
        AppViewLayer* layer = CreateLayer(ids[push]);
        if (!layer)
            continue; // refused and traced: nothing is stacked
        Trace(TRACE_SYSTEM, "PUSH: %s\n", ClassName(layer));
        AddChild(layer);
        // Sent after AddChild, so that a handler which searches the stack finds the new layer.
        AppEvent pushed(APPEVENT_LAYER_PUSHED, APPEVENT_TO_OWNER, static_cast<void*>(layer));
        Respond(&pushed);
    }
}

// The maker must return a layer allocated with new: the stack owns it and RemoveLayerAt deletes
// it.
AppViewLayer* AppRootView::CreateLayer(AppViewEnum ave) {
    ASSERT(ave > APPVIEW_INVALID);
    ASSERT(ave < APPVIEW_MAX);
    if (LayerMaker maker = Maker(ave))
        return maker();
    Trace(TRACE_SYSTEM, "invalid AppView requested: %d has no layer\n", int(ave));
    return nullptr;
}

// Merges from the bottom layer up, so that a higher layer's claim of a code replaces a lower
// one's. The table is kept both ways round: from device code to event, and from event to its two
// possible codes.
void AppRootView::BuildBindings(int epoch) {
    InputBindingTable& t = lastBindings;
    std::memset(&t, 0, sizeof t);
    auto mergedEntry = [&t](const InputDescriptor& d) -> InputBindingTable::Input* {
        switch (d.device) {
        case DEVICE_KEYBOARD: return &t.key[d.data];
        case DEVICE_MOUSE: return &t.mouse[d.data];
        case DEVICE_JOYSTICK: return &t.joystick[d.data];
        default: ASSERT(false);
        }
        return nullptr;
    };
    for (uint32_t index = 0; index < GetChildrenCount(); ++index) {
        AppViewLayer* layer = GetLayer(index);
        const InputBindingTable::Generic* generic = layer->GetGenericTable();
        for (int g = 0; g < GIE_MAX; ++g) {
            if (!generic[g].inUse)
                continue;
            const InputBindingTable::Generic& entry = generic[g];
            for (int s = 0; s < 2; ++s) {
                if (!entry.bound[s])
                    continue;
                const InputDescriptor& d = entry.desc[s];
                const AppDeviceEntry* e = nullptr;
                switch (d.device) {
                case DEVICE_KEYBOARD: e = &layer->GetKeyTable()[d.data]; break;
                case DEVICE_MOUSE: e = &layer->GetMouseTable()[d.data]; break;
                case DEVICE_JOYSTICK: e = &layer->GetJoystickTable()[d.data]; break;
                default: ASSERT(false);
                }
                // A layer's own tables must agree: the code an event names has to lead back to
                // that event.
                ASSERT(e->gie == g);
                InputBindingTable::Input* merged = mergedEntry(d);
                if (merged->bound)
                    std::memset(&t.generic[g], 0, sizeof t.generic[g]);
                // An inactive entry still claims its code, and so hides a lower layer's binding of
                // it.
                merged->bound = e->active != 0;
                merged->gie = e->gie;
            }
            // A lower layer's claim of the same event gives up its codes.
            InputBindingTable::Generic& lower = t.generic[g];
            if (lower.inUse)
                for (int s = 0; s < 2; ++s)
                    if (lower.bound[s])
                        std::memset(mergedEntry(lower.desc[s]), 0, sizeof(InputBindingTable::Input));
            lower = entry;
            // An index into the stack as it is now, the same kind that RouteInputEvent expects in
            // an event's view; any push or pop can make it stale, hence the rebuild.
            lower.layer = int32_t(index);
        }
    }
    t.epoch = epoch;
    appManager->PostBindings(t);
}

void AppRootView::RouteInputEvent(const GenericInputEvent& genericEvent, uint32_t time) {
    if (genericEvent.view < 0 || uint32_t(genericEvent.view) >= GetChildrenCount() || genericEvent.gie <= GIE_INVALID ||
        genericEvent.gie >= GIE_MAX) {
        Trace(TRACE_USER, "input for layer %d of %u dropped\n", genericEvent.view, GetChildrenCount());
        return;
    }
    AppViewLayer* layer = GetLayer(uint32_t(genericEvent.view));
    AppViewLayer* sysLayer = GetLayer(0);
    ASSERT(sysLayer->GetLayerEnum() == APPVIEWLAYER_SYSTEM);
    AppEvent event(genericEvent.gie, APPEVENT_TO_OWNER, genericEvent.value, genericEvent.modifiers);
    event.time = time;
    // The system layer moves the mouse cursor with every mouse motion.
    if ((genericEvent.gie == GIE_MOUSEXAXIS || genericEvent.gie == GIE_MOUSEYAXIS) && sysLayer != layer)
        sysLayer->Respond(&event);
    // When the system layer is itself the target it gets the event only here; the test above keeps
    // one motion from reaching it twice.
    layer->Respond(&event);
}

void AppRootView::ProcessMessages(ThreadQueue* queue) {
    // Gathered over the whole batch and acted on after it. If both kinds of news arrive together,
    // neither a push nor a pop of the tint is requested.
    bool alive = false, dead = false, shown = false;
    while (queue->HasEvents()) {
        ThreadMessageHeader* msg = queue->GetEvent();
        const void* data = reinterpret_cast<const void*>(msg->param1);
        switch (msg->type) {
        case APP_MSG_KEY_CATCH:
            // The caught input travels in the event itself: nobody has to
            // free a copy, whether layer 19 is there or not.
            if (data && msg->param2 == int(sizeof(InputDescriptor))) {
                InputDescriptor caught;
                std::memcpy(&caught, data, sizeof caught);
                AppEvent event(APPEVENT_KEY_CAUGHT, APPEVENT_TO_OWNER, int(caught.device), int(caught.data));
                SendEvent(&event, APPVIEW_KEY_CATCH);
            }
            break;
        case APP_MSG_INPUT_EVENT:
            if (!data || msg->param2 != int(sizeof(GenericInputEvent)))
                break;
            // After a push raises inputEpoch from 4 to 5, input is dropped while ackEpoch is 4.
            // Messages are taken in order, so input queued ahead of the acknowledgement is dropped
            // too, and what follows it passes.
            if (inputEpoch == ackEpoch) {
                GenericInputEvent event;
                std::memcpy(&event, data, sizeof event);
                RouteInputEvent(event, msg->time);
            } else {
                Trace(TRACE_SYSTEM, "throwing out user input\n");
            }
            break;
        case APP_MSG_INPUT_EPOCH:
            if (data && msg->param2 == int(sizeof(int32_t))) {
                std::memcpy(&ackEpoch, data, sizeof(int32_t));
                DebugTrace("APP: input bindings in force (epoch %d)\n", ackEpoch);
            }
            break;
        case APP_MSG_HEADS_UP: {
            Trace(TRACE_ALWAYS, "APP: Heads up Started\n");
            // The event follows even when the table is refused, so the waiting layer hears of the
            // heads-up either way.
            appManager->PreloadModels(data, msg->param2);
            Trace(TRACE_ALWAYS, "APP: Heads up Finished\n");
            AppEvent event(APPEVENT_HEADS_UP, APPEVENT_TO_OWNER, 0);
            SendEvent(&event, APPVIEW_AUTOSTART);
            break;
        }
        case APP_MSG_PLAYER_ALIVE:
            alive = true;
            // A new fighter (or a new game) keeps its ship's number, and
            // starts somewhere else. The news may come before the frame
            // packet that shows it: then the tint stays until that packet.
            shown = appManager->PlayerAliveAgain();
            break;
        case APP_MSG_PLAYER_DEAD: dead = true; break;
        case APP_MSG_PLAYER_RECORDS: {
            Trace(TRACE_SYSTEM, "got GAME_OVER event\n");
            // Stored before the event goes out, so that a layer reading the scores in answer finds
            // the new ones.
            appManager->SetPlayerScores(data, msg->param2, msg->param3);
            AppEvent event(APPEVENT_GAME_OVER, APPEVENT_TO_OWNER, 0);
            SendEvent(&event, APPVIEW_COMBAT);
            break;
        }
        case APP_MSG_CAMERA_MODE:
            Trace(TRACE_ALWAYS, "CAMERA MODE SWITCH\n");
            if (data && msg->param2 == int(sizeof(int32_t))) {
                int32_t mode;
                std::memcpy(&mode, data, sizeof mode);
                AppEvent event(APPEVENT_CAMERA_MODE, APPEVENT_TO_OWNER, int(mode));
                SendEvent(&event, APPVIEW_COMBAT);
            }
            break;
        case APP_MSG_RESERVED_28: break;
        default: Trace(TRACE_ALWAYS, "APP: Ignoring Event %d\n", msg->type); break;
        }
        // Every break above leads here, also for a payload of the wrong size, so each message
        // taken is released once. Its data must not be used after this.
        queue->ReleaseEvent(msg);
    }
    // The news is checked against the stack when it is applied: no second
    // tint, none without the game under it, and a pop of a tint that is no
    // longer on top takes it from under the layers above (the pause box).
    if (dead && !alive)
        RequestPush(APPVIEW_DEATH);
    else if (alive && !dead && shown)
        EndDeathTint();
}

void AppRootView::EndDeathTint() {
    if (IsLayerPresent(APPVIEW_DEATH) || IsPushRequested(APPVIEW_DEATH))
        RequestPop(APPVIEW_DEATH);
}

void AppRootView::Render(double interp) {
    interpolation = interp;
    // Without a 3D projector the layers are still drawn, only no viewport is set.
    if (HasProjector3D()) {
        int x1, y1, x2, y2;
        // Uses the mapping current at the call: with nothing pushed and no offset, an 800 by 600
        // screen gives a viewport of 800 by 600 at 0, 0.
        rect.GetScreenRectI(&x1, &y1, &x2, &y2);
        TheProjector3D()->SetViewport(unsigned(x1), unsigned(y1), unsigned(x2 - x1), unsigned(y2 - y1));
    }
    AppViewGroup::Render();
}
