// Marker labels of section sec03, in a song whose sections are sec01, sec02 ...
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/music/MarkerLabelInterpreter.h"

namespace {

// Interprets marker labels as if they stood in a given section and compares the outcome with what
// is expected: validity, the readable interpretation and the commands. The table drives single
// markers through MarkerData, each filled in before Interpret is called. The later cases try a
// section prefix that collides with a keyword, and a whole SectionData whose markers are
// interpreted together and then searched.
struct Expected {
    int id;
    std::vector<std::string> names;
    // Stays 0 for commands without a count; "skip sec03 2 times" gives 2 and "force selection on
    // 4" gives 4.
    int number = 0;
};

struct LabelCase {
    std::string label;
    // False also for a plain label such as "cue 7", which is no command but leaves its marker
    // valid.
    bool ok;
    // A refused label's text starts with "* " and shows how far it was understood.
    std::string interpretation;
    // Refusal does not imply an empty list: three commands joined by "and" are refused, yet all
    // three are expected here.
    std::vector<Expected> commands;
};

std::vector<std::string> Names(const MusicCommand& cmd) {
    return {cmd.GetSectionNames().begin(), cmd.GetSectionNames().end()};
}

} // namespace

TEST(MarkerLabel, LabelsOfSectionSec03) {
    const LabelCase cases[] = {
        {"#split point out for sec05", true, "SPLIT_POINT_OUT FOR [sec05]", {{SPLIT_POINT_OUT_MUSIC_CMD, {"sec05"}}}},
        {"#split point in, only if preceded by sec01 or sec02", true, "SPLIT_POINT_IN FOLLOWING [sec01 AND sec02]",
         {{SPLIT_POINT_IN_MUSIC_CMD, {"sec01", "sec02"}}}},
        {"#prog fade out only if sec04 is next", true, "PROG_FADE_OUT FOR [sec04]",
         {{PROG_FADE_OUT_MUSIC_CMD, {"sec04"}}}},
        {"#out", true, "START_NEXT", {{START_NEXT_MUSIC_CMD, {}}}},
        {"#skip sec03 2 times", true, "SKIP [this section] 2 TIMES", {{SKIP_MUSIC_CMD, {"this section"}, 2}}},
        {"#force selection on 4", true, "FORCE SELECTION ON 4", {{FORCE_MUSIC_CMD, {}, 4}}},
        {"#split point in", false, "* SPLIT_POINT_IN", {}},
        {"cue 7", false, "", {}},
        // Two commands: the default start-next takes over the fade-out's sections.
        {"#out and prog fade out for sec05", true, "START_NEXT AND PROG_FADE_OUT FOR [sec05]",
         {{START_NEXT_MUSIC_CMD, {"sec05"}}, {PROG_FADE_OUT_MUSIC_CMD, {"sec05"}}}},
        {"#SPLIT Point OUT for SEC05", true, "SPLIT_POINT_OUT FOR [sec05]", {{SPLIT_POINT_OUT_MUSIC_CMD, {"sec05"}}}},
        {"#split point out for sec05 sec06", false, "* SPLIT_POINT_OUT FOR [sec05] [sec06]", {}},
        {"#split point out for sec05 sec06 only", true, "SPLIT_POINT_OUT FOR [sec05 AND sec06]",
         {{SPLIT_POINT_OUT_MUSIC_CMD, {"sec05", "sec06"}}}},
        {"#split point out for sec03", false, "* SPLIT_POINT_OUT FOR [this section]", {}},
        {"#split-point:out;for,sec05.", true, "SPLIT_POINT_OUT FOR [sec05]", {{SPLIT_POINT_OUT_MUSIC_CMD, {"sec05"}}}},
        {"#out // for sec05", true, "START_NEXT", {{START_NEXT_MUSIC_CMD, {}}}},
        {"#splitpoint out", false, "* splitpoint START_NEXT", {}},
        {"#cfp", true, "START_NEXT", {{START_NEXT_MUSIC_CMD, {}}}},
        // Refused rather than asserted: nothing after "#", a zero interval, three commands.
        {"#", false, "* ", {}},
        {"#force selection on 0", false, "* FORCE SELECTION ON 0", {}},
        {"#out and out and out", false, "* START_NEXT AND START_NEXT AND START_NEXT",
         {{START_NEXT_MUSIC_CMD, {}}, {START_NEXT_MUSIC_CMD, {}}, {START_NEXT_MUSIC_CMD, {}}}},
    };
    for (const LabelCase& c : cases) {
        MarkerData marker;
        marker.SetID(1);
        marker.SetSamplePos(4410);
        marker.SetLabel(c.label);
        // The name given is the section the marker stands in. It turns "sec03" in a label into
        // "this section", which a skip accepts and a split point out refuses.
        marker.Interpret("sec03");
        // For "cue 7" ok is false but the first character is not "#", so the marker must be valid;
        // for "#split point in" both sides are false and it must not be.
        EXPECT_EQ(marker.IsValid(), c.ok || c.label[0] != '#') << c.label;
        EXPECT_EQ(marker.GetInterpretation(), c.interpretation) << c.label;
        const MusicCommandList& list = marker.GetCommandList();
        // Stops here on a wrong count, because the loop below indexes the list by the expected
        // commands.
        ASSERT_EQ(list.GetCount(), int(c.commands.size())) << c.label;
        for (size_t i = 0; i < c.commands.size(); ++i) {
            const MusicCommand& cmd = *list.GetAt(int(i));
            EXPECT_EQ(cmd.GetCommandID(), c.commands[i].id) << c.label;
            EXPECT_EQ(Names(cmd), c.commands[i].names) << c.label;
            EXPECT_EQ(cmd.GetNumber(), c.commands[i].number) << c.label;
            EXPECT_EQ(cmd.GetSamplePos(), Samples(4410)) << c.label;
        }
    }
}

// The songs's sections share the prefix "s" here, and "split" begins with it as well. The word is
// therefore taken for a section name and no split point is recognised, although the same label
// with "sec05" is accepted in section sec03.
TEST(MarkerLabel, AKeywordWithTheSongsPrefixIsASectionName) {
    MarkerData marker;
    marker.SetID(1);
    marker.SetSamplePos(0);
    marker.SetLabel("#split point out for s05");
    marker.Interpret("s03");
    EXPECT_FALSE(marker.IsValid());
    EXPECT_EQ(marker.GetCommandList().GetCount(), 0);
}

TEST(MarkerLabel, ASectionInterpretsItsMarkersAndSortsTheCommands) {
    SectionData section;
    // No section name is set directly: the labels' lower-case "sec03" has to match this upper-case
    // file name without its folder and extension.
    section.SetFileName("Music\\SEC03.wav");
    const char* labels[] = {"#out", "#split point out for sec05", "loop start", "#skip sec03 2 times"};
    // Markers get IDs 1 to 4 at samples 1000 to 4000, and need their positions and labels before
    // the section is interpreted.
    for (uint16_t i = 0; i < 4; ++i) {
        section.AddMarker(uint16_t(i + 1));
        section.GetMarker(uint16_t(i + 1))->SetSamplePos(1000 * (i + 1));
        section.GetMarker(uint16_t(i + 1))->SetLabel(labels[i]);
    }
    section.Interpret();
    EXPECT_TRUE(section.IsValid());
    // The split point for sec05 at 2000 wins over the general "#out" at 1000. Nothing names sec07,
    // so it falls back to 1000. "loop start" at 3000 adds no command and does not make the section
    // invalid.
    EXPECT_EQ(section.GetStartNextPoint("sec05"), Samples(2000));
    EXPECT_EQ(section.GetStartNextPoint("sec07"), Samples(1000));
    // Must hold before the next line follows the pointer.
    ASSERT_TRUE(section.FindCommand(SKIP_MUSIC_CMD, ""));
    EXPECT_EQ(section.FindCommand(SKIP_MUSIC_CMD, "")->GetSamplePos(), Samples(4000));
}
