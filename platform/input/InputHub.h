#pragma once
// Inside platform/input: the one place where fed input meets the opened
// devices. Everything here is guarded by one lock, so the feeders (main
// thread or tests), the input thread and any thread asking for the immediate
// keyboard state can meet.
#include <deque>
#include <mutex>
#include <vector>

#include "platform/input/InputDevice.h"
#include "platform/input/InputFeed.h"

namespace plat {

struct InputDevice::Buffer {
    uint32_t capacity = 0;
    std::deque<InputItem> items;
    bool overflowed = false;
    bool acquired = false;
    bool lost = false; // taken away by a focus loss; reported once by the next read
    bool foregroundOnly = false;
    InputWindow window = nullptr;
    MouseState mouseSinceRead{}; // relative motion for the immediate mouse state
};

class InputHub {
public:
    static InputHub& Instance();

    std::recursive_mutex mutex;

    struct Joystick {
        InputDeviceId id;
        InputFeed::JoystickDescription description;
        JoystickState state;
    };

    bool focused = true;
    uint8_t keys[kKeyCount] = {};
    uint8_t mouseButtons[4] = {};
    bool pointerSeen = false;
    int32_t pointerX = 0, pointerY = 0;
    std::vector<Joystick> joysticks;
    std::vector<InputDevice*> devices;
    uint32_t sequence = 0;
    InputDeviceId nextJoystickId = 0x100;

    Joystick* FindJoystick(InputDeviceId id);
    // Hands one item to every acquired device of `id`.
    void Deliver(InputDeviceId id, uint32_t offset, uint32_t data);
    // Focus lost: acquired foreground-only devices stop and their buffers empty.
    void TakeForegroundDevices();
    void ClearBuffers();
};

} // namespace plat
