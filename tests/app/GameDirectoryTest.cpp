/*
 * Checks which directory GameDirectoryToEnter picks from the working directory and the program's
 * path, where an empty path means staying put. Each test gets a fresh tree with a game directory
 * beside the program and a plain directory elsewhere, and changes it to suit its case.
 */
#include "app/GameDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class GameDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name and the process id keep tests that run at the same time out of each
        // other's trees.
        root = fs::temp_directory_path() /
               ("gamedir-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "build" / "game" / "data");
        fs::create_directories(root / "elsewhere");
        // Only the path is set; no program file is created.
        program = root / "build" / "meridane";
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root, program;
};

} // namespace

TEST_F(GameDirectoryTest, StartedOutsideAGameDirectoryGoesToTheOneBesideTheProgram) {
    EXPECT_EQ(GameDirectoryToEnter(root, program), root / "build" / "game");
    EXPECT_EQ(GameDirectoryToEnter(root / "build", program), root / "build" / "game");
}

TEST_F(GameDirectoryTest, AGameDirectoryIsKept) {
    struct Case {
        const char* what;
        fs::path working;
        bool withSettings;
    };
    const Case cases[] = {
        {"the sample game directory itself", root / "build" / "game", false},
        {"a directory with the settings file only", root / "elsewhere", true},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the file is on disk before
        // the call below.
        if (c.withSettings)
            std::ofstream(c.working / "Meridane.ini") << "[Video]\r\n";
        EXPECT_TRUE(GameDirectoryToEnter(c.working, program).empty()) << c.what;
    }
    // A data directory alone is enough, even with another game directory beside the program.
    fs::create_directories(root / "other" / "data");
    EXPECT_TRUE(GameDirectoryToEnter(root / "other", program).empty());
}

TEST_F(GameDirectoryTest, NothingToEnterWithoutAGameDirectoryBesideTheProgram) {
    // The directory build/game itself remains, but without data it no longer counts.
    fs::remove_all(root / "build" / "game" / "data");
    EXPECT_TRUE(GameDirectoryToEnter(root / "elsewhere", program).empty());
    EXPECT_TRUE(GameDirectoryToEnter(root / "elsewhere", fs::path{}).empty());
}
