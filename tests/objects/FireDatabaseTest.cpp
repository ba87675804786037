/*
 * Checks how fire and explosion description texts become entries and how the database loads,
 * numbers, picks and releases them. Small builders at the top assemble valid texts, and the reader
 * tests feed them, whole or damaged, straight to the two read functions. The fixture tests put
 * files into a temporary directory, call LoadDatabase and then ask for entries by offset. Offsets
 * count from 1 in file name order and 0 stands for no entry, so the expected numbers depend on the
 * names of the files written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/RandomNumberGenerator.h"
#include "objects/FireDatabase.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"
#include "tools/sampledata/SampleData.h"

namespace {

// Types 12 and 13 share one code, so a single word in an applies-to list can add two types.
const std::vector<FireModelCode> CODES = {
    {12, "wfx11O"}, {13, "wfx11O"}, {22, "cap01"}, {34, "vft01"}, {75, "exp01"},
};

// A fire layer as the files hold it; `extra` lines go after the "type:" line.
std::string Layer(const char* type = "fire", double lifetime = 1.0, double attack = 0.5, double sustain = 0.5,
                  double delay = 0.0, const std::string& extra = "") {
    return "# layer\n"
           "type: " + std::string(type) + "\n" + extra +
           "model: fire01\nskin: flame\nsprite: 1\nsprite_model: fire01\nsprite_skin: flame\n"
           "switch_point: 2000\nparticles: 4\nsize: 1 2 3\ngrowth: 4 5 6\nallowFade: 1\nfade: 7 8 9\n"
           "xSpeed: 1 0 1\nySpeed: 2 0 2\nzSpeed: 3 0 3\nspeed_absolute_scale: 0\n"
           "xAccel: 0 0 0\nyAccel: 0 0 0\nzAccel: -1 0 0\naccel_absolute_scale: 1\n"
           "angular_velocity: 10 20 30\n"
           "lifetime: " + std::to_string(lifetime) + " 0 0\nindexed: 0\n"
           "attack: " + std::to_string(attack) + "\nsustain: " + std::to_string(sustain) +
           "\ndelay: " + std::to_string(delay) + "\n";
}

std::string Fire(const std::string& appliesTo, const std::string& layers, bool organic = false,
                 bool nonOrganic = true, int damage = 10) {
    // std::to_string writes the two bools as 1 or 0. "damageAmount:" must stay the fourth line, as
    // a refusal message is compared with that number.
    return "appliesTo: " + appliesTo + "\norganicHull: " + std::to_string(organic) +
           "\nnonOrganicHull: " + std::to_string(nonOrganic) + "\ndamageAmount: " + std::to_string(damage) +
           "\n" + layers;
}

// The times are strings so that a test can pass spellings such as "0.05" or "1e9" exactly as a
// file would hold them.
std::string ExplosionLayerText(const std::string& attack, const std::string& delay, const std::string& sustain,
                           int fires, const std::string& fireFile) {
    return "#\nattack: " + attack + "\ndelay: " + delay + "\nsustain: " + sustain +
           "\nnumberOfFires: " + std::to_string(fires) + "\nfireFile: " + fireFile + "\n";
}

FireFileResult ReadFire(const std::string& text, FireEntry& entry) {
    return ReadFireFile("FIRtest.txt", text, CODES, entry);
}

// The look-up stands in for the database: only the exact spelling "FIRknown.txt" gives offset 7,
// and any other name gives 0, no fire.
FireFileResult ReadExplosion(const std::string& text, ExplosionEntry& entry) {
    return ReadExplosionFile("EXPtest.txt", text, CODES, [](const std::string& name) {
        return name == "FIRknown.txt" ? 7 : 0;
    }, entry);
}

// The program's database, emptied again after each test.
class FireDatabaseTest : public ::testing::Test {
protected:
    void TearDown() override { database.ReleaseDatabase(); }
    FireDatabase database;
    TempDir dir;
};

} // namespace

TEST(FireFile, ReadsEveryFieldOfALayerAndItsDuration) {
    FireEntry entry;
    const FireFileResult result = ReadFire(Fire("cap01", Layer("sparks", 2.0, 0.5, 0.25, 0.25)), entry);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_FALSE(result.isDefault);
    ASSERT_EQ(1, entry.LayerCount());
    const FireDescription& d = *entry.layers[0];
    EXPECT_EQ(FIRE_TYPE_SPARKS, d.type);
    EXPECT_EQ("fire01", d.model);
    EXPECT_EQ("flame", d.spriteSkin);
    EXPECT_TRUE(d.sprite);
    EXPECT_EQ(4, d.particles);
    // A triple holds a base value, a low limit and a high limit, so "size: 1 2 3" has the high
    // limit 3 and "fade: 7 8 9" has 9.
    EXPECT_EQ(3.0, d.sizeRndHighLimit);
    EXPECT_EQ(9.0, d.fadeRndHighLimit);
    EXPECT_EQ(-1.0, d.baseZAccel);
    EXPECT_TRUE(d.accelAbsoluteScale);
    EXPECT_EQ(30.0, d.angularVelocity.z);
    // 2 + 0 + 0.5 + 0.25 + 0.25 seconds, 16 cycles each.
    EXPECT_EQ(48, d.DurationCycles());
    EXPECT_EQ(48, entry.maxDuration);
    EXPECT_EQ(1, entry.appliesToCount);
    EXPECT_EQ(22, entry.appliesTo[0]);
    EXPECT_TRUE(entry.nonOrganicHull);
    EXPECT_EQ(10, entry.damageAmount);
}

TEST(FireFile, ReadsAtMostThreeLayersAndTheLongestSetsTheDuration) {
    FireEntry entry;
    // The four layers last 2, 4, 2 and 10 seconds. Reading the fourth would make the duration 160
    // cycles instead of 64.
    ASSERT_TRUE(ReadFire(Fire("cap01", Layer() + Layer("debris", 3.0) + Layer() + Layer("sparks", 9.0)), entry).ok);
    EXPECT_EQ(3, entry.LayerCount());
    EXPECT_EQ(FIRE_TYPE_DEBRIS, entry.layers[1]->type);
    EXPECT_EQ(int(16 * 4.0), entry.maxDuration) << "the fourth layer is not read";
    // An unknown type word is a fire.
    ASSERT_TRUE(ReadFire(Fire("cap01", Layer("smoke")), entry).ok);
}

TEST(FireFile, CommentsAndLinesStartingWithABlankAreSkippedAnywhere) {
    // The extra text puts a comment, an indented line and an empty line between "type:" and
    // "model:", so skipping has to work inside a layer and not just between layers.
    std::string layer = Layer("fire", 1.0, 0.5, 0.5, 0.0, "! a comment between the lines of a layer\n   indented\n\n");
    FireEntry entry;
    const FireFileResult result =
        ReadFire("! heading comment\r\n\r\n" + Fire("cap01", "\t tabbed\n" + layer), entry);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(1, entry.LayerCount());
}

TEST(FireFile, AppliesToListsMatchModelCodesAndDefault) {
    FireEntry entry;
    // The word differs from the table's "wfx11O" in case and has a comma behind it, yet it
    // matches. "default" sets the flag and adds no type, so the count stays at 2.
    const FireFileResult result = ReadFire(Fire("WFX11o, default", Layer()), entry);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.isDefault);
    ASSERT_EQ(2, entry.appliesToCount) << "a code shared by two types adds both";
    EXPECT_EQ(12, entry.appliesTo[0]);
    EXPECT_EQ(13, entry.appliesTo[1]);
    // More matches than fifteen are dropped; unknown tokens are ignored.
    std::string list;
    // Ten words that match two types each make 20 matches, and the limit of 15 falls in the middle
    // of the eighth pair.
    for (int i = 0; i < 10; ++i)
        list += "wfx11O,nothing ";
    FireEntry many;
    ASSERT_TRUE(ReadFire(Fire(list, Layer()), many).ok);
    EXPECT_EQ(FireEntry::MAX_APPLIES_TO, many.appliesToCount);
}

TEST(FireFile, BrokenFilesAreRefusedNamingTheFileAndLine) {
    struct Case {
        const char* what;
        std::string text;
        const char* expected;
    };
    const std::string good = Layer();
    std::string misspelt = good;
    misspelt.replace(misspelt.find("growth:"), 7, "grwoth:");
    std::string shortTriple = good;
    shortTriple.replace(shortTriple.find("size: 1 2 3"), 11, "size: 1 2");
    std::string longWord = good;
    // The search finds the "model:" line because "sprite_model:" comes later in the layer. Forty
    // characters are one more than a word may have.
    longWord.replace(longWord.find("model: fire01"), 13, "model: " + std::string(40, 'm'));
    std::string notNumber = good;
    notNumber.replace(notNumber.find("particles: 4"), 12, "particles: many");
    std::string infinite = good;
    infinite.replace(infinite.find("switch_point: 2000"), 18, "switch_point: inf");
    std::string truncated = good.substr(0, good.find("lifetime:"));
    // replace throws std::out_of_range when find gives npos, so a `from` that no longer occurs in
    // Layer's text stops the test instead of passing on an unchanged layer. The lifetime case
    // relies on the six decimals std::to_string writes, "1.000000".
    const auto with = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const Case cases[] = {
        {"misspelt heading", Fire("cap01", misspelt), "FIRtest.txt line 15: expected \"growth:\""},
        {"triple of two", Fire("cap01", shortTriple), "line 14: \"size:\" needs 3 values"},
        {"damage above 100", Fire("cap01", good, false, true, 101), "line 4: \"damageAmount:\" must lie in 0 to 100"},
        {"damage below 0", Fire("cap01", good, false, true, -1), "must lie in 0 to 100"},
        {"layer without #", Fire("cap01", good.substr(good.find('\n') + 1)), "line 5: a layer must begin"},
        {"no layer", Fire("cap01", ""), "a fire needs at least one layer"},
        {"word too long", Fire("cap01", longWord), "longer than 39 characters"},
        {"not a number", Fire("cap01", notNumber), "\"particles:\" needs a whole number, not \"many\""},
        {"not finite", Fire("cap01", infinite), "\"switch_point:\" needs a number"},
        {"ends in a layer", Fire("cap01", truncated), "the file ends where \"lifetime:\" was expected"},
        {"particles without bound", Fire("cap01", with("particles: 4", "particles: 2000000000")),
         "line 13: \"particles:\" must lie between 0 and 1000"},
        {"particles below 0", Fire("cap01", with("particles: 4", "particles: -1")), "must lie between 0 and 1000"},
        {"size range upside down", Fire("cap01", with("size: 1 2 3", "size: 1 3 2")),
         "line 14: \"size:\" has a low limit above its high limit"},
        {"speed range upside down", Fire("cap01", with("zSpeed: 3 0 3", "zSpeed: 3 1 0")),
         "\"zSpeed:\" has a low limit above"},
        {"lifetime range upside down", Fire("cap01", with("lifetime: 1.000000 0 0", "lifetime: 1 0.5 0.25")),
         "\"lifetime:\" has a low limit above"},
        {"applies-to in other case", "AppliesTo: cap01\n", "expected \"appliesTo:\" at the start"},
        {"empty file", "", "the file ends where \"appliesTo:\" was expected"},
    };
    for (const Case& c : cases) {
        FireEntry entry;
        const FireFileResult result = ReadFire(c.text, entry);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_NE(std::string::npos, result.error.find(c.expected)) << c.what << ": " << result.error;
    }
    FireEntry entry;
    // The text is a valid one here, so the file is refused for its name of 104 characters.
    EXPECT_FALSE(ReadFireFile(std::string(100, 'F') + ".txt", Fire("cap01", good), CODES, entry).ok);
}

TEST(ExplosionFile, TimesAreCountedInCyclesOfASixteenthSecond) {
    ExplosionEntry entry;
    const FireFileResult result = ReadExplosion(
        "appliesTo: cap01 default\ntimeToRemoveShip: 2.5\n" + ExplosionLayerText("0.1", "0.5", "1", 7, "firKNOWN.txt") +
            ExplosionLayerText("1", "0", "2", 3, "FIRknown.txt"),
        entry);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.isDefault);
    EXPECT_EQ(40, entry.timeToRemoveShip);
    ASSERT_EQ(2, entry.LayerCount());
    const ::ExplosionLayer& first = *entry.layers[0];
    // 0.1 second is 1.6 cycles and the fraction is dropped, leaving 1. The total is then 1 + 8 +
    // 16 = 25, less than the second layer's 16 + 0 + 32 = 48, which becomes the entry's maximum.
    EXPECT_EQ(1, first.attack);
    EXPECT_EQ(8, first.delay);
    EXPECT_EQ(16, first.sustain);
    EXPECT_EQ(25, first.total);
    EXPECT_EQ(7, first.numberOfFires);
    EXPECT_EQ(0, first.fireOffset) << "the look-up is the database's (it ignores case there)";
    EXPECT_EQ(7, entry.layers[1]->fireOffset);
    EXPECT_EQ(48, entry.maxLayerCycles);
    EXPECT_EQ(22, entry.appliesTo[0]);
}

TEST(ExplosionFile, AnExplosionWithoutLayersIsAllowedAndBadLayersAreRefused) {
    ExplosionEntry empty;
    ASSERT_TRUE(ReadExplosion("appliesTo: cap01\ntimeToRemoveShip: 1\n", empty).ok);
    EXPECT_EQ(0, empty.LayerCount());
    // An attack of 0.05 second is 0.8 of a cycle and drops to 0, so it is refused like a plain 0.
    // A sustain of 1e9 seconds would be 16e9 cycles, more than a 32-bit int holds. The last text
    // is cut just before "numberOfFires:", after three valid times.
    const std::pair<std::string, const char*> cases[] = {
        {ExplosionLayerText("0", "0", "1", 3, "x"), "\"attack:\" must last at least one cycle"},
        {ExplosionLayerText("0.05", "0", "1", 3, "x"), "\"attack:\" must last at least one cycle"},
        {ExplosionLayerText("1", "0", "0", 3, "x"), "\"sustain:\" must last at least one cycle"},
        {ExplosionLayerText("1", "0", "1e9", 3, "x"), "\"sustain:\" is longer than"},
        {ExplosionLayerText("1", "0", "1", 3, "x").substr(0, ExplosionLayerText("1", "0", "1", 3, "x").find("numberOf")),
         "the file ends where \"numberOfFires:\" was expected"},
    };
    for (const auto& [layer, expected] : cases) {
        ExplosionEntry entry;
        const FireFileResult result = ReadExplosion("appliesTo: cap01\ntimeToRemoveShip: 1\n" + layer, entry);
        EXPECT_FALSE(result.ok) << layer;
        EXPECT_NE(std::string::npos, result.error.find(expected)) << result.error;
    }
}

TEST_F(FireDatabaseTest, TheSampleDirectoryLoadsInNameOrderWithItsDefaults) {
    sampledata::WriteFireDescriptions(dir.Path());
    ASSERT_TRUE(database.LoadDatabase(dir.Path().string(), FireDatabase::ModelCodes()));
    EXPECT_EQ(6, database.FireCount());
    EXPECT_EQ(4, database.ExplosionCount());
    // FIRbeam, FIRburn, FIRdebris, FIRhit, ...: the hit fire is the default.
    EXPECT_EQ(4, database.GetDefaultFire());
    EXPECT_EQ("FIRhit.txt", database.GetFire(4)->name);
    EXPECT_EQ(3, database.GetDefaultExplosion());
    const auto capital = database.GetExplosion(1);
    ASSERT_EQ(3, capital->LayerCount());
    // The file names an explosion layer's fire by file name, and the loaded layer holds that
    // fire's offset. "firburn.TXT" also shows that FindFire ignores case.
    EXPECT_EQ(database.FindFire("firburn.TXT"), capital->layers[0]->fireOffset);
    EXPECT_EQ(database.FindFire("FIRdebris.txt"), capital->layers[2]->fireOffset);
    EXPECT_EQ(40, capital->timeToRemoveShip);
    RandomNumberGenerator random(1, 2, 3);
    EXPECT_EQ(1, database.PickExplosion(22, random)) << "cap01 is the first capital ship";
    EXPECT_EQ(database.FindFire("FIRbeam.txt"), database.PickFire(13, false, random));
}

// Every layer of a sample fire releases its particles during its attack,
// so none may have an attack of nothing; how long each layer lasts decides
// when the simulation removes its fire, so that stays as it is.
TEST_F(FireDatabaseTest, EveryLayerOfTheSampleFiresShowsAndLastsItsCycles) {
    sampledata::WriteFireDescriptions(dir.Path());
    ASSERT_TRUE(database.LoadDatabase(dir.Path().string(), FireDatabase::ModelCodes()));
    const struct {
        const char* name;
        std::vector<int> layerCycles;
    } fires[] = {{"FIRhit.txt", {33}},         {"FIRbeam.txt", {16, 33}}, {"FIRmissile.txt", {33, 51, 56}},
                 {"FIRburn.txt", {33, 51}},    {"FIRsparks.txt", {16}},   {"FIRdebris.txt", {56}}};
    for (const auto& f : fires) {
        const int offset = database.FindFire(f.name);
        // Fatal, since GetFire asserts on an offset of 0. The layer count below is fatal too,
        // which keeps the index into layerCycles in range.
        ASSERT_NE(0, offset) << f.name;
        const auto fire = database.GetFire(offset);
        ASSERT_EQ(int(f.layerCycles.size()), fire->LayerCount()) << f.name;
        for (int l = 0; l < fire->LayerCount(); ++l) {
            EXPECT_GT(fire->layers[l]->attack, 0.0) << f.name << " layer " << l;
            EXPECT_GT(fire->layers[l]->particles, 0) << f.name << " layer " << l;
            EXPECT_EQ(f.layerCycles[size_t(l)], fire->layers[l]->DurationCycles()) << f.name << " layer " << l;
        }
        EXPECT_EQ(*std::max_element(f.layerCycles.begin(), f.layerCycles.end()), database.GetFireDuration(offset))
            << f.name;
    }
}

TEST_F(FireDatabaseTest, BadFilesAreLeftOutAndTheOthersLoad) {
    // FIRb is refused for want of a layer and FIRd.dat is passed over for its extension. Prefix
    // and extension match without regard to case, so fIRc.TXT loads and, as FIRb leaves no gap in
    // the numbers, gets offset 2.
    dir.Write("FIRa.txt", Fire("cap01", Layer()));
    dir.Write("FIRb.txt", Fire("cap01", "no layer here\n"));
    dir.Write("fIRc.TXT", Fire("cap01", Layer()));
    dir.Write("FIRd.dat", Fire("cap01", Layer()));
    dir.Write("EXPa.txt", "appliesTo: cap01\ntimeToRemoveShip: 1\n" + ExplosionLayerText("1", "0", "1", 2, "FIRb.txt") +
                              ExplosionLayerText("1", "0", "1", 2, "firc.txt"));
    ASSERT_TRUE(database.LoadDatabase(dir.Path().string(), CODES));
    ASSERT_EQ(2, database.FireCount());
    EXPECT_EQ("FIRa.txt", database.GetFire(1)->name);
    EXPECT_EQ("fIRc.TXT", database.GetFire(2)->name);
    const auto explosion = database.GetExplosion(1);
    EXPECT_EQ(0, explosion->layers[0]->fireOffset) << "a fire that was left out is no fire";
    EXPECT_EQ(2, explosion->layers[1]->fireOffset);
    // An offset past the last entry gives null, while 0 raises an assertion, so a caller has to
    // test for 0 before asking for the entry.
    EXPECT_EQ(nullptr, database.GetFire(3));
    EXPECT_ASSERTION(database.GetFire(0), "offset != 0");
}

TEST_F(FireDatabaseTest, PicksChooseAmongTheFirstTenCandidatesAndFallBackToTheDefault) {
    RandomNumberGenerator random(7, 8, 9);
    EXPECT_EQ(0, database.PickFire(22, false, random)) << "an empty database has no default";
    // FIRa to FIRl take offsets 1 to 12 and apply to cap01 on non-organic hulls. FIRz sorts last,
    // at 13; it is the default and applies to vft01 on organic hulls only.
    for (int i = 0; i < 12; ++i)
        dir.Write("FIR" + std::string(1, char('a' + i)) + ".txt", Fire("cap01", Layer()));
    dir.Write("FIRz.txt", Fire("vft01 default", Layer(), true, false));
    ASSERT_TRUE(database.LoadDatabase(dir.Path().string(), CODES));
    ASSERT_EQ(13, database.GetDefaultFire());

    // One candidate: the generator is not consulted.
    RandomNumberGenerator one(1, 2, 3), untouched(1, 2, 3);
    EXPECT_EQ(13, database.PickFire(34, true, one));
    EXPECT_EQ(untouched.RandomUnit(), one.RandomUnit());
    // None (no fire for an organic cap01, a type nothing names): the default.
    EXPECT_EQ(13, database.PickFire(22, true, random));
    EXPECT_EQ(13, database.PickFire(99, false, random));
    // Many: only the first ten, the same sequence from the same generator.
    RandomNumberGenerator a(4, 5, 6), b(4, 5, 6);
    std::vector<int> seen;
    for (int i = 0; i < 200; ++i) {
        const int pick = database.PickFire(22, false, a);
        EXPECT_EQ(pick, database.PickFire(22, false, b));
        EXPECT_GE(pick, 1);
        EXPECT_LE(pick, 10);
        seen.push_back(pick);
    }
    EXPECT_GT(std::count(seen.begin(), seen.end(), 1), 0);
    EXPECT_GT(std::count(seen.begin(), seen.end(), 9), 0);
}

TEST_F(FireDatabaseTest, AReleaseForgetsTheDefaultsAndAReloadNumbersFromOneAgain) {
    dir.Write("FIRa.txt", Fire("cap01 default", Layer()));
    dir.Write("FIRb.txt", Fire("cap01", Layer("fire", 3.0)));
    ASSERT_TRUE(database.LoadDatabase(dir.Path().string(), CODES));
    // The shared pointer keeps the entry alive by itself; after the release, offset 2 no longer
    // leads to it and its duration reads as 0.
    const std::shared_ptr<const FireEntry> held = database.GetFire(2);
    database.ReleaseDatabase();
    EXPECT_EQ(0, database.GetDefaultFire());
    EXPECT_EQ(0, database.FireCount());
    EXPECT_EQ(nullptr, database.GetFire(1));
    EXPECT_EQ("FIRb.txt", held->name) << "an entry handed out outlives the release";
    EXPECT_EQ(0, database.GetFireDuration(2));

    TempDir other;
    // This file was number 2 in the first load and is alone now, so it becomes 1. It does not say
    // "default", so a default kept from FIRa would show as a non-zero offset.
    other.Write("FIRb.txt", Fire("cap01", Layer("fire", 3.0)));
    ASSERT_TRUE(database.LoadDatabase(other.Path().string(), CODES));
    EXPECT_EQ("FIRb.txt", database.GetFire(1)->name);
    EXPECT_EQ(0, database.GetDefaultFire()) << "no stale default from the former load";
    EXPECT_EQ(int(16 * 4.0), database.GetFireDuration(1));
}

TEST_F(FireDatabaseTest, AMissingDirectoryLoadsNothing) {
    // A directory that does not exist is treated like an empty one: the load succeeds, and a pick
    // gives 0 as there is no default.
    ASSERT_TRUE(database.LoadDatabase((dir.Path() / "none").string(), CODES));
    EXPECT_EQ(0, database.FireCount());
    RandomNumberGenerator random(1, 2, 3);
    EXPECT_EQ(0, database.PickExplosion(22, random));
}
