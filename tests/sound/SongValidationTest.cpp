// Validation of song data built from marker labels: each section's own
// commands, then the sections of a level against each other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/music/MarkerLabelInterpreter.h"

namespace {

// Adds a section with one marker a label, interpreted.
SectionData* Section(LevelData& level, const std::string& name, const std::vector<std::string>& labels) {
    // The directory and extension are dropped again when the level derives the section name, so
    // "sec01" is found as "sec01".
    SectionData* section = level.AddSection("music\\" + name + ".wav");
    for (size_t i = 0; i < labels.size(); ++i) {
        const uint16_t id = uint16_t(i + 1);
        section->AddMarker(id);
        // Markers lie at 100, 200, 300 and so on, so no two labels of a section share a sample
        // position.
        section->GetMarker(id)->SetSamplePos(int(100 * (i + 1)));
        section->GetMarker(id)->SetLabel(labels[i]);
    }
    // Interpreting comes last because it works on the labels set above. It also leaves the
    // section's own messages behind, which the tests read without calling Validate.
    section->Interpret();
    return section;
}

std::vector<std::string> Errors(const SectionData* section) {
    // Copied into a vector, the messages can be compared in order with a plain list of strings.
    return {section->GetErrors().begin(), section->GetErrors().end()};
}

} // namespace

TEST(SongValidation, ASectionsOwnCommands) {
    struct Case {
        std::vector<std::string> labels;
        std::vector<std::string> errors;
    } cases[] = {
        {{"#out", "#split point out for sec05"}, {}},
        {{"#split point out for sec05", "#split point out for sec05"}, {"* Multiple SPLIT_POINT_OUTs for sec05"}},
        {{"#split point out for sec05", "#split point out for sec05", "#split point out for sec05"},
         {"* Multiple SPLIT_POINT_OUTs for sec05", "* Multiple SPLIT_POINT_OUTs for sec05"}},
        {{"#out", "#cfp"}, {"* Multiple \"Default\" START_NEXT commands"}},
        {{"#out", "#out for sec02"}, {}},
        {{"#prog fade out", "#prog fade out"}, {"* Multiple \"Default\" PROG_FADE_OUT commands"}},
        {{"#force selection on 2", "#force selection on 3"}, {"* Multiple FORCE commands"}},
        {{"#skip sec01 1 times", "#skip sec01 2 times"}, {"* Multiple SKIP commands"}},
        {{"#split point in only if preceded by sec02", "#split point in following sec02"},
         {}}, // "following" is no phrase: the second label fails and adds no command
    };
    // Each case gets a fresh level, so no section or message carries over. Every repeat after the
    // first adds a message: three split points out for sec05 give two.
    for (const Case& c : cases) {
        LevelData level;
        level.SetLevel(1);
        const SectionData* section = Section(level, "sec01", c.labels);
        EXPECT_EQ(Errors(section), c.errors) << c.labels[0];
    }
}

TEST(SongValidation, ASectionWithAMessageMakesItsLevelAndSongInvalid) {
    MusicSongData song;
    LevelData* level = song.AddLevel(1);
    SectionData* a = Section(*level, "sec01", {"#out"});
    EXPECT_TRUE(song.IsValid());
    // One message on a section is enough to make the section, its level and the song invalid,
    // since validity is asked from the top down.
    a->AddError("x");
    EXPECT_FALSE(a->IsValid());
    EXPECT_FALSE(level->IsValid());
    EXPECT_FALSE(song.IsValid());
    // Sorting a section without commands leaves its messages.
    SectionData* b = Section(*level, "sec02", {"loop"});
    b->AddError("kept");
    // Sorting again must not wipe a message that was added by hand.
    b->SortCommands();
    EXPECT_EQ(Errors(b), std::vector<std::string>{"kept"});
}

TEST(SongValidation, SectionsOfALevelAgainstEachOther) {
    LevelData level;
    level.SetLevel(1);
    SectionData* s1 = Section(level, "sec01", {"#split point in, only if preceded by sec02", "#skip sec09 1 times",
                                               "#skip sec01 2 times"});
    SectionData* s2 = Section(level, "sec02", {"#split point out for sec03", "#force selection on 3"});
    SectionData* s3 = Section(level, "sec03", {"#split point in following", "#force selection on 5"});
    // Split points have to pair up in both directions. sec01 expects to follow sec02, so sec02
    // needs a split point out for sec01; sec02 splits out to sec03, so sec03 needs a split point
    // in following sec02. The message goes to the section that lacks its half.
    level.Validate();
    // The first message was already there from interpreting the section; validating the level adds
    // the second one after it.
    EXPECT_EQ(Errors(s1), (std::vector<std::string>{"* Multiple SKIP commands", "unknown segment sec09"}));
    EXPECT_EQ(Errors(s2), std::vector<std::string>{"* Missing SPLIT_POINT_OUT FOR [sec01]"});
    EXPECT_EQ(Errors(s3), (std::vector<std::string>{"* Missing SPLIT_POINT_IN FOLLOWING [sec02]",
                                                    "* Multiple FORCE commands in this level"}));
    // The first force command in the level wins, so sec02 at interval 3 stands, and the later one
    // in sec03 only earns a message.
    EXPECT_EQ(level.GetForceSectionName(), "sec02");
    EXPECT_EQ(level.GetForceInterval(), 3);
}

// A valid name is at least a letter followed by two digits at the very end: "ab1" has one digit
// too few, and "ab1x" does not end in digits.
TEST(SongValidation, SectionNames) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {{"ab01", true}, {"x99", true}, {"song07", true}, {"a1", false},
                 {"ab", false},  {"ab1x", false}, {"ab1", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(SectionNameInterpreter::IsValid(c.name), c.valid) << c.name;
    // The prefix keeps its case; lowering is a separate step.
    EXPECT_EQ(SectionNameInterpreter::GetPrefix("Song07"), "Song");
    EXPECT_EQ(SectionNameInterpreter::GetLowerCaseName("Song07"), "song07");
    EXPECT_EQ(SectionNameInterpreter::GetNumber("song07"), 7);
    // A section named otherwise cannot tell names from words: its command labels fail.
    LevelData level;
    const SectionData* odd = Section(level, "theme", {"#out"});
    EXPECT_FALSE(odd->IsValid());
    // A command label that fails keeps its text as the interpretation, with "* " put in front.
    EXPECT_EQ(odd->GetMarker(1)->GetInterpretation(), "* #out");
}
