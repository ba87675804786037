#pragma once
// Keyboard, mouse and joysticks as the game reads them. The system keyboard and
// mouse deliver buffered items (one per key or button change, one per axis
// motion); joysticks are polled as a whole state. Devices must be acquired and
// a foreground-only device loses its acquisition when the game's window loses
// the focus, after which the next read answers "input lost" and the reader
// acquires again. Codes, offsets, value ranges and result codes are the ones
// of the DirectInput 5 generation, so the game's tables apply unchanged:
// - keyboard: 256 keys numbered by PC scan code (extended keys + 0x80),
//   state byte 0x80 when down, buffered items with the key code as offset;
// - mouse: relative axes at offsets 0, 4, 8, buttons at 12-15 (0x80 down);
// - joystick: the 80-byte JoystickState, axes and sliders 0..65535, POV hats in
//   hundredths of a degree clockwise from north (0xFFFF in the low word when
//   centred), buttons 0x80 when down.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat {

// Result of a device call. Success codes have the top bit clear.
enum class InputResult : uint32_t {
    Ok = 0,
    NoEffect = 1,       // already acquired / nothing to do
    BufferOverflow = 1, // items were lost since the last read; the delivered ones are valid
    OldVersion = 0x8007047E,
    BetaVersion = 0x80070481,
    BadDriverVersion = 0x80070077,
    DeviceNotRegistered = 0x80040154,
    NotFound = 0x80070002,
    InvalidParam = 0x80070057,
    NoInterface = 0x80004002,
    Generic = 0x80004005,
    OutOfMemory = 0x8007000E,
    Unsupported = 0x80004001,
    NotInitialized = 0x80070015,
    AlreadyInitialized = 0x800704DF,
    NoAggregation = 0x80040110,
    InputLost = 0x8007001E,
    Acquired = 0x800700AA,
    NotAcquired = 0x8007000C,
    OtherHasPriority = 0x80070005,
    InsufficientPrivileges = 0x80040200,
    DeviceFull = 0x80040201,
    MoreData = 0x80040202,
    NotDownloaded = 0x80040203,
    HasEffects = 0x80040204,
    NotExclusiveAcquired = 0x80040205,
    IncompleteEffect = 0x80040206,
    NotBuffered = 0x80040207,
    EffectPlaying = 0x80040208,
};

inline bool Failed(InputResult r) { return (uint32_t(r) & 0x80000000u) != 0; }

// Which device to open: the system keyboard, the system mouse, or a joystick
// by the id its enumeration gave.
using InputDeviceId = uint32_t;
constexpr InputDeviceId kSystemKeyboard = 1;
constexpr InputDeviceId kSystemMouse = 2;

// The window whose focus decides whether foreground-only devices may be read.
using InputWindow = void*;

// One buffered item.
struct InputItem {
    uint32_t offset;    // key code, or byte offset of the mouse axis or button
    uint32_t data;      // 0x80 / 0 for keys and buttons; signed relative motion for axes
    uint32_t timeStamp; // TimeGetTime() when it happened
    uint32_t sequence;  // program-wide order of items across devices
};
static_assert(sizeof(InputItem) == 16);

constexpr int kKeyCount = 256;
constexpr uint8_t kDown = 0x80;

struct MouseState {
    int32_t x, y, z;    // relative motion since the previous state read
    uint8_t buttons[4]; // 0x80 when down
};
static_assert(sizeof(MouseState) == 16);
constexpr uint32_t kMouseOffsetX = 0, kMouseOffsetY = 4, kMouseOffsetZ = 8, kMouseOffsetButton0 = 12;
// Relative wheel motion of one notch.
constexpr int32_t kWheelNotch = 120;

constexpr int kJoystickButtons = 32;
constexpr int kJoystickPovs = 4;
constexpr int32_t kAxisMax = 65535;
constexpr uint32_t kPovCentred = 0xFFFFFFFFu;

struct JoystickState {
    int32_t x, y, z;    // position axes, 0..65535, 32767/32768 centred
    int32_t rx, ry, rz; // rotation axes
    int32_t slider[2];
    uint32_t pov[kJoystickPovs]; // hundredths of a degree, or kPovCentred
    uint8_t buttons[kJoystickButtons];
};
static_assert(sizeof(JoystickState) == 80);
static_assert(offsetof(JoystickState, pov) == 32 && offsetof(JoystickState, buttons) == 48);

// A centred, released joystick.
JoystickState RestingJoystickState();

enum class JoystickObjectType { XAxis, YAxis, ZAxis, XRotation, YRotation, ZRotation, Slider, Button, Pov };
// Filters for EnumObjects.
constexpr uint32_t kObjectsAxes = 1, kObjectsButtons = 2, kObjectsPovs = 4, kObjectsAll = 7;

struct JoystickObject {
    JoystickObjectType type;
    uint32_t offset;   // byte offset of its value in JoystickState
    uint32_t flags;    // aspect and feature bits, as the diagnostic traces read them
    std::string name;
};

struct JoystickCaps {
    uint32_t axes = 0;
    uint32_t buttons = 0;
    uint32_t povs = 0;
    bool forceFeedback = false;
};

struct AttachedJoystick {
    InputDeviceId id;
    std::string instanceName;
    std::string productName;
};

class InputHub;

// One opened device. Any thread may call it; calls are serialised inside.
class InputDevice {
public:
    ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // Items kept between reads; 0 (the start) means unbuffered.
    InputResult SetBufferSize(uint32_t items);
    // Non-exclusive use tied to `window`; foreground-only devices are read
    // only while the window has the focus.
    InputResult SetCooperation(InputWindow window, bool foregroundOnly);
    // Ok when newly acquired, NoEffect when already acquired, OtherHasPriority
    // while a foreground-only device's window lacks the focus.
    InputResult Acquire();
    InputResult Unacquire();
    // Takes up to *count buffered items, oldest first, and stores how many it took.
    InputResult GetItems(InputItem* items, uint32_t* count);
    // Discards every buffered item.
    InputResult Flush();
    // The immediate state: 256 bytes (keyboard), MouseState or JoystickState.
    InputResult GetState(void* state, size_t size);
    // Joysticks: refreshes the state. The others: NoEffect.
    InputResult Poll();
    InputResult GetCapabilities(JoystickCaps* caps);
    // Calls `visit` for each object of the kinds in `filter` until it returns false.
    InputResult EnumObjects(uint32_t filter, const std::function<bool(const JoystickObject&)>& visit);

private:
    friend class InputSystem;
    InputDevice(InputHub& hub, InputDeviceId id);
    InputResult NotReadable();
    InputHub& hub_;
    InputDeviceId id_;
    struct Buffer;
    std::unique_ptr<Buffer> buffer_;
    friend class InputHub;
};

// The program's entry to its input devices. The backend is chosen at start:
// SDL2 (keyboard, mouse, joysticks and game controllers) with a display, the
// scripted feed (InputFeed.h) headless or when MERIDANE_HEADLESS=1.
class InputSystem {
public:
    // Starts the backend; the devices exist from here on.
    static InputResult Create(std::unique_ptr<InputSystem>* system);
    ~InputSystem();

    // The joysticks attached now, in the order they were attached.
    InputResult EnumAttachedJoysticks(const std::function<bool(const AttachedJoystick&)>& visit);
    InputResult CreateDevice(InputDeviceId id, std::unique_ptr<InputDevice>* device);

private:
    InputSystem() = default;
};

// Main thread, once per pass of the render loop: moves the window system's
// keyboard, mouse and joystick events into the device buffers and follows the
// main window's focus. It takes only input events from SDL's queue, so it runs
// before the loop drains the rest (window events). Does nothing on the
// scripted backend.
void PumpInputEvents();

} // namespace plat
