/*
 * Hands keyboard, mouse and joystick input from one shared hub to the devices that read it.
 * Deliver puts each event into the acquired devices of that id, and GetItems drains them in order,
 * while GetState copies the hub's current state. A device must be acquired before it can be read,
 * and its buffer size and cooperation are set before that. Losing the foreground or the joystick
 * ends the acquisition, and the reader learns of it from the next result. The hub's recursive
 * mutex guards the state they share.
 */
#include "platform/input/InputDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/input/InputHub.h"
#include "platform/input/SdlInput.h"
#include "platform/sys/Clock.h"

namespace plat {

using Lock = std::lock_guard<std::recursive_mutex>;

JoystickState RestingJoystickState() {
    JoystickState s{};
    s.x = s.y = s.z = s.rx = s.ry = s.rz = kAxisMax / 2;
    for (uint32_t& p : s.pov)
        p = kPovCentred;
    return s;
}

InputHub& InputHub::Instance() {
    static InputHub hub;
    return hub;
}

// The pointer leads into the hub's own list, so it is good only while the mutex is held and the
// list is unchanged.
InputHub::Joystick* InputHub::FindJoystick(InputDeviceId id) {
    for (Joystick& j : joysticks)
        if (j.id == id)
            return &j;
    return nullptr;
}

// Takes no lock itself: the caller must hold the mutex, since devices join and leave the list
// under it. The devices that receive the event get the same time stamp and sequence number.
void InputHub::Deliver(InputDeviceId id, uint32_t offset, uint32_t data) {
    const InputItem item{offset, data, TimeGetTime(), ++sequence};
    for (InputDevice* device : devices) {
        InputDevice::Buffer& b = *device->buffer_;
        if (device->id_ != id || !b.acquired)
            continue;
        // Movement is summed before the capacity test, so an unbuffered mouse still has it for
        // GetState. The data is a signed step in unsigned form: 0xFFFFFFFF is -1 and takes a sum
        // of 5 to 4.
        if (id == kSystemMouse) {
            if (offset == kMouseOffsetX)
                b.mouseSinceRead.x += int32_t(data);
            else if (offset == kMouseOffsetY)
                b.mouseSinceRead.y += int32_t(data);
            else if (offset == kMouseOffsetZ)
                b.mouseSinceRead.z += int32_t(data);
        }
        if (b.capacity == 0)
            continue;
        // A full buffer keeps its older items and drops the new one; the flag lets GetItems tell
        // the reader of the gap.
        if (b.items.size() >= b.capacity)
            b.overflowed = true;
        else
            b.items.push_back(item);
    }
}

// Background devices stay acquired. For the others, `lost` makes the next read answer InputLost
// once, and the owner has to call Acquire again.
void InputHub::TakeForegroundDevices() {
    for (InputDevice* device : devices) {
        InputDevice::Buffer& b = *device->buffer_;
        if (b.acquired && b.foregroundOnly) {
            b.acquired = false;
            b.lost = true;
            b.items.clear();
            b.overflowed = false;
        }
    }
}

void InputHub::ClearBuffers() {
    for (InputDevice* device : devices) {
        device->buffer_->items.clear();
        device->buffer_->overflowed = false;
        device->buffer_->mouseSinceRead = {};
    }
}

// The hub keeps a plain pointer to the device, which the destructor must take out again before the
// buffer goes.
InputDevice::InputDevice(InputHub& hub, InputDeviceId id) : hub_(hub), id_(id), buffer_(std::make_unique<Buffer>()) {
    Lock lock(hub_.mutex);
    hub_.devices.push_back(this);
}

InputDevice::~InputDevice() {
    Lock lock(hub_.mutex);
    std::erase(hub_.devices, this);
}

InputResult InputDevice::SetBufferSize(uint32_t items) {
    Lock lock(hub_.mutex);
    if (id_ != kSystemKeyboard && id_ != kSystemMouse)
        return InputResult::Unsupported;
    if (buffer_->acquired)
        return InputResult::Acquired;
    buffer_->capacity = items;
    return InputResult::Ok;
}

InputResult InputDevice::SetCooperation(InputWindow window, bool foregroundOnly) {
    Lock lock(hub_.mutex);
    if (buffer_->acquired)
        return InputResult::Acquired;
    buffer_->window = window;
    buffer_->foregroundOnly = foregroundOnly;
    return InputResult::Ok;
}

// An acquisition starts empty, so nothing from an earlier one is read as new. Calling it on an
// acquired device changes nothing and keeps the queued items.
InputResult InputDevice::Acquire() {
    Lock lock(hub_.mutex);
    Buffer& b = *buffer_;
    if (b.acquired)
        return InputResult::NoEffect;
    if (id_ >= 0x100 && !hub_.FindJoystick(id_))
        return InputResult::NotFound;
    if (b.foregroundOnly && !hub_.focused)
        return InputResult::OtherHasPriority;
    b.acquired = true;
    b.lost = false;
    b.items.clear();
    b.overflowed = false;
    b.mouseSinceRead = {};
    return InputResult::Ok;
}

// Items still queued stay behind but cannot be read: GetItems refuses the device until Acquire,
// which clears them.
InputResult InputDevice::Unacquire() {
    Lock lock(hub_.mutex);
    if (!buffer_->acquired)
        return InputResult::NoEffect;
    buffer_->acquired = false;
    return InputResult::Ok;
}

// A device that is not acquired answers "input lost" once after a focus loss
// took it away, and "not acquired" otherwise.
InputResult InputDevice::NotReadable() {
    Buffer& b = *buffer_;
    if (b.lost) {
        b.lost = false;
        return InputResult::InputLost;
    }
    return InputResult::NotAcquired;
}

// On entry `count` is the room in `items`, on return the number copied: room for 10 with 3 queued
// gives 3, and the rest of a longer queue waits for the next call.
InputResult InputDevice::GetItems(InputItem* items, uint32_t* count) {
    Lock lock(hub_.mutex);
    Buffer& b = *buffer_;
    if (!count || (*count && !items))
        return InputResult::InvalidParam;
    if (b.capacity == 0) {
        *count = 0;
        return InputResult::NotBuffered;
    }
    if (!b.acquired) {
        *count = 0;
        return NotReadable();
    }
    const uint32_t n = std::min<uint32_t>(*count, uint32_t(b.items.size()));
    std::copy_n(b.items.begin(), n, items);
    b.items.erase(b.items.begin(), b.items.begin() + n);
    *count = n;
    // The items copied above are valid with this result too. The overflow is reported once, even
    // to a call that asked for 0 items.
    if (b.overflowed) {
        b.overflowed = false;
        return InputResult::BufferOverflow;
    }
    return InputResult::Ok;
}

InputResult InputDevice::Flush() {
    Lock lock(hub_.mutex);
    if (buffer_->capacity == 0)
        return InputResult::NotBuffered;
    if (!buffer_->acquired)
        return NotReadable();
    buffer_->items.clear();
    buffer_->overflowed = false;
    return InputResult::Ok;
}

InputResult InputDevice::GetState(void* state, size_t size) {
    Lock lock(hub_.mutex);
    Buffer& b = *buffer_;
    if (!state)
        return InputResult::InvalidParam;
    if (!b.acquired)
        return NotReadable();
    if (id_ == kSystemKeyboard) {
        if (size != kKeyCount)
            return InputResult::InvalidParam;
        std::memcpy(state, hub_.keys, kKeyCount);
    } else if (id_ == kSystemMouse) {
        if (size != sizeof(MouseState))
            return InputResult::InvalidParam;
        // Buttons are the current ones, but movement is what has gathered since this device's last
        // read: steps of 3 and 4 read as 7, then as 0. Neither GetItems nor Flush touches that
        // sum.
        MouseState m = b.mouseSinceRead;
        std::memcpy(m.buttons, hub_.mouseButtons, sizeof m.buttons);
        std::memcpy(state, &m, sizeof m);
        b.mouseSinceRead = {};
    } else {
        const InputHub::Joystick* j = hub_.FindJoystick(id_);
        // The joystick is gone from the hub. InputLost is given here directly without setting
        // `lost`, so the next read says NotAcquired.
        if (!j) {
            b.acquired = false;
            return InputResult::InputLost;
        }
        if (size != sizeof(JoystickState))
            return InputResult::InvalidParam;
        std::memcpy(state, &j->state, sizeof(JoystickState));
    }
    return InputResult::Ok;
}

// Fetches no data, since GetState reads what the hub holds; it only checks that the joystick is
// acquired and still attached.
InputResult InputDevice::Poll() {
    Lock lock(hub_.mutex);
    if (id_ == kSystemKeyboard || id_ == kSystemMouse)
        return InputResult::NoEffect;
    if (!buffer_->acquired)
        return NotReadable();
    if (!hub_.FindJoystick(id_)) {
        buffer_->acquired = false;
        return InputResult::InputLost;
    }
    return InputResult::Ok;
}

InputResult InputDevice::GetCapabilities(JoystickCaps* caps) {
    Lock lock(hub_.mutex);
    const InputHub::Joystick* j = hub_.FindJoystick(id_);
    if (!caps)
        return InputResult::InvalidParam;
    if (!j)
        return InputResult::Unsupported;
    *caps = {};
    for (const JoystickObject& o : j->description.objects) {
        if (o.type == JoystickObjectType::Button)
            ++caps->buttons;
        else if (o.type == JoystickObjectType::Pov)
            ++caps->povs;
        else
            ++caps->axes;
    }
    caps->forceFeedback = j->description.forceFeedback;
    return InputResult::Ok;
}

InputResult InputDevice::EnumObjects(uint32_t filter, const std::function<bool(const JoystickObject&)>& visit) {
    // Working on a copy keeps the loop valid if the hub's joysticks change once the lock is
    // released. A visitor that returns false ends the loop, and the result is still Ok.
    std::vector<JoystickObject> objects;
    {
        Lock lock(hub_.mutex);
        const InputHub::Joystick* j = hub_.FindJoystick(id_);
        if (!j)
            return InputResult::Unsupported;
        objects = j->description.objects;
    }
    // The visitor runs unlocked: it may call back into the device.
    for (const JoystickObject& o : objects) {
        const uint32_t kind = o.type == JoystickObjectType::Button ? kObjectsButtons
                              : o.type == JoystickObjectType::Pov  ? kObjectsPovs
                                                                   : kObjectsAxes;
        if ((filter & kind) && !visit(o))
            break;
    }
    return InputResult::Ok;
}

InputResult InputSystem::Create(std::unique_ptr<InputSystem>* system) {
    if (!system)
        return InputResult::InvalidParam;
    StartSdlInput();
    system->reset(new InputSystem());
    return InputResult::Ok;
}

InputSystem::~InputSystem() = default;

InputResult InputSystem::EnumAttachedJoysticks(const std::function<bool(const AttachedJoystick&)>& visit) {
    // Copied under the lock and visited after it, so a visitor may create devices while the hub's
    // list changes. With no joystick attached the result is Ok and nothing is visited.
    std::vector<AttachedJoystick> attached;
    {
        InputHub& hub = InputHub::Instance();
        Lock lock(hub.mutex);
        for (const InputHub::Joystick& j : hub.joysticks)
            attached.push_back({j.id, j.description.instanceName, j.description.productName});
    }
    for (const AttachedJoystick& a : attached)
        if (!visit(a))
            break;
    return InputResult::Ok;
}

InputResult InputSystem::CreateDevice(InputDeviceId id, std::unique_ptr<InputDevice>* device) {
    if (!device)
        return InputResult::InvalidParam;
    InputHub& hub = InputHub::Instance();
    // Held from the look-up to the registration, so the joystick cannot leave the list in between.
    // The constructor locks the same mutex again, as does the destructor of a device that `reset`
    // replaces, which works because it is recursive.
    Lock lock(hub.mutex);
    if (id != kSystemKeyboard && id != kSystemMouse && !hub.FindJoystick(id))
        return InputResult::DeviceNotRegistered;
    device->reset(new InputDevice(hub, id));
    return InputResult::Ok;
}

} // namespace plat
