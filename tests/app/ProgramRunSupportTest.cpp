// What the tests that run programs stand on: the game directory they copy is
// the sample as the build wrote it, whatever a player did in build/game; and
// a program a test starts ends with the test program, however that ends.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/app/ProgramRunSupport.h"
#include "tests/fakes/ChildProcess.h"
#include "tests/fakes/TempDirectory.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> FilesUnder(const fs::path& dir) {
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files.insert(entry.path().lexically_relative(dir).generic_string());
    return files;
}

// A game directory a player has played in (a copy of build/game, which the
// test leaves as it is): the input record every run writes, a rebinding's
// key file, a saved game and a screenshot beside the sample's files. A
// test's copy holds every file of the sample but the settings file, and
// nothing the player made.
TEST(ProgramRunSupport, ACopyOfTheGameDirectoryIsTheSampleWithoutWhatAPlayerLeftThere) {
    TempDir played;
    fs::copy(MERIDANE_BINARY_DIR "/game", played.Path(), fs::copy_options::recursive);
    const char* const kPlayerFiles[] = {"file1.rec", "User.config", "vcrfiles/record00.sav", "screens/screen001.bmp"};
    for (const char* file : kPlayerFiles) {
        fs::create_directories((played.Path() / file).parent_path());
        played.Write(file, "made by playing");
    }

    TempDir copy;
    CopyGameDirectory(copy.Path().string(), played.Path().string());

    std::set<std::string> sample;
    std::ifstream list(played.Path() / sampledata::SAMPLE_FILE_LIST);
    for (std::string file; std::getline(list, file);)
        if (file != "Meridane.ini")
            sample.insert(file);
    for (const char* file : {"Default.config", "combat.cfg", "strings.txt"})
        EXPECT_EQ(1u, sample.count(file)) << file << " is not in the sample's list";
    for (const char* file : kPlayerFiles)
        EXPECT_EQ(0u, sample.count(file)) << file << " is in the sample's list";
    const std::set<std::string> copied = FilesUnder(copy.Path());
    for (const std::string& file : copied)
        EXPECT_EQ(1u, sample.count(file)) << file << " was copied but is not the sample's";
    for (const std::string& file : sample)
        EXPECT_EQ(1u, copied.count(file)) << file << " of the sample was not copied";
}

// The state of a process as /proc tells it ('Z' for one that has ended and
// waits for its parent), and when it started; false when there is no such
// process.
bool ProcessState(pid_t pid, char* state, unsigned long long* started) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(in, text))
        return false;
    // The name may hold spaces and parentheses: the fields follow the last ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(text.substr(close + 2));
    fields >> *state;
    std::string skipped;
    for (int field = 4; field < 22; ++field)
        fields >> skipped;
    fields >> *started;
    return bool(fields);
}

// The name the process runs under ("sleep" once a child has become that
// program); empty when there is no such process.
std::string ProcessName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// A test program killed (SIGKILL: nothing of it runs to clean up) while a
// program it started runs: the program ends too. The test program is a
// child of this one that starts a long-running program as the program tests
// do, and is killed only once its child runs that program: killed sooner,
// the child would see its parent gone before it asks to be ended with it,
// and end by itself, whatever the request does.
TEST(ProgramRunSupport, AProgramATestStartedEndsWhenTheTestProgramIsKilled) {
    int channel[2];
    ASSERT_EQ(0, pipe(channel));
    const pid_t testProgram = fork();
    ASSERT_LE(0, testProgram);
    if (testProgram == 0) {
        close(channel[0]);
        const pid_t program = ForkEndingWithTestProgram();
        if (program == 0) {
            execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (write(channel[1], &program, sizeof program) != ssize_t(sizeof program))
            _exit(1);
        for (;;)
            pause();
    }
    close(channel[1]);
    pid_t program = -1;
    const bool told = read(channel[0], &program, sizeof program) == ssize_t(sizeof program);
    close(channel[0]);
    // A bound for a machine that is slow to start a program only.
    const auto execDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (told && program > 0 && ProcessName(program) != "sleep" && std::chrono::steady_clock::now() < execDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool runs = told && program > 0 && ProcessName(program) == "sleep";
    kill(testProgram, SIGKILL);
    waitpid(testProgram, nullptr, 0);
    ASSERT_TRUE(told && program > 0) << "the test program did not start its program";
    ASSERT_TRUE(runs) << "program " << program << " never ran \"sleep\" (it is \"" << ProcessName(program) << "\")";

    char state = 0;
    unsigned long long started = 0;
    const bool seen = ProcessState(program, &state, &started);
    // A bound for a machine that is slow to deliver the signal only.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ended = !seen;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        char now = 0;
        unsigned long long startedNow = 0;
        ended = !ProcessState(program, &now, &startedNow) || now == 'Z' || now == 'X' || startedNow != started;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended)
        kill(program, SIGKILL); // not this program's child: nothing to wait for
    EXPECT_TRUE(ended) << "program " << program << " still runs after its test program was killed";
}

} // namespace
