/*
 * Turns SDL events into InputFeed calls and keeps the SDL handles of the attached sticks. A stick
 * is opened either as a game controller or as a plain joystick, described to the feed, and filed
 * in Sticks() under SDL's instance id, which later events carry; the entry leads to the feed's own
 * id. PumpInputEvents sets the focus first, then takes input events from SDL's queue and passes
 * them to HandleSdlInputEvent. Sticks() has no lock of its own, so opening, closing and event
 * handling belong on one thread.
 */
#include "platform/input/SdlInput.h"

#include <map>

#include "platform/input/InputFeed.h"
#include "platform/sys/Log.h"
#include "platform/sys/MessageBox.h"

namespace plat {

namespace {

// One opened SDL device. Game controllers are opened as such (their raw
// joystick events are then ignored); other joysticks as plain joysticks.
struct SdlStick {
    InputDeviceId id;
    // Exactly one of the two handles is set once the stick is filed; PlainStick and
    // ControllerStick tell the kinds apart by it.
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;
    int buttonIndex[SDL_CONTROLLER_BUTTON_MAX]; // controller button -> our button, -1 when none
    bool dpad[4] = {};                          // up, right, down, left
};

std::map<SDL_JoystickID, SdlStick>& Sticks() {
    static std::map<SDL_JoystickID, SdlStick> sticks;
    return sticks;
}

bool& SdlStarted() {
    static bool started = false;
    return started;
}

// Shifts the signed range onto 0..65535: -32768 becomes 0, a centred 0 becomes 32768 and 32767
// becomes 65535.
int32_t FullAxis(int16_t v) { return int32_t(v) + 32768; }
// Triggers rest at 0 and reach 32767.
int32_t TriggerAxis(int16_t v) { return v <= 0 ? 0 : int32_t(int64_t(v) * kAxisMax / 32767); }

// Opposite directions held together, such as up and down, form a hat value PovFromHat has no case
// for, so the result is centred.
uint32_t PovFromDirections(bool up, bool right, bool down, bool left) {
    uint8_t hat = 0;
    hat |= up ? SDL_HAT_UP : 0;
    hat |= right ? SDL_HAT_RIGHT : 0;
    hat |= down ? SDL_HAT_DOWN : 0;
    hat |= left ? SDL_HAT_LEFT : 0;
    return PovFromHat(hat);
}

void ControllerAxis(const SdlStick& stick, int axis, int16_t value);
int32_t* AxisSlot(JoystickState& s, int index);

// The description is built in two parts: StandardJoystick supplies six axes and one hat, and the
// loop then appends the buttons this controller really has. The directional pad becomes the hat,
// so its buttons are left out.
void OpenController(int index) {
    SDL_GameController* controller = SDL_GameControllerOpen(index);
    if (!controller)
        return;
    SdlStick stick;
    stick.controller = controller;
    const char* name = SDL_GameControllerName(controller);
    using T = JoystickObjectType;
    // Sticks as X/Y and rotation X/Y, the triggers as Z and rotation Z.
    InputFeed::JoystickDescription d =
        InputFeed::StandardJoystick(name ? name : "Game controller", {T::XAxis, T::YAxis, T::ZAxis, T::XRotation, T::YRotation, T::ZRotation}, 0, 1);
    int buttons = 0;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        stick.buttonIndex[b] = -1;
        const bool dpad = b >= SDL_CONTROLLER_BUTTON_DPAD_UP && b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
        if (dpad || buttons == kJoystickButtons || !SDL_GameControllerHasButton(controller, SDL_GameControllerButton(b)))
            continue;
        // Buttons are numbered without gaps. A controller with A, B, X, Y, Back and Start but no
        // Guide has Start as SDL button 6 and as our button 5.
        stick.buttonIndex[b] = buttons;
        const char* buttonName = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(b));
        d.objects.push_back({T::Button, uint32_t(offsetof(JoystickState, buttons) + buttons), 0, buttonName ? buttonName : "Button"});
        ++buttons;
    }
    // The id must be set before the axes are read, since ControllerAxis finds the state through
    // it.
    stick.id = InputFeed::AttachJoystick(d);
    // The state starts as the device is now (triggers rest at one end).
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
        ControllerAxis(stick, a, SDL_GameControllerGetAxis(controller, SDL_GameControllerAxis(a)));
    const SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    Sticks()[instance] = stick;
    Log("game controller attached: %.60s", d.instanceName.c_str());
}

void OpenJoystick(int index) {
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick)
        return;
    SdlStick stick;
    stick.joystick = joystick;
    using T = JoystickObjectType;
    // Follows the same order as AxisSlot, so axis number a is described at the offset where its
    // value is written. Axes past the eighth have no place in JoystickState and are ignored.
    static const T kAxisOrder[] = {T::XAxis, T::YAxis, T::ZAxis, T::XRotation, T::YRotation, T::ZRotation, T::Slider, T::Slider};
    std::vector<T> axes;
    for (int a = 0; a < SDL_JoystickNumAxes(joystick) && a < 8; ++a)
        axes.push_back(kAxisOrder[a]);
    const char* name = SDL_JoystickName(joystick);
    stick.id = InputFeed::AttachJoystick(InputFeed::StandardJoystick(
        name ? name : "Joystick", axes, SDL_JoystickNumButtons(joystick), SDL_JoystickNumHats(joystick)));
    // Events report only changes, so the position at the moment of opening is read directly;
    // otherwise a lever left off centre would read as resting until it moved.
    InputFeed::UpdateJoystick(stick.id, [joystick](JoystickState& s) {
        for (int a = 0; a < SDL_JoystickNumAxes(joystick) && a < 8; ++a)
            *AxisSlot(s, a) = FullAxis(SDL_JoystickGetAxis(joystick, a));
        for (int h = 0; h < SDL_JoystickNumHats(joystick) && h < kJoystickPovs; ++h)
            s.pov[h] = PovFromHat(SDL_JoystickGetHat(joystick, h));
        for (int b = 0; b < SDL_JoystickNumButtons(joystick) && b < kJoystickButtons; ++b)
            s.buttons[b] = SDL_JoystickGetButton(joystick, b) ? kDown : 0;
    });
    Sticks()[SDL_JoystickInstanceID(joystick)] = stick;
    Log("joystick attached: %.60s", name ? name : "Joystick");
}

// The same device can arrive twice, from the scan in AttachSdlJoysticks and from SDL's own added
// event. The instance id, which stays with a device while it is connected, shows that it is
// already open; the index can shift.
void OpenDevice(int index) {
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
    if (Sticks().count(instance))
        return;
    if (SDL_IsGameController(index))
        OpenController(index);
    else
        OpenJoystick(index);
}

// An instance that was not opened is ignored. The entry is erased last because the handles to
// close are read from it.
void CloseDevice(SDL_JoystickID instance) {
    auto it = Sticks().find(instance);
    if (it == Sticks().end())
        return;
    InputFeed::DetachJoystick(it->second.id);
    if (it->second.controller)
        SDL_GameControllerClose(it->second.controller);
    if (it->second.joystick)
        SDL_JoystickClose(it->second.joystick);
    Sticks().erase(it);
}

int32_t* AxisSlot(JoystickState& s, int index) {
    int32_t* const slots[] = {&s.x, &s.y, &s.z, &s.rx, &s.ry, &s.rz, &s.slider[0], &s.slider[1]};
    return index >= 0 && index < 8 ? slots[index] : nullptr;
}

// Sticks use the full range with the centre in the middle, while triggers start at 0, so z and rz
// rest at 0 and not at half.
void ControllerAxis(const SdlStick& stick, int axis, int16_t value) {
    InputFeed::UpdateJoystick(stick.id, [&](JoystickState& s) {
        switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: s.x = FullAxis(value); break;
        case SDL_CONTROLLER_AXIS_LEFTY: s.y = FullAxis(value); break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: s.z = TriggerAxis(value); break;
        case SDL_CONTROLLER_AXIS_RIGHTX: s.rx = FullAxis(value); break;
        case SDL_CONTROLLER_AXIS_RIGHTY: s.ry = FullAxis(value); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: s.rz = TriggerAxis(value); break;
        default: break;
        }
    });
}

void ControllerButton(SdlStick& stick, int button, bool down) {
    if (button >= SDL_CONTROLLER_BUTTON_DPAD_UP && button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT) {
        // With up already held, pressing left gives table index 2, so dpad[3] is set; up and left
        // together then make 31500.
        static const int kDirection[] = {0, 2, 3, 1}; // SDL's up, down, left, right -> up, right, down, left
        stick.dpad[kDirection[button - SDL_CONTROLLER_BUTTON_DPAD_UP]] = down;
        const uint32_t pov = PovFromDirections(stick.dpad[0], stick.dpad[1], stick.dpad[2], stick.dpad[3]);
        InputFeed::UpdateJoystick(stick.id, [&](JoystickState& s) { s.pov[0] = pov; });
        return;
    }
    // A button that got no number when the controller was opened has -1 here and is dropped.
    if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX || stick.buttonIndex[button] < 0)
        return;
    const int index = stick.buttonIndex[button];
    InputFeed::UpdateJoystick(stick.id, [&](JoystickState& s) { s.buttons[index] = down ? kDown : 0; });
}

// A plain joystick's event, or null for a device opened as a game controller.
SdlStick* PlainStick(SDL_JoystickID instance) {
    auto it = Sticks().find(instance);
    return it != Sticks().end() && it->second.joystick ? &it->second : nullptr;
}

SdlStick* ControllerStick(SDL_JoystickID instance) {
    auto it = Sticks().find(instance);
    return it != Sticks().end() && it->second.controller ? &it->second : nullptr;
}

// The game's order puts right before middle, unlike SDL's numbering. Other buttons give -1, which
// MouseButtonChanged ignores.
int MouseButtonIndex(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
    }
}

} // namespace

// Only the eight directions and their 45-degree steps have a value; a released hat or any other
// combination of bits is centred.
uint32_t PovFromHat(uint8_t hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentred;
    }
}

void StartSdlInput() {
    if (SdlStarted() || IsHeadless())
        return;
    // Set before the start is tried, so a failure is logged once and not repeated by later calls.
    SdlStarted() = true;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        Log("no joystick support: %.60s", SDL_GetError());
        return;
    }
    AttachSdlJoysticks();
}

void AttachSdlJoysticks() {
    // SDL_NumJoysticks is negative on an error, and the loop then does not run.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        OpenDevice(i);
}

// True means the event is of an input kind, even when nothing was fed, as for a key without a code
// or a stick that is not open.
bool HandleSdlInputEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (const uint8_t code = KeyCodeFromScancode(e.key.keysym.scancode))
            InputFeed::KeyChanged(code, e.type == SDL_KEYDOWN);
        return true;
    case SDL_MOUSEMOTION:
        // The renderer has already mapped the place onto the frame's pixels.
        InputFeed::PointerAt(e.motion.x, e.motion.y);
        InputFeed::MouseMoved(e.motion.xrel, e.motion.yrel, 0);
        return true;
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports the opposite sign, so it is turned back: y = -2 gives -240
        // normally and 240 when flipped.
        const int32_t notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        InputFeed::MouseMoved(0, 0, notches * kWheelNotch);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        InputFeed::MouseButtonChanged(MouseButtonIndex(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
        return true;
    case SDL_JOYAXISMOTION:
        // A game controller also sends raw joystick events. PlainStick returns null for those, so
        // they cannot overwrite the state its controller events keep.
        if (SdlStick* s = PlainStick(e.jaxis.which))
            InputFeed::UpdateJoystick(s->id, [&](JoystickState& st) {
                if (int32_t* slot = AxisSlot(st, e.jaxis.axis))
                    *slot = FullAxis(e.jaxis.value);
            });
        return true;
    case SDL_JOYHATMOTION:
        if (SdlStick* s = PlainStick(e.jhat.which); s && e.jhat.hat < kJoystickPovs)
            InputFeed::UpdateJoystick(s->id, [&](JoystickState& st) { st.pov[e.jhat.hat] = PovFromHat(e.jhat.value); });
        return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (SdlStick* s = PlainStick(e.jbutton.which); s && e.jbutton.button < kJoystickButtons)
            InputFeed::UpdateJoystick(s->id, [&](JoystickState& st) {
                st.buttons[e.jbutton.button] = e.type == SDL_JOYBUTTONDOWN ? kDown : 0;
            });
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (SdlStick* s = ControllerStick(e.caxis.which))
            ControllerAxis(*s, e.caxis.axis, e.caxis.value);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (SdlStick* s = ControllerStick(e.cbutton.which))
            ControllerButton(*s, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    case SDL_JOYDEVICEADDED:
        // In an added event `which` is a device index, but in a removed event it is an instance
        // id; hence OpenDevice takes the one and CloseDevice the other.
        if (SdlStarted())
            OpenDevice(e.jdevice.which);
        return true;
    case SDL_JOYDEVICEREMOVED:
        CloseDevice(e.jdevice.which);
        return true;
    default:
        // Other joystick and controller events, such as touchpad and sensor ones, are claimed as
        // input but feed nothing.
        return e.type >= SDL_JOYAXISMOTION && e.type <= SDL_CONTROLLERSENSORUPDATE;
    }
}

void PumpInputEvents() {
    // SDL_WasInit returns the started subsystems among those asked for, so either one is enough to
    // go on.
    if (IsHeadless() || !SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK))
        return;
    SDL_PumpEvents();
    // The focus is settled before the events are fed: after a loss, keys and mouse events still
    // queued are dropped by the feed. Without video there is no window to ask, so the focus stays
    // as it was.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        InputFeed::SetFocus(SDL_GetKeyboardFocus() != nullptr);
    // Only input events are taken; window events stay for the window's own pump.
    static const std::pair<Uint32, Uint32> kRanges[] = {
        {SDL_KEYDOWN, SDL_KEYUP},
        {SDL_MOUSEMOTION, SDL_MOUSEWHEEL},
        {SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE},
    };
    SDL_Event events[64];
    // Each range is emptied in batches of up to 64 before the next begins, so within a pass
    // keyboard events are fed ahead of mouse events.
    for (const auto& [first, last] : kRanges) {
        int n;
        while ((n = SDL_PeepEvents(events, 64, SDL_GETEVENT, first, last)) > 0)
            for (int i = 0; i < n; ++i)
                HandleSdlInputEvent(events[i]);
    }
}

} // namespace plat
