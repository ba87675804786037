// Recording every tick's events to "file1.rec" and playing them back, and the
// epoch acknowledgement of new binding tables.
#include <gtest/gtest.h>

#include "app/input/UserDeviceManager.h"
#include "foundation/ApplicationSettings.h"
#include "platform/input/InputFeed.h"
#include "platform/sys/Clock.h"
#include "tests/fakes/ScriptedInput.h"
#include "tests/fakes/TempDirectory.h"

using plat::InputFeed::KeyChanged;

namespace {

// Scripted key changes go in through KeyChanged, SendDeviceStates runs one tick, and the results
// are read back from the files in the temporary directory and from the captured App and Sim
// messages. StartManager gives a manager that records, while StartPlayer gives one that takes its
// events from file1.rec instead. The captured messages outlive a manager, so a test that starts a
// second one clears them first. A test that replays its own recording also ends the recording
// manager before it reads the file.
class InputRecordingTest : public ::testing::Test {
protected:
    std::unique_ptr<UserDeviceManager> StartManager(const InputBindingTable& table) {
        auto m = std::make_unique<UserDeviceManager>();
        m->StartRecordingOrPlayback();
        m->CreateDirectInput();
        m->InitDevices(nullptr);
        m->SetBindings(table);
        return m;
    }
    // A manager started with PlaybackAllInput on, as a replaying run is.
    std::unique_ptr<UserDeviceManager> StartPlayer(const InputBindingTable& table) {
        // The setting is needed only while StartManager runs. The player keeps playing back after
        // it is switched off, and a manager started later records again.
        TheApplicationSettings().SetBool(SETTING_PlaybackAllInput, true);
        auto m = StartManager(table);
        TheApplicationSettings().SetBool(SETTING_PlaybackAllInput, false);
        return m;
    }
    static std::vector<PostedInput>& App() { return CapturedInputReceivers::App(); }
    static std::vector<PostedInput>& Sim() { return CapturedInputReceivers::Sim(); }
    static std::vector<int> Types(const std::vector<PostedInput>& posted) {
        std::vector<int> types;
        for (const PostedInput& p : posted)
            types.push_back(p.type);
        return types;
    }
    // Builds only the 8 bytes in front of a frame's events: the size, then the event count. The
    // size leaves out its own 4 bytes but includes the count, so two events give 4 + 32 * 2 = 68.
    // Callers append the 32 bytes per event themselves.
    static std::string Frame(uint32_t events) {
        std::string f(8, '\0');
        const uint32_t n = 4 + 32 * events;
        std::memcpy(f.data(), &n, 4);
        std::memcpy(f.data() + 4, &events, 4);
        return f;
    }

    ScopedTempDirectory dir;
    plat::ScopedManualClock clock;
    CapturedInputReceivers receivers;
    InputBindingTable table{};
};

TEST_F(InputRecordingTest, TenIdleTicksAreTenEightByteFramesThatReplay) {
    {
        // The inner block destroys this manager before file1.rec is read and before the player
        // opens it.
        auto manager = StartManager(table);
        ASSERT_TRUE(manager->IsRecording()) << "recording is on by default";
        for (int i = 0; i < 10; ++i)
            manager->SendDeviceStates();
    }
    std::string expected;
    // The explicit length keeps the zero bytes; without it the string would end after \x04.
    for (int i = 0; i < 10; ++i)
        expected += std::string("\x04\0\0\0\0\0\0\0", 8);
    EXPECT_EQ(expected, dir.Read("file1.rec"));

    auto player = StartPlayer(table);
    ASSERT_TRUE(player->IsPlayingBack());
    EXPECT_FALSE(player->IsRecording());
    // Drops the recording manager's acknowledgement. The player's own is still to come, as it is
    // posted by the first tick and not by SetBindings.
    App().clear();
    for (int i = 0; i < 10; ++i) {
        player->SendDeviceStates();
        EXPECT_TRUE(player->IsPlayingBack()) << i;
    }
    // Playback ends on the eleventh tick, which finds no frame, and not on the tick that reads the
    // tenth.
    player->SendDeviceStates();
    EXPECT_FALSE(player->IsPlayingBack()) << "back to live input after the last frame";
    EXPECT_EQ(std::vector<int>{APP_MSG_INPUT_EPOCH}, Types(App()));
}

TEST_F(InputRecordingTest, RecordedEventsReplayToBothReceiversOneFramePerTick) {
    BindKey(table, DIK_A, GIE_PRIMARYGUN, {true, false});
    BindKey(table, DIK_B, GIE_SECONDARYGUN, {false, false}); // recorded, posted to nobody
    BindKey(table, DIK_ESCAPE, GIE_ESCAPE, {true, false});
    {
        auto manager = StartManager(table);
        manager->OpenRecordFile();
        manager->SendDeviceStates(); // acquires the devices
        KeyChanged(DIK_A, true);
        KeyChanged(DIK_B, true);
        manager->SendDeviceStates();
        // A tick without input still writes a frame, which keeps the later events on their own
        // ticks when replayed.
        manager->SendDeviceStates();
        KeyChanged(DIK_A, false);
        manager->SendDeviceStates();
        KeyChanged(DIK_ESCAPE, true);
        // Shares the tick with escape, so this press is lost from the file along with it.
        KeyChanged(DIK_A, true);
        manager->SendDeviceStates();
        EXPECT_FALSE(manager->IsRecording()) << "escape stops the recording";
        manager->SendDeviceStates();
    }
    const std::string rec = dir.Read("file1.rec");
    // Four frames of 8 bytes and three events (A pressed, B pressed, A released) make 32 + 96 =
    // 128 bytes.
    ASSERT_EQ(4 * 8 + 3 * 32u, rec.size()) << "the escape tick is not written";
    EXPECT_EQ(Frame(0), rec.substr(0, 8));
    EXPECT_EQ(Frame(2), rec.substr(8, 8));
    // Frame 0 takes 8 bytes and frame 1 takes 8 + 64, so frame 2 starts at 80.
    EXPECT_EQ(Frame(0), rec.substr(16 + 64, 8));
    EXPECT_EQ(rec, dir.Read("file1.vcr")) << "the second stream holds the same frames";

    App().clear();
    Sim().clear();
    auto player = StartPlayer(table);
    player->SendDeviceStates(); // frame 0: nothing
    player->SendDeviceStates(); // frame 1: A pressed, B pressed
    ASSERT_EQ(3u, App().size());
    EXPECT_EQ(APP_MSG_INPUT_EPOCH, App()[0].type);
    EXPECT_EQ(GIE_PRIMARYGUN, App()[1].Event().gie);
    EXPECT_EQ(GIE_SECONDARYGUN, App()[2].Event().gie) << "replayed events go to both, whatever the bindings";
    // One fewer than the App messages, because the acknowledgement goes to the App alone.
    ASSERT_EQ(2u, Sim().size());
    EXPECT_EQ(SIM_MSG_USER_INPUT, Sim()[0].type);

    KeyChanged(DIK_A, false); // live input is dropped while playing back
    player->SendDeviceStates(); // frame 2: nothing
    EXPECT_EQ(3u, App().size());
    KeyChanged(DIK_ESCAPE, false); // but escape gets through
    player->SendDeviceStates(); // frame 3: A released
    ASSERT_EQ(5u, App().size());
    // The live escape is posted ahead of the event from the frame and does not displace it.
    EXPECT_EQ(GIE_ESCAPE, App()[3].Event().gie);
    EXPECT_EQ(GIE_PRIMARYGUN, App()[4].Event().gie);
    EXPECT_EQ(0, App()[4].Event().value.pressed);
    player->SendDeviceStates();
    EXPECT_FALSE(player->IsPlayingBack());
}

TEST_F(InputRecordingTest, PlaybackSettingWinsAndAnEmptyFileEndsAtOnce) {
    dir.Write("file1.rec", "");
    auto player = StartPlayer(table);
    // The end of the file is noticed by a tick, so even an empty file starts out as playing back.
    EXPECT_TRUE(player->IsPlayingBack());
    EXPECT_FALSE(player->IsRecording());
    player->SendDeviceStates();
    EXPECT_FALSE(player->IsPlayingBack());
}

// A recording is outside input: a frame whose event count does not match its
// size stops the playback instead of reading past the frame.
TEST_F(InputRecordingTest, FramesThatDoNotHoldTheirEventsStopPlayback) {
    // Each case opens with a good empty frame, so the first tick passes and the second meets the
    // bad one. \x24 is 36, the right size for exactly one event (4 + 32). The last case promises
    // those 36 bytes, but only 4 + 10 follow the size.
    const std::string cases[] = {
        Frame(0) + std::string("\x24\0\0\0\xE8\x03\0\0", 8) + std::string(32, '\0'), // 1000 events in 36 bytes
        Frame(0) + std::string("\x24\0\0\0\0\0\0\0", 8) + std::string(32, '\0'),     // no events in 36 bytes
        Frame(0) + std::string("\x02\0\0\0\0\0", 6),                                   // shorter than a count
        Frame(0) + std::string("\x24\0\0\0\x01\0\0\0", 8) + std::string(10, '\0'),   // truncated
    };
    for (const std::string& file : cases) {
        dir.Write("file1.rec", file);
        App().clear();
        auto player = StartPlayer(table);
        player->SendDeviceStates();
        EXPECT_TRUE(player->IsPlayingBack());
        player->SendDeviceStates();
        EXPECT_FALSE(player->IsPlayingBack());
        // Nothing from the bad frame is posted, not even the part that could be read.
        EXPECT_EQ(std::vector<int>{APP_MSG_INPUT_EPOCH}, Types(App()));
    }
}

TEST_F(InputRecordingTest, NewBindingsAreAcknowledgedBeforeAnyEventMadeWithThem) {
    auto manager = StartManager(table);
    // Acknowledges the fixture's table and acquires the devices, so that only messages caused by
    // the two new tables remain after the clear.
    manager->SendDeviceStates();
    App().clear();

    InputBindingTable first{}, second{};
    first.epoch = 4;
    BindKey(second, DIK_A, GIE_PRIMARYGUN);
    second.epoch = 5;
    // Pressed before either table is set but read by the tick after them, so it is looked up in
    // the second table; the first has no binding for A.
    KeyChanged(DIK_A, true);
    manager->SetBindings(first);
    manager->SetBindings(second);
    manager->SendDeviceStates();
    ASSERT_EQ(2u, App().size());
    EXPECT_EQ(APP_MSG_INPUT_EPOCH, App()[0].type);
    EXPECT_EQ(5, App()[0].Int()) << "one acknowledgement, of the newest table";
    EXPECT_EQ(4, App()[0].size);
    EXPECT_EQ(APP_MSG_INPUT_EVENT, App()[1].type);
    manager->SendDeviceStates();
    EXPECT_EQ(2u, App().size()) << "acknowledged once";
}

// The user interface drops events until it has seen the acknowledgement of
// its newest table; the order of the input thread's messages makes that drop
// exactly the events made with older tables.
TEST_F(InputRecordingTest, TheEpochProtocolDropsStaleEvents) {
    // Stands in for the user interface: epoch is the newest table it has posted, acknowledged the
    // last one reported back. An event counts only while the two are equal, so messages must be
    // processed in the order they were posted.
    struct RootView {
        int epoch = 0;
        int acknowledged = 0;
        std::vector<int> accepted;
        int dropped = 0;
        void Process(const std::vector<PostedInput>& messages) {
            for (const PostedInput& m : messages) {
                if (m.type == APP_MSG_INPUT_EPOCH)
                    acknowledged = m.Int();
                else if (m.type == APP_MSG_INPUT_EVENT && epoch == acknowledged)
                    accepted.push_back(m.Event().gie);
                else if (m.type == APP_MSG_INPUT_EVENT)
                    ++dropped;
            }
        }
    } view;

    InputBindingTable old{};
    BindKey(old, DIK_A, GIE_PRIMARYGUN);
    old.epoch = 1;
    view.epoch = 1;
    auto manager = StartManager(old);
    manager->SendDeviceStates();
    view.Process(App());
    App().clear();

    // The layer stack changes: the view moves to epoch 2 and posts a new table,
    // while a key made with the old table is already on its way.
    KeyChanged(DIK_A, true);
    manager->SendDeviceStates();
    // The press is already captured but not yet processed, so the view meets it with epoch 2 while
    // acknowledged is still 1.
    view.epoch = 2;
    InputBindingTable next{};
    BindKey(next, DIK_A, GIE_SECONDARYGUN);
    next.epoch = 2;
    manager->SetBindings(next);
    KeyChanged(DIK_A, false);
    manager->SendDeviceStates();
    // Three messages arrive: the press (1 against 2, dropped), the acknowledgement of 2, then the
    // release, accepted under its new binding.
    view.Process(App());

    EXPECT_EQ(1, view.dropped) << "the press made with the old table";
    EXPECT_EQ(std::vector<int>{GIE_SECONDARYGUN}, view.accepted);
}

} // namespace
