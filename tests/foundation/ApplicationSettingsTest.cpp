/*
 * Checks the settings table against its ini file in both directions: what a new
 * ApplicationSettings makes of the text it finds, and what the file holds afterwards. The
 * fixture's tests write a file, let a settings object live in an inner block so that its writing
 * is done when the block ends, and then compare the text. Where the object must outlive the check,
 * the test calls Save itself. The tests outside the fixture look at setters, getters and
 * conversions only and read no file back.
 */
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/Trace.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"

namespace {

// A file that is missing or cannot be opened gives an empty string, so the comparison in the test
// fails rather than this helper. Carriage returns are kept.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// text is in the file when this returns.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Drops line ends and blank lines, so that only the order and text of entries count:
// "a=1\r\n\r\n[b]\r\n" gives "a=1" and "[b]".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// Each test runs in a fresh directory, where Meridane.ini is looked up.
struct SettingsTest : testing::Test {
    TempDir dir{true};
    // Reads anew at each call, so a test can compare the file before and after a step.
    std::string File() { return ReadFile(dir / "Meridane.ini"); }
};

TEST_F(SettingsTest, AProgramWithoutAFileWritesAComplete) {
    { ApplicationSettings settings; }
    // The complete default file in the order it is written. A changed default, name or position
    // has to be changed here too.
    const std::vector<std::string> expected = {
        "[DataFiles]", "ModelFiles=mod", "BitmapFiles=bmp", "Collide=collide", "ObjectData=data", "FontData=fonts",
        "PatchFiles=patch", "WavFiles=wav", "DumpFiles=dump", "VCRFiles=vcrfiles", "ScreenshotDir=screens",
        "RegionFiles=regions", "FireFiles=fires",
        "[Multiplayer]", "Host=0", "NumPlayers=0", "GameName=GameName", "PlayerName=PlayerName", "TimeLimit=0",
        "[Audio]", "WavManager=1", "Sfx2DManager=1", "Sfx3DManager=1", "MusicManager=1", "MusicVolume=45",
        "AmbientVolume=100", "SfxVolume=100",
        "[Video]", "LightPriority=0", "NoVSYNC=1", "Renderer=DirectX", "TextureLevel=0", "ModelLevel=0",
        "FullScreen=0", "VideoDevice=0", "Resolution=640x480", "PixelDepth=16", "AmbientLightRed=60",
        "AmbientLightGreen=60", "AmbientLightBlue=60", "UpperPolygonThreshold=12000", "MiddlePolygonThreshold=7000",
        "LowerPolygonThreshold=4000", "RampGamma=1", "CapFrameRate=1",
        "[Application]", "PlaybackMode=0", "MaxResets=0", "FancyTargeting=1", "ShowSettingsDialog=1",
        "ShowScreenTabs=1", "OverwriteDump=0", "TraceDump=0", "Mode=Combat", "PlayerFighter1=Skyvane",
        "PlayerFighter2=DrovanFighter", "PlayerFighter3=QuelvarFighter", "PlayerFighter4=Stormvane", "DefaultAI=12",
        "DrovanAI=15", "IthariAI=20", "SkyvaneAI=20", "StormvaneAI=15", "QuessanAI=50", "UmbraneAI=60",
        "RaiderAI=14", "QuelvarAI=14", "VarrekAI=15", "KettanAI=13", "MaxAngularAcceleration=100000",
        "JoystickSlackAdjustment=69", "RecordAllInput=1", "PlaybackAllInput=0",
        "TraceFilter=system ai sim renderer app viewer layout user audio mission", "SplashScreen=1", "DevKeys=1",
        "DebugOverlay=1",
        "[Viewer]", "FillColorRed=60", "FillColorGreen=60", "FillColorBlue=60", "InitialNebula=60",
        "ReadSwitchPoints=0", "WriteSwitchPoints=1", "MouseYStrafeSensitivity=200", "MouseXStrafeSensitivity=200",
        "MouseYHeadSensitivity=100", "MouseXHeadSensitivity=100", "MouseYThrottleSensitivity=200",
        "[UserInput]", "PreferredStick=0", "UserConfigFile=Default.config"};
    EXPECT_EQ(expected, Lines(File()));
    // Seven is the number of section headings in the list; the remaining lines are one per
    // setting.
    EXPECT_EQ(size_t(SETTING_COUNT + 7), expected.size());
    // Lines has hidden the line ends from the comparison above, so they are checked on the raw
    // text.
    EXPECT_EQ(0u, File().find("[DataFiles]\r\nModelFiles=mod\r\n")); // CR LF, as Windows writes a new file
}

TEST_F(SettingsTest, ValuesInTheFileOverlayTheDefaultsAndMissingKeysAreAppended) {
    // Three things differ from a written default file: blanks around an equals sign, a value that
    // is not the default, and a key in another letter case.
    WriteFile(dir / "Meridane.ini", "[Audio]\nMusicVolume = 45\nSfxVolume=7\n[Video]\nfullscreen=1\n");
    {
        ApplicationSettings settings;
        EXPECT_EQ(7, settings.GetSfxVolume());
        EXPECT_TRUE(settings.GetFullScreen());
        EXPECT_EQ(100, settings.GetAmbientVolume());
        // inFile tells a value read from the file from one that merely stands at its default.
        EXPECT_TRUE(settings.Entry(SETTING_SfxVolume).inFile);
        EXPECT_FALSE(settings.Entry(SETTING_AmbientVolume).inFile);
    }
    // Missing keys go in at the end of their own section, with the bare LF this file already uses.
    std::string text = File();
    // A present key is not rewritten, even when it holds the default.
    EXPECT_NE(std::string::npos, text.find("[Audio]\nMusicVolume = 45\nSfxVolume=7\nWavManager=1\n")) << text;
    // The key was matched without regard to case and keeps the user's spelling. A second entry
    // under the table's own spelling would mean that it had not been recognised.
    EXPECT_NE(std::string::npos, text.find("fullscreen=1\n"));
    EXPECT_EQ(std::string::npos, text.find("FullScreen="));
    // Existing sections keep their place, although a new file would begin with [DataFiles]; a
    // section that was absent is added whole, as [UserInput] is below.
    EXPECT_EQ(0u, text.find("[Audio]"));
    EXPECT_NE(std::string::npos, text.find("[UserInput]\nPreferredStick=0\nUserConfigFile=Default.config\n"));
}

TEST_F(SettingsTest, UnknownKeysAndSectionsAreKept) {
    // Holds a comment, a key and a section the table does not know, next to one key it does.
    WriteFile(dir / "Meridane.ini", "; hand-written\n[Video]\nShader=fancy\nNoVSYNC=0\n[Custom]\nx=1\n");
    {
        ApplicationSettings settings;
        EXPECT_FALSE(settings.GetNoVSYNC());
        // A change to a key the file lacks, so that the file is certain to be written while the
        // unknown lines are in it.
        settings.SetFullScreen(true);
    }
    std::string text = File();
    // Compared from the very first byte: nothing may be inserted before or between the user's
    // lines, so additions to [Video] come after them.
    EXPECT_EQ(0u, text.find("; hand-written\n[Video]\nShader=fancy\nNoVSYNC=0\n")) << text;
    EXPECT_NE(std::string::npos, text.find("[Custom]\nx=1\n"));
    EXPECT_NE(std::string::npos, text.find("FullScreen=1\n"));
}

TEST_F(SettingsTest, KeysBeyondSixHundredBytesOfASectionAreFound) {
    std::string text = "[Application]\n";
    // Ten lines of 37 bytes and thirty of 38 put 1510 bytes of notes before the key that matters.
    for (int i = 0; i < 40; ++i)
        text += "Note" + std::to_string(i) + "=" + std::string(30, 'n') + "\n";
    text += "MaxResets=9\n";
    WriteFile(dir / "Meridane.ini", text);
    {
        ApplicationSettings settings;
        EXPECT_EQ(9, settings.GetMaxResets());
        EXPECT_TRUE(settings.Entry(SETTING_MaxResets).inFile);
    }
    EXPECT_NE(std::string::npos, File().find("MaxResets=9\n"));
    // Had the key been overlooked, its default would have been appended as a second entry.
    EXPECT_EQ(std::string::npos, File().find("MaxResets=0"));
}

TEST_F(SettingsTest, AReadOnlyFileIsUsedAndNeverWritten) {
    const std::string original = "[Audio]\nMusicVolume=12\n[Video]\nRenderer=None\n";
    WriteFile(dir / "Meridane.ini", original);
    // Made read-only before the settings object exists, so that it finds the file in that state
    // when it loads.
    chmod((dir / "Meridane.ini").c_str(), 0444);
    {
        ApplicationSettings settings;
        EXPECT_TRUE(settings.IsReadOnly());
        EXPECT_EQ(12, settings.GetMusicVolume());
        // "None" in the file is renderer 0, which shows that values are still read in full.
        EXPECT_EQ(0, settings.GetRenderer());
        // With a real change pending, both the explicit Save and the end of the block have a
        // reason to write; neither may.
        settings.SetFullScreen(true);
        settings.Save();
    }
    EXPECT_EQ(original, File());
}

// Unlike the read-only test above, the file is writable while it loads and loses that afterwards,
// so the failure comes at the save.
TEST_F(SettingsTest, AFileThatCannotBeWrittenIsReportedAndTheChangeKept) {
    { ApplicationSettings settings; }
    std::string before = File();
    ApplicationSettings settings;
    chmod((dir / "Meridane.ini").c_str(), 0444);
    settings.SetFullScreen(true);
    settings.Save();
    EXPECT_EQ(before, File());
    // The mark has to survive the failed save; clearing it would make the table claim that the
    // file holds the new value.
    EXPECT_TRUE(settings.Entry(SETTING_FullScreen).modified);
    // The trace line names file, section, key and value, so the lost change can be found from the
    // log.
    EXPECT_NE(std::string::npos, RecentDebugTrace().find("Meridane.ini: could not write [Video] FullScreen=1\n"));
    // Restored while the settings object is still alive, since it is not in a block of its own
    // here.
    chmod((dir / "Meridane.ini").c_str(), 0644);
}

TEST_F(SettingsTest, AnEmptiedStringIsWrittenAsKeyEquals) {
    { ApplicationSettings settings; }
    {
        ApplicationSettings settings;
        EXPECT_EQ(1, settings.GetRenderer());
        // Renderer 2 is stored as an empty text, which makes it the case that needs a key with
        // nothing after the equals sign.
        settings.SetRenderer(2);
    }
    // The key has to stay in the file: a missing one would be filled with the default "DirectX",
    // and the next start would read 1 instead of 2.
    EXPECT_NE(std::string::npos, File().find("\r\nRenderer=\r\n"));
    ApplicationSettings settings;
    EXPECT_EQ(2, settings.GetRenderer());
}

TEST_F(SettingsTest, SetUserConfigFileReachesTheFile) {
    { ApplicationSettings settings; }
    {
        ApplicationSettings settings;
        settings.SetUserConfigFile("Mine.config");
        // Setting the default file's name is a programming error and asserts. The name set just
        // before must survive it, as the file shows below.
        EXPECT_ASSERTION(settings.SetUserConfigFile("Default.config"), "file != \"Default.config\"");
    }
    EXPECT_NE(std::string::npos, File().find("UserConfigFile=Mine.config\r\n"));
}

// The name is compared without regard to case and replaced while loading. The replacement counts
// as a change, which is why it reaches the file without any setter being called.
TEST_F(SettingsTest, ADefaultUserConfigFileBecomesUserConfigAndIsWrittenBack) {
    WriteFile(dir / "Meridane.ini", "[UserInput]\nUserConfigFile=DEFAULT.CONFIG\n");
    {
        ApplicationSettings settings;
        EXPECT_EQ("User.config", settings.GetUserConfigFile());
        EXPECT_TRUE(settings.Entry(SETTING_UserConfigFile).modified);
    }
    EXPECT_NE(std::string::npos, File().find("UserConfigFile=User.config\n"));
}

// One damaged file: its whole text, the setting it damages, and the part of the report that has to
// name section, key and value.
struct BadValueCase {
    const char* file;
    ApplicationSettingId id;
    const char* reported;
};

// CTest names a case by how it prints: by the line reported, "Mode=Sandbox",
// rather than by raw bytes that hold addresses.
void PrintTo(const BadValueCase& c, std::ostream* os) {
    // Cuts off the section: "[Application] Mode=Sandbox" prints as "Mode=Sandbox". Without a blank
    // the whole text is printed.
    const char* blank = std::strchr(c.reported, ' ');
    *os << (blank ? blank + 1 : c.reported);
}

// Takes the fixture as its base, so each case gets a fresh directory as well as its parameter.
class SettingsBadValue : public SettingsTest, public testing::WithParamInterface<BadValueCase> {};

TEST_P(SettingsBadValue, IsReportedWithKeyAndValueAndTheDefaultIsUsed) {
    WriteFile(dir / "Meridane.ini", GetParam().file);
    ApplicationSettings settings;
    // Stops the test when there is no report, because the lines below index the first one. Exactly
    // one also means that the settings missing from the file are not reported.
    ASSERT_EQ(1u, settings.Problems().size());
    EXPECT_NE(std::string::npos, settings.Problems()[0].find(GetParam().reported)) << settings.Problems()[0];
    EXPECT_NE(std::string::npos, settings.Problems()[0].find("Meridane.ini"));
    EXPECT_NE(std::string::npos, settings.Problems()[0].find("using the default"));
    EXPECT_FALSE(settings.Entry(GetParam().id).modified); // the file keeps what the user wrote
}

// Covers a flag that is neither 0 nor 1, names that are not known, numbers out of range, and text
// where a number belongs. "0x480" has the right shape but no width. Each file holds a single bad
// value, because the test expects a single report.
INSTANTIATE_TEST_SUITE_P(
    HandEdited, SettingsBadValue,
    testing::Values(BadValueCase{"[Application]\nDevKeys=2\n", SETTING_DevKeys, "[Application] DevKeys=2"},
                    BadValueCase{"[Application]\nMode=Sandbox\n", SETTING_Mode, "[Application] Mode=Sandbox"},
                    BadValueCase{"[Video]\nRenderer=OpenGL\n", SETTING_Renderer, "[Video] Renderer=OpenGL"},
                    BadValueCase{"[Video]\nLightPriority=9\n", SETTING_LightPriority, "[Video] LightPriority=9"},
                    BadValueCase{"[Video]\nResolution=abcxyz\n", SETTING_Resolution, "[Video] Resolution=abcxyz"},
                    BadValueCase{"[Video]\nResolution=0x480\n", SETTING_Resolution, "[Video] Resolution=0x480"},
                    BadValueCase{"[Video]\nPixelDepth=7\n", SETTING_PixelDepth, "[Video] PixelDepth=7"},
                    BadValueCase{"[Video]\nFullScreen=banana\n", SETTING_FullScreen, "[Video] FullScreen=banana"},
                    BadValueCase{"[Audio]\nMusicVolume=loud\n", SETTING_MusicVolume, "[Audio] MusicVolume=loud"}));

// Several bad values in one file: each is reported and replaced by itself, and one does not stop
// the others from being read. LightPriority is tried below its range here, above it in the cases
// before.
TEST_F(SettingsTest, BadValuesGiveTheDefaults) {
    WriteFile(dir / "Meridane.ini",
              "[Application]\nDevKeys=2\nMode=Sandbox\n[Video]\nRenderer=OpenGL\nLightPriority=-1\n");
    ApplicationSettings settings;
    EXPECT_EQ(4u, settings.Problems().size());
    // The default is on, so the 2 in the file was replaced rather than read as off.
    EXPECT_TRUE(settings.GetDevKeys());
    EXPECT_EQ(APPLICATIONMODE_COMBAT, settings.GetApplicationMode());
    EXPECT_EQ(1, settings.GetRenderer());
    EXPECT_EQ(0, settings.GetLightPriority());
}

TEST_F(SettingsTest, DamagedVideoValuesGiveTheDefaults) {
    WriteFile(dir / "Meridane.ini", "[Video]\nResolution=abcxyz\nPixelDepth=7\nFullScreen=banana\nTextureLevel= 2\n");
    ApplicationSettings settings;
    // Four values but three reports, since TextureLevel is good.
    EXPECT_EQ(3u, settings.Problems().size());
    int width = 0, height = 0, depth = 0;
    ASSERT_TRUE(settings.GetResolution(&width, &height, &depth));
    EXPECT_EQ(640, width);
    EXPECT_EQ(480, height);
    // A code, not a number of bits: the default text "16" gives 1.
    EXPECT_EQ(1, settings.GetPixelDepth());
    EXPECT_FALSE(settings.GetFullScreen());
    EXPECT_EQ(2, settings.GetTextureLevel()); // a number with blanks before it is still a number
}

// Width and height are required and depth is optional, taken as 16 when left out. Only a small x
// separates the parts, and a fourth part spoils the text.
TEST(Settings, ResolutionTexts) {
    struct Case {
        const char* text;
        bool ok;
        int width, height, depth;
    } const cases[] = {{"800x600", true, 800, 600, 16},  {"1024x768x32", true, 1024, 768, 32},
                       {"800X600", false, -1, -1, -1},   {"800", false, -1, -1, -1},
                       {"axb", false, -1, -1, -1},       {"1x2x3x4", false, -1, -1, -1}};
    ApplicationSettings settings{std::string()};
    for (const Case& c : cases) {
        settings.SetString(SETTING_Resolution, c.text);
        // Starting from -1 shows that a refused text leaves no half-read numbers behind: "800"
        // must not deliver its width.
        int w = -1, h = -1, d = -1;
        EXPECT_EQ(c.ok, settings.GetResolution(&w, &h, &d)) << c.text;
        EXPECT_EQ(c.width, w) << c.text;
        EXPECT_EQ(c.height, h) << c.text;
        EXPECT_EQ(c.depth, d) << c.text;
    }
    // A depth of 0 leaves the third part out of the text.
    settings.SetResolution(1280, 1024, 0);
    EXPECT_STREQ("1280x1024", settings.GetString(SETTING_Resolution));
    settings.SetResolution(1280, 1024, 32);
    EXPECT_STREQ("1280x1024x32", settings.GetString(SETTING_Resolution));
}

TEST(Settings, ConvertingGetters) {
    ApplicationSettings settings{std::string()};
    settings.SetString(SETTING_Renderer, "directx");
    EXPECT_EQ(1, settings.GetRenderer());
    settings.SetString(SETTING_Renderer, "");
    EXPECT_EQ(2, settings.GetRenderer());
    settings.SetString(SETTING_Renderer, "NONE");
    EXPECT_EQ(0, settings.GetRenderer());

    // An unknown name falls back by slot, to 96 for the first and 113 for the second, and not to
    // the slot's default name: the first slot's is Skyvane, which is 34. The fourth slot still
    // holds its default, and index 4 is past the last slot, hence -1.
    settings.SetString(SETTING_PlayerFighter1, "Nobody");
    settings.SetString(SETTING_PlayerFighter2, "Nobody");
    settings.SetString(SETTING_PlayerFighter3, "skyvane");
    EXPECT_EQ(96, settings.GetPlayerFighterType(0));
    EXPECT_EQ(113, settings.GetPlayerFighterType(1));
    EXPECT_EQ(34, settings.GetPlayerFighterType(2));
    EXPECT_EQ(39, settings.GetPlayerFighterType(3));
    EXPECT_EQ(-1, settings.GetPlayerFighterType(4));

    // The getter gives the stored index plus one for 0 to 2; anything else tried, 3 or -1, becomes
    // 0.
    for (auto [stored, code] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 0}, {-1, 0}}) {
        settings.SetInt(SETTING_VideoDevice, stored);
        EXPECT_EQ(code, settings.GetVideoDevice());
    }
    // The setter goes the other way: 3 is stored as 2, and a number with no device, such as 9, as
    // -1.
    settings.SetVideoDevice(3);
    EXPECT_EQ(2, settings.GetInt(SETTING_VideoDevice));
    settings.SetVideoDevice(9);
    EXPECT_EQ(-1, settings.GetInt(SETTING_VideoDevice));

    // 16, 24 and 32 bits are codes 1, 2 and 3; another depth put in through SetString gives 0
    // without a report.
    for (auto [text, code] : {std::pair{"16", 1}, {"24", 2}, {"32", 3}, {"15", 0}}) {
        settings.SetString(SETTING_PixelDepth, text);
        EXPECT_EQ(code, settings.GetPixelDepth());
    }

    // Whole numbers are stored and scaled on reading. The AI values and the angular acceleration
    // are hundredths, so 12 gives 0.12 and 100000 gives 1000; the joystick slack is in
    // ten-thousandths, so 69 gives 0.0069.
    EXPECT_DOUBLE_EQ(0.12, settings.GetDefaultAI());
    EXPECT_DOUBLE_EQ(0.6, settings.GetUmbraneAI());
    EXPECT_DOUBLE_EQ(1000.0, settings.GetMaxAngularAcceleration());
    EXPECT_DOUBLE_EQ(0.0069, settings.GetJoystickSlackAdjustment());
    EXPECT_EQ(60, settings.GetAmbientBlue());
}

TEST(Settings, ApplicationModes) {
    ApplicationSettings settings{std::string()};
    EXPECT_EQ(APPLICATIONMODE_COMBAT, settings.GetApplicationMode());
    settings.SetApplicationMode(APPLICATIONMODE_AUTOSTART);
    EXPECT_STREQ("AutoStart", settings.GetString(SETTING_Mode));
    EXPECT_TRUE(settings.Entry(SETTING_Mode).modified);
    // Mode names are matched without regard to case.
    settings.SetString(SETTING_Mode, "layout");
    EXPECT_EQ(APPLICATIONMODE_LAYOUT, settings.GetApplicationMode());
    // The invalid constant is caught by an assertion, while a number that is no mode at all ends
    // in a fatal error.
    EXPECT_ASSERTION(settings.SetApplicationMode(APPLICATIONMODE_INVALID), "mode != APPLICATIONMODE_INVALID");
    EXPECT_FATAL(settings.SetApplicationMode(ApplicationMode(7)), "invalid InitialView setting in INI");
    // SetString does not check the text, so the error appears only when the mode is asked for. The
    // same word read from a file is replaced by the default instead.
    settings.SetString(SETTING_Mode, "Sandbox");
    EXPECT_FATAL(settings.GetApplicationMode(), "invalid ApplicationMode setting in INI");
}

// The modified mark follows a difference in value, not the call: storing what is already there
// leaves it down.
TEST(Settings, SettersMarkOnlyChanges) {
    ApplicationSettings settings{std::string()};
    settings.SetFullScreen(false);
    EXPECT_FALSE(settings.Entry(SETTING_FullScreen).modified);
    settings.SetFullScreen(true);
    EXPECT_TRUE(settings.Entry(SETTING_FullScreen).modified);
    settings.SetRenderer(1); // "DirectX" already
    EXPECT_FALSE(settings.Entry(SETTING_Renderer).modified);
    settings.SetRenderer(7); // not a renderer: nothing
    EXPECT_STREQ("DirectX", settings.GetString(SETTING_Renderer));
    // Reading a setting through the getter of another type asserts; FullScreen is not an integer
    // setting.
    EXPECT_ASSERTION(settings.GetInt(SETTING_FullScreen), "entries[id].type == SETTINGTYPE_INT");
}

TEST(Settings, TheProgramsTableIsTheInstalledOne) {
    ApplicationSettings mine{std::string()};
    // Install hands back the table it replaces. That one has to be put back before `mine` goes out
    // of scope, or later tests would use a destroyed object.
    ApplicationSettings* previous = ApplicationSettings::Install(&mine);
    EXPECT_EQ(&mine, &TheApplicationSettings());
    ApplicationSettings::Install(previous);
    EXPECT_NE(&mine, &TheApplicationSettings());
}

} // namespace
