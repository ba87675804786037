/*
 * Swaps the process-wide log sink for one that appends to a string, and compares the text that
 * arrives. Each test takes over the sink, logs, and puts the previous sink back, since later tests
 * share it. Lines logged while no sink is set wait and go to the next one.
 */
#include "platform/sys/Log.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sys/Thread.h"

namespace {

std::string logged;
void Capture(const char* line) { logged += line; }

// Lines the program logged before the test (its threads' start) are not the test's.
plat::LogSink CaptureFromNow() {
    const plat::LogSink previous = plat::SetLogSink(&Capture);
    // The clear comes after the swap, because setting a sink can itself hand over lines that were
    // waiting.
    logged.clear();
    return previous;
}

TEST(Log, LinesGoToTheSinkWithALineFeed) {
    plat::LogSink previous = CaptureFromNow();
    plat::Log("one %d", 1);
    // This line already ends in a line feed and gets no second one.
    plat::Log("two\n");
    plat::SetLogSink(previous);
    EXPECT_EQ("one 1\ntwo\n", logged);
}

TEST(Log, LinesWithoutASinkWaitForTheNextSink) {
    plat::LogSink previous = CaptureFromNow();
    plat::SetLogSink(nullptr);
    plat::Log("early %d", 1);
    plat::Log("early %d", 2);
    EXPECT_EQ("", logged);
    plat::SetLogSink(&Capture);
    EXPECT_EQ("early 1\nearly 2\n", logged) << "handed over in order";
    plat::SetLogSink(nullptr);
    plat::SetLogSink(&Capture);
    EXPECT_EQ("early 1\nearly 2\n", logged) << "handed over once";
    plat::SetLogSink(previous);
}

TEST(Log, IgnoredPrioritiesAreMentionedOnce) {
    logged.clear();
    plat::LogSink previous = plat::SetLogSink(&Capture);
    for (int i = 0; i < 3; ++i) {
        plat::Thread thread([] {}, plat::Thread::Start::Running, plat::ThreadPriority::Highest);
    }
    plat::SetLogSink(previous);
    // Once per process: an earlier test of this program may have had the line.
    size_t first = logged.find("advisory");
    if (first != std::string::npos) {
        EXPECT_EQ(std::string::npos, logged.find("advisory", first + 1));
    }
}

} // namespace
