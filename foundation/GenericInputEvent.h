#pragma once
// The records that leave the input thread with every event: the 32-byte
// generic input event (posted to the user interface and the simulation, and
// stored byte for byte in input recordings) and the key modifiers it carries.
#include <cstddef>
#include <cstdint>
#include <cstring>

// Six flags, in this order. `shifted` is either shift key or the caps-lock key
// held (the key itself, not the keyboard's lock state).
struct KeyModifiers {
    bool leftShift;
    bool rightShift;
    bool leftControl;
    bool rightControl;
    bool capsLock;
    bool shifted;
};
static_assert(sizeof(KeyModifiers) == 6);

struct GenericInputEvent {
    int32_t gie;            // GenericInputEventId of the binding that fired
    KeyModifiers modifiers; // cleared for joystick events
    uint8_t unused1[6];
    // 1/0 in the first byte for presses and releases and 0 for POV directions,
    // a character code or relative mouse motion as an int, a joystick axis as
    // a double in -1..1.
    union Value {
        uint8_t pressed;
        int32_t asInt;
        double asDouble;
    } value;
    int32_t view; // index of the user-interface layer that owns the binding
    uint8_t unused2[4];

    // The unused bytes are zero too, so recordings are the same from run to run.
    GenericInputEvent() { std::memset(this, 0, sizeof *this); }
};
static_assert(sizeof(GenericInputEvent) == 32);
static_assert(offsetof(GenericInputEvent, modifiers) == 4);
static_assert(offsetof(GenericInputEvent, value) == 16);
static_assert(offsetof(GenericInputEvent, view) == 24);
