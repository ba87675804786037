#pragma once
// The way input enters the devices. The SDL2 backend calls these from its
// event pump on the main thread; tests and headless runs call them directly
// (the scripted backend). Whatever is fed is seen by the device readers at
// their next read. Nothing counts while the game's window lacks the focus.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/input/InputDevice.h"

namespace plat::InputFeed {

void KeyChanged(uint8_t code, bool down);
// Relative motion; z is the wheel (kWheelNotch per notch).
void MouseMoved(int32_t dx, int32_t dy, int32_t dz);
void MouseButtonChanged(int button, bool down); // button 0..3
// Where the desktop's pointer stands over the game's frame, in the frame's
// pixels (outside it while over a border). A game in a window draws its own
// cursor there, since the motion alone cannot tell where the pointer entered.
void PointerAt(int32_t x, int32_t y);
// False until a pointer has been seen (headless and scripted input have none).
bool PointerPosition(int32_t* x, int32_t* y);

struct JoystickDescription {
    std::string instanceName;
    std::string productName;
    std::vector<JoystickObject> objects;
    bool forceFeedback = false;
};
// A stick with the given axes, `buttons` buttons (at most 32) and `povs` hats
// (at most 4), named as the enumeration shows it.
JoystickDescription StandardJoystick(const std::string& name, const std::vector<JoystickObjectType>& axes,
                                     int buttons, int povs);

InputDeviceId AttachJoystick(const JoystickDescription& description);
void DetachJoystick(InputDeviceId id);
// Changes the attached joystick's state in place.
void UpdateJoystick(InputDeviceId id, const std::function<void(JoystickState&)>& change);

// The game's window gained or lost the focus. Losing it takes every
// foreground-only device away from its reader and releases all keys.
void SetFocus(bool focused);
bool HasFocus();

// Back to the start: no joysticks, keys and buttons up, focus on, nothing buffered, no pointer.
void Reset();

} // namespace plat::InputFeed
