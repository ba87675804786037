/*
 * Records a game driven by scripted input, plays the file back and checks that the world goes
 * through the same states, then tries the edges of both sides. ControllerGame runs the cycles, and
 * its static members recording and vcrNumber turn recording on and choose the file to play, while
 * posted collects the messages sent out. A PlaybackController is laid over the ship's own
 * controller and loads its file at that moment, so the file and vcrNumber must be in place first.
 * It gives the ship back when the player acts or when there is no readable file. Handwritten
 * streams cover targets and damaged records.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "foundation/DataBuffer.h"
#include "foundation/ThreadMessageTypes.h"
#include "net/GameRecording.h"
#include "net/RecordingReader.h"
#include "platform/sys/Files.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/fakes/ControllerGame.h"

namespace {

// Five ships: the player's and four others at distances it can pick.
std::vector<TestShip*> MakeFleet(ControllerGame& game, FakeDataController** data) {
    std::vector<TestShip*> ships;
    // The player's ship comes first, so tests take element 0 and the data controller that belongs
    // to it. A playback has to build the same fleet in the same order, because recorded targets
    // are object ids.
    ships.push_back(game.MakePiloted(Vector3d<double>(0, 0, 0), data));
    const double offsets[][3] = {{0, 0, 300}, {200, 50, 900}, {-400, 0, 1500}, {0, 700, -600}};
    for (const auto& o : offsets)
        ships.push_back(game.MakePiloted(Vector3d<double>(o[0], o[1], o[2])));
    return ships;
}

// The player of the recorded game: sticks, throttle, slews, triggers and
// target keys, the same every run.
void ScriptedInput(ControllerGame& game, int cycle) {
    // The input depends on the cycle number alone, with no random source, so a run can be repeated
    // exactly.
    static const double sticks[] = {0.5, -0.3, 0.0, 0.9, -1.0, 0.25, 0.0};
    // The first pitch moves come in cycle 3 with 0.5 and in cycle 10 with -0.3; the table repeats
    // after seven moves. The different periods keep the inputs from falling into one fixed
    // pattern.
    if (cycle % 7 == 3)
        game.Axis(GIE_PITCH, sticks[(cycle / 7) % 7]);
    if (cycle % 11 == 5)
        game.Axis(GIE_YAW, sticks[(cycle / 11 + 2) % 7]);
    // Two steps up, in cycles 1 and 18, then one down in cycle 35, so the ship gains throttle
    // overall.
    if (cycle % 17 == 1)
        game.Press((cycle / 17) % 3 == 2 ? GIE_THROTTLE_DOWN : GIE_THROTTLE_UP);
    // Alternates between press and release: down in cycle 9, up again in cycle 38. The primary gun
    // below does the same from cycle 12.
    if (cycle % 29 == 9) {
        game.Press(GIE_ROLL_LEFT, (cycle / 29) % 2 == 0);
    }
    // Steps through eight consecutive event codes starting at GIE_SLEW_NORTH, so their order in
    // the enumeration matters here.
    if (cycle % 23 == 4)
        game.Press(GIE_SLEW_NORTH + (cycle / 23) % 8);
    if (cycle % 31 == 12)
        game.Press(GIE_PRIMARYGUN, (cycle / 31) % 2 == 0);
    if (cycle % 41 == 20)
        game.Press(GIE_TARGETNEXT);
    if (cycle % 97 == 50)
        game.Press(GIE_TARGETPREVIOUS);
}

constexpr int CYCLES = 500;

class RecordingPlaybackTest : public testing::Test {
protected:
    std::string RecordingPath(int n) { return plat::ResolvePath(GameRecording::FilePath(n)); }

    ScopedTempDirectory dir;
};

TEST_F(RecordingPlaybackTest, APlaybackOfARecordedGameGivesTheSameWorldEveryCycle) {
    // One value per cycle, as returned by RunCycle, stands for the state of the world and is what
    // the playback must reproduce.
    std::vector<uint32_t> recorded;
    int actionsSent = 0;
    {
        ControllerGame game;
        ControllerGame::recording = true;
        FakeDataController* data = nullptr;
        TestShip* ship = MakeFleet(game, &data)[0];
        game.LayOn<HumanFighterController>(ship, HUMAN_FIGHTER_CONTROLLER_CLASS);
        for (int cycle = 0; cycle < CYCLES; ++cycle) {
            ScriptedInput(game, cycle);
            recorded.push_back(game.RunCycle());
            actionsSent += int(game.Messenger().GetLastPacket().StoredDataSize() > 0);
        }
        EXPECT_NE(nullId, data->GetCurrentTarget());
        // The game ends with the recording still on: it is written all the same.
    }
    ASSERT_TRUE(std::filesystem::exists(RecordingPath(0)));
    EXPECT_GT(actionsSent, 50);
    // Without this a world that stood still would pass the comparison below. More than 400
    // different values in 500 cycles show that there was something to reproduce.
    EXPECT_GT(std::set<uint32_t>(recorded.begin(), recorded.end()).size(), 400u) << "the ship must fly";

    std::vector<uint32_t> replayed;
    {
        ControllerGame game;
        // Chooses file 0, which the first game wrote when its block ended. That game had to be
        // gone before this one could load it.
        ControllerGame::vcrNumber = 0;
        FakeDataController* data = nullptr;
        TestShip* ship = MakeFleet(game, &data)[0];
        game.LayOn<HumanFighterController>(ship, HUMAN_FIGHTER_CONTROLLER_CLASS);
        // Laid over the human controller, just as that one was laid on the ship. ScriptedInput is
        // not called in this game, so the steering comes from the file.
        auto* playback = game.LayOn<PlaybackController>(ship, PLAYBACK_CONTROLLER_CLASS);
        ASSERT_NE(playback, nullptr);
        ASSERT_TRUE(playback->IsLoaded());
        for (int cycle = 0; cycle < CYCLES; ++cycle)
            replayed.push_back(game.RunCycle());
        EXPECT_TRUE(playback->IsPlaybackDone());
        EXPECT_EQ(std::vector<int>{SIM_MSG_RESET}, ControllerGame::posted);
        EXPECT_GE(ControllerGame::activity, CYCLES);
        game.RunCycle();
        EXPECT_EQ(1u, ControllerGame::posted.size()) << "the reset is asked for once";
    }
    ASSERT_EQ(recorded.size(), replayed.size());
    // Stops at the first difference, as one wrong cycle usually spoils those after it and the
    // first number is the useful one.
    for (size_t c = 0; c < recorded.size(); ++c)
        ASSERT_EQ(recorded[c], replayed[c]) << "cycle " << c;
}

// Reads a recording's cycle records back as the playback does.
std::vector<RecordedCycle> ReadAll(const std::string& path) {
    RecordingReader reader(GameRecording::ReadAction);
    std::string error;
    // An ASSERT cannot be used here, since it returns without a value and this function returns
    // one.
    EXPECT_TRUE(reader.LoadFile(path, &error)) << error;
    std::vector<RecordedCycle> cycles;
    RecordedCycle cycle;
    // The loop ends both at the end of the file and on a bad record; the error text, checked
    // afterwards, tells the two apart. A record is moved out and the same variable filled again by
    // the next read.
    while (reader.ReadCycle(&cycle, &error) == RecordingReader::CYCLE_READ)
        cycles.push_back(std::move(cycle));
    EXPECT_TRUE(error.empty()) << error;
    return cycles;
}

TEST_F(RecordingPlaybackTest, EachCycleHasItsRecordButChecksumChecksAreNeitherRecordedNorCounted) {
    // The files numbered 0 and 1 are taken beforehand, so the recording has to go to number 2. The
    // directory must exist first because an ofstream does not create it.
    std::filesystem::create_directories(std::filesystem::path(RecordingPath(0)).parent_path());
    for (int n : {0, 1})
        std::ofstream(RecordingPath(n)) << "taken";
    {
        ControllerGame game;
        TestShip* ship = game.MakePiloted(Vector3d<double>(0, 0, 0));
        game.LayOn<HumanFighterController>(ship, HUMAN_FIGHTER_CONTROLLER_CLASS);
        game.RunCycle(); // not recorded
        ControllerGame::recording = true;
        game.Axis(GIE_PITCH, 0.5);
        game.Select();
        // This action goes out in the same cycle as the stick move, so the single action found in
        // the first record shows that it was left out.
        TheMessenger().SendExternalAction(ObjectDatabase::CreateAction(MeleeGame::SENDABLE_TYPE,
                                                                       TaggedInfo(MeleeGame::SENDABLE_TYPE, 7)));
        game.RunCycle();
        // No input in this cycle, yet it must still get a record, with an empty list of actions.
        game.RunCycle();
        ControllerGame::recording = false;
        // Switching the flag off takes effect when a cycle runs, so one more is needed to end the
        // recording. It leaves no record of its own.
        game.RunCycle();
        EXPECT_FALSE(game.Messenger().IsRecording());
    }
    const auto cycles = ReadAll(RecordingPath(2));
    ASSERT_EQ(2u, cycles.size());
    EXPECT_EQ(cycles[0].cycle + 1, cycles[1].cycle);
    ASSERT_EQ(1u, cycles[0].actions.size()) << "the verify action stays out";
    EXPECT_EQ(PLAYER_SHIP_CONTROL_ACTION_TYPE, cycles[0].actions[0]->GetType());
    EXPECT_TRUE(cycles[1].actions.empty());
    EXPECT_EQ(nullId, cycles[0].target);
}

TEST_F(RecordingPlaybackTest, ResettingTheMessengerWritesTheRecordingFirst) {
    ControllerGame game;
    game.MakePiloted(Vector3d<double>(0, 0, 0));
    ControllerGame::recording = true;
    game.RunCycle();
    ASSERT_TRUE(game.Messenger().IsRecording());
    // The flag is still on here, so the reset itself has to close the file; the one cycle run so
    // far must be in it.
    game.Messenger().Reset();
    EXPECT_FALSE(game.Messenger().IsRecording());
    EXPECT_EQ(1u, ReadAll(RecordingPath(0)).size());
}

// A recording file with the given stream.
void WriteRecording(const std::string& path, const DataBuffer& stream) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    // Opened in binary mode so that no byte of the stream is changed on the way to the file.
    ASSERT_TRUE(stream.WriteToFile(file));
    std::fclose(file);
}

TEST_F(RecordingPlaybackTest, TheRecordedTargetIsTakenOnceAndNoTargetClearsIt) {
    ControllerGame game;
    FakeDataController* data = nullptr;
    const std::vector<TestShip*> ships = MakeFleet(game, &data);
    DataBuffer stream;
    // Three cycles: take ship 2, hold it, then drop it, with 0 for no target.
    const uint32_t targets[] = {ships[2]->GetId().Word(), ships[2]->GetId().Word(), 0};
    for (int c = 0; c < 3; ++c) {
        // A record starts with the cycle number and the number of actions and ends with the
        // target, here with no actions in between.
        stream.Write(uint32_t(c), 4);
        stream.Write(uint32_t(0), 4);
        stream.Write(targets[c], 4);
    }
    WriteRecording(RecordingPath(4), stream);
    ControllerGame::vcrNumber = 4;
    game.LayOn<PlaybackController>(ships[0], PLAYBACK_CONTROLLER_CLASS);
    // Counts the acquisitions sent in the current cycle. The cast relies on target changes being
    // the sole game events sent in this test.
    auto takes = [&] {
        int n = 0;
        for (Action* a : game.Sent())
            if (auto* e = dynamic_cast<SendableGameEventAction*>(a))
                n += static_cast<TargetChangeEvent*>(e->gameEvent)->IsAcquired() ? 1 : 0;
        return n;
    };
    // The ship takes and lets go where the changes run, a cycle later.
    game.RunCycle();
    EXPECT_EQ(1, takes());
    // The target taken in the first cycle is in force now, so the same id in the second record
    // must not be sent again.
    game.RunCycle();
    EXPECT_EQ(ships[2]->GetId(), data->GetCurrentTarget());
    EXPECT_EQ(0, takes()) << "the target held already";
    // The third record clears the target. The change arrives a cycle later, so a fourth run is
    // needed, and by then the recording has run out and the reset is posted.
    game.RunCycle();
    game.RunCycle();
    EXPECT_EQ(nullId, data->GetCurrentTarget());
    EXPECT_EQ(std::vector<int>{SIM_MSG_RESET}, ControllerGame::posted);
}

TEST_F(RecordingPlaybackTest, ThePlayerTakesTheShipBackOnATriggerOrARealStickMove) {
    // The boundary for a stick lies between 0.05, which is ignored, and 0.1. Releasing the primary
    // trigger takes the ship back as well as pressing one, while throttle and target keys leave
    // the playback running.
    const struct {
        int gie;
        double axis;
        bool press;
        bool takesOver;
    } cases[] = {
        {GIE_PITCH, 0.05, false, false}, {GIE_PITCH, -0.1, false, true}, {GIE_YAW, 0.5, false, true},
        {GIE_PRIMARYGUN, 0, false, true}, {GIE_SECONDARYGUN, 0, true, true}, {GIE_THROTTLE, 1.0, false, false},
        {GIE_TARGETNEXT, 0, true, false},
    };
    for (const auto& c : cases) {
        ControllerGame game;
        DataBuffer stream;
        // One empty cycle is enough: the playback loads and has not finished when the input
        // arrives, as no cycle is run before it.
        stream.Write(uint32_t(0), 4);
        stream.Write(uint32_t(0), 4);
        stream.Write(uint32_t(0), 4);
        WriteRecording(RecordingPath(0), stream);
        ControllerGame::vcrNumber = 0;
        TestShip* ship = game.MakePiloted(Vector3d<double>(0, 0, 0));
        auto* human = game.LayOn<HumanFighterController>(ship, HUMAN_FIGHTER_CONTROLLER_CLASS);
        game.LayOn<PlaybackController>(ship, PLAYBACK_CONTROLLER_CLASS);
        if (c.gie == GIE_PITCH || c.gie == GIE_YAW || c.gie == GIE_THROTTLE)
            game.Axis(c.gie, c.axis);
        else
            game.Press(c.gie, c.press);
        // The controller on top of the ship tells who flies: the playback while it runs, the human
        // one after a takeover.
        const bool playing = dynamic_cast<PlaybackController*>(ship->GetMyController()) != nullptr;
        EXPECT_EQ(c.takesOver, !playing) << c.gie << " " << c.axis;
        if (c.takesOver) {
            EXPECT_EQ(human, ship->GetMyController());
            EXPECT_TRUE(human->AllowedToNavigate()) << "the controller below steers again";
        }
    }
}

TEST_F(RecordingPlaybackTest, APlaybackWithoutAReadableRecordingLeavesTheShipToItsController) {
    const struct {
        const char* what;
        // The bytes of the last case are given with their length because they contain zeros. They
        // announce 16 bytes, low byte first, and only 4 follow.
        std::string bytes; // empty: no file
        int vcr;
    } cases[] = {
        {"no recording chosen", "", -1},
        {"no file", "", 3},
        {"shorter than its count", std::string("\x10\0\0\0\x04\0\0\0", 8), 3},
    };
    for (const auto& c : cases) {
        ControllerGame game;
        if (!c.bytes.empty()) {
            std::filesystem::create_directories(std::filesystem::path(RecordingPath(3)).parent_path());
            // The stream is a temporary, closed at the end of the statement, so the bytes are in
            // the file before the playback opens it.
            std::ofstream(RecordingPath(3), std::ios::binary) << c.bytes;
        }
        ControllerGame::vcrNumber = c.vcr;
        TestShip* ship = game.MakePiloted(Vector3d<double>(0, 0, 0));
        auto* human = game.LayOn<HumanFighterController>(ship, HUMAN_FIGHTER_CONTROLLER_CLASS);
        auto* playback = game.LayOn<PlaybackController>(ship, PLAYBACK_CONTROLLER_CLASS);
        ASSERT_NE(playback, nullptr) << c.what;
        EXPECT_FALSE(playback->IsLoaded()) << c.what;
        // The failed playback is still laid on the ship, and one cycle later the human controller
        // has it. No reset is posted, since nothing was played.
        game.RunCycle();
        EXPECT_EQ(human, ship->GetMyController()) << c.what;
        EXPECT_TRUE(ControllerGame::posted.empty()) << c.what;
        // Clears the way for the next case; removing a file that does not exist is not an error.
        std::filesystem::remove(RecordingPath(3));
    }
}

TEST_F(RecordingPlaybackTest, ADamagedRecordEndsThePlaybackWithoutRunningIt) {
    const struct {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so each case can carry
        // its own writer.
        void (*write)(DataBuffer&);
    } cases[] = {
        {"unknown action type",
         [](DataBuffer& b) {
             b.Write(uint32_t(0), 4);
             b.Write(uint32_t(1), 4);
             b.WriteData("\x03\x00", 2); // an internal action's type
             b.Write(uint32_t(0), 4);
         }},
        {"count beyond the file",
         [](DataBuffer& b) {
             b.Write(uint32_t(0), 4);
             // Promises a million actions with a single number behind them, so the count cannot be
             // taken at its word.
             b.Write(uint32_t(1000000), 4);
             b.Write(uint32_t(0), 4);
         }},
        {"cut record",
         [](DataBuffer& b) {
             b.Write(uint32_t(0), 4);
             b.Write(uint32_t(1), 4);
             // Ends right after the two type bytes: the body of the action and the target are
             // missing.
             b.WriteData("\x09\x00", 2);
         }},
    };
    for (const auto& c : cases) {
        ControllerGame game;
        DataBuffer stream;
        c.write(stream);
        WriteRecording(RecordingPath(0), stream);
        ControllerGame::vcrNumber = 0;
        TestShip* ship = game.MakePiloted(Vector3d<double>(0, 0, 0));
        auto* playback = game.LayOn<PlaybackController>(ship, PLAYBACK_CONTROLLER_CLASS);
        // The file as a whole is sound, so loading succeeds and the damage comes to light when the
        // first cycle is read. The playback then ends as it does at a normal end, with one reset,
        // and no action is sent.
        ASSERT_TRUE(playback->IsLoaded()) << c.what;
        game.RunCycle();
        EXPECT_TRUE(playback->IsPlaybackDone()) << c.what;
        EXPECT_TRUE(game.Sent().empty()) << c.what;
        EXPECT_EQ(std::vector<int>{SIM_MSG_RESET}, ControllerGame::posted) << c.what;
    }
}

} // namespace
