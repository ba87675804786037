/*
 * Checks how file names map to resource types, and how the resource map is written as text, read
 * back and refused when damaged. SampleMap() is the common start: FormatResourceMap() turns it
 * into text, Replace() alters one token, and ParseError() gives the resulting message. The
 * expected line numbers follow from the sample's layout, so adding a stream, type or header to it
 * moves them.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/ResourceMap.h"
#include "foundation/ResourceTypes.h"

namespace {

ResourceHeader SampleHeader() {
    ResourceHeader h;
    h.offset = 12;
    h.size = 3400;
    h.resource_file_index = 1;
    h.patch_file_name = "engine.wav";
    h.patch_file_offset = 9;
    h.patch = true;
    // With valid off, the stream index of this entry goes unchecked; the test for a bad index has
    // to switch it on first.
    h.valid = false;
    h.data = -5;
    // The top bit is set, so the text shows a negative number: 2147483651 - 4294967296 =
    // -2147483645.
    h.flags = 0x80000003u;
    return h;
}

ResourceMap SampleMap() {
    ResourceMap map;
    map.hdStreams = {"a.rsc", "b.rsc"};
    map.cdStreams = {"cd.rsc"};
    // Each record's type has to equal its position, as the parser checks. The only header goes
    // into the last record, so its fields end the text.
    map.records.resize(4);
    for (int t = 0; t < 4; ++t)
        map.records[t].type = t;
    map.records[3].headers.push_back(SampleHeader());
    return map;
}

// The error text of parsing `text`, or "" when it parses.
std::string ParseError(const std::string& text) {
    try {
        ParseResourceMap(text, "data/meridanemaster.map");
    } catch (const ResourceMapError& e) {
        return e.what();
    }
    return "";
}

// The sample map's text with one token replaced.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // Replaces the first match only. If there is none, the failure is recorded and replace() then
    // throws std::out_of_range.
    size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    return text.replace(at, from.size(), to);
}

TEST(ResourceTypes, TypeFromFileName) {
    // Case does not matter, but the extension needs a dot with a name before it: ".fd" and "fd"
    // are both unknown.
    const std::pair<const char*, int> cases[] = {
        {"FOO.WAV", AUDIO_RES}, {"bar.mra", AUDIO_RES},     {"x.mp3", AUDIO_RES},     {"font.fd", FONT_DESC_RES},
        {"ship.dm", DM_FILE_RES}, {"a.bmp", TEXTURE_RES},   {"song.ssm", SSM_RES},    {"c.COC", COCKPIT_RES},
        {"readme.txt", UNKNOWN_RES}, {"noext", UNKNOWN_RES}, {".fd", UNKNOWN_RES},    {"fd", UNKNOWN_RES},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(type, GetResourceTypeFromFileName(name)) << name;
    EXPECT_EQ(MODEL_RES, GetResourceTypeFromExtension(".MOD"));
    EXPECT_STREQ("Font Desc", ResourceTypeNames[FONT_DESC_RES]);
    EXPECT_STREQ("Unknown", GetResourceTypeName(TEXTURE_RES));
    EXPECT_TRUE(IsTextureType(TEXTURE_RES));
    EXPECT_FALSE(IsTextureType(BITMAP_RES));
}

TEST(ResourceMap, WrittenAndReadBackFieldByField) {
    const ResourceMap map = SampleMap();
    std::string text = FormatResourceMap(map);
    EXPECT_NE(std::string::npos, text.find("offset= 12\nsize= 3400\nresource_file_index= 1\n"
                                           "patch_file_name= engine.wav\npatch_file_offset= 9\npatch= 1\n"
                                           "valid= 0\ndata= -5\nflags= -2147483645\n"));
    ResourceMap back = ParseResourceMap(text, "m");
    EXPECT_EQ(map.hdStreams, back.hdStreams);
    EXPECT_EQ(map.cdStreams, back.cdStreams);
    ASSERT_EQ(4u, back.records.size());
    ASSERT_EQ(1u, back.records[3].Count());
    EXPECT_EQ(SampleHeader(), back.records[3][0]);
}

TEST(ResourceMap, FlagValuesReadAsTrueWhenNotZero) {
    std::string text = Replace(FormatResourceMap(SampleMap()), "valid= 0", "valid= 7");
    text = Replace(text, "patch= 1", "patch= 0");
    ResourceMap map = ParseResourceMap(text, "m");
    EXPECT_TRUE(map.records[3][0].valid);
    EXPECT_FALSE(map.records[3][0].patch);
}

TEST(ResourceMap, BadMapsNameTheFileTheLineAndTheFault) {
    const std::string good = FormatResourceMap(SampleMap());
    // One character over the limit of 127.
    const std::string longToken(128, 'x');
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {Replace(good, "size=", "sise="), "line 16: expected \"size=\", found \"sise=\""},
        {Replace(good, "engine.wav", std::string(80, 'n')), "line 18: a patch_file_name longer than 79"},
        {Replace(good, "a.rsc", longToken), "line 2: a token longer than 127 characters"},
        {Replace(Replace(good, "valid= 0", "valid= 1"), "resource_file_index= 1", "resource_file_index= 2"),
         "line 15: resource 0 of type 3 (engine.wav) names stream 2 of 2"},
        {Replace(good, "count= 1", "count= 4000000000"), "line 14: count 4000000000 after count= exceeds"},
        {Replace(good, "Number_Of_Resource_Streams= 2", "Number_Of_Resource_Streams= 900"), "line 1: count 900"},
        {Replace(good, "NumberOfResourceTypes= 4", "NumberOfResourceTypes= 16"), "more than the 15 resource types"},
        {Replace(good, "type= 2", "type= 3"), "the block of type 2 says type= 3"},
        {Replace(good, "size= 3400", "size= 34x0"), "line 16: bad value \"34x0\" after size="},
        {Replace(good, "size= 3400", "size= -1"), "bad value \"-1\" after size="},
        {Replace(good, "offset= 12", "offset= 4294967295"), "ends beyond 4 GB"},
        {good.substr(0, good.size() - 19), "line 14: count 1 after count= exceeds what the file holds"},
        {good.substr(0, good.find("NumberOf")), "line 5: the file ends where NumberOfResourceTypes= was expected"},
    };
    for (const Case& c : cases) {
        std::string error = ParseError(c.text);
        // Every message must begin its position with the file name that ParseError() passed in,
        // followed by the line.
        EXPECT_NE(std::string::npos, error.find("data/meridanemaster.map line ")) << error;
        EXPECT_NE(std::string::npos, error.find(c.error)) << "wanted: " << c.error << "\ngot: " << error;
    }
}

TEST(ResourceMap, InvalidEntriesNeedNoStream) {
    std::string text = Replace(FormatResourceMap(SampleMap()), "resource_file_index= 1", "resource_file_index= 9");
    EXPECT_EQ("", ParseError(text)); // the sample entry is not valid
}

TEST(ResourceMap, MissingFileIsAnError) {
    try {
        LoadResourceMap("/nonexistent/meridanemaster.map");
        // Reached only if the load returns without throwing.
        FAIL();
    } catch (const ResourceMapError& e) {
        // No line number here, since no text was read.
        EXPECT_STREQ("/nonexistent/meridanemaster.map: cannot open the file", e.what());
    }
}

} // namespace
