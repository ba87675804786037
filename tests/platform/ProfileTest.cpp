/*
 * Runs the settings-file functions on real files in temporary directories and compares both what
 * they return and the exact bytes they leave. A test puts a text in place with Write, or lets
 * ProfileWriteString build it, then reads single values or the whole file back with Contents.
 * Lookups ignore case in file, section and key names. A write changes or adds its own line and
 * keeps the rest, comments and line ends included.
 */
#include "platform/sys/Profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/sys/Files.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/platform/FailingSave.h"

namespace {

// A file that cannot be read gives a text that no test expects, so the comparison fails with a
// readable message.
std::string Contents(const std::string& path) { return plat::ReadWholeTextFile(path).value_or("<none>"); }

void Write(const std::string& path, const std::string& text) {
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(plat::WriteWholeFile(path, text.data(), text.size()));
}

TEST(Profile, FileBuiltFromNothingListsSectionsAndKeysInOrderOfFirstWrite) {
    TempDir dir;
    std::string ini = dir / "Test.ini";
    EXPECT_TRUE(plat::ProfileWriteString("DataFiles", "ModelFiles", "mod", ini));
    EXPECT_TRUE(plat::ProfileWriteString("Audio", "MusicVolume", "45", ini));
    // A new key goes to the end of its own section, not of the file: [Audio] already stands behind
    // it.
    EXPECT_TRUE(plat::ProfileWriteString("DataFiles", "BitmapFiles", "bmp", ini));
    // Names match without regard to case, and the first spelling stays: the line becomes
    // ModelFiles=models.
    EXPECT_TRUE(plat::ProfileWriteString("datafiles", "MODELFILES", "models", ini));
    EXPECT_TRUE(plat::ProfileWriteString("Video", "Renderer", "", ini));
    // A new file gets CR LF line ends, as the Windows functions write.
    EXPECT_EQ("[DataFiles]\r\nModelFiles=models\r\nBitmapFiles=bmp\r\n[Audio]\r\nMusicVolume=45\r\n[Video]\r\nRenderer=\r\n",
              Contents(ini));
    EXPECT_EQ((std::vector<std::string>{"DataFiles", "Audio", "Video"}), plat::ProfileSectionNames(ini));
}

TEST(Profile, AnExistingFileKeepsItsLineEnds) {
    TempDir dir;
    std::string ini = dir / "lf.ini";
    Write(ini, "[A]\nk=1\n");
    EXPECT_TRUE(plat::ProfileWriteString("A", "j", "2", ini));
    EXPECT_EQ("[A]\nk=1\nj=2\n", Contents(ini));
}

TEST(Profile, ReadsIgnoreCaseBlanksAndQuotesAndFallBackToDefaults) {
    TempDir dir;
    std::string ini = dir / "t.ini";
    Write(ini, "; comment\r\n[ Options ]\r\n  Delay = 250 \r\nName=\"two words\"\r\nHex=0x1F\r\nBad=abc\r\n"
               "Neg=-12xyz\r\nEmpty=\r\n");
    EXPECT_EQ(250, plat::ProfileReadInt("options", "DELAY", 7, ini));
    EXPECT_EQ("two words", plat::ProfileReadString("OPTIONS", "name", "x", ini));
    EXPECT_EQ(31, plat::ProfileReadInt("Options", "Hex", 7, ini));
    // Text that does not start with a number counts as 0, and -12xyz stops at the x. The default
    // is for a key that is missing or has an empty value.
    EXPECT_EQ(0, plat::ProfileReadInt("Options", "Bad", 7, ini));
    EXPECT_EQ(-12, plat::ProfileReadInt("Options", "Neg", 7, ini));
    EXPECT_EQ(7, plat::ProfileReadInt("Options", "Empty", 7, ini));
    EXPECT_EQ(7, plat::ProfileReadInt("Options", "Missing", 7, ini));
    EXPECT_EQ(7, plat::ProfileReadInt("Elsewhere", "Delay", 7, ini));
    EXPECT_EQ("dflt", plat::ProfileReadString("Options", "Missing", "dflt", dir / "absent.ini"));
    std::string v;
    // This call tells an empty value from a missing key, which ProfileReadInt does not.
    EXPECT_TRUE(plat::ProfileFindValue("Options", "Empty", ini, &v));
    EXPECT_EQ("", v);
}

// Hand-edited files: what a line is, as the original platform reads it.
struct ReadCase {
    // A std::string, which carries its length, since one case has a NUL byte in its text.
    std::string text;
    const char* section;
    const char* key;
    const char* expected; // the value read with the default "dflt"
    const char* name;
};

// CTest names a case by how it prints: the text itself has line ends in it,
// its raw bytes addresses.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ProfileLines : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileLines, ReadAsTheOriginalPlatformReadsThem) {
    TempDir dir;
    std::string ini = dir / "lines.ini";
    Write(ini, GetParam().text);
    EXPECT_EQ(GetParam().expected, plat::ProfileReadString(GetParam().section, GetParam().key, "dflt", ini))
        << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Profile, ProfileLines,
    testing::Values(
        // A key line without '=' has no value: the default holds.
        ReadCase{"[DataFiles]\r\nModelFiles\r\nBitmapFiles=b\r\n", "DataFiles", "ModelFiles", "dflt",
                 "key_without_equals"},
        ReadCase{"[DataFiles]\r\nModelFiles\r\nModelFiles=m\r\n", "DataFiles", "ModelFiles", "m",
                 "key_without_equals_then_with"},
        ReadCase{"[DataFiles]\r\nModelFiles=\r\n", "DataFiles", "ModelFiles", "", "empty_value"},
        // A lone CR ends a line.
        ReadCase{"[A]\rk=1\rj=2\r[B]\rk=3\r", "A", "j", "2", "lone_CR_first_section"},
        ReadCase{"[A]\rk=1\rj=2\r[B]\rk=3\r", "B", "k", "3", "lone_CR_second_section"},
        ReadCase{"[A]\r\nk=1\rj=2\n", "A", "j", "2", "mixed_line_ends"},
        // "[x" without its ']' is an ordinary line, not a new section.
        ReadCase{"[A]\n[x\nk=1\n", "A", "k", "1", "open_bracket_is_a_plain_line"},
        ReadCase{"[A]\n[x\nk=1\n", "x", "k", "dflt", "open_bracket_makes_no_section"},
        // A trailing Ctrl-Z or NUL is not text.
        ReadCase{"[A]\r\nk=1\x1a", "A", "k", "1", "trailing_ctrl_Z"},
        ReadCase{std::string("[A]\r\nk=1\r\n\0", 11), "A", "k", "1", "trailing_NUL"}));

TEST(Profile, EndOfFileMarksAreNoEntriesAndABareKeyGetsItsValueInPlace) {
    TempDir dir;
    std::string ini = dir / "eof.ini";
    // The length 12 has to be given: ten bytes of text, then Ctrl-Z and NUL. Built from the
    // literal alone, the string would end before the NUL.
    Write(ini, std::string("[A]\r\nk=1\r\n\x1a\0", 12));
    std::vector<plat::ProfileEntry> entries = plat::ProfileReadSection("A", ini);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("k", entries[0].key);

    Write(ini, "[DataFiles]\nModelFiles\nBitmapFiles=b\n");
    // The bare line is completed where it stands; no second ModelFiles line is added.
    EXPECT_TRUE(plat::ProfileWriteString("DataFiles", "ModelFiles", "m", ini));
    EXPECT_EQ("[DataFiles]\nModelFiles=m\nBitmapFiles=b\n", Contents(ini));
}

TEST(Profile, FileNameIsFoundIgnoringCase) {
    TempDir dir;
    Write(dir / "MemMgr.INI", "[Options]\nSavememory=1\n");
    EXPECT_EQ(1, plat::ProfileReadInt("Options", "Savememory", 0, dir / "memmgr.ini"));
    EXPECT_TRUE(plat::ProfileWriteString("Options", "Delay", "5", dir / "memmgr.ini"));
    // The write went to the file found under its other spelling; a second file beside it would
    // split the settings.
    EXPECT_FALSE(plat::FileExists(dir / "memmgr.ini"));
    EXPECT_EQ("[Options]\nSavememory=1\nDelay=5\n", Contents(dir / "MemMgr.INI"));
}

TEST(Profile, WritesKeepUnknownKeysCommentsAndLineEnds) {
    TempDir dir;
    std::string ini = dir / "t.ini";
    Write(ini, "[A]\r\nold=1\r\n; note\r\nOther=keep\r\n\r\n[B]\r\nx=1\r\n");
    EXPECT_TRUE(plat::ProfileWriteString("a", "OLD", "2", ini));
    // The new key goes behind the last entry of [A] but before the blank line, which keeps
    // separating the sections.
    EXPECT_TRUE(plat::ProfileWriteString("A", "new", "3", ini));
    EXPECT_TRUE(plat::ProfileWriteString("C", "y", "4", ini));
    EXPECT_EQ("[A]\r\nold=2\r\n; note\r\nOther=keep\r\nnew=3\r\n\r\n[B]\r\nx=1\r\n[C]\r\ny=4\r\n", Contents(ini));
}

TEST(Profile, ReadOnlyFileIsNeverWritten) {
    TempDir dir;
    std::string ini = dir / "ro.ini";
    Write(ini, "[A]\nk=1\n");
    ASSERT_EQ(0, chmod(ini.c_str(), 0444));
    EXPECT_TRUE(plat::IsReadOnlyFile(ini));
    EXPECT_FALSE(plat::ProfileWriteString("A", "k", "2", ini));
    EXPECT_FALSE(plat::ProfileWriteString("B", "k", "2", ini));
    EXPECT_EQ("[A]\nk=1\n", Contents(ini));
    EXPECT_EQ(1, plat::ProfileReadInt("A", "k", 0, ini));
}

// A settings file on a disk with no room left for its new line: the write
// is refused and the file, its last section too, is as it was.
TEST(Profile, AWriteThatFindsNoRoomKeepsTheWholeFile) {
    TempDir dir;
    const std::string ini = dir / "Meridane.ini";
    std::string text = "[Application]\r\nShowSettingsDialog=0\r\n[Video]\r\n";
    const std::string tail = "[DPLAY]\r\nPlayerTimeout=30000\r\n";
    // The loop stops at or past the wanted length, so resize only cuts. The cut can fall inside a
    // line, so the last two bytes are made a line end and the tail starts on a line of its own.
    for (int i = 0; text.size() + tail.size() < 3932; ++i) text += "Key" + std::to_string(i) + "=1\r\n";
    text.resize(3932 - tail.size(), ';');
    text.replace(text.size() - 2, 2, "\r\n");
    text += tail;
    ASSERT_EQ(3932u, text.size());
    Write(ini, text);

    // The new line has 5 + 300 + 2 = 307 bytes, and 3932 + 307 = 4239 is more than the 4096 given
    // here.
    const SaveAnswer answer = SaveInTrouble(
        SaveTrouble::NoRoom, dir.Path().string(), ini,
        [&] { return plat::ProfileWriteString("Application", "Note", std::string(300, 'n'), ini); }, 4096);
    EXPECT_EQ(SaveAnswer::Refused, answer);
    EXPECT_EQ(text, Contents(ini));
    EXPECT_EQ(30000, plat::ProfileReadInt("DPLAY", "PlayerTimeout", 0, ini));
    // No half-written helper file may be left beside the settings.
    EXPECT_EQ(std::vector<std::string>{"Meridane.ini"}, plat::ListDirectory(dir.Path().string()));

    // The same write succeeds outside SaveInTrouble, so the refusal came from the lack of room.
    EXPECT_TRUE(plat::ProfileWriteString("Application", "Note", std::string(300, 'n'), ini));
    EXPECT_EQ(std::string(300, 'n'), plat::ProfileReadString("Application", "Note", "", ini));
    EXPECT_EQ(30000, plat::ProfileReadInt("DPLAY", "PlayerTimeout", 0, ini));
}

TEST(Profile, LongSectionsAreReadWhole) {
    TempDir dir;
    std::string ini = dir / "long.ini";
    std::string text = "[Big]\n";
    // 500 lines of 46 to 48 bytes make nearly 24,000 bytes, so a small fixed buffer would cut the
    // section short.
    for (int i = 0; i < 500; ++i) text += "Key" + std::to_string(i) + "=" + std::string(40, 'v') + "\n";
    text += "[Next]\nz=1\n";
    Write(ini, text);
    std::vector<plat::ProfileEntry> entries = plat::ProfileReadSection("big", ini);
    ASSERT_EQ(500u, entries.size());
    EXPECT_EQ("Key0", entries.front().key);
    EXPECT_EQ("Key499", entries.back().key);
    EXPECT_EQ(std::string(40, 'v'), entries.back().value);
    EXPECT_TRUE(plat::ProfileReadSection("Absent", ini).empty());
}

} // namespace
