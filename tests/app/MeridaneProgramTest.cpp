// The program itself, run headless in an empty directory and asked to finish
// with a termination signal, as `make play` does.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/app/ProgramRunSupport.h"
#include "tests/fakes/ChildProcess.h"
#include "tests/fakes/TempDirectory.h"

namespace {

std::string ReadFile(const std::string& path) { return ReadWholeFile(path); }

// Starts meridane with its output in out.txt, waits until its render loop
// runs, sends SIGTERM and returns the exit code (-1 when it did not exit).
int RunMeridaneUntilTerminated() {
    std::filesystem::remove("out.txt"); // the last run's lines must not count
    const pid_t pid = ForkEndingWithTestProgram();
    if (pid == 0)
        ExecProgramIn({});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (ReadFile("out.txt").find("APP: starting render loop") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) // ended by itself
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MeridaneProgram, RunsUntilTerminatedThenShutsDownInOrderAndSavesItsSettings) {
    TempDir dir(true);
    CopyGameDirectory(dir.Path());
    ASSERT_EQ(0, RunMeridaneUntilTerminated()) << ReadFile(dir / "out.txt");
    const std::string out = ReadFile(dir / "out.txt");
    for (const char* line : {"SIM: going active...", "APP: starting render loop...",
                             "Sim::KillThread() -- setting termation flag...", "RenderBufferPackets destroyed",
                             "elapsedtime: ", "ExitInstance()", "OnWindowDestroy"}) {
        EXPECT_NE(std::string::npos, out.find(line)) << line << "\n" << out;
    }
    EXPECT_LT(out.find("RenderBufferPackets destroyed"), out.find("elapsedtime: "));

    std::string ini = ReadFile(dir / "Meridane.ini");
    int keys = 0, sections = 0;
    std::istringstream lines(ini);
    for (std::string line; std::getline(lines, line);) {
        sections += !line.empty() && line[0] == '[';
        keys += line.find('=') != std::string::npos;
    }
    EXPECT_EQ(85, keys);
    EXPECT_EQ(7, sections);
    EXPECT_EQ(0u, ini.find("[DataFiles]\r\nModelFiles=mod\r\n"));
    std::string dump = ReadFile(dir / "dump/dump.log");
    EXPECT_EQ(0u, dump.find("--------------------------------\nDump File opened on ")) << dump;
    EXPECT_NE(std::string::npos, dump.find("Meridane started"));

    // A second run keeps the file as it is and appends to the dump.
    ASSERT_EQ(0, RunMeridaneUntilTerminated()) << ReadFile(dir / "out.txt");
    EXPECT_EQ(ini, ReadFile(dir / "Meridane.ini"));
    std::string again = ReadFile(dir / "dump/dump.log");
    EXPECT_EQ(0u, again.find(dump));
    EXPECT_NE(std::string::npos, again.find("Dump File opened on ", dump.size()));
}

} // namespace
