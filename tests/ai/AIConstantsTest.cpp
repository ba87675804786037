/*
 * Checks how the AI constants are read from an INI file, written back to it and limited to their
 * ranges. Each test that reads sets up a temporary directory first, because Read takes no path,
 * and reads into local records so that the global one stays untouched. Whole records are compared
 * through their checksums, single values through exact equality.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ai/AIConstants.h"
#include "tests/fakes/TempDirectory.h"

namespace {

// Counts the "[section]" and "key=" lines of an INI text.
void CountLines(const std::string& text, int& sections, int& keys) {
    sections = keys = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The bracket is tested first, so a header containing "=" still counts as a section. The
        // "\r" that getline leaves at the end of a line affects neither test, and blank lines
        // count as nothing.
        if (!line.empty() && line[0] == '[')
            ++sections;
        else if (line.find('=') != std::string::npos)
            ++keys;
    }
}

TEST(AIConstantsTest, WithoutAFileTheDefaultsHoldAndEveryKeyIsWrittenBack) {
    ScopedTempDirectory dir;
    AIConstants constants;
    constants.Read();
    // Never read, so it keeps the built-in values to compare against.
    const AIConstants defaults;
    EXPECT_EQ(defaults.defaultArrivalProximityTolerance, constants.defaultArrivalProximityTolerance);
    EXPECT_EQ(250.0, constants.defaultArrivalProximityTolerance);
    EXPECT_EQ(240.0, constants.defaultHostileStateLifetime);
    EXPECT_EQ(0.18, constants.defaultRoughHelmScaling);
    EXPECT_EQ(0.45, constants.kettanFPreciseHelmScaling);
    EXPECT_EQ(10, constants.bestSpeciesAttitude);
    EXPECT_EQ(-10, constants.worstSpeciesAttitude);
    // The written default is the value in force from the first run on.
    EXPECT_EQ(0.087266, defaults.preciseSwitchAngle);
    // Even with no file, Read changes this value: 0.087266 is written as 0.087, and the record
    // takes the shorter number.
    EXPECT_EQ(0.087, constants.preciseSwitchAngle);
    EXPECT_EQ(0.087, constants.turretPreciseSwitchAngle);

    const std::string text = dir.Read(AIConstants::FILE_NAME);
    int sections = 0, keys = 0;
    CountLines(text, sections, keys);
    // A key left out or written twice shows up in these totals, which the two text searches below
    // could miss.
    EXPECT_EQ(AIConstants::NUMBER_OF_SECTIONS, sections);
    EXPECT_EQ(AIConstants::NUMBER_OF_KEYS, keys);
    EXPECT_NE(std::string::npos, text.find("preciseSwitchAngle=0.087\r\n"));
    EXPECT_NE(std::string::npos, text.find("[SpeciesAttitude]\r\nbestSpeciesAttitude=10\r\nworstSpeciesAttitude=-10"));

    // A second start reads what the first wrote, and agrees with it.
    AIConstants again;
    again.Read();
    EXPECT_EQ(constants.Checksum(), again.Checksum());
    // The rounded switch angle alone, 0.087 against 0.087266, sets the two records apart.
    EXPECT_NE(defaults.Checksum(), again.Checksum());
}

TEST(AIConstantsTest, FileValuesReplaceDefaultsWithinTheirRanges) {
    struct Case {
        const char* section;
        const char* line;
        double AIConstants::*field;
        double expected;
    } cases[] = {
        {"Navigational", "defaultArrivalSwitchDistance=750", &AIConstants::defaultArrivalSwitchDistance, 750.0},
        {"RoughCombatHelmScaling", "skyvaneRoughHelmScaling=0.3", &AIConstants::skyvaneRoughHelmScaling, 0.3},
        // Helm gains above 1 would push the helm past its limit.
        {"RoughCombatHelmScaling", "fennicRoughHelmScaling=2.5", &AIConstants::fennicRoughHelmScaling, 1.0},
        {"PreciseCombatHelmScaling", "umbraneFPreciseHelmScaling=-0.2", &AIConstants::umbraneFPreciseHelmScaling, 0.0},
        // Times become think cycles in 32 bits.
        {"Combat", "defaultHostileStateLifetime=-5", &AIConstants::defaultHostileStateLifetime, 0.0},
        {"Combat", "defaultHostileStateLifetime=1e300", &AIConstants::defaultHostileStateLifetime,
         AIConstants::MAX_SECONDS},
        {"FighterCombat", "fighterBehaviorTimeoutVariation=-1", &AIConstants::fighterBehaviorTimeoutVariation, 0.0},
        {"FighterCombat", "fighterPredictTimeCutoff=nan", &AIConstants::fighterPredictTimeCutoff, 2.0},
        {"Navigational", "defaultNavigationalThrottleSetting=3", &AIConstants::defaultNavigationalThrottleSetting, 1.0},
    };
    for (const Case& c : cases) {
        // A new directory for each case keeps one case's file from reaching the next.
        ScopedTempDirectory dir;
        dir.Write(AIConstants::FILE_NAME, std::string("[") + c.section + "]\r\n" + c.line + "\r\n");
        AIConstants constants;
        constants.Read();
        // The member pointer picks the one field the line sets. The line is printed on failure
        // because two cases share a field.
        EXPECT_EQ(c.expected, constants.*c.field) << c.line;
    }
}

TEST(AIConstantsTest, TheGlobalRecordStartsWithTheDefaults) {
    const AIConstants defaults;
    // Holds only while no test in this program reads into the global record.
    EXPECT_EQ(defaults.Checksum(), aiConstants.Checksum());
}

} // namespace
