// Song data: the object tree, the song file image and the sorted command
// lists the playback asks for its sample points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sound/music/SongData.h"
#include "tests/fakes/TempDirectory.h"

namespace {

// Checks song data from both ends: as objects in memory and as the bytes of a song file. The
// helpers make commands, hang them on markers and assemble a small song, which the file tests
// write, read back and compare byte for byte, or damage and expect to be refused. The later tests
// build sections directly and ask them for sample points by the name of the section that follows.
// Those answers come from sorted command lists, so CollectMarkerCommands has to run once the
// markers are in place.
std::unique_ptr<MusicCommand> Cmd(int id, int pos, std::vector<std::string> names = {}, int number = 0) {
    auto cmd = std::make_unique<MusicCommand>();
    cmd->SetCommandID(id);
    cmd->SetSamplePos(Samples(pos));
    for (const std::string& name : names)
        cmd->AddSectionName(name);
    // A number of 0 means none was given, and the command keeps the number it was constructed
    // with.
    if (number)
        cmd->SetNumber(number);
    return cmd;
}

// A marker with one command, at the command's position.
void AddMarker(SectionData& section, uint16_t id, std::unique_ptr<MusicCommand> cmd, const std::string& label) {
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on with
    // the marker missing.
    ASSERT_TRUE(section.AddMarker(id));
    MarkerData* marker = section.GetMarker(id);
    // The position is read before the command is moved into the list below; afterwards cmd is
    // null.
    marker->SetSamplePos(cmd->GetSamplePos().Value());
    marker->SetLabel(label);
    marker->GetCommandList().AddTail(std::move(cmd));
}

// Two levels; level 1 with sections a (commands for b) and b, level 2 empty.
void BuildSong(MusicSongData& song) {
    song.SetName("battle");
    LevelData* level = song.AddLevel(1);
    SectionData* a = level->AddSection("Music\\A.wav");
    AddMarker(*a, 1, Cmd(START_NEXT_MUSIC_CMD, 1000), "start next");
    AddMarker(*a, 2, Cmd(SPLIT_POINT_OUT_MUSIC_CMD, 5000, {"b"}), "split point out for b");
    AddMarker(*a, 3, Cmd(SKIP_MUSIC_CMD, 7000, {}, 2), "skip 2 times");
    a->CollectMarkerCommands();
    a->AddError("one message");
    SectionData* b = level->AddSection("b.wav");
    // The command names c, which level 1 does not have. Nothing in this helper validates the
    // level, so the name is simply stored.
    AddMarker(*b, 4, Cmd(PROG_FADE_OUT_MUSIC_CMD, 300, {"a", "c"}), "prog fade out for a c");
    b->CollectMarkerCommands();
    level->SetForce("b", 3);
    song.AddLevel(2);
}

} // namespace

TEST(SongFile, WritesReadsAndWritesTheSameBytes) {
    MusicSongData song;
    BuildSong(song);
    const std::vector<uint8_t> bytes = SongFileBytes(song);

    MusicSongData back;
    std::string error;
    ASSERT_TRUE(ReadSongBytes(bytes, "battle.ssm", back, error)) << error;
    // Comparing the images covers every field that is written. The checks that follow look at the
    // loaded objects themselves, which two equal images alone would not prove right.
    EXPECT_EQ(SongFileBytes(back), bytes);
    EXPECT_EQ(back.GetName(), "battle");
    ASSERT_EQ(back.GetLevelCount(), 2);
    const LevelData* level = back.GetLevel(1);
    ASSERT_TRUE(level);
    EXPECT_EQ(level->GetForceSectionName(), "b");
    EXPECT_EQ(level->GetForceInterval(), 3);
    const SectionData* a = level->GetSection("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetFileName(), "Music\\A.wav");
    EXPECT_EQ(a->GetMarkerCount(), 3);
    EXPECT_EQ(a->GetMarker(2)->GetLabel(), "split point out for b");
    // The split point out for b at 5000 wins over the general start-next at 1000. The unknown name
    // z falls back to the general one.
    EXPECT_EQ(a->GetStartNextPoint("b"), Samples(5000));
    EXPECT_EQ(a->GetStartNextPoint("z"), Samples(1000));
    EXPECT_EQ(a->GetErrors().size(), 1u);
    EXPECT_EQ(a->FindCommand(SKIP_MUSIC_CMD, "")->GetNumber(), 2);
}

// Classes and objects share one numbering. The first level is preceded by FF FF and the class
// name, which makes the class number 1; the second level only refers to it as 01 80, the number 1
// with the high bit set.
TEST(SongFile, ASecondObjectOfAClassIsIntroducedByItsClassNumber) {
    MusicSongData song;
    song.SetName("s");
    song.AddLevel(1);
    song.AddLevel(2);
    // An empty level takes 4 + 1 + 4 + 2 = 11 bytes. Only its first byte is changed below, to give
    // the level number in little-endian order.
    const std::vector<uint8_t> level = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // int32, empty text, int32, count 0
    // The song name with its length, a count of two levels, the key of level 1, then the
    // introduction of the class, where 9 is the length of "LevelData".
    std::vector<uint8_t> expected = {1, 's', 2, 0, 1, 0, 0xFF, 0xFF, 1, 0, 9, 0};
    for (char c : std::string("LevelData"))
        expected.push_back(uint8_t(c));
    std::vector<uint8_t> body1 = level, body2 = level;
    body1[0] = 1;
    body2[0] = 2;
    expected.insert(expected.end(), body1.begin(), body1.end());
    for (uint8_t b : {2, 0, 0x01, 0x80})
        expected.push_back(b);
    expected.insert(expected.end(), body2.begin(), body2.end());
    EXPECT_EQ(SongFileBytes(song), expected);
}

// Lengths up to 254 fit in one byte. From 255 on, the byte FF announces a 16-bit length, low byte
// first: 300 is 0x012C and is written FF 2C 01.
TEST(SongFile, TextPrefixes) {
    struct Case {
        size_t length;
        std::vector<uint8_t> prefix;
    } cases[] = {{1, {1}}, {254, {0xFE}}, {255, {0xFF, 0xFF, 0x00}}, {300, {0xFF, 0x2C, 0x01}}};
    for (const Case& c : cases) {
        MusicSongData song;
        song.SetName(std::string(c.length, 'x'));
        const std::vector<uint8_t> bytes = SongFileBytes(song);
        ASSERT_GE(bytes.size(), c.prefix.size());
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(c.prefix.size())), c.prefix) << c.length;
        // The two bytes beyond the prefix and the text are the level count, which is zero here.
        EXPECT_EQ(bytes.size(), c.prefix.size() + c.length + 2) << c.length;
    }
}

TEST(SongFile, ASongWithoutLevelsLoadsAndIsValid) {
    MusicSongData song;
    song.SetName("quiet");
    MusicSongData back;
    std::string error;
    ASSERT_TRUE(ReadSongBytes(SongFileBytes(song), "quiet.ssm", back, error)) << error;
    EXPECT_EQ(back.GetLevelCount(), 0);
    EXPECT_TRUE(back.IsValid());
}

TEST(SongFile, BadFilesAreRefusedNamingTheFile) {
    MusicSongData song;
    BuildSong(song);
    const std::vector<uint8_t> good = SongFileBytes(song);

    std::vector<std::vector<uint8_t>> bad;
    // Images cut off at various points, from an empty one to one that lacks just its last byte.
    for (size_t n : {size_t(0), size_t(1), size_t(5), good.size() / 2, good.size() - 1})
        bad.emplace_back(good.begin(), good.begin() + long(n));
    // A level count of a billion.
    bad.push_back({1, 's', 0xFF, 0xFF, 0x00, 0xCA, 0x9A, 0x3B});
    // A level that refers back to an object already read (number 1 is the class).
    bad.push_back({1, 's', 2, 0, 1, 0, 0xFF, 0xFF, 1, 0, 9, 0, 'L', 'e', 'v', 'e', 'l', 'D', 'a', 't', 'a',
                   1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0});
    // A null level.
    bad.push_back({1, 's', 1, 0, 1, 0, 0, 0});
    // An unknown class.
    bad.push_back({1, 's', 1, 0, 1, 0, 0xFF, 0xFF, 1, 0, 3, 0, 'F', 'o', 'o'});
    // A level that is a marker.
    bad.push_back({1, 's', 1, 0, 1, 0, 0xFF, 0xFF, 1, 0, 10, 0, 'M', 'a', 'r', 'k', 'e', 'r', 'D', 'a', 't', 'a',
                   1, 0, 0, 0, 0, 0, 0, 0, 1, 'x', 0, 1, 0, 0, 0, 0, 0});
    // A marker at a negative sample position.
    {
        MusicSongData one;
        one.SetName("s");
        SectionData* section = one.AddLevel(1)->AddSection("a.wav");
        section->AddMarker(7);
        // Four different bytes make the position easy to find in the image, where it is stored low
        // byte first as 4, 3, 2, 1.
        section->GetMarker(7)->SetSamplePos(0x01020304);
        section->GetMarker(7)->SetLabel("x");
        std::vector<uint8_t> bytes = SongFileBytes(one);
        const uint8_t pos[] = {4, 3, 2, 1};
        auto at = std::search(bytes.begin(), bytes.end(), pos, pos + 4);
        ASSERT_NE(at, bytes.end());
        // The last of the four bytes is the highest, so 0x80 sets the sign bit and the position
        // turns negative.
        at[3] = 0x80;
        bad.push_back(bytes);
    }
    for (size_t i = 0; i < bad.size(); ++i) {
        MusicSongData back;
        // The target starts out with a level, so the count of 0 below shows that a refused file
        // leaves the song empty rather than with old or half-read levels.
        back.AddLevel(5);
        std::string error;
        EXPECT_FALSE(ReadSongBytes(bad[i], "wav\\bad.ssm", back, error)) << i;
        EXPECT_NE(error.find("wav\\bad.ssm"), std::string::npos) << error;
        EXPECT_EQ(back.GetLevelCount(), 0) << i;
    }
}

TEST(SongFile, SavesAndLoadsAFileAndRefusesAMissingOne) {
    TempDir dir;
    MusicSongData song;
    BuildSong(song);
    std::string error;
    ASSERT_TRUE(SaveSongFile(dir / "battle.ssm", song, error)) << error;
    MusicSongData back;
    ASSERT_TRUE(LoadSongFile(dir / "battle.ssm", back, error)) << error;
    EXPECT_EQ(SongFileBytes(back), SongFileBytes(song));
    // The target still holds the song loaded above. The message has to name the file that could
    // not be opened.
    EXPECT_FALSE(LoadSongFile(dir / "none.ssm", back, error));
    EXPECT_NE(error.find("none.ssm"), std::string::npos) << error;
}

TEST(SongData, SectionsAreNamedByTheirLowerCaseBaseName) {
    LevelData level;
    level.SetLevel(3);
    EXPECT_EQ(level.GetName(), "Level 3");
    // An empty file name yields no section name, so no section is added and the result is null.
    EXPECT_EQ(level.AddSection(""), nullptr);
    SectionData* section = level.AddSection("Music\\Theme05.wav");
    ASSERT_TRUE(section);
    EXPECT_EQ(section->GetName(), "theme05");
    EXPECT_EQ(level.GetSection("theme05"), section);
    // Names are lowered when a section is added but not when one is looked up, so callers must
    // pass the lower-case name.
    EXPECT_EQ(level.GetSection("Theme05"), nullptr);
    // A drive prefix is cut off like a directory, and only the last extension goes: "C:x.y.wav"
    // becomes "x.y".
    EXPECT_EQ(SongFileBaseName("C:x.y.wav"), "x.y");
    EXPECT_EQ(SongFileBaseName("dir/plain"), "plain");
    // The level gives up ownership here. The section is the same object as before and lives on in
    // the returned pointer.
    std::unique_ptr<SectionData> removed = level.RemoveSection("theme05");
    EXPECT_EQ(removed.get(), section);
    EXPECT_EQ(level.GetSectionCount(), 0);
}

TEST(SongData, MarkerValidity) {
    MarkerData fresh;
    EXPECT_FALSE(fresh.IsValid());
    MarkerData noPos;
    noPos.SetID(1);
    noPos.SetLabel("x");
    EXPECT_FALSE(noPos.IsValid());
    MarkerData zeroId;
    // Position 0 is a valid place for a marker, while ID 0 is not: setting the ID alone makes this
    // marker valid.
    zeroId.SetSamplePos(0);
    zeroId.SetLabel("x");
    EXPECT_FALSE(zeroId.IsValid());
    zeroId.SetID(2);
    EXPECT_TRUE(zeroId.IsValid());

    SectionData section;
    section.SetFileName("a.wav");
    EXPECT_TRUE(section.AddMarker(4));
    // IDs are unique within a section, so a second marker 4 is refused and the first one stays.
    EXPECT_FALSE(section.AddMarker(4));
    EXPECT_EQ(section.GetMarker(4)->GetID(), 4);
}

TEST(MusicCommands, PointQueries) {
    SectionData s;
    s.SetFileName("s.wav");
    AddMarker(s, 1, Cmd(START_NEXT_MUSIC_CMD, 1000), "a");
    AddMarker(s, 2, Cmd(SPLIT_POINT_OUT_MUSIC_CMD, 5000, {"b"}), "b");
    AddMarker(s, 3, Cmd(PROG_FADE_OUT_MUSIC_CMD, 6000, {"c"}), "c");
    AddMarker(s, 4, Cmd(SPLIT_POINT_IN_MUSIC_CMD, 200, {"d"}), "d");
    AddMarker(s, 5, Cmd(SKIP_MUSIC_CMD, 10, {}, 4), "e");
    s.CollectMarkerCommands();

    struct Case {
        std::string name;
        // A missing split point in gives ZERO_SAMPLES, the start of the section, while a missing
        // split point out or fade-out gives INVALID_SAMPLES.
        Samples startNext, splitOut, fadeOut, splitIn;
    } cases[] = {
        {"b", Samples(5000), Samples(5000), INVALID_SAMPLES, ZERO_SAMPLES},
        {"c", Samples(1000), INVALID_SAMPLES, Samples(6000), ZERO_SAMPLES},
        {"d", Samples(1000), INVALID_SAMPLES, INVALID_SAMPLES, Samples(200)},
        {"other", Samples(1000), INVALID_SAMPLES, INVALID_SAMPLES, ZERO_SAMPLES},
        {"B", Samples(1000), INVALID_SAMPLES, INVALID_SAMPLES, ZERO_SAMPLES},
    };
    // Names match by exact case, so "B" gets the same answers as an unknown section. For c the
    // start-next stays at 1000, because a fade-out point does not replace it.
    for (const Case& c : cases) {
        EXPECT_EQ(s.GetStartNextPoint(c.name), c.startNext) << c.name;
        EXPECT_EQ(s.GetSplitPointOut(c.name), c.splitOut) << c.name;
        EXPECT_EQ(s.GetProgFadeOutPoint(c.name), c.fadeOut) << c.name;
        EXPECT_EQ(s.HasProgFadeOut(c.name), c.fadeOut.IsValid()) << c.name;
        EXPECT_EQ(s.GetSplitPointIn(c.name), c.splitIn) << c.name;
    }
    // The skip is found through the copy of the section-wide commands at the end of the defaults.
    ASSERT_TRUE(s.FindCommand(SKIP_MUSIC_CMD, ""));
    EXPECT_EQ(s.FindCommand(SKIP_MUSIC_CMD, "")->GetNumber(), 4);
    EXPECT_EQ(s.GetCommandList(SectionData::ALL_CMDS).GetCount(), 5);
    EXPECT_EQ(s.GetCommandList(SectionData::SECTION_WIDE_CMDS).GetCount(), 1);
    // The two defaults are the start-next and the copy of the skip.
    EXPECT_EQ(s.GetCommandList(SectionData::DEFAULT_CMDS).GetCount(), 2);
    // b's list has a split-out point, so it gets no default; c's and d's get the start-next.
    EXPECT_EQ(s.SectionCommandLists().at("b")->GetCount(), 1);
    EXPECT_EQ(s.SectionCommandLists().at("c")->GetCount(), 2);
    EXPECT_EQ(s.SectionCommandLists().at("d")->GetCount(), 2);
}

TEST(MusicCommands, NamesAndCopies) {
    MusicCommand cmd;
    cmd.SetCommandID(SPLIT_POINT_OUT_MUSIC_CMD);
    cmd.AddSectionName("b");
    cmd.AddSectionName("b");
    cmd.AddSectionName("c");
    EXPECT_EQ(cmd.GetSectionNames().size(), 2u);
    EXPECT_FALSE(cmd.IsDefault());
    EXPECT_FALSE(cmd.HasSectionName("B"));
    MusicCommand other;
    other.AddSectionName("z");
    // Assignment replaces the names instead of adding to them, so z is gone afterwards.
    other = cmd;
    EXPECT_EQ(other.GetSectionNames(), cmd.GetSectionNames());
    MusicCommand def;
    def.SetCommandID(PROG_FADE_OUT_MUSIC_CMD);
    EXPECT_TRUE(def.IsDefault());

    MusicCommandList list;
    list.AddTail(std::make_unique<MusicCommand>(cmd));
    // Appending a list to itself must copy only the commands it held at the start: one becomes
    // two, and the copy is a separate object.
    list.AppendCopies(list);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_NE(list.GetAt(0), list.GetAt(1));
}
