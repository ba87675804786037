/*
 * Reads a layer's input bindings into per-device tables and a table of generic events, then marks
 * the events the layer claims. Bindings have to come before claims, because a claim activates just
 * the codes bound at that moment. Requests to push or pop layers go through the static root view,
 * while questions about the stack go through the layer's owner and so need the layer to be in the
 * stack. Drawing wraps the whole group in one scene of the projector.
 */
#include "ui/core/AppViewLayer.h"

#include <cstring>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "foundation/input/AppUserInputBindings.h"
#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DRenderState.h"
#include "ui/core/AppManager.h"

// Keeps the className pointer without copying the text, so the string must outlive the layer. An
// unreadable binding file does not stop construction: the layer then exists with no bindings.
AppViewLayer::AppViewLayer(AppViewEnum ave, const char* className, const char* bindings,
                           const AppNormalizedRect& r, const ColorRGBA& colour)
    : AppViewGroup(r), layerEnum(ave), className(className), colour(colour) {
    // Bind and Claim test the bound flags, so all four tables must be zero before LoadBindings
    // runs.
    std::memset(generic, 0, sizeof generic);
    std::memset(key, 0, sizeof key);
    std::memset(mouse, 0, sizeof mouse);
    std::memset(joystick, 0, sizeof joystick);
    ASSERT(bindings);
    Trace(TRACE_USER, "=== class %s loading bindings %s ===\n", className, bindings);
    LoadBindings(bindings);
}

bool AppViewLayer::LoadBindings(const std::string& fileName) {
    AppUserInputBindings bindings;
    if (!bindings.Load(fileName)) {
        Trace(TRACE_APP, "%s: cannot read bindings %s, none taken from it\n", className, fileName.c_str());
        return false;
    }
    // Events are visited in rising order, slot 0 before slot 1. If two events in a file name the
    // same key, the lower-numbered event gets it and the later one is refused by Bind.
    for (int gie = GIE_INVALID + 1; gie < GIE_MAX; ++gie) {
        for (int slot = 0; slot < 2; ++slot) {
            // The results of the bind calls are ignored on purpose of the loop: one refused line
            // does not stop the rest, and the function still returns true.
            switch (bindings.GetBindingDevice(gie, slot)) {
            case DEVICE_KEYBOARD: BindKey(gie, bindings.GetKeyCode(gie, slot)); break;
            case DEVICE_MOUSE:
                if (GieIsAxis(gie))
                    BindMouseAxis(gie, bindings.GetMouseCode(gie, slot), bindings.IsReversed(gie, slot));
                else
                    BindMouse(gie, bindings.GetMouseCode(gie, slot));
                break;
            case DEVICE_JOYSTICK:
                if (GieIsAxis(gie))
                    BindJoyAxis(gie, bindings.GetJoystickCode(gie, slot), bindings.IsReversed(gie, slot),
                                bindings.IsFiltered(gie, slot));
                else
                    BindJoy(gie, bindings.GetJoystickCode(gie, slot));
                break;
            default: break; // an unbound slot
            }
        }
    }
    return true;
}

// Records a pairing on both sides, in the device entry and in the generic event, or changes
// neither. Every refusal returns before the first write, so Claim can rely on the two sides
// agreeing.
bool AppViewLayer::Bind(int gie, InputDescriptor desc, bool axis, bool reversed, bool filtered) {
    ASSERT(gie > GIE_INVALID);
    ASSERT(gie < GIE_MAX);
    AppDeviceEntry* entry = nullptr;
    std::string name;
    // The code is range-checked before it indexes a table; both the invalid value and the MAX
    // value are refused, which leaves entry null.
    switch (desc.device) {
    case DEVICE_KEYBOARD:
        if (desc.data > KIE_INVALID && desc.data < KIE_MAX)
            entry = &key[desc.data], name = KieToCString(desc.data);
        break;
    case DEVICE_MOUSE:
        if (desc.data > MIE_INVALID && desc.data < MIE_MAX)
            entry = &mouse[desc.data], name = MieToCString(desc.data);
        break;
    case DEVICE_JOYSTICK:
        if (desc.data > JIE_INVALID && desc.data < JIE_MAX)
            entry = &joystick[desc.data], name = JieToCString(desc.data);
        break;
    default: break;
    }
    if (!entry) {
        Trace(TRACE_APP, "%s: no input %d of device %d, %s left unbound\n", className, desc.data, desc.device,
              GieToString(gie));
        return false;
    }
    // One code fires one event in a layer, and an event has two codes at
    // most: whatever a file adds beyond that is left out, so the bindings
    // already read (the layer's own file first) hold.
    if (entry->bound) {
        Trace(TRACE_APP, "key already bound: %s\n", name.c_str());
        return false;
    }
    InputBindingTable::Generic& g = generic[gie];
    if (g.bound[0] && g.bound[1]) {
        Trace(TRACE_APP, "%s: %s has two bindings already, %s left out\n", className, GieToString(gie),
              name.c_str());
        return false;
    }
    // The first code of an event goes to slot 0 and the second to slot 1; a third was turned away
    // above.
    const int slot = g.bound[0] ? 1 : 0;
    g.desc[slot] = desc;
    g.bound[slot] = true;
    g.isAxis = axis;
    // Reversal and filtering are kept for axis bindings alone; a button or key stores false for
    // both.
    g.reversed = axis && reversed;
    g.filtered = axis && filtered;
    entry->bound = 1;
    entry->gie = gie;
    return true;
}

bool AppViewLayer::BindKey(int gie, int kie) { return Bind(gie, {DEVICE_KEYBOARD, kie}, false, false, false); }
bool AppViewLayer::BindMouse(int gie, int mie) { return Bind(gie, {DEVICE_MOUSE, mie}, false, false, false); }
bool AppViewLayer::BindMouseAxis(int gie, int mie, bool reversed) {
    return Bind(gie, {DEVICE_MOUSE, mie}, true, reversed, false);
}
bool AppViewLayer::BindJoy(int gie, int jie) { return Bind(gie, {DEVICE_JOYSTICK, jie}, false, false, false); }
bool AppViewLayer::BindJoyAxis(int gie, int jie, bool reversed, bool filtered) {
    return Bind(gie, {DEVICE_JOYSTICK, jie}, true, reversed, filtered);
}

// Activates the codes bound to an event and records who wants it. An event without any code is
// still marked in use, and its targets are still set.
void AppViewLayer::Claim(int gie, bool toApp, bool toSim) {
    ASSERT(gie > GIE_INVALID);
    ASSERT(gie < GIE_MAX);
    InputBindingTable::Generic& g = generic[gie];
    // The character classes come from any key of their class.
    if (gie != GIE_ALPHABETIC && gie != GIE_NUMERIC && gie != GIE_SPECIALCHARS) {
        for (int slot = 0; slot < 2; ++slot) {
            if (!g.bound[slot])
                continue;
            const InputDescriptor& desc = g.desc[slot];
            AppDeviceEntry* entry = nullptr;
            switch (desc.device) {
            case DEVICE_KEYBOARD: entry = &key[desc.data]; break;
            case DEVICE_MOUSE: entry = &mouse[desc.data]; break;
            case DEVICE_JOYSTICK: entry = &joystick[desc.data]; break;
            default: ASSERT(false);
            }
            // Holds because Bind fills the event's slot and the device entry together.
            ASSERT(entry->gie == gie);
            ASSERT(entry->bound);
            entry->active = 1;
        }
    }
    // Targets add up and are not withdrawn: TakeInput followed by TakeInputForSim leaves the same
    // targets as TakeInputForBoth.
    g.toApp = g.toApp || toApp;
    g.toSim = g.toSim || toSim;
    g.inUse = true;
}

void AppViewLayer::TakeInput(int gie) { Claim(gie, true, false); }
void AppViewLayer::TakeInputForSim(int gie) { Claim(gie, false, true); }
void AppViewLayer::TakeInputForBoth(int gie) { Claim(gie, true, true); }

// Needs the root view to exist but not this layer to be its child, unlike IsLayerPresent, IsAbove
// and IsBelow.
void AppViewLayer::RequestPushLayer(AppViewEnum ave) {
    ASSERT(ave > APPVIEW_INVALID);
    ASSERT(ave < APPVIEW_MAX);
    GetRootView()->RequestPush(ave);
}

void AppViewLayer::RequestPopLayer(AppViewEnum ave) {
    ASSERT(ave > APPVIEW_INVALID);
    ASSERT(ave < APPVIEW_MAX);
    GetRootView()->RequestPop(ave);
}

void AppViewLayer::RequestPopLayerIfTop(AppViewEnum ave) {
    ASSERT(ave > APPVIEW_INVALID);
    ASSERT(ave < APPVIEW_MAX);
    GetRootView()->RequestPopIfTop(ave);
}

// The cast gives null for a layer with no owner or with an owner that is not the root view, and
// the assertion fires. The stack questions therefore cannot be asked from a layer's constructor,
// before it has been added.
AppRootView* AppViewLayer::Root() const {
    AppRootView* root = dynamic_cast<AppRootView*>(GetOwner());
    ASSERT(root);
    return root;
}

bool AppViewLayer::IsLayerPresent(AppViewEnum ave) const { return Root()->IsLayerPresent(ave); }
bool AppViewLayer::IsAbove(AppViewEnum other) const { return Root()->IsLayerAbove(layerEnum, other); }
// The same question as IsAbove with the arguments swapped, so the root view needs one comparison
// for both.
bool AppViewLayer::IsBelow(AppViewEnum other) const { return Root()->IsLayerAbove(other, layerEnum); }

void AppViewLayer::Quit() { GetAppManager()->SetDone(); }

// The flag remembers what this layer last asked for; it does not follow changes made to the
// manager by others.
void AppViewLayer::SetCursorVisible(bool visible) {
    GetAppManager()->SetMouseCursorVisible(visible);
    cursorVisible = visible;
}

AppOverlay* AppViewLayer::GetScreenManager() const { return GetAppManager()->GetScreenManager(); }

// Layers draw inside the 3D scene, with blending on and textures off.
void AppViewLayer::Render() {
    // Without a projector the group is still walked, so the children's Render methods run outside
    // any scene.
    if (!HasProjector3D()) {
        AppViewGroup::Render();
        return;
    }
    Projector3D* projector = TheProjector3D();
    ASSERT(projector->BeginScene());
    {
        // The inner braces end the life of this state object before EndScene is called.
        M3DRenderState state(RS_EN_ALPHA_BLENDING | RS_NO_TEXTURES);
        AppViewGroup::Render();
    }
    ASSERT(projector->EndScene());
}

void AppViewLayer::Draw() {
    // A background with zero alpha is not filled, so whatever was drawn beneath the layer stays
    // visible.
    if (colour.a == 0 || !HasProjector3D())
        return;
    float x1, y1, x2, y2;
    rect.GetScreenRect(&x1, &y1, &x2, &y2);
    M3DLinesDX::FillRect(x1, y1, x2, y2, colour.r, colour.g, colour.b, colour.a);
}
