/*
 * Exercises the singleton manager's deletion at exit, its capacity and its refusal of unknown
 * objects. Singletons register themselves when constructed, so a bare new is enough here. Deletion
 * at exit can't be watched from inside the test process, so the first three tests run in a child
 * process and match its stderr, where the destructors print their names in the order they run.
 */
#include <cstdio>
#include <string>

#include "foundation/Singleton.h"
#include "foundation/Trace.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

struct Alpha : Singleton {
    ~Alpha() override {
        std::fprintf(stderr, "~Alpha\n");
        // Alpha goes last: the manager's listing is complete by now.
        std::string trace = RecentDebugTrace();
        std::fprintf(stderr, "%s", trace.substr(trace.rfind("Deleting singletons")).c_str());
    }
};
struct Beta : Singleton {
    ~Beta() override { std::fprintf(stderr, "~Beta\n"); }
};
struct Gamma : Singleton {
    ~Gamma() override { std::fprintf(stderr, "~Gamma\n"); }
};
struct Plain : Singleton {};

TEST(SingletonManagerDeathTest, DeletesInReverseOrderAtExitAfterListingThem) {
    // The threadsafe style runs the test binary anew for the child instead of only forking, so its
    // static state starts fresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            new Alpha;
            new Beta;
            new Gamma;
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "~Gamma\n~Beta\n~Alpha\nDeleting singletons: ----------\n(  .*\n)*  .*Gamma\n  .*Beta\n  .*Alpha\n");
}

TEST(SingletonManagerDeathTest, OneDeletedEarlyIsReportedAndLeavesTheOthersInOrder) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            new Alpha;
            Beta* beta = new Beta;
            new Gamma;
            delete beta;
            std::fprintf(stderr, "%s", RecentDebugTrace().c_str());
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "\\[.*Singleton\\] was deleted before manager shutdown(.|\n)*~Gamma\n~Alpha\nDeleting singletons: ----------\n(  .*\n)*  .*Gamma\n  .*Alpha\n");
}

TEST(SingletonManagerDeathTest, TheHundredAndFirstIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Other singletons may already be registered, so the free places are computed: with 3 present,
    // MAX - 3 more must fit.
    EXPECT_EXIT(
        {
            int room = SingletonManager::MAX - SingletonManager::Instance().Count();
            int made = 0;
            try {
                for (;;) {
                    new Plain;
                    ++made;
                }
            } catch (const AssertionFailed& e) {
                std::fprintf(stderr, "[%s] made=%d room=%d\n", e.condition.c_str(), made, room);
            }
            std::exit(made == room && SingletonManager::Instance().Count() == SingletonManager::MAX ? 0 : 1);
        },
        testing::ExitedWithCode(0), "\\[count<MAX\\]");
}

// Plain registers with the shared instance, so a second manager has never seen it. The object is
// not deleted here because the shared manager does that at exit.
TEST(SingletonManager, UnregisteringAStrangerFails) {
    Plain* known = new Plain;
    SingletonManager other;
    EXPECT_ASSERTION(other.Unregister(known), "foundit");
    EXPECT_EQ(0, other.Count());
}

} // namespace
