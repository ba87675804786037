/*
 * Applies fed input to the shared InputHub, holding its recursive lock throughout each call that
 * touches it. Keyboard and mouse changes must pass the focus test, and key and button changes must
 * also differ from the stored state, before Deliver hands them on as items. Joysticks have no
 * items: feeding one edits its stored state in place, focused or not. Losing the focus clears
 * whatever is held down, because releases are ignored until it returns.
 */
#include "platform/input/InputFeed.h"

#include <algorithm>
#include <cstring>

#include "platform/input/InputHub.h"

namespace plat::InputFeed {

using Lock = std::lock_guard<std::recursive_mutex>;

void KeyChanged(uint8_t code, bool down) {
    InputHub& hub = InputHub::Instance();
    Lock lock(hub.mutex);
    if (!hub.focused)
        return;
    const uint8_t value = down ? kDown : 0;
    // Auto-repeat is not a change: the devices report presses and releases only.
    if (hub.keys[code] == value)
        return;
    hub.keys[code] = value;
    hub.Deliver(kSystemKeyboard, code, value);
}

// Each axis that moved becomes its own item. Negative motion travels as two's complement: -3 is
// delivered as 0xFFFFFFFD and reads back as -3 when taken as signed.
void MouseMoved(int32_t dx, int32_t dy, int32_t dz) {
    InputHub& hub = InputHub::Instance();
    Lock lock(hub.mutex);
    if (!hub.focused)
        return;
    if (dx)
        hub.Deliver(kSystemMouse, kMouseOffsetX, uint32_t(dx));
    if (dy)
        hub.Deliver(kSystemMouse, kMouseOffsetY, uint32_t(dy));
    if (dz)
        hub.Deliver(kSystemMouse, kMouseOffsetZ, uint32_t(dz));
}

void MouseButtonChanged(int button, bool down) {
    InputHub& hub = InputHub::Instance();
    Lock lock(hub.mutex);
    // The range test also drops the -1 that the SDL backend passes for a button it cannot map.
    if (!hub.focused || button < 0 || button > 3)
        return;
    const uint8_t value = down ? kDown : 0;
    if (hub.mouseButtons[button] == value)
        return;
    hub.mouseButtons[button] = value;
    hub.Deliver(kSystemMouse, kMouseOffsetButton0 + uint32_t(button), value);
}

void PointerAt(int32_t x, int32_t y) {
    InputHub& hub = InputHub::Instance();
    Lock lock(hub.mutex);
    hub.pointerSeen = true;
    hub.pointerX = x;
    hub.pointerY = y;
}

// When this returns false, the outputs are left untouched.
bool PointerPosition(int32_t* x, int32_t* y) {
    InputHub& hub = InputHub::Instance();
    Lock lock(hub.mutex);
    if (!hub.pointerSeen)
        return false;
    *x = hub.pointerX;
    *y = hub.pointerY;
    return true;
}

JoystickDescription StandardJoystick(const std::string& name, const std::vector<JoystickObjectType>& axes,
                                     int buttons, int povs) {
    JoystickDescription d;
    d.instanceName = name;
    d.productName = name;
    int slider = 0;
    for (JoystickObjectType type : axes) {
        static const char* const names[] = {"X Axis", "Y Axis", "Z Axis", "X Rotation", "Y Rotation", "Z Rotation"};
        const int index = int(type);
        if (type == JoystickObjectType::Slider) {
            // JoystickState holds two sliders, at offsets 24 and 28, so further ones are skipped.
            if (slider == 2)
                continue;
            d.objects.push_back({type, uint32_t(offsetof(JoystickState, slider) + 4 * slider), 0x100, "Slider"});
            ++slider;
        } else if (index < 6) {
            // Relies on the enum listing these six axes in JoystickState's order, four bytes each:
            // XRotation is 3, giving offset 12, which is rx.
            d.objects.push_back({type, uint32_t(4 * index), 0x100, names[index]});
        }
    }
    for (int b = 0; b < std::min(buttons, kJoystickButtons); ++b)
        d.objects.push_back({JoystickObjectType::Button, uint32_t(offsetof(JoystickState, buttons) + b), 0,
                             "Button " + std::to_string(b + 1)});
    for (int p = 0; p < std::min(povs, kJoystickPovs); ++p)
        d.objects.push_back({JoystickObjectType::Pov, uint32_t(offsetof(JoystickState, pov) + 4 * p), 0,
                             "Hat " + std::to_string(p + 1)});
    return d;
}

InputDeviceId AttachJoystick(const JoystickDescription& description) {
    InputHub& hub = InputHub::Instance();
    Lock lock(hub.mutex);
    // Ids only count up and Reset does not set them back, so an old id cannot come to name a newer
    // joystick.
    const InputDeviceId id = hub.nextJoystickId++;
    hub.joysticks.push_back({id, description, RestingJoystickState()});
    return id;
}

void DetachJoystick(InputDeviceId id) {
    InputHub& hub = InputHub::Instance();
    Lock lock(hub.mutex);
    std::erase_if(hub.joysticks, [id](const InputHub::Joystick& j) { return j.id == id; });
}

// The callback runs under the hub's lock and is skipped for an unknown id. It must not attach or
// detach joysticks, which could move the state it is changing.
void UpdateJoystick(InputDeviceId id, const std::function<void(JoystickState&)>& change) {
    InputHub& hub = InputHub::Instance();
    Lock lock(hub.mutex);
    // A joystick's state is followed with or without the focus: its readers
    // are kept out by the acquisition, and find the true state when they return.
    InputHub::Joystick* j = hub.FindJoystick(id);
    if (j)
        change(j->state);
}

void SetFocus(bool focused) {
    InputHub& hub = InputHub::Instance();
    Lock lock(hub.mutex);
    // The SDL pump reports the focus on every pass, so only a real change may go further.
    if (hub.focused == focused)
        return;
    hub.focused = focused;
    if (focused)
        return;
    // The held state is cleared without delivering release items.
    std::memset(hub.keys, 0, sizeof hub.keys);
    std::memset(hub.mouseButtons, 0, sizeof hub.mouseButtons);
    hub.TakeForegroundDevices();
}

bool HasFocus() {
    InputHub& hub = InputHub::Instance();
    Lock lock(hub.mutex);
    return hub.focused;
}

void Reset() {
    InputHub& hub = InputHub::Instance();
    Lock lock(hub.mutex);
    hub.focused = true;
    hub.pointerSeen = false;
    std::memset(hub.keys, 0, sizeof hub.keys);
    std::memset(hub.mouseButtons, 0, sizeof hub.mouseButtons);
    hub.joysticks.clear();
    hub.ClearBuffers();
}

} // namespace plat::InputFeed
