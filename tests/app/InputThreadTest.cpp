// The input thread: idle until started, one tick per 31 ms of the periodic
// timer (driven here by the manual clock), its queue's commands taken at the
// start of a tick, and an orderly end.
#include <gtest/gtest.h>

#include <cstring>

#include "app/input/InputCodes.h"
#include "app/input/User.h"
#include "app/input/UserDeviceManager.h"
#include "foundation/ThreadLibrary.h"
#include "foundation/ThreadQueue.h"
#include "foundation/Trace.h"
#include "platform/input/InputFeed.h"
#include "platform/sys/Clock.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ScriptedInput.h"
#include "tests/fakes/TempDirectory.h"

using plat::InputFeed::KeyChanged;

namespace {

using Captured = CapturedInputReceivers;

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void PostBindings(const InputBindingTable& table) {
    User::PostMessage(USER_MSG_SET_BINDINGS, NewMessageBlock(&table), sizeof table, 1);
}

std::vector<PostedInput> OfType(int type) {
    std::vector<PostedInput> found;
    for (const PostedInput& p : Captured::AppSnapshot())
        if (p.type == type)
            found.push_back(p);
    return found;
}

// Waits (bounded) for the n-th message of a type.
bool WaitForNth(int type, size_t n) {
    for (size_t total = 1; Captured::WaitForApp(total); ++total)
        if (OfType(type).size() >= n)
            return true;
    return false;
}

// The program's one input thread, through its whole life: this is the only
// test that starts and ends it. A tick shows itself by acknowledging a new
// binding table first thing after its commands, so a test that waits for
// the acknowledgement knows that the tick before has ended and the commands
// posted with the table have been applied.
TEST(InputThread, TicksOnItsTimerAndEndsInOrder) {
    ScopedTempDirectory dir;
    plat::ScopedManualClock clock;
    Captured receivers;
    User& user = TheUser();
    (void)user;
    // What the other tests' interfaces posted (from threads long gone) is theirs.
    User::DiscardQueued();

    InputBindingTable table{};
    BindKey(table, DIK_A, GIE_PRIMARYGUN, {true, true, 2});
    int acknowledged = 0;
    auto nextTick = [&](bool withTable) {
        if (withTable) {
            table.epoch = 7 + acknowledged;
            PostBindings(table);
        }
        clock->Advance(User::kTimerPeriod);
        if (withTable) {
            ASSERT_TRUE(WaitForNth(APP_MSG_INPUT_EPOCH, size_t(++acknowledged)));
            EXPECT_EQ(table.epoch, OfType(APP_MSG_INPUT_EPOCH).back().Int());
        }
    };

    // Posted before the start: waits in the queue, as no tick happens.
    table.epoch = 7;
    PostBindings(table);
    clock->Advance(100);
    User::StartThread(nullptr);
    EXPECT_TRUE(Captured::AppSnapshot().empty());
    clock->Advance(User::kTimerPeriod); // the first tick takes the table and acquires the devices
    ASSERT_TRUE(WaitForNth(APP_MSG_INPUT_EPOCH, 1));
    EXPECT_EQ(7, OfType(APP_MSG_INPUT_EPOCH)[0].Int());
    acknowledged = 1;
    nextTick(true);

    KeyChanged(DIK_A, true);
    nextTick(false);
    ASSERT_TRUE(WaitForNth(APP_MSG_INPUT_EVENT, 1));
    const GenericInputEvent event = OfType(APP_MSG_INPUT_EVENT)[0].Event();
    EXPECT_EQ(GIE_PRIMARYGUN, event.gie);
    EXPECT_EQ(1, event.value.pressed);
    EXPECT_EQ(2, event.view);

    bool down = false;
    EXPECT_TRUE(User::IsKeyDown(DIK_A, &down));
    EXPECT_TRUE(down);

    // Commands posted between two ticks all apply at the start of the next,
    // in order; a ping and a number that is not a command do nothing.
    User::PostMessage(USER_MSG_PING, NewMessageBlock(&table.epoch), 4, 1);
    User::PostMessage(9, 0, 0, 0);
    User::PostMessage(USER_MSG_DETECT_MODE_1, 0, 0, 1);
    nextTick(true);
    KeyChanged(DIK_B, true);
    nextTick(false);
    ASSERT_TRUE(WaitForNth(APP_MSG_KEY_CATCH, 1));
    InputDescriptor caught;
    std::memcpy(&caught, OfType(APP_MSG_KEY_CATCH)[0].data.data(), sizeof caught);
    EXPECT_EQ((InputDescriptor{DEVICE_KEYBOARD, DIK_B}), caught);

    // Closing the key-catch dialog discards what is buffered, so the key
    // that closed it does not reach the bindings.
    KeyChanged(DIK_A, false);
    User::PostMessage(USER_MSG_DETECT_OFF, 0, 0, 1);
    nextTick(true);
    KeyChanged(DIK_A, true);
    nextTick(false);
    ASSERT_TRUE(WaitForNth(APP_MSG_INPUT_EVENT, 2));

    User::KillThread();
    const auto events = OfType(APP_MSG_INPUT_EVENT);
    ASSERT_EQ(2u, events.size()) << "no release got through";
    EXPECT_EQ(1, events[1].Event().value.pressed);
    EXPECT_EQ(1u, OfType(APP_MSG_KEY_CATCH).size());
    EXPECT_EQ(2u, Captured::Sim().size()) << "both presses went to the simulation too";
    EXPECT_TRUE(TheThreadLibrary().IsUserThreadTerminated());
    EXPECT_EQ(0, User::GetDeviceManager()->GetDeviceCount()) << "devices released by the thread";
    User::KillThread();
    EXPECT_TRUE(EndsWith(RecentDebugTrace(), "User::KillThread() -- already terminated\n"));
    User::StopTimer();
    EXPECT_TRUE(EndsWith(RecentDebugTrace(), "USER TIMER: can't disable (already disabled or never initialized\n"));
    EXPECT_FALSE(dir.Read("file1.rec").empty()) << "the run was recorded";
}

} // namespace
