#include "platform/input/SdlInput.h"

#include <map>

#include "platform/input/InputFeed.h"
#include "platform/sys/Log.h"
#include "platform/sys/MessageBox.h"

namespace plat {

namespace {

struct KeyMapping {
    SDL_Scancode scancode;
    uint8_t code;
};

// SDL scancodes (USB usages) to PC scan codes, the numbering of the game's key
// tables. Keys on the extended block carry 0x80.
constexpr KeyMapping kKeyMap[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    // Japanese and other national keys.
    {SDL_SCANCODE_INTERNATIONAL2, 0x70}, // katakana/hiragana: kana
    {SDL_SCANCODE_INTERNATIONAL4, 0x79}, // henkan: convert
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, // muhenkan: no convert
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D}, // yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_KP_POWER, 0x90},       // circumflex
    {SDL_SCANCODE_KP_AT, 0x91},
    {SDL_SCANCODE_KP_COLON, 0x92},
    {SDL_SCANCODE_INTERNATIONAL1, 0x93}, // ro: underline
    {SDL_SCANCODE_LANG2, 0x94},          // hanja / eisu: kanji
    {SDL_SCANCODE_STOP, 0x95},
    // The last two keys of the Japanese boards of the time have no key of their
    // own in SDL; they take the two language keys that remain.
    {SDL_SCANCODE_LANG3, 0x96},          // AX
    {SDL_SCANCODE_LANG4, 0x97},          // unlabeled
    {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_COMMA, 0xB3}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD},
};

// One opened SDL device. Game controllers are opened as such (their raw
// joystick events are then ignored); other joysticks as plain joysticks.
struct SdlStick {
    InputDeviceId id;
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

int32_t FullAxis(int16_t v) { return int32_t(v) + 32768; }
// Triggers rest at 0 and reach 32767.
int32_t TriggerAxis(int16_t v) { return v <= 0 ? 0 : int32_t(int64_t(v) * kAxisMax / 32767); }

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
        stick.buttonIndex[b] = buttons;
        const char* buttonName = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(b));
        d.objects.push_back({T::Button, uint32_t(offsetof(JoystickState, buttons) + buttons), 0, buttonName ? buttonName : "Button"});
        ++buttons;
    }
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
    static const T kAxisOrder[] = {T::XAxis, T::YAxis, T::ZAxis, T::XRotation, T::YRotation, T::ZRotation, T::Slider, T::Slider};
    std::vector<T> axes;
    for (int a = 0; a < SDL_JoystickNumAxes(joystick) && a < 8; ++a)
        axes.push_back(kAxisOrder[a]);
    const char* name = SDL_JoystickName(joystick);
    stick.id = InputFeed::AttachJoystick(InputFeed::StandardJoystick(
        name ? name : "Joystick", axes, SDL_JoystickNumButtons(joystick), SDL_JoystickNumHats(joystick)));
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

void OpenDevice(int index) {
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
    if (Sticks().count(instance))
        return;
    if (SDL_IsGameController(index))
        OpenController(index);
    else
        OpenJoystick(index);
}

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
        static const int kDirection[] = {0, 2, 3, 1}; // SDL's up, down, left, right -> up, right, down, left
        stick.dpad[kDirection[button - SDL_CONTROLLER_BUTTON_DPAD_UP]] = down;
        const uint32_t pov = PovFromDirections(stick.dpad[0], stick.dpad[1], stick.dpad[2], stick.dpad[3]);
        InputFeed::UpdateJoystick(stick.id, [&](JoystickState& s) { s.pov[0] = pov; });
        return;
    }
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

uint8_t KeyCodeFromScancode(SDL_Scancode scancode) {
    for (const KeyMapping& m : kKeyMap)
        if (m.scancode == scancode)
            return m.code;
    return 0;
}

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
    SdlStarted() = true;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        Log("no joystick support: %.60s", SDL_GetError());
        return;
    }
    AttachSdlJoysticks();
}

void AttachSdlJoysticks() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        OpenDevice(i);
}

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
        const int32_t notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        InputFeed::MouseMoved(0, 0, notches * kWheelNotch);
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        InputFeed::MouseButtonChanged(MouseButtonIndex(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
        return true;
    case SDL_JOYAXISMOTION:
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
        if (SdlStarted())
            OpenDevice(e.jdevice.which);
        return true;
    case SDL_JOYDEVICEREMOVED:
        CloseDevice(e.jdevice.which);
        return true;
    default:
        return e.type >= SDL_JOYAXISMOTION && e.type <= SDL_CONTROLLERSENSORUPDATE;
    }
}

void PumpInputEvents() {
    if (IsHeadless() || !SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK))
        return;
    SDL_PumpEvents();
    if (SDL_WasInit(SDL_INIT_VIDEO))
        InputFeed::SetFocus(SDL_GetKeyboardFocus() != nullptr);
    // Only input events are taken; window events stay for the window's own pump.
    static const std::pair<Uint32, Uint32> kRanges[] = {
        {SDL_KEYDOWN, SDL_KEYUP},
        {SDL_MOUSEMOTION, SDL_MOUSEWHEEL},
        {SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE},
    };
    SDL_Event events[64];
    for (const auto& [first, last] : kRanges) {
        int n;
        while ((n = SDL_PeepEvents(events, 64, SDL_GETEVENT, first, last)) > 0)
            for (int i = 0; i < n; ++i)
                HandleSdlInputEvent(events[i]);
    }
}

} // namespace plat
