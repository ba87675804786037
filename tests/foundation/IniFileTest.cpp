/*
 * Exercises reading numbers from an ini file where the caller's variable holds the default on
 * entry and the result on return. A key that is absent is added to the file with that default, a
 * stored one is parsed and left in place, and one that is no number stops with a fatal error. The
 * tests work in a temporary directory that is also the current one, because the bare file name is
 * resolved there.
 */
#include "foundation/IniFile.h"

#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"

namespace {

TEST(IniFile, BareNamesAreLookedUpInTheCurrentDirectory) {
    EXPECT_EQ(".\\consts.ini", IniFile("consts.ini").Path());
    EXPECT_EQ("data\\consts.ini", IniFile("data\\consts.ini").Path());
}

TEST(IniFile, AMissingKeyGainsItsDefaultRoundedToTheDefaultText) {
    ScopedTempDirectory dir;
    IniFile ini("consts.ini");
    // The default is written with three decimals and the variable takes the written value, so the
    // run that creates the key and later runs that read it work with the same 0.123.
    double d = 0.12345;
    float f = 2.5f;
    int i = -7;
    ini.ReadDouble("AI", "Range", d);
    ini.ReadFloat("AI", "Speed", f);
    ini.ReadInt("Other", "Count", i);
    EXPECT_EQ(0.123, d);
    EXPECT_EQ(2.5f, f);
    EXPECT_EQ(-7, i);
    EXPECT_EQ("[AI]\r\nRange=0.123\r\nSpeed=2.500\r\n[Other]\r\nCount=-7\r\n", dir.Read("consts.ini"));
}

TEST(IniFile, StoredTextsAreParsedAndWrittenBackUnchanged) {
    struct Case {
        const char* stored;
        int expected;
        const char* file; // afterwards
    };
    // Parsing takes the leading number and ignores what follows, so "12abc" gives 12.
    const Case cases[] = {
        {"12abc", 12, "[S]\nk=12abc\n"},
        {"  -4", -4, "[S]\nk=-4\n"}, // the profile layer trims values
        {"", 99, "[S]\nk=\n"},       // an empty value keeps the caller's default
        {"+8 ; comment", 8, "[S]\nk=+8 ; comment\n"},
    };
    for (const auto& c : cases) {
        ScopedTempDirectory dir;
        dir.Write("consts.ini", std::string("[S]\nk=") + c.stored + "\n");
        int value = 99;
        IniFile("consts.ini").ReadInt("S", "k", value);
        EXPECT_EQ(c.expected, value) << c.stored;
        EXPECT_EQ(c.file, dir.Read("consts.ini")) << c.stored;
    }
    ScopedTempDirectory dir;
    dir.Write("consts.ini", "[S]\nk=12abc\nd=1.23456789\n");
    int value = 0;
    double d = 0;
    IniFile ini("consts.ini");
    ini.ReadInt("S", "k", value);
    ini.ReadDouble("S", "d", d);
    // All digits survive: three decimals apply to defaults being written, not to stored values.
    EXPECT_EQ(1.23456789, d);
    EXPECT_EQ("[S]\nk=12abc\nd=1.23456789\n", dir.Read("consts.ini"));
}

TEST(IniFile, ABadValueIsAnErrorNamingTheFileAndKey) {
    struct Case {
        const char* stored;
        const char* message;
    };
    // The second value is well formed but above the largest 32-bit int, 2147483647, so it gets a
    // message of its own.
    const Case cases[] = {
        {"abc", ".\\consts.ini: the value of k in section [S] is not a number: \"abc\""},
        {"99999999999", ".\\consts.ini: the value of k in section [S] is out of range: \"99999999999\""},
    };
    for (const auto& c : cases) {
        ScopedTempDirectory dir;
        dir.Write("consts.ini", std::string("[S]\nk=") + c.stored + "\n");
        int value = 1;
        EXPECT_FATAL(IniFile("consts.ini").ReadInt("S", "k", value), c.message);
        // The error comes before the caller's variable is assigned.
        EXPECT_EQ(1, value);
    }
    ScopedTempDirectory dir;
    // The digits come after a letter, so unlike "12abc" there is no leading number to take.
    dir.Write("consts.ini", "[S]\nk=x1.5\n");
    double d = 0.5;
    EXPECT_FATAL(IniFile("consts.ini").ReadDouble("S", "k", d), "is not a number");
}

} // namespace
