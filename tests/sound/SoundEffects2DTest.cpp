// The description files' reader, and the cockpit sounds' manager over a wave
// manager that records what it is told.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <strings.h>
#include <string>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/DataBuffer.h"
#include "foundation/StringDatabase.h"
#include "foundation/Timer.h"
#include "platform/sys/Clock.h"
#include "sound/effects/Sfx2DManagerReal.h"
#include "sound/effects/SoundInfoFile.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/sound/RecordingWavManager.h"

namespace {

// Tests the sound description files in two stages. The first part feeds text straight to the
// parser and compares the records kept and the problems reported. The second part writes such a
// file to a temporary directory, lets the cockpit sound manager load it, and reads the results off
// a recording wave manager instead of hearing them. Time comes from a manual clock, so start
// times, pauses and resumed positions are exact numbers. The fixture replaces global settings, a
// string table and the clock, and puts them back when each test ends.
const std::vector<std::string> KEYS = {"SoundID:", "SoundFileName:", "Volume:", "MinDist:", "MaxDist:"};

// Names are matched without regard to case. BEYOND is found at index 3, which is outside the table
// of three sounds that the tests pass to Parse, so its record is rejected later than that of an
// unknown name. On failure the index is left untouched.
bool LookUp(const char* name, unsigned* index) {
    const std::vector<std::string> names = {"ZERO", "ONE", "TWO", "BEYOND"};
    for (unsigned i = 0; i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), name) == 0) {
            *index = i;
            return true;
        }
    return false;
}

// The '#' line opens the record, and the five keys follow in the order of KEYS.
std::string Record(const std::string& name, const std::string& file = "a.wav", const std::string& volume = "50") {
    return "# " + name + "\nSoundID: " + name + "\nSoundFileName: " + file + "\nVolume: " + volume +
           "\nMinDist: 10\nMaxDist: 100\n";
}

} // namespace

TEST(SoundInfoFile, RecordsAndTheirFaults) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> indices; // records kept, in order
        std::string firstFile;    // value 0 of the first kept record
        std::string firstVolume;  // value 1
        size_t problems;
    };
    // With its key and blank this line has 135 characters. The first read takes the key and 84 of
    // the x's; the other 36 arrive as a line of their own and push every later key one place down.
    const std::string longName(120, 'x');
    const std::vector<Case> cases = {
        {"two records", Record("ONE") + Record("TWO", "b.wav"), {1, 2}, "a.wav", "50", 0},
        {"keys without regard to case", "# r\nsoundid: two\nsoundfilename: c.wav\nvolume: 7\nmindist: 1\nmaxdist: 2\n",
         {2}, "c.wav", "7", 0},
        {"a value with a percent sign", Record("ONE", "a.wav", "80%"), {1}, "a.wav", "80%", 0},
        {"a first line without '#' fills nothing", "SoundID: ONE\n" + Record("ONE"), {}, "", "", 0},
        {"a blank line ends the file", Record("ONE") + "\n" + Record("TWO"), {1}, "a.wav", "50", 0},
        {"an unknown name skips its record", Record("NOBODY") + Record("TWO"), {2}, "a.wav", "50", 1},
        {"a name beyond the table skips its record", Record("BEYOND") + Record("ONE"), {1}, "a.wav", "50", 1},
        {"a file name with a space is cut", Record("ONE", "my file.wav"), {1}, "my", "50", 0},
        {"a wrong key still gives its value", "# r\nSoundID: ONE\nFile: d.wav\nVolume: 5\nMinDist: 1\nMaxDist: 2\n",
         {1}, "d.wav", "5", 1},
        {"a key without a value", "# r\nSoundID: ONE\nSoundFileName:\nVolume: 5\nMinDist: 1\nMaxDist: 2\n", {1}, "",
         "5", 1},
        {"a record cut short", "# r\nSoundID: ONE\nSoundFileName: a.wav\n", {}, "", "", 1},
        // 99 characters a read: the rest of the line comes as the next line.
        {"a line longer than the buffer", "# r\nSoundID: ONE\nSoundFileName: " + longName + "\nVolume: 5\n", {}, "", "", 4},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        const auto records = soundinfo::Parse(c.text, KEYS, LookUp, 3, &problems);
        std::vector<int> indices;
        for (const auto& r : records)
            indices.push_back(r.index);
        EXPECT_EQ(c.indices, indices) << c.what;
        // Cases that keep no record leave the first file and volume empty, and there is nothing to
        // compare them with.
        if (!records.empty()) {
            EXPECT_EQ(c.firstFile, records[0].values[0]) << c.what;
            EXPECT_EQ(c.firstVolume, records[0].values[1]) << c.what;
        }
        EXPECT_EQ(c.problems, problems.size()) << c.what;
    }
}

// Reading stops at the first character that is not part of the number, and text without leading
// digits gives 0. Values beyond the range of int end at its limits.
TEST(SoundInfoFile, IntegersAsAtoiReadsThem) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"80", 80}, {"80%", 80}, {"-12x", -12}, {"+7", 7}, {"x80", 0}, {"", 0}, {"99999999999", 2147483647},
                 {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.value, soundinfo::ReadInt(c.text)) << c.text;
}

namespace {

const char* const NAMES_2D[] = {"SD2_DROVAN_COCKPIT",        "SD2_QUELVAR_COCKPIT",       "SD2_VANE_COCKPIT",
                                "SD2_STORMVANE_COCKPIT",     "SD2_SKYVANE_JET",           "SD2_VANE_JETS_INITIALIZE",
                                "SD2_VANE_TARGET_WARNING",   "SD2_DROVAN_TARGET_WARNING", "SD2_QUELVAR_TARGET_WARNING",
                                "SD2_STORMVANE_TARGET_WARNING"};

// Sets up a private world for the manager: clock, settings, string table, description file and
// recording waves. The manager itself is only created by Make, so a test can still change these
// before loading.
class Sfx2DTest : public testing::Test {
protected:
    Sfx2DTest() {
        // The old time is noted before the manual clock takes over. From then on game time stands
        // at 10000 until a test advances the clock.
        clockBefore = RealTime().GetTime();
        clock.emplace(50000);
        RealTime().SetTime(10000);
        previousSettings = ApplicationSettings::Install(&settings);
        settings.SetString(SETTING_WavFiles, dir.Path().string().c_str());
        settings.SetInt(SETTING_AmbientVolume, 50);
        previousTable = StringDatabase::stringTableArray[3];
        StringTable& table = StringDatabase::stringTableArray[3];
        // The position of a name in this table is the number of its sound, so the order of
        // NAMES_2D has to match the SD2 values: SD2_VANE_COCKPIT is 2 and SD2_VANE_TARGET_WARNING
        // is 6.
        table.keys.assign(std::begin(NAMES_2D), std::end(NAMES_2D));
        table.values.assign(10, "");
        table.tableSize = 10;
        // Sound 2 loops at volume 75 panned left; sound 6 plays once.
        std::string info;
        for (int i = 0; i < 10; ++i)
            info += std::string("# ") + NAMES_2D[i] + "\nSoundID: " + NAMES_2D[i] + "\nSoundFileName: s" +
                    std::to_string(i) + ".wav\nIsLooping: " + (i == 6 ? "0" : "1") + "\nPan: " +
                    (i == 2 ? "-30" : "0") + "\nVolume: " + (i == 2 ? "75" : "100") + "\n";
        std::ofstream(dir / "soundinfo.txt") << info;
        waves = new RecordingWavManager;
        // The length of s6.wav has to be known before the manager loads its sounds, as it becomes
        // the sound's length in milliseconds.
        waves->lengths[dir / "s6.wav"] = 2000;
        WavManager::Adopt(waves);
    }
    ~Sfx2DTest() override {
        // The sound manager goes before the wave manager it plays through, and both go before the
        // table and settings are restored.
        Sfx2DManager::Destroy();
        WavManager::Destroy();
        StringDatabase::stringTableArray[3] = previousTable;
        ApplicationSettings::Install(previousSettings);
        // The manual clock is removed first, so that the old time is set against the clock that
        // stays in use.
        clock.reset();
        RealTime().SetTime(int(clockBefore));
    }
    Sfx2DManagerReal& Make() {
        Sfx2DManager::Create();
        return dynamic_cast<Sfx2DManagerReal&>(TheSfx2DManager());
    }
    // Finds the recorded wave behind a sound number, so a test can see what the wave manager was
    // told.
    RecordingWavManager::Wave& Wave(int sd2) { return waves->Of(Sfx2DManagerReal::SoundWav(sd2)); }

    uint32_t clockBefore = 0;
    std::optional<plat::ScopedManualClock> clock;
    TempDir dir;
    ApplicationSettings settings{std::string()};
    ApplicationSettings* previousSettings = nullptr;
    StringTable previousTable;
    RecordingWavManager* waves = nullptr;
};

} // namespace

TEST_F(Sfx2DTest, SoundsPlayAsTheFileDescribesThem) {
    Sfx2DManagerReal& sfx = Make();
    EXPECT_EQ(10u, waves->waves.size());
    EXPECT_EQ(2000, Sfx2DManagerReal::SoundData(6)._msLength);
    // A volume of 0 means the sound's own volume from the file.
    sfx.Play(SD2_VANE_COCKPIT, 0);
    // 75 of the sound's own, 50 of the manager's.
    EXPECT_EQ(37, Wave(2).volume);
    EXPECT_EQ(-30, Wave(2).pan);
    EXPECT_TRUE(Wave(2).looping);
    EXPECT_EQ(10000, sfx.StartTime(2));
    sfx.Play(SD2_VANE_TARGET_WARNING, 40);
    EXPECT_FALSE(Wave(6).looping);
    // The 40 given to Play is scaled by the manager's 50, giving 20.
    EXPECT_EQ(20, Wave(6).volume);
    sfx.Stop(SD2_VANE_TARGET_WARNING);
    sfx.Play(SD2_VANE_TARGET_WARNING, 0);
    EXPECT_EQ(20, Wave(6).volume) << "a volume given to Play stays the sound's";
    sfx.SetVolume(100);
    // A change of the manager's volume reaches a sound that is already playing: 75 at full volume
    // is 75.
    EXPECT_EQ(75, Wave(2).volume);
    sfx.Mute();
    // A sound started while the manager is muted starts muted.
    sfx.Play(SD2_SKYVANE_JET, 0);
    EXPECT_TRUE(Wave(4).muted);
    sfx.Stop(SD2_SKYVANE_JET);
    EXPECT_FALSE(Wave(4).playing);
    // A start time of 0 marks a sound that is not playing.
    EXPECT_EQ(0, sfx.StartTime(4));
    Sfx2DManagerNull null;
    EXPECT_EQ(100, null.GetVolume());
}

TEST_F(Sfx2DTest, PausesShiftTheStartTimesOfPlayingSoundsOnly) {
    Sfx2DManagerReal& sfx = Make();
    sfx.Resume();
    EXPECT_FALSE(sfx.IsPaused()) << "a resume without a pause does nothing";
    sfx.Play(SD2_VANE_COCKPIT, 0);
    sfx.Pause();
    clock.value()->Advance(300);
    // A second pause while paused must not restart the count. The pause lasts 300 + 200 = 500 ms,
    // which moves the start time from 10000 to 10500.
    sfx.Pause();
    clock.value()->Advance(200);
    EXPECT_TRUE(Wave(2).paused);
    sfx.Resume();
    EXPECT_FALSE(sfx.IsPaused());
    EXPECT_EQ(10500, sfx.StartTime(2));
    // Sound 3 never started, so its 0 must not be shifted to 500, which would make it look like a
    // playing sound.
    EXPECT_EQ(0, sfx.StartTime(3));
}

TEST_F(Sfx2DTest, ASavedStateRestoredAndResynced) {
    Sfx2DManagerReal& sfx = Make();
    sfx.Play(SD2_VANE_COCKPIT, 0);
    sfx.Play(SD2_VANE_TARGET_WARNING, 0);
    clock.value()->Advance(500);
    DataBuffer saved;
    saved.SetUntagged();
    sfx.Save(&saved);
    EXPECT_EQ(Sfx2DManagerReal::SAVED_BYTES, saved.StoredDataSize());
    EXPECT_EQ(50u, Sfx2DManagerReal::SAVED_BYTES);

    std::unique_ptr<Sfx2DManager> other(sfx.Duplicate());
    // Both managers are stopped, so the start times and volume checked below can only come from
    // the saved buffer.
    sfx.StopAll();
    auto& copy = dynamic_cast<Sfx2DManagerReal&>(*other);
    copy.StopAll();
    saved.BeginRead();
    copy.Restore(&saved);
    EXPECT_EQ(50, copy.GetVolume());
    EXPECT_EQ(10000, copy.StartTime(2));
    // Restoring brings back the numbers; Resync is what sets the waves playing again.
    copy.Resync();
    // The loop starts over, the one-shot goes on from where it would stand.
    EXPECT_TRUE(Wave(2).looping);
    EXPECT_EQ(0, Wave(2).startMs);
    EXPECT_TRUE(Wave(6).playing);
    // The clock stands at 10500 and the sound started at 10000, so it goes on 500 ms into its
    // 2000.
    EXPECT_EQ(500, Wave(6).startMs);
    // Past its length the one-shot is forgotten and stopped.
    clock.value()->Advance(2000);
    // The recording wave does not run out by itself, so the test ends it. By now 2500 ms have
    // passed, more than the length of 2000.
    Wave(6).playing = false;
    copy.Resync();
    EXPECT_EQ(0, copy.StartTime(6));
    EXPECT_FALSE(Wave(6).playing);
    // Destroying the duplicate leaves the fixture's manager as the one remaining instance.
    other.reset();
    EXPECT_EQ(1, Sfx2DManagerReal::Instances());
}
