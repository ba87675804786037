// Generic input events and the names and codes of keys, mouse and joystick inputs.
#include <gtest/gtest.h>

#include <set>

#include "app/input/InputCodes.h"
#include "platform/input/SdlInput.h"
#include "tests/fakes/AssertionCatcher.h"

TEST(InputCodes, GenericEventsByNameAreCaseSensitive) {
    // The ids are pinned as numbers, so an event inserted ahead of one of these fails here. An
    // unknown name, including one in the wrong case, gives 0.
    EXPECT_EQ(74, GieFromString("GIE_PITCH"));
    EXPECT_EQ(0, GieFromString("gie_pitch"));
    EXPECT_EQ(135, GieFromString("GIE_VIEWER_TOGGLENEBULACOLOR"));
    EXPECT_EQ(46, GieFromString("GIE_ESCAPE"));
    EXPECT_EQ(68, GieFromString("GIE_SPECIALCHARS"));
    // Two ids with the same name would fail here, since the name can lead back to only one of
    // them.
    for (int gie = 1; gie < GIE_MAX; ++gie)
        EXPECT_EQ(gie, GieFromString(GieToString(gie)));
}

TEST(InputCodes, AxisAndAdjustableFlags) {
    EXPECT_TRUE(GieIsAxis(GIE_PITCH));
    EXPECT_FALSE(GieIsAxis(GIE_PITCH_UP));
    EXPECT_FALSE(GieIsAdjustable(GIE_MOUSEXAXIS));
    std::set<int> axes, adjustable;
    for (int gie = 1; gie < GIE_MAX; ++gie) {
        if (GieIsAxis(gie))
            axes.insert(gie);
        if (GieIsAdjustable(gie))
            adjustable.insert(gie);
    }
    // The whole set is compared, so an event that wrongly gains the axis flag is caught as well as
    // one that loses it.
    EXPECT_EQ((std::set<int>{59, 60, 61, 74, 77, 80, 83}), axes);
    EXPECT_EQ(44u, adjustable.size());
    EXPECT_TRUE(adjustable.count(GIE_COCKPITDISPLAY) && adjustable.count(GIE_TOGGLERECORD) &&
                adjustable.count(GIE_SETBEACON) && adjustable.count(GIE_SLEW_BACKWARD));
    EXPECT_FALSE(adjustable.count(GIE_MISSIONBRIEFING) || adjustable.count(GIE_TOGGLEINSET));
}

TEST(InputCodes, IdChecks) {
    // Ids out of range are refused by an assertion, unlike unknown names, which quietly give 0.
    // The expected text is the failed condition itself.
    EXPECT_ASSERTION(GieToString(GIE_INVALID), "gie > GIE_INVALID");
    EXPECT_ASSERTION(GieIsAxis(GIE_MAX), "gie < GIE_MAX");
    EXPECT_ASSERTION(DikIsValid(256), "dik<256");
    EXPECT_ASSERTION(KieToString(-1), "kie>=0");
    EXPECT_ASSERTION(MieToString(MIE_INVALID), "mie > MIE_INVALID");
    EXPECT_ASSERTION(JieToString(JIE_MAX), "jie < JIE_MAX");
    // The character table ends with the slash key, code 53, so 54 is the first code it refuses.
    EXPECT_ASSERTION(DikToAscii(54, false), "kie<sizeof(dik_to_ascii)/sizeof(TwoChars)");
}

TEST(InputCodes, KeyNamesAndFlags) {
    EXPECT_EQ(57, DikFromString("DIK_SPACE"));
    EXPECT_EQ(0, DikFromString(""));
    int named = 0;
    for (int code = 0; code < 256; ++code)
        if (const char* name = DikToString(code)) {
            ++named;
            EXPECT_EQ(code, DikFromString(name));
        }
    EXPECT_EQ(122, named);
    EXPECT_FALSE(DikIsValid(0));
    EXPECT_TRUE(DikIsValid(0x54)); // valid but unnamed and not bindable
    EXPECT_FALSE(DikIsBindable(0x54));
    EXPECT_TRUE(DikIsBindable(DIK_SPACE));
    EXPECT_FALSE(DikIsBindable(DIK_ESCAPE) || DikIsBindable(DIK_F15) || DikIsBindable(DIK_PAUSE) ||
                 DikIsBindable(DIK_CAPITAL) || DikIsBindable(DIK_SYSRQ));
    EXPECT_TRUE(DikIsAlpha(DIK_M));
    EXPECT_FALSE(DikIsAlpha(DIK_1));
    // The second argument says whether shift is held. The 1 key is a digit without it and a symbol
    // with it ('!'), the slash key is a symbol both ways, and the left bracket only without shift.
    EXPECT_TRUE(DikIsDigit(DIK_1, false));
    EXPECT_FALSE(DikIsDigit(DIK_1, true));
    EXPECT_FALSE(DikIsSymbol(DIK_1, false));
    EXPECT_TRUE(DikIsSymbol(DIK_1, true));
    EXPECT_TRUE(DikIsSymbol(DIK_SLASH, false) && DikIsSymbol(DIK_SLASH, true));
    EXPECT_TRUE(DikIsSymbol(DIK_LBRACKET, false));
    EXPECT_FALSE(DikIsSymbol(DIK_LBRACKET, true));
    EXPECT_FALSE(DikIsSymbol(DIK_SEMICOLON, false) || DikIsDigit(DIK_NUMPAD1, false));
}

TEST(InputCodes, Characters) {
    EXPECT_EQ('Q', DikToAscii(DIK_Q, true));
    EXPECT_EQ('q', DikToAscii(DIK_Q, false));
    EXPECT_EQ('!', DikToAscii(DIK_1, true));
    EXPECT_EQ('?', DikToAscii(DIK_SLASH, true));
    // A key inside the table that has no character gives 0 instead of asserting.
    EXPECT_EQ(0, DikToAscii(DIK_SEMICOLON, false));
    // Capital and small letters lead to the same key, so the case is lost on the way back.
    EXPECT_EQ(DIK_A, AsciiToDik('a'));
    EXPECT_EQ(DIK_Z, AsciiToDik('Z'));
    EXPECT_EQ(DIK_0, AsciiToDik('0'));
    // Only the unshifted character of a digit key is found, so '!' does not lead back to DIK_1.
    EXPECT_EQ(0, AsciiToDik('!'));
    // 'z' is 122, so 123 is the first character past the end of the table.
    EXPECT_ASSERTION(AsciiToDik(123), "c < sizeof(ascii_to_dik.dik) / sizeof(ascii_to_dik.dik[0])");
}

TEST(InputCodes, MouseAndJoystickNames) {
    // The 32 buttons have consecutive codes: 17 + 31 = 48.
    EXPECT_EQ(48, JieFromString("JIE_BUTTON32"));
    EXPECT_EQ(17, JieFromString("JIE_BUTTON01"));
    EXPECT_EQ(11, JieFromString("JIE_POVEAST"));
    EXPECT_EQ(7, MieFromString("MIE_ZAXIS"));
    EXPECT_EQ(0, MieFromString("MIE_WHEEL"));
    EXPECT_STREQ("JIE_Z2AXIS", JieToString(JIE_Z2AXIS));
}

TEST(InputCodes, DisplayForms) {
    // The display form drops the prefix up to the underscore, while KieToCString keeps the full
    // name.
    EXPECT_EQ("SPACE", KieToDisplayString(DIK_SPACE));
    EXPECT_EQ("DIK_SPACE", KieToCString(DIK_SPACE));
    EXPECT_EQ("BUTTON07", JieToDisplayString(JIE_BUTTON01 + 6));
    EXPECT_EQ("ZAXIS", MieToDisplayString(MIE_ZAXIS));
    EXPECT_EQ("PRIMARYGUN", GieToDisplayString(GIE_PRIMARYGUN));
    EXPECT_ASSERTION(KieToCString(KIE_INVALID), "kie > KIE_INVALID");
}

// Every named key can be typed on the SDL backend.
TEST(InputCodes, EveryNamedKeyHasAnSdlScancode) {
    std::set<int> reachable;
    // Collects each key code the backend can produce, so the loop below can look up every named
    // key in it.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        reachable.insert(plat::KeyCodeFromScancode(SDL_Scancode(sc)));
    for (int code = 1; code < 256; ++code)
        if (DikToString(code)) {
            EXPECT_TRUE(reachable.count(code)) << DikToString(code);
        }
}
