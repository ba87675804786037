/*
 * Translates events, keys, mouse inputs and joystick inputs between codes and names, and answers
 * questions about them such as whether an event is an axis. Key data is computed at compile time;
 * the other tables are filled on first use through function-local statics, so code that reads
 * those arrays directly has to call the matching table function first. Name lookups compare exact
 * case and fall back to the invalid code, while lookups by code assert their range.
 */
#include "foundation/input/InputCodes.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "foundation/Assert.h"

namespace {

// ---- generic input events, filled on first use ----

struct GieInfo {
    // Points at a literal in kGieNames, so it stays valid for the whole run.
    const char* str;
    // Decides what LoadAdjustable accepts and SaveAs writes.
    bool adjustable;
    bool axis;
};

// The position is the event's code, so the order must follow the enum. A surplus name fails to
// compile; a missing one leaves a null at the end, which CheckGie asserts on and GieFromString
// stops at.
const char* const kGieNames[GIE_MAX] = {
    "GIE_INVALID",
    "GIE_EMERGENCYEXIT",
    "GIE_PRIMARYGUN",
    "GIE_SECONDARYGUN",
    "GIE_NEXTPRIMARYWEAPON",
    "GIE_NEXTSECONDARYWEAPON",
    "GIE_TARGETLOCK",
    "GIE_MISSIONBRIEFING",
    "GIE_COCKPITDISPLAY",
    "GIE_COCKPITCHANGE",
    "GIE_NETWORKDIALOG",
    "GIE_TACMAP",
    "GIE_MAINMENU",
    "GIE_CAMERAFRONT",
    "GIE_CAMERAREAR",
    "GIE_CAMERALEFT",
    "GIE_CAMERARIGHT",
    "GIE_CAMERACHASE",
    "GIE_CAMERAFLYBY",
    "GIE_GAMERESET",
    "GIE_TOGGLERECORD",
    "GIE_TOGGLEINSET",
    "GIE_OPENJUMPPOINT",
    "GIE_TARGETNEXT",
    "GIE_TARGETPREVIOUS",
    "GIE_TARGETTARGETING",
    "GIE_CHANGETARGETINGMODE",
    "GIE_SELECTCURRENTTARGET",
    "GIE_CLEARSELECTIONS",
    "GIE_TARGETFRONT",
    "GIE_TARGETPLAYERS",
    "GIE_TARGETVIEW",
    "GIE_EJECT",
    "GIE_SETBEACON",
    "GIE_WIREFRAME",
    "GIE_GOURAUD",
    "GIE_ENUMTHREADS",
    "GIE_TRACETOGGLE",
    "GIE_TABSTOGGLE",
    "GIE_TOGGLEWINDOWPOS",
    "GIE_SCREENSHOT",
    "GIE_RESETTUNNEL",
    "GIE_TESTKEY",
    "GIE_DIEKEY",
    "GIE_TAB",
    "GIE_ENTER",
    "GIE_ESCAPE",
    "GIE_SPACE",
    "GIE_DELETE",
    "GIE_BACKSPACE",
    "GIE_LEFT",
    "GIE_RIGHT",
    "GIE_UP",
    "GIE_DOWN",
    "GIE_PRIOR",
    "GIE_NEXT",
    "GIE_TESTING",
    "GIE_DIE",
    "GIE_UPDATEFIRE",
    "GIE_MOUSEXAXIS",
    "GIE_MOUSEYAXIS",
    "GIE_MOUSEZAXIS",
    "GIE_MOUSELEFTCLICK",
    "GIE_MOUSERIGHTCLICK",
    "GIE_MOUSE3RDBUTTON",
    "GIE_SWITCHSHIPS",
    "GIE_ALPHABETIC",
    "GIE_NUMERIC",
    "GIE_SPECIALCHARS",
    "GIE_PAUSE",
    "GIE_VIDEOMODES",
    "GIE_USERCONFIG",
    "GIE_DEACTIVATETHRUSTERS",
    "GIE_MATCH_SPEED",
    "GIE_PITCH",
    "GIE_PITCH_UP",
    "GIE_PITCH_DOWN",
    "GIE_YAW",
    "GIE_YAW_LEFT",
    "GIE_YAW_RIGHT",
    "GIE_ROLL",
    "GIE_ROLL_LEFT",
    "GIE_ROLL_RIGHT",
    "GIE_THROTTLE",
    "GIE_THROTTLE_UP",
    "GIE_THROTTLE_DOWN",
    "GIE_SLEW_OFF",
    "GIE_SLEW_NORTH",
    "GIE_SLEW_NORTHEAST",
    "GIE_SLEW_EAST",
    "GIE_SLEW_SOUTHEAST",
    "GIE_SLEW_SOUTH",
    "GIE_SLEW_SOUTHWEST",
    "GIE_SLEW_WEST",
    "GIE_SLEW_NORTHWEST",
    "GIE_SLEW_FORWARD",
    "GIE_SLEW_BACKWARD",
    "GIE_VIEWER_POSXANGLE",
    "GIE_VIEWER_NEGXANGLE",
    "GIE_VIEWER_POSYANGLE",
    "GIE_VIEWER_NEGYANGLE",
    "GIE_VIEWER_POSZANGLE",
    "GIE_VIEWER_NEGZANGLE",
    "GIE_VIEWER_CAMERALIGHT",
    "GIE_VIEWER_SECONDARYLIGHT",
    "GIE_VIEWER_OVERRIDESWITCH",
    "GIE_VIEWER_NEXTMODELLEVEL",
    "GIE_VIEWER_PREVIOUSMODELLEVEL",
    "GIE_VIEWER_NEXTTEXTURELEVEL",
    "GIE_VIEWER_PREVIOUSTEXTURELEVEL",
    "GIE_VIEWER_SETMDBENTRY0",
    "GIE_VIEWER_SETMDBENTRY1",
    "GIE_VIEWER_SETMDBENTRY2",
    "GIE_VIEWER_SETMDBENTRY3",
    "GIE_VIEWER_SETMDBENTRY4",
    "GIE_VIEWER_SETTDBENTRY0",
    "GIE_VIEWER_SETTDBENTRY1",
    "GIE_VIEWER_SETTDBENTRY2",
    "GIE_VIEWER_REGION_NEXT",
    "GIE_VIEWER_REGION_PREVIOUS",
    "GIE_VIEWER_HIDE_OBJECT",
    "GIE_VIEWER_HIDE_NEBULA",
    "GIE_VIEWER_TOGGLE_NEBULA_LIGHTS",
    "GIE_VIEWER_ROTATE_NEBULA_LEFT",
    "GIE_VIEWER_ROTATE_NEBULA_RIGHT",
    "GIE_VIEWER_TOGGLEDRAWMODE",
    "GIE_VIEWER_DONTDRAWCHILDREN",
    "GIE_VIEWER_ROTATEX",
    "GIE_VIEWER_ROTATEY",
    "GIE_VIEWER_ROTATEZ",
    "GIE_VIEWER_MOVEZ",
    "GIE_VIEWER_SKINMODETOGGLE",
    "GIE_VIEWER_NEXTMODEL",
    "GIE_VIEWER_PREVIOUSMODEL",
    "GIE_VIEWER_RESIZEWINDOW",
    "GIE_VIEWER_TOGGLENEBULACOLOR"
};

// Empty until GieTable has run.
GieInfo gieInfo[GIE_MAX];

// Returns the array so that it can serve as the initializer of the static in GieTable, which is
// what makes it run once.
GieInfo* BuildGieInfo() {
    std::memset(gieInfo, 0, sizeof gieInfo);
    for (int i = 0; i < GIE_MAX; ++i)
        gieInfo[i].str = kGieNames[i];
    // Both ends are included, so an event inserted in the enum between two of these bounds becomes
    // adjustable without a change here.
    auto adjustable = [](int first, int last) {
        for (int i = first; i <= last; ++i)
            gieInfo[i].adjustable = true;
    };
    // Covers five events: the two guns, the two weapon switches and the target lock.
    adjustable(GIE_PRIMARYGUN, GIE_TARGETLOCK);
    adjustable(GIE_COCKPITDISPLAY, GIE_COCKPITDISPLAY);
    adjustable(GIE_TOGGLERECORD, GIE_TOGGLERECORD);
    adjustable(GIE_OPENJUMPPOINT, GIE_SETBEACON);
    // This range takes in pitch, yaw, roll and throttle, so those axes can be rebound; the three
    // mouse axes lie outside every range and cannot.
    adjustable(GIE_DEACTIVATETHRUSTERS, GIE_SLEW_BACKWARD);
    for (int axis : {GIE_MOUSEXAXIS, GIE_MOUSEYAXIS, GIE_MOUSEZAXIS, GIE_PITCH, GIE_YAW, GIE_ROLL, GIE_THROTTLE})
        gieInfo[axis].axis = true;
    return gieInfo;
}

// Filled by whichever thread asks first; read-only afterwards.
const GieInfo* GieTable() {
    // The language runs this initializer once and makes other threads wait for it, so no lock is
    // needed.
    static const GieInfo* table = BuildGieInfo();
    return table;
}

// Fills the table before testing it, which lets the callers read gieInfo directly afterwards.
void CheckGie(int gie) {
    GieTable();
    ASSERT(gie > GIE_INVALID);
    ASSERT(gie < GIE_MAX);
    ASSERT(gieInfo[gie].str);
}

// ---- keys: constant data ----

struct KeyInfo {
    // True for every code but 0, even for those that have no name.
    bool valid;
    bool alpha;
    bool digit[2];  // unshifted, shifted
    bool symbol[2];
    bool bindable;
    // Null for codes missing from kKeyNames.
    const char* name;
};

struct KeyName {
    int code;
    const char* name;
};

// Builds code and text from one word, so they cannot drift apart: KEY(A) becomes {DIK_A, "DIK_A"}.
#define KEY(n) {DIK_##n, "DIK_" #n}
// The order is free, since entries are placed by code. If two entries shared a code, the later
// name would win.
constexpr KeyName kKeyNames[] = {
    KEY(INVALID), KEY(ESCAPE), KEY(1), KEY(2), KEY(3), KEY(4), KEY(5), KEY(6), KEY(7), KEY(8), KEY(9), KEY(0),
    KEY(MINUS), KEY(EQUALS), KEY(BACK), KEY(TAB), KEY(Q), KEY(W), KEY(E), KEY(R), KEY(T), KEY(Y), KEY(U),
    KEY(I), KEY(O), KEY(P), KEY(LBRACKET), KEY(RBRACKET), KEY(RETURN), KEY(LCONTROL), KEY(A), KEY(S), KEY(D),
    KEY(F), KEY(G), KEY(H), KEY(J), KEY(K), KEY(L), KEY(SEMICOLON), KEY(APOSTROPHE), KEY(GRAVE), KEY(LSHIFT),
    KEY(BACKSLASH), KEY(Z), KEY(X), KEY(C), KEY(V), KEY(B), KEY(N), KEY(M), KEY(COMMA), KEY(PERIOD),
    KEY(SLASH), KEY(RSHIFT), KEY(MULTIPLY), KEY(LMENU), KEY(SPACE), KEY(CAPITAL), KEY(F1), KEY(F2), KEY(F3),
    KEY(F4), KEY(F5), KEY(F6), KEY(F7), KEY(F8), KEY(F9), KEY(F10), KEY(NUMLOCK), KEY(SCROLL), KEY(NUMPAD7),
    KEY(NUMPAD8), KEY(NUMPAD9), KEY(SUBTRACT), KEY(NUMPAD4), KEY(NUMPAD5), KEY(NUMPAD6), KEY(ADD),
    KEY(NUMPAD1), KEY(NUMPAD2), KEY(NUMPAD3), KEY(NUMPAD0), KEY(DECIMAL), KEY(F11), KEY(F12), KEY(F13),
    KEY(F14), KEY(F15), KEY(KANA), KEY(CONVERT), KEY(NOCONVERT), KEY(YEN), KEY(NUMPADEQUALS),
    KEY(CIRCUMFLEX), KEY(AT), KEY(COLON), KEY(UNDERLINE), KEY(KANJI), KEY(STOP), KEY(AX), KEY(UNLABELED),
    KEY(NUMPADENTER), KEY(RCONTROL), KEY(NUMPADCOMMA), KEY(DIVIDE), KEY(SYSRQ), KEY(RMENU), KEY(PAUSE),
    KEY(HOME), KEY(UP), KEY(PRIOR), KEY(LEFT), KEY(RIGHT), KEY(END), KEY(DOWN), KEY(NEXT), KEY(INSERT),
    KEY(DELETE), KEY(LWIN), KEY(RWIN), KEY(APPS),
};
#undef KEY
// Must be raised together with the list when a key is added.
static_assert(std::size(kKeyNames) == 122);

constexpr bool Among(int code, std::initializer_list<int> codes) {
    for (int c : codes)
        if (c == code)
            return true;
    return false;
}

// Wraps the array because a function cannot return a plain one.
struct KeyTable {
    KeyInfo key[KIE_MAX];
};

// Evaluated at compile time, so a key code beyond the table would be a compile error rather than a
// stray write.
constexpr KeyTable BuildKeyTable() {
    KeyTable t{};
    for (int code = 1; code < KIE_MAX; ++code)
        t.key[code].valid = true;
    for (const KeyName& k : kKeyNames) {
        KeyInfo& info = t.key[k.code];
        info.name = k.name;
        // Unnamed codes are not visited and stay unbindable. The flag just answers DikIsBindable:
        // DikFromString resolves these names too, so a binding file can still use them.
        info.bindable = !Among(k.code, {DIK_INVALID, DIK_ESCAPE, DIK_CAPITAL, DIK_F1, DIK_F2, DIK_F3, DIK_F4, DIK_F5,
                                        DIK_F6, DIK_F7, DIK_F8, DIK_F9, DIK_F10, DIK_F11, DIK_F12, DIK_F13, DIK_F14,
                                        DIK_F15, DIK_NUMLOCK, DIK_SCROLL, DIK_SYSRQ, DIK_PAUSE});
    }
    // Listed singly because the codes follow the keyboard rows, not the alphabet.
    for (int code : {DIK_Q, DIK_W, DIK_E, DIK_R, DIK_T, DIK_Y, DIK_U, DIK_I, DIK_O, DIK_P, DIK_A, DIK_S, DIK_D,
                     DIK_F, DIK_G, DIK_H, DIK_J, DIK_K, DIK_L, DIK_Z, DIK_X, DIK_C, DIK_V, DIK_B, DIK_N, DIK_M})
        t.key[code].alpha = true;
    // The codes run in keyboard order with 0 last. Unshifted these keys are digits, shifted they
    // are symbols such as '!', so digit[1] stays false.
    for (int code = DIK_1; code <= DIK_0; ++code) {
        t.key[code].digit[0] = true;
        t.key[code].symbol[1] = true;
    }
    for (int code : {DIK_MINUS, DIK_EQUALS, DIK_COMMA, DIK_PERIOD, DIK_SLASH})
        t.key[code].symbol[0] = t.key[code].symbol[1] = true;
    // The brackets count as symbols only without shift.
    t.key[DIK_LBRACKET].symbol[0] = true;
    t.key[DIK_RBRACKET].symbol[0] = true;
    return t;
}

// Constant data, so the key queries need no initialization and can run on any thread.
constexpr KeyTable kKeys = BuildKeyTable();

// A 0 means the key gives no character.
struct TwoChars {
    char unshifted;
    char shifted;
};

// The main block of a US keyboard, key codes 0 to 53.
constexpr TwoChars dik_to_ascii[54] = {
    {0, 0},     {0, 0},     {'1', '!'}, {'2', '@'}, {'3', '#'}, {'4', '$'}, {'5', '%'}, {'6', '^'},
    {'7', '&'}, {'8', '*'}, {'9', '('}, {'0', ')'}, {'-', '_'}, {'=', '+'}, {0, 0},     {0, 0},
    {'q', 'Q'}, {'w', 'W'}, {'e', 'E'}, {'r', 'R'}, {'t', 'T'}, {'y', 'Y'}, {'u', 'U'}, {'i', 'I'},
    {'o', 'O'}, {'p', 'P'}, {'[', '{'}, {']', '}'}, {0, 0},     {0, 0},     {'a', 'A'}, {'s', 'S'},
    {'d', 'D'}, {'f', 'F'}, {'g', 'G'}, {'h', 'H'}, {'j', 'J'}, {'k', 'K'}, {'l', 'L'}, {0, 0},
    {0, 0},     {0, 0},     {0, 0},     {0, 0},     {'z', 'Z'}, {'x', 'X'}, {'c', 'C'}, {'v', 'V'},
    {'b', 'B'}, {'n', 'N'}, {'m', 'M'}, {',', '<'}, {'.', '>'}, {'/', '?'},
};

struct AsciiTable {
    // Large enough for 'z', which is 122, the highest character stored.
    int dik[123];
};

// Inverts dik_to_ascii for letters and digits. Code 30 holds {'a', 'A'}, so entries 97 and 65 both
// become 30; code 2 holds {'1', '!'}, so 49 becomes 2 while '!' keeps 0. Punctuation stays 0 as
// well.
constexpr AsciiTable BuildAsciiTable() {
    AsciiTable t{};
    for (int code = 0; code < 54; ++code) {
        const char c = dik_to_ascii[code].unshifted;
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
            t.dik[int(c)] = code;
            if (c >= 'a')
                t.dik[int(dik_to_ascii[code].shifted)] = code;
        }
    }
    return t;
}

constexpr AsciiTable ascii_to_dik = BuildAsciiTable();

void CheckDik(int dik) {
    ASSERT(dik>=0);
    ASSERT(dik<256);
}

// ---- mouse and joystick names, filled on first use ----

const char* mieStr[MIE_MAX];
// Filled by BuildJieStrings; read it after JieTable has been called.
const char* jieStr[JIE_MAX];

const char** BuildMieStrings() {
    static const char* const names[MIE_MAX] = {"MIE_INVALID", "MIE_BUTTON1", "MIE_BUTTON2", "MIE_BUTTON3",
                                               "MIE_BUTTON4", "MIE_XAXIS",   "MIE_YAXIS",   "MIE_ZAXIS"};
    for (int i = 0; i < MIE_MAX; ++i) {
        mieStr[i] = names[i];
        // Catches an enum that has grown without a new name, since missing initializers are null.
        ASSERT(mieStr[i]);
    }
    return mieStr;
}

const char** BuildJieStrings() {
    static const char* const names[JIE_BUTTON01] = {
        "JIE_INVALID",     "JIE_XAXIS",        "JIE_YAXIS",   "JIE_ZAXIS",        "JIE_X2AXIS",    "JIE_Y2AXIS",
        "JIE_Z2AXIS",      "JIE_SLIDER",       "JIE_POVCENTERED", "JIE_POVNORTH", "JIE_POVNORTHEAST",
        "JIE_POVEAST",     "JIE_POVSOUTHEAST", "JIE_POVSOUTH", "JIE_POVSOUTHWEST", "JIE_POVWEST",
        "JIE_POVNORTHWEST"};
    // Static because jieStr keeps pointers into it. "JIE_BUTTON01" takes 13 bytes with its
    // terminator, so 16 suffice.
    static char buttons[JIE_MAX - JIE_BUTTON01][16];
    for (int i = 0; i < JIE_MAX; ++i) {
        if (i < JIE_BUTTON01) {
            jieStr[i] = names[i];
        } else {
            // Numbering starts at 1: the entry at JIE_BUTTON01 has offset 0 and becomes
            // "JIE_BUTTON01". The leading zero is part of the name, so "JIE_BUTTON1" is not found.
            std::snprintf(buttons[i - JIE_BUTTON01], sizeof buttons[0], "JIE_BUTTON%02d", i - JIE_BUTTON01 + 1);
            jieStr[i] = buttons[i - JIE_BUTTON01];
        }
        ASSERT(jieStr[i]);
    }
    return jieStr;
}

const char* const* MieTable() {
    static const char* const* table = BuildMieStrings();
    return table;
}

const char* const* JieTable() {
    static const char* const* table = BuildJieStrings();
    return table;
}

// Removes the first prefix that matches and no more than one; a name that matches none is returned
// whole.
std::string WithoutPrefix(const char* name, std::initializer_list<const char*> prefixes) {
    for (const char* prefix : prefixes)
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0)
            return name + std::strlen(prefix);
    return name;
}

} // namespace

// Calling these early is optional: they move the cost of filling the tables away from the first
// lookup.
void InitGieInfo() { GieTable(); }
void InitMieStrings() { MieTable(); }
void InitJieStrings() { JieTable(); }

// A linear search. An unknown name and the literal "GIE_INVALID" give the same result, so callers
// treat both as an error.
GenericInputEventId GieFromString(const char* str) {
    ASSERT(str);
    const GieInfo* table = GieTable();
    for (int i = 0; i < GIE_MAX && table[i].str; ++i)
        if (std::strcmp(table[i].str, str) == 0)
            return GenericInputEventId(i);
    return GIE_INVALID;
}

const char* GieToString(int gie) {
    CheckGie(gie);
    return gieInfo[gie].str;
}

// Asserts on GIE_INVALID, so a looked-up event must be tested before it is passed here, as
// ParseLine does.
bool GieIsAdjustable(int gie) {
    CheckGie(gie);
    return gieInfo[gie].adjustable;
}

bool GieIsAxis(int gie) {
    CheckGie(gie);
    return gieInfo[gie].axis;
}

bool DikIsValid(int dik) {
    CheckDik(dik);
    return kKeys.key[dik].valid;
}

bool DikIsAlpha(int dik) {
    CheckDik(dik);
    return kKeys.key[dik].alpha;
}

bool DikIsBindable(int dik) {
    CheckDik(dik);
    return kKeys.key[dik].bindable;
}

bool DikIsDigit(int dik, bool shifted) {
    CheckDik(dik);
    return kKeys.key[dik].digit[shifted ? 1 : 0];
}

bool DikIsSymbol(int dik, bool shifted) {
    CheckDik(dik);
    return kKeys.key[dik].symbol[shifted ? 1 : 0];
}

// Null for a code without a name; callers have to test for it before using the text.
const char* DikToString(int dik) {
    CheckDik(dik);
    return kKeys.key[dik].name;
}

const char* KieToString(int kie) {
    ASSERT(kie>=0);
    ASSERT(kie<256);
    return kKeys.key[kie].name;
}

// The null test is needed because unnamed codes lie between the named ones.
int DikFromString(const char* str) {
    for (int code = 0; code < KIE_MAX; ++code)
        if (kKeys.key[code].name && std::strcmp(kKeys.key[code].name, str) == 0)
            return code;
    return 0;
}

// Covers codes 0 to 53 and asserts beyond them, so callers check the range first. Code 30 gives
// 'a', or 'A' when shifted.
char DikToAscii(unsigned kie, bool shifted) {
    ASSERT(kie<sizeof(dik_to_ascii)/sizeof(TwoChars));
    return shifted ? dik_to_ascii[kie].shifted : dik_to_ascii[kie].unshifted;
}

// Accepts characters up to 'z'; '{', which is 123, already fails the assertion. 0 means that no
// key is recorded for the character.
int AsciiToDik(unsigned char c) {
    ASSERT(c < sizeof(ascii_to_dik.dik) / sizeof(ascii_to_dik.dik[0]));
    return ascii_to_dik.dik[c];
}

MouseInputEventId MieFromString(const char* str) {
    ASSERT(str);
    const char* const* table = MieTable();
    for (int i = 0; i < MIE_MAX; ++i)
        if (std::strcmp(table[i], str) == 0)
            return MouseInputEventId(i);
    return MIE_INVALID;
}

const char* MieToString(int mie) {
    // Called for its side effect: mieStr is read directly below and would be null before the first
    // fill.
    MieTable();
    ASSERT(mie > MIE_INVALID);
    ASSERT(mie < MIE_MAX);
    ASSERT(mieStr[mie]);
    return mieStr[mie];
}

JoystickInputEventId JieFromString(const char* str) {
    // Button names are matched against the generated strings, so the table has to be complete
    // before the search begins.
    const char* const* table = JieTable();
    for (int i = 0; i < JIE_MAX; ++i)
        if (std::strcmp(table[i], str) == 0)
            return JoystickInputEventId(i);
    return JIE_INVALID;
}

const char* JieToString(int jie) {
    JieTable();
    ASSERT(jie > JIE_INVALID);
    ASSERT(jie < JIE_MAX);
    ASSERT(jieStr[jie]);
    return jieStr[jie];
}

std::string GieToCString(int gie) { return GieToString(gie); }
std::string MieToCString(int mie) { return MieToString(mie); }
std::string JieToCString(int jie) { return JieToString(jie); }

// Turns the null of an unnamed key into an empty string, so callers can use the result unchecked.
std::string KieToCString(int kie) {
    ASSERT(kie > KIE_INVALID);
    ASSERT(kie < KIE_MAX);
    const char* name = KieToString(kie);
    return name ? name : "";
}

std::string GieToDisplayString(int gie) { return WithoutPrefix(GieToString(gie), {"GIE_"}); }
std::string MieToDisplayString(int mie) { return WithoutPrefix(MieToString(mie), {"MIE_"}); }
std::string JieToDisplayString(int jie) { return WithoutPrefix(JieToString(jie), {"JIE_"}); }

// The temporary string lives until the end of the full expression, and WithoutPrefix returns its
// own copy, so no pointer dangles. "DIK_SPACE" becomes "SPACE".
std::string KieToDisplayString(int kie) { return WithoutPrefix(KieToCString(kie).c_str(), {"KIE_", "DIK_"}); }
