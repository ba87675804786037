// The cockpit's fixed layout: the species set a ship type flies with, the
// instrument on each screen, and the element files' records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "render/hud/CockpitLayout.h"

namespace {

// Checks the fixed tables that turn a ship type into a species set and a screen id into an
// instrument, and the parser for the element files. The tables answer for types and ids without an
// entry of their own too: type 5 gets the Kordan set, and a screen with no instrument gets
// HudElement::None at top 0. The parser expects a 4 byte count followed by records of
// COCKPIT_ELEMENT_SIZE bytes.
TEST(CockpitLayoutTest, TheSetFollowsTheShipTypeAndKordanTakesTheRest) {
    struct Case {
        int type;
        const char* species;
        int layers;
    };
    const Case cases[] = {{86, "Drovan", 2}, {78, "Ithari", 1}, {101, "Quelvar", 4},
                          {34, "Kordan", 1}, {39, "Kordan", 1}, {5, "Kordan", 1}};
    for (const Case& c : cases) {
        const CockpitSpeciesInfo& s = CockpitSpeciesForType(c.type);
        EXPECT_STREQ(s.species, c.species) << c.type;
        EXPECT_EQ(s.layerCount, c.layers) << c.type;
    }
    EXPECT_STREQ(CockpitSpeciesForType(86).layers[1].name, "CPI01BO");
    EXPECT_TRUE(CockpitSpeciesForType(86).layers[1].hasCockpitFile);
    EXPECT_EQ(CockpitSpeciesForType(5).ambientColor, 0xFFFF8080u);
}

TEST(CockpitLayoutTest, ScreensShowTheirShipTypesInstruments) {
    struct Case {
        int type;
        uint32_t id;
        HudElement element;
        double top;
    };
    // An id has meaning only together with its type: id 0 is the radar for type 34 and nothing for
    // type 78.
    const Case cases[] = {
        {34, 0, HudElement::Radar, 0},          {39, 1, HudElement::VelocityGuage, 0.25},
        {34, 2, HudElement::WeaponsCharge, 0.25}, {86, 1, HudElement::DamageIndicator, 0.05},
        {86, 9, HudElement::Radar, 0},          {86, 6, HudElement::VelocityGuage, 0.2},
        {101, 5, HudElement::WeaponsCharge, 0.2}, {101, 3, HudElement::None, 0},
        {78, 0, HudElement::None, 0},           {34, 7, HudElement::None, 0},
    };
    for (const Case& c : cases) {
        const HudPlacement p = CockpitElementPlacement(c.type, c.id);
        EXPECT_EQ(p.element, c.element) << c.type << "/" << c.id;
        EXPECT_EQ(p.top, c.top) << c.type << "/" << c.id;
    }
}

TEST(CockpitLayoutTest, ElementFilesAreReadWithinTheirBytes) {
    // Zero filled, so the fields not written below read as 0.
    std::string file(4 + 2 * COCKPIT_ELEMENT_SIZE, '\0');
    const uint32_t count = 2, id = 9;
    const double width = 2.5;
    std::memcpy(file.data(), &count, 4);
    // Only the second record is filled, its id at byte 4 and its width at byte 8, so a wrong
    // record stride would show.
    std::memcpy(file.data() + 4 + COCKPIT_ELEMENT_SIZE + 4, &id, 4);
    std::memcpy(file.data() + 4 + COCKPIT_ELEMENT_SIZE + 8, &width, 8);
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    std::vector<CockpitElementRecord> records;
    ASSERT_TRUE(ParseCockpitElements(bytes, file.size(), records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].elementId, 9u);
    EXPECT_EQ(records[1].width, 2.5);
    // A count the bytes cannot hold, and a file too short for its count.
    EXPECT_FALSE(ParseCockpitElements(bytes, file.size() - 1, records));
    // The two records of the earlier good read are gone: a refused file leaves the list empty.
    EXPECT_TRUE(records.empty());
    const uint32_t huge = 0xFFFFFFFFu;
    std::memcpy(file.data(), &huge, 4);
    EXPECT_FALSE(ParseCockpitElements(bytes, file.size(), records));
    // Three bytes do not even hold the count.
    EXPECT_FALSE(ParseCockpitElements(bytes, 3, records));
}

} // namespace
