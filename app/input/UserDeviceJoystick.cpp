/*
 * Turns joystick readings into generic input events. Init records which axes and buttons exist.
 * After that Poll, ProcessState and DetectInput each start with ReadNewest, which keeps two
 * readings so that the new one can be compared with the one before. Inputs to report pass through
 * ProcessAxis, ProcessPOV or ProcessButton, where MakeEvent drops the unbound and unrouted ones,
 * and then on to Send. DetectInput bypasses the bindings and posts raw button presses.
 */
#include "app/input/UserDeviceJoystick.h"

#include <algorithm>
#include <cmath>

#include "app/input/UserDeviceManager.h"
#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/Trace.h"

using plat::JoystickObjectType;

UserDeviceJoystick::UserDeviceJoystick(UserDeviceManager* manager) : UserDevice(manager) {}

// The pointer is still null when Init has not run, hence the test; Unacquire() asserts instead.
UserDeviceJoystick::~UserDeviceJoystick() {
    if (joystick)
        joystick->Unacquire();
}

bool UserDeviceJoystick::Init(plat::InputDeviceId guid) {
    VERIFY_INPUT(GetDirectInput()->CreateDevice( guid, &joystick ));
    VERIFY_INPUT(joystick->SetCooperation( GetHwnd(), true ));
    plat::JoystickCaps didcaps;
    VERIFY_INPUT(joystick->GetCapabilities(&didcaps));
    forceFeedback = didcaps.forceFeedback;
    // A slack of 0.0 switches off the slack step in Filter, so force feedback sticks get the plain
    // curve.
    slack = forceFeedback ? 0.0 : TheApplicationSettings().GetJoystickSlackAdjustment();

    Trace(TRACE_USER, " AXIS:");
    VERIFY_INPUT(joystick->EnumObjects( plat::kObjectsAxes, [this](const plat::JoystickObject& object) {
        static const struct {
            JoystickObjectType type;
            int code;
            const char* word;
        } kAxes[] = {
            {JoystickObjectType::XAxis, JIE_XAXIS, "XAXIS"},       {JoystickObjectType::YAxis, JIE_YAXIS, "YAXIS"},
            {JoystickObjectType::ZAxis, JIE_ZAXIS, "ZAXIS"},       {JoystickObjectType::XRotation, JIE_X2AXIS, "X2AXIS"},
            {JoystickObjectType::YRotation, JIE_Y2AXIS, "Y2AXIS"}, {JoystickObjectType::ZRotation, JIE_Z2AXIS, "Z2AXIS"},
            {JoystickObjectType::Slider, JIE_SLIDER, "SLIDER"},
        };
        // An axis type outside the table leaves present unchanged. A slider is marked here too,
        // but Poll and ProcessState read axes through AxisValue, which has no slider value.
        for (const auto& axis : kAxes)
            if (axis.type == object.type) {
                present[axis.code] = true;
                Trace(TRACE_USER, "%s \"%.80s\"", axis.word, object.name.c_str());
            }
        return true;
    } ));

    Trace(TRACE_USER, " BUTTONS:");
    VERIFY_INPUT(joystick->EnumObjects( plat::kObjectsButtons, [this](const plat::JoystickObject& object) {
        ASSERT(object.type == JoystickObjectType::Button);
        // Offset 48 gives code 17 and a count of 1. The range test keeps the index inside present.
        // buttonCount follows the highest offset, not the number of buttons found, so loops up to
        // it also test present to skip gaps.
        const int code = int(object.offset) - 31;
        if (code >= JIE_BUTTON01 && code < JIE_MAX) {
            present[code] = true;
            buttonCount = std::max(buttonCount, object.offset - 47);
        }
        return true;
    } ));

    Trace(TRACE_USER, " POV:");
    VERIFY_INPUT(joystick->EnumObjects( plat::kObjectsPovs, [](const plat::JoystickObject& object) {
        ASSERT(object.type == JoystickObjectType::Pov);
        Trace(TRACE_USER, "      %.80s", object.name.c_str());
        return true;
    } ));

    Trace(TRACE_USER, "nButtons %d\n", buttonCount);
    return true;
}

void UserDeviceJoystick::TraceObjectFlags(uint32_t flags) {
    // The aspect is one value in a four-bit field, not separate bits: 0x300 means ASPECTACCEL, not
    // position plus velocity. The remaining flags are independent and tested one by one.
    switch (flags & 0xF00) {
    case 0x100: Trace(TRACE_USER, "   ASPECTPOSITION"); break;
    case 0x200: Trace(TRACE_USER, "   ASPECTVELOCITY"); break;
    case 0x300: Trace(TRACE_USER, "   ASPECTACCEL"); break;
    case 0x400: Trace(TRACE_USER, "   ASPECTFORCE"); break;
    default: break;
    }
    if (flags & 0xF00)
        Trace(TRACE_USER, "   ASPECTMASK");
    if (flags & 0x1)
        Trace(TRACE_USER, "   FFACTUATOR");
    if (flags & 0x2)
        Trace(TRACE_USER, "   FFEFFECTTRIGGER");
    if (flags & 0x8000)
        Trace(TRACE_USER, "   POLLED");
}

void UserDeviceJoystick::Unacquire() {
    ASSERT(joystick);
    joystick->Unacquire();
}

// Each of the two calls gets one retry after an Acquire. The result of Acquire is not looked at,
// because the repeated call shows whether it helped. On false the contents of *reading must not be
// used.
bool UserDeviceJoystick::PollDevice(plat::JoystickState* reading) {
    if (plat::Failed(joystick->Poll())) {
        joystick->Acquire();
        if (plat::Failed(joystick->Poll()))
            return false;
    }
    if (plat::Failed(joystick->GetState(reading, sizeof *reading))) {
        joystick->Acquire();
        if (plat::Failed(joystick->GetState(reading, sizeof *reading)))
            return false;
    }
    return true;
}

// The new reading overwrites the older slot, and the index flips only on success. After a failed
// read the newest good reading stays in place, and the next success is compared with it. Every
// caller moves the pair on, so a change consumed by one is not seen as a change by the next.
bool UserDeviceJoystick::ReadNewest() {
    ASSERT(jsNewestData==0 || jsNewestData==1);
    const int older = 1 - jsNewestData;
    if (!PollDevice(&state[older]))
        return false;
    jsNewestData = older;
    return true;
}

namespace {
int32_t AxisValue(const plat::JoystickState& s, int code) {
    // The order must match the consecutive codes from JIE_XAXIS to JIE_Z2AXIS; a code outside that
    // range would read past the array.
    const int32_t values[] = {s.x, s.y, s.z, s.rx, s.ry, s.rz};
    return values[code - JIE_XAXIS];
}

// Hats that report any angle (most pads today) take the nearest of the eight
// directions the game knows.
int PovDirection(uint32_t value) {
    // The angle is in hundredths of a degree, and a low word of 0xFFFF means centred. Adding half
    // a sector rounds to the nearest direction: 2249 gives 0 (north), 2250 gives 1, and 33750
    // gives 8, which the final modulo wraps back to north. The direction codes must follow
    // JIE_POVNORTH in clockwise order.
    if ((value & 0xFFFF) == 0xFFFF)
        return JIE_POVCENTERED;
    return JIE_POVNORTH + int(((value % 36000) + 2250) / 4500 % 8);
}
} // namespace

void UserDeviceJoystick::Poll(const InputBindingTable& bindings) {
    if (!ReadNewest())
        return;
    // Both slots start zeroed, so the first successful reading is compared with zeros: an axis
    // resting at mid-range then counts as changed.
    const plat::JoystickState& now = state[jsNewestData];
    const plat::JoystickState& before = state[1 - jsNewestData];
    for (int code = JIE_XAXIS; code <= JIE_Z2AXIS; ++code)
        if (present[code] && AxisValue(now, code) != AxisValue(before, code))
            ProcessAxis(AxisValue(now, code), code, bindings);
    // A hat that moves within one direction fires nothing new.
    if (PovDirection(now.pov[0]) != PovDirection(before.pov[0]))
        ProcessPOV(now.pov[0], bindings);
    for (unsigned n = 0; n < buttonCount; ++n)
        if (present[JIE_BUTTON01 + n] && now.buttons[n] != before.buttons[n])
            ProcessButton(now.buttons[n], JIE_BUTTON01 + int(n), bindings);
}

// Sends each present input whether it changed or not. The reading also becomes the base for the
// next Poll, which therefore reports only what moves after the reset.
void UserDeviceJoystick::ProcessState(const InputBindingTable& bindings) {
    Trace(TRACE_USER, "Joystick::ProcessState()\n");
    if (!ReadNewest())
        return;
    const plat::JoystickState& now = state[jsNewestData];
    for (int code = JIE_XAXIS; code <= JIE_Z2AXIS; ++code)
        if (present[code])
            ProcessAxis(AxisValue(now, code), code, bindings);
    ProcessPOV(now.pov[0], bindings);
    for (unsigned n = 0; n < buttonCount; ++n)
        if (present[JIE_BUTTON01 + n])
            ProcessButton(now.buttons[n], JIE_BUTTON01 + int(n), bindings);
}

void UserDeviceJoystick::DetectInput(int mode) {
    // Leaves before reading when neither joystick bit is set, so the stored pair does not move on.
    if (!(mode & 2) && !(mode & 4))
        return;
    if (!ReadNewest())
        return;
    const plat::JoystickState& now = state[jsNewestData];
    const plat::JoystickState& before = state[1 - jsNewestData];
    for (unsigned n = 0; n < buttonCount; ++n)
        if (now.buttons[n] != before.buttons[n] && (now.buttons[n] & plat::kDown))
            PostInputEvent({DEVICE_JOYSTICK, JIE_BUTTON01 + int32_t(n)});
}

bool UserDeviceJoystick::MakeEvent(int code, const InputBindingTable& bindings, GenericInputEvent* event) const {
    const InputBindingTable::Input& entry = bindings.joystick[code];
    // The gie indexes bindings.generic, so its range is checked first. On success only gie and
    // view are filled in; the caller must set the value before Send.
    if (!entry.bound || entry.gie <= GIE_INVALID || entry.gie >= GIE_MAX)
        return false;
    const InputBindingTable::Generic& generic = bindings.generic[entry.gie];
    if (!generic.toApp && !generic.toSim)
        return false;
    event->gie = entry.gie;
    event->view = generic.layer;
    return true;
}

void UserDeviceJoystick::ProcessAxis(int32_t raw, int code, const InputBindingTable& bindings) const {
    GenericInputEvent event;
    if (!MakeEvent(code, bindings, &event))
        return;
    const InputBindingTable::Generic& generic = bindings.generic[event.gie];
    // Maps 0..65535 to -1..1: raw 0 gives -1 and raw 65535 gives 2 - 1 = 1. Reversed, the same
    // ends give 1 and -1.
    double value = raw / kHalfAxisRange;
    value = generic.reversed ? 1.0 - value : value - 1.0;
    if (generic.filtered)
        value = Filter(value, code);
    event.value.asDouble = value;
    Send(event, bindings);
}

double UserDeviceJoystick::Filter(double x, int code) const {
    const double ax = std::fabs(x);
    // The curve is flat around the centre and steep at the ends. Below 0.5 it is quadratic, above
    // that cubic, and the result is halved up to 0.9, where the factor climbs from 0.5 to 1. So
    // 0.5 gives 0.125 * 0.5 = 0.0625, 0.9 gives 0.729 * 0.5 = 0.3645, and 1 gives 1. The pieces
    // meet without a jump.
    const double m = ax < 0.5 ? 0.5 : ax;
    double y = x > 0 ? x * x * m : -(x * x * m);
    if (ax < 0.9)
        y = 0.5 * y;
    else
        y = y * ((ax - 0.9) * (1.0 - 0.5) / (1.0 - 0.9) + 0.5);
    // Slack pushes the X and Y axes further from the centre; the clamp keeps the result within
    // -1..1.
    if (slack != 0.0 && (code == JIE_XAXIS || code == JIE_YAXIS))
        y = y > 0 ? std::min(y + slack, 1.0) : std::max(y - slack, -1.0);
    return y;
}

void UserDeviceJoystick::ProcessPOV(uint32_t value, const InputBindingTable& bindings) const {
    GenericInputEvent event;
    if (!MakeEvent(PovDirection(value), bindings, &event))
        return;
    // The direction is carried by which input is bound, so pressed is 0 for all of them, centred
    // included. No separate event marks leaving the previous direction.
    event.value.pressed = 0;
    Send(event, bindings);
}

void UserDeviceJoystick::ProcessButton(uint8_t button, int code, const InputBindingTable& bindings) const {
    GenericInputEvent event;
    if (!MakeEvent(code, bindings, &event))
        return;
    event.value.pressed = (button & plat::kDown) ? 1 : 0;
    Send(event, bindings);
}
