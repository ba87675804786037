#pragma once
// The vocabulary of input: generic input events (what bindings map device
// inputs onto and what layers and controllers react to) and the codes and
// names of the device inputs: keys, mouse inputs and joystick inputs.
#include <cstdint>
#include <string>

#include "foundation/GenericInputEventId.h"

enum InputDevice : int32_t {
    DEVICE_KEYBOARD = 1,
    DEVICE_MOUSE = 2,
    DEVICE_JOYSTICK = 3,
};

// One device input: a key, mouse input or joystick input by its code.
struct InputDescriptor {
    int32_t device; // InputDevice
    int32_t data;   // kie, mie or jie by the device
    bool operator==(const InputDescriptor& other) const { return device == other.device && data == other.data; }
};
static_assert(sizeof(InputDescriptor) == 8);

// Keys are numbered by their key code (the scan code, extended keys + 0x80).
enum KeyboardInputEventId : int32_t {
    KIE_INVALID = 0,
    KIE_MAX = 256,
};

enum : int32_t {
    DIK_INVALID = 0x00, DIK_ESCAPE = 0x01,
    DIK_1 = 0x02, DIK_2 = 0x03, DIK_3 = 0x04, DIK_4 = 0x05, DIK_5 = 0x06,
    DIK_6 = 0x07, DIK_7 = 0x08, DIK_8 = 0x09, DIK_9 = 0x0A, DIK_0 = 0x0B,
    DIK_MINUS = 0x0C, DIK_EQUALS = 0x0D, DIK_BACK = 0x0E, DIK_TAB = 0x0F,
    DIK_Q = 0x10, DIK_W = 0x11, DIK_E = 0x12, DIK_R = 0x13, DIK_T = 0x14,
    DIK_Y = 0x15, DIK_U = 0x16, DIK_I = 0x17, DIK_O = 0x18, DIK_P = 0x19,
    DIK_LBRACKET = 0x1A, DIK_RBRACKET = 0x1B, DIK_RETURN = 0x1C, DIK_LCONTROL = 0x1D,
    DIK_A = 0x1E, DIK_S = 0x1F, DIK_D = 0x20, DIK_F = 0x21, DIK_G = 0x22,
    DIK_H = 0x23, DIK_J = 0x24, DIK_K = 0x25, DIK_L = 0x26,
    DIK_SEMICOLON = 0x27, DIK_APOSTROPHE = 0x28, DIK_GRAVE = 0x29, DIK_LSHIFT = 0x2A, DIK_BACKSLASH = 0x2B,
    DIK_Z = 0x2C, DIK_X = 0x2D, DIK_C = 0x2E, DIK_V = 0x2F, DIK_B = 0x30, DIK_N = 0x31, DIK_M = 0x32,
    DIK_COMMA = 0x33, DIK_PERIOD = 0x34, DIK_SLASH = 0x35, DIK_RSHIFT = 0x36, DIK_MULTIPLY = 0x37,
    DIK_LMENU = 0x38, DIK_SPACE = 0x39, DIK_CAPITAL = 0x3A,
    DIK_F1 = 0x3B, DIK_F2 = 0x3C, DIK_F3 = 0x3D, DIK_F4 = 0x3E, DIK_F5 = 0x3F,
    DIK_F6 = 0x40, DIK_F7 = 0x41, DIK_F8 = 0x42, DIK_F9 = 0x43, DIK_F10 = 0x44,
    DIK_NUMLOCK = 0x45, DIK_SCROLL = 0x46,
    DIK_NUMPAD7 = 0x47, DIK_NUMPAD8 = 0x48, DIK_NUMPAD9 = 0x49, DIK_SUBTRACT = 0x4A,
    DIK_NUMPAD4 = 0x4B, DIK_NUMPAD5 = 0x4C, DIK_NUMPAD6 = 0x4D, DIK_ADD = 0x4E,
    DIK_NUMPAD1 = 0x4F, DIK_NUMPAD2 = 0x50, DIK_NUMPAD3 = 0x51, DIK_NUMPAD0 = 0x52, DIK_DECIMAL = 0x53,
    DIK_F11 = 0x57, DIK_F12 = 0x58, DIK_F13 = 0x64, DIK_F14 = 0x65, DIK_F15 = 0x66,
    DIK_KANA = 0x70, DIK_CONVERT = 0x79, DIK_NOCONVERT = 0x7B, DIK_YEN = 0x7D, DIK_NUMPADEQUALS = 0x8D,
    DIK_CIRCUMFLEX = 0x90, DIK_AT = 0x91, DIK_COLON = 0x92, DIK_UNDERLINE = 0x93, DIK_KANJI = 0x94,
    DIK_STOP = 0x95, DIK_AX = 0x96, DIK_UNLABELED = 0x97,
    DIK_NUMPADENTER = 0x9C, DIK_RCONTROL = 0x9D, DIK_NUMPADCOMMA = 0xB3, DIK_DIVIDE = 0xB5,
    DIK_SYSRQ = 0xB7, DIK_RMENU = 0xB8, DIK_PAUSE = 0xC5,
    DIK_HOME = 0xC7, DIK_UP = 0xC8, DIK_PRIOR = 0xC9, DIK_LEFT = 0xCB, DIK_RIGHT = 0xCD,
    DIK_END = 0xCF, DIK_DOWN = 0xD0, DIK_NEXT = 0xD1, DIK_INSERT = 0xD2, DIK_DELETE = 0xD3,
    DIK_LWIN = 0xDB, DIK_RWIN = 0xDC, DIK_APPS = 0xDD,
};

enum MouseInputEventId : int32_t {
    MIE_INVALID = 0,
    MIE_BUTTON1 = 1,
    MIE_BUTTON2 = 2,
    MIE_BUTTON3 = 3,
    MIE_BUTTON4 = 4,
    MIE_XAXIS = 5,
    MIE_YAXIS = 6,
    MIE_ZAXIS = 7,
    MIE_MAX = 8,
};

enum JoystickInputEventId : int32_t {
    JIE_INVALID = 0,
    JIE_XAXIS = 1,
    JIE_YAXIS = 2,
    JIE_ZAXIS = 3,
    JIE_X2AXIS = 4,
    JIE_Y2AXIS = 5,
    JIE_Z2AXIS = 6,
    JIE_SLIDER = 7,
    JIE_POVCENTERED = 8,
    JIE_POVNORTH = 9,
    JIE_POVNORTHEAST = 10,
    JIE_POVEAST = 11,
    JIE_POVSOUTHEAST = 12,
    JIE_POVSOUTH = 13,
    JIE_POVSOUTHWEST = 14,
    JIE_POVWEST = 15,
    JIE_POVNORTHWEST = 16,
    JIE_BUTTON01 = 17,
    JIE_BUTTON32 = 48, // button n is JIE_BUTTON01 + n - 1
    JIE_MAX = 49,
};

// Generic input events. Names compare case-sensitively.
GenericInputEventId GieFromString(const char* str);
const char* GieToString(int gie);
bool GieIsAdjustable(int gie); // the player may rebind it
bool GieIsAxis(int gie);       // carries a value, and its bindings take the reversed and filtered options
void InitGieInfo();

// Keys.
bool DikIsValid(int dik);
bool DikIsAlpha(int dik);
bool DikIsBindable(int dik);
bool DikIsDigit(int dik, bool shifted);
bool DikIsSymbol(int dik, bool shifted);
const char* DikToString(int dik); // null for keys without a name
const char* KieToString(int kie);
int DikFromString(const char* str); // 0 when no key has that name
// The character of a key of the main block on a US keyboard (0 for none).
char DikToAscii(unsigned kie, bool shifted);
// The key of a digit or letter (0 for any other character).
int AsciiToDik(unsigned char c);

// Mouse and joystick inputs.
MouseInputEventId MieFromString(const char* str);
const char* MieToString(int mie);
void InitMieStrings();
JoystickInputEventId JieFromString(const char* str);
const char* JieToString(int jie);
void InitJieStrings();

// Display forms: the name, and the name without its "GIE_", "DIK_"/"KIE_",
// "MIE_" or "JIE_" prefix.
std::string GieToCString(int gie);
std::string KieToCString(int kie);
std::string MieToCString(int mie);
std::string JieToCString(int jie);
std::string GieToDisplayString(int gie);
std::string KieToDisplayString(int kie);
std::string MieToDisplayString(int mie);
std::string JieToDisplayString(int jie);
