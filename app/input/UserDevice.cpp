/*
 * Reads buffered keyboard and mouse items and turns them into generic input events according to a
 * binding table. Both Poll methods drain their device through ReadBufferedItem, which reacquires a
 * lost device, then choose an event id and value and pass the result to Send, which hands it to
 * the manager with the table's routing for that id. The modifier state is shared: keyboard polling
 * updates it and mouse events carry it too. Init must have created the device before anything is
 * read. Detection and flushing drain the same buffer, so items they take never reach Poll.
 */
#include "app/input/UserDevice.h"

#include <cstring>

#include "app/input/UserDeviceManager.h"
#include "foundation/Assert.h"
#include "foundation/InputReceivers.h"
#include "foundation/ThreadQueue.h"
#include "foundation/Trace.h"

namespace {

// Shared by every keyboard: written by the input thread only.
KeyModifiers modifiers;

// Mouse items by byte offset in the mouse state.
constexpr int mouseEnumLookup[16] = {
    MIE_XAXIS,   MIE_INVALID, MIE_INVALID, MIE_INVALID, MIE_YAXIS,   MIE_INVALID, MIE_INVALID, MIE_INVALID,
    MIE_ZAXIS,   MIE_INVALID, MIE_INVALID, MIE_INVALID, MIE_BUTTON1, MIE_BUTTON2, MIE_BUTTON3, MIE_BUTTON4,
};

// The buffer size both Init methods request; reading still fetches one item per call.
constexpr int kBufferedItems = 64;

bool Pressed(const plat::InputItem& item) { return (item.data & plat::kDown) != 0; }

// Reads one buffered item, acquiring the device again after it lost its input.
bool ReadBufferedItem(plat::InputDevice& device, plat::InputItem* data) {
    using plat::InputResult;
    // Goes in as the number of items wanted and comes back as the number read, so an Ok result
    // with 0 means an empty buffer and ends the callers' loops.
    uint32_t count = 1;
    InputResult result = device.GetItems(data, &count);
    if (result == InputResult::InputLost || result == InputResult::NotAcquired) {
        const InputResult acquired = device.Acquire();
        // NoEffect is accepted like Ok. There is one retry after this; if it fails too, the
        // function returns false without a trace.
        if (acquired != InputResult::Ok && acquired != InputResult::NoEffect)
            return false;
        // Set again because the failed call may have changed it.
        count = 1;
        result = device.GetItems(data, &count);
        if (result != InputResult::Ok)
            return false;
    } else if (result != InputResult::Ok) {
        TraceDirectInputError(result);
        return false;
    }
    return count != 0;
}

} // namespace

// Compares the result as an unsigned 32-bit code. Where several error names share one code, as
// with 0x80070005, the text lists them together. The texts carry their own newline because the
// format string has none.
void TraceDirectInputError(plat::InputResult result) {
    const char* text;
    switch (uint32_t(result)) {
    case 0: text = "ok\n"; break;
    case 0x8007047E: text = "DIERR_OLDDIRECTINPUTVERSION\n"; break;
    case 0x80070481: text = "DIERR_BETADIRECTINPUTVERSION\n"; break;
    case 0x80070077: text = "DIERR_BADDRIVERVER\n"; break;
    case 0x80040154: text = "DIERR_DEVICENOTREG\n"; break;
    case 0x80070002: text = "DIERR_NOTFOUND or DIERR_OBJECTNOTFOUND\n"; break;
    case 0x80070057: text = "DIERR_INVALIDPARAM\n"; break;
    case 0x80004002: text = "DIERR_NOINTERFACE\n"; break;
    case 0x80004005: text = "DIERR_GENERIC\n"; break;
    case 0x8007000E: text = "DIERR_OUTOFMEMORY\n"; break;
    case 0x80004001: text = "DIERR_UNSUPPORTED\n"; break;
    case 0x80070015: text = "DIERR_NOTINITIALIZED\n"; break;
    case 0x800704DF: text = "DIERR_ALREADYINITIALIZED\n"; break;
    case 0x80040110: text = "DIERR_NOAGGREGATION\n"; break;
    case 0x8007001E: text = "INPUTLOST\n"; break;
    case 0x800700AA: text = "DIERR_ACQUIRED\n"; break;
    case 0x8007000C: text = "DIERR_NOTACQUIRED\n"; break;
    case 0x80070005: text = "DIERR_HANDLEEXISTS or DIERR_READONLY or DIERR_OTHERAPPHASPRIO\n"; break;
    case 0x80040200: text = "DIERR_INSUFFICIENTPRIVS\n"; break;
    case 0x80040201: text = "DIERR_DEVICEFULL\n"; break;
    case 0x80040202: text = "DIERR_MOREDATA\n"; break;
    case 0x80040203: text = "DIERR_NOTDOWNLOADED\n"; break;
    case 0x80040204: text = "DIERR_HASEFFECTS\n"; break;
    case 0x80040205: text = "DIERR_NOTEXCLUSIVEACQUIRED\n"; break;
    case 0x80040206: text = "DIERR_INCOMPLETEEFFECT\n"; break;
    case 0x80040207: text = "DIERR_NOTBUFFERED\n"; break;
    case 0x80040208: text = "DIERR_EFFECTPLAYING\n"; break;
    default: text = "unrecognized error code\n"; break;
    }
    DebugTrace("DirectInput error: %s", text);
}

// The descriptor is a local parameter that ends with this call, so the message is given a block
// from NewMessageBlock instead of its address.
void PostInputEvent(InputDescriptor desc) {
    InputReceivers::PostToApp(APP_MSG_KEY_CATCH, NewMessageBlock(&desc),
                              sizeof(InputDescriptor), 1);
}

plat::InputSystem* UserDevice::GetDirectInput() const { return manager->GetDirectInput(); }
plat::InputWindow UserDevice::GetHwnd() const { return manager->GetHwnd(); }

// The event id indexes the table unchecked, so callers must rule out invalid ids first.
void UserDevice::Send(const GenericInputEvent& event, const InputBindingTable& bindings) const {
    const InputBindingTable::Generic& entry = bindings.generic[event.gie];
    manager->ProcessInputEvent(event, entry.toApp, entry.toSim);
}

// ---- keyboard ----

UserDeviceKeyboard::~UserDeviceKeyboard() {
    // The pointer may be null when no device was created.
    if (keyboard)
        keyboard->Unacquire();
}

// The device comes first because the other two calls go through it. It is not acquired here:
// ReadBufferedItem does that when a read reports NotAcquired.
bool UserDeviceKeyboard::Init(plat::InputDeviceId guid) {
    VERIFY_INPUT(GetDirectInput()->CreateDevice( guid, &keyboard ));
    VERIFY_INPUT(keyboard->SetCooperation( GetHwnd(), true ));
    VERIFY_INPUT(keyboard->SetBufferSize( kBufferedItems ));
    return true;
}

bool UserDeviceKeyboard::ReadState(plat::InputItem* data) { return ReadBufferedItem(*keyboard, data); }

// Modifier keys just update the shared state and send no event, even if the table binds them. For
// other keys the character classes are tried first, then the key's own binding; a key matching
// none is dropped.
void UserDeviceKeyboard::Poll(const InputBindingTable& bindings) {
    plat::InputItem data;
    while (ReadState(&data)) {
        const int key = int(data.offset);
        const bool pressed = Pressed(data);
        switch (key) {
        case DIK_LSHIFT: modifiers.leftShift = pressed; continue;
        case DIK_RSHIFT: modifiers.rightShift = pressed; continue;
        case DIK_LCONTROL: modifiers.leftControl = pressed; continue;
        case DIK_RCONTROL: modifiers.rightControl = pressed; continue;
        // Follows the key being held, like the others: releasing it clears the flag.
        case DIK_CAPITAL: modifiers.capsLock = pressed; continue;
        default: break;
        }
        modifiers.shifted = modifiers.leftShift || modifiers.rightShift || modifiers.capsLock;
        const bool shifted = modifiers.shifted;

        GenericInputEvent event;
        // The character classes take presses only. With the alphabetic class in use, pressing A
        // while left shift is held sends GIE_ALPHABETIC with the shifted character; releasing A
        // goes on to the key's own binding and sends 0 if there is one.
        if (bindings.generic[GIE_NUMERIC].inUse && pressed && DikIsDigit(key, shifted)) {
            event.gie = GIE_NUMERIC;
            // The shift state was already weighed by DikIsDigit, so the plain digit is wanted
            // here.
            event.value.asInt = DikToAscii(key, false);
        } else if (bindings.generic[GIE_ALPHABETIC].inUse && pressed && DikIsAlpha(key)) {
            event.gie = GIE_ALPHABETIC;
            event.value.asInt = DikToAscii(key, shifted);
        } else if (bindings.generic[GIE_SPECIALCHARS].inUse && pressed && DikIsSymbol(key, shifted)) {
            event.gie = GIE_SPECIALCHARS;
            event.value.asInt = DikToAscii(key, shifted);
        } else if (bindings.key[key].bound) {
            event.gie = bindings.key[key].gie;
            event.value.pressed = pressed ? 1 : 0;
        } else {
            continue;
        }
        // Must come before the id is used as an index, below and in Send.
        if (event.gie <= GIE_INVALID || event.gie >= GIE_MAX)
            continue; // a table entry naming no event routes nowhere
        event.modifiers = modifiers;
        event.view = bindings.generic[event.gie].layer;
        Send(event, bindings);
    }
}

// Reports presses as raw key codes without looking at bindings; releases are dropped. Modifier
// keys are reported like any other key and do not change the shared modifier state.
void UserDeviceKeyboard::DetectInput(int) {
    plat::InputItem data;
    while (ReadState(&data))
        if (Pressed(data))
            PostInputEvent({DEVICE_KEYBOARD, int32_t(data.offset)});
}

void UserDeviceKeyboard::Unacquire() {
    ASSERT(keyboard);
    keyboard->Unacquire();
}

// The read itself discards the item, so the loop body is empty. Discarded modifier items do not
// update the shared state; ClearModifiers resets that separately.
void UserDeviceKeyboard::FlushInput() {
    plat::InputItem data;
    while (ReadState(&data)) {
    }
}

// Asks for the key's current state instead of reading buffered items, so Poll loses nothing. The
// result of Acquire is not checked, as a failure shows in GetState; `down` is written only when
// true is returned.
bool UserDeviceKeyboard::IsKeyDown(int dik, bool* down) {
    ASSERT(keyboard);
    keyboard->Acquire();
    // The index is masked to 0..255 (0x11E reads entry 0x1E), so kKeyCount must be at least 256.
    uint8_t state[plat::kKeyCount];
    if (keyboard->GetState(state, sizeof state) != plat::InputResult::Ok)
        return false;
    *down = (state[dik & 0xFF] & plat::kDown) != 0;
    return true;
}

KeyModifiers UserDeviceKeyboard::GetModifiers() { return modifiers; }

// A modifier still held at this moment counts as up until its next item arrives.
void UserDeviceKeyboard::ClearModifiers() { modifiers = {}; }

// ---- mouse ----

UserDeviceMouse::~UserDeviceMouse() {
    if (mouse)
        mouse->Unacquire();
}

bool UserDeviceMouse::Init(plat::InputDeviceId guid) {
    VERIFY_INPUT(GetDirectInput()->CreateDevice( guid, &mouse ));
    VERIFY_INPUT(mouse->SetCooperation( GetHwnd(), true ));
    VERIFY_INPUT(mouse->SetBufferSize( kBufferedItems ));
    return true;
}

bool UserDeviceMouse::ReadState(plat::InputItem* data) { return ReadBufferedItem(*mouse, data); }

void UserDeviceMouse::Poll(const InputBindingTable& bindings) {
    plat::InputItem data;
    while (ReadState(&data)) {
        // Axes take four bytes each from offsets 0, 4 and 8, buttons one byte each from 12 to 15:
        // offset 13 gives MIE_BUTTON2, while offset 5 gives MIE_INVALID and fails the second
        // assertion.
        ASSERT(data.offset < sizeof(mouseEnumLookup)/sizeof(mouseEnumLookup[0]));
        const int mie = mouseEnumLookup[data.offset];
        ASSERT(mie != MIE_INVALID);
        const InputBindingTable::Input& mouseData = bindings.mouse[mie];
        if (!mouseData.bound)
            continue;
        ASSERT(mouseData.gie != GIE_INVALID);
        GenericInputEvent event;
        event.gie = mouseData.gie;
        // The table, not the mouse item, decides how the data is read. An axis takes it as a
        // signed number, so 0xFFFFFFFD becomes -3; anything else becomes 1 or 0.
        if (bindings.generic[mouseData.gie].isAxis)
            event.value.asInt = int32_t(data.data);
        else
            event.value.pressed = Pressed(data) ? 1 : 0;
        // The keyboard's state, so a click can be told from a shift-click.
        event.modifiers = modifiers;
        event.view = bindings.generic[mouseData.gie].layer;
        Send(event, bindings);
    }
}

void UserDeviceMouse::Unacquire() {
    ASSERT(mouse);
    mouse->Unacquire();
}

// Empties the buffer so that earlier movement and clicks are not seen by the next Poll.
void UserDeviceMouse::FlushInput() {
    plat::InputItem data;
    while (ReadState(&data)) {
    }
}
