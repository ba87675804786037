// scripts/run-tests-whole, which runs each test program of a build tree as
// one process: a program that stops in the middle of a test (an abort, a
// signal) is reported with the name of that test, which its output does not
// give at its end.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/app/ProgramRunSupport.h"
#include "tests/fakes/ChildProcess.h"
#include "tests/fakes/TempDirectory.h"

namespace {

// Runs the script over a build tree; answers its exit status and its output.
int RunTestsWhole(const std::string& build, const std::string& outputPath, std::string* output) {
    const pid_t pid = ForkEndingWithTestProgram();
    if (pid == 0) {
        std::freopen(outputPath.c_str(), "w", stdout);
        dup2(fileno(stdout), STDERR_FILENO);
        execlp("bash", "bash", MERIDANE_SOURCE_DIR "/scripts/run-tests-whole", build.c_str(), "2",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    *output = ReadWholeFile(outputPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The script's output for a failure message, each line set in: the lines of
// the fake programs would otherwise read as this program's own test lines.
std::string Quoted(const std::string& out) {
    std::string quoted = "  | ";
    for (const char c : out)
        quoted += c == '\n' ? std::string("\n  | ") : std::string(1, c);
    return quoted;
}

void WriteProgram(const std::filesystem::path& path, const std::string& script) {
    std::ofstream(path) << "#!/bin/sh\n" << script;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Two test programs as GoogleTest prints them: one aborts in its third test,
// after a parameterized test failed; the other fails a test and ends. The
// abort names its test; the program that ended names none as stopped.
TEST(RunTestsWhole, AProgramThatAbortsIsReportedWithTheTestItWasRunning) {
    TempDir build;
    TempDir output;
    WriteProgram(build.Path() / "aborting_tests",
                 "echo '[ RUN      ] Suite.First'\n"
                 "echo '[       OK ] Suite.First (3 ms)'\n"
                 "echo '[ RUN      ] Cases/Param.Runs/0'\n"
                 "echo '[  FAILED  ] Cases/Param.Runs/0, where GetParam() = 4 (5 ms)'\n"
                 "echo '[ RUN      ] Suite.Aborts'\n"
                 "echo \"terminate called after throwing an instance of 'AssertionFailed'\"\n"
                 "kill -ABRT $$\n");
    WriteProgram(build.Path() / "failing_tests",
                 "echo '[ RUN      ] Suite.Passes'\n"
                 "echo '[       OK ] Suite.Passes (3 ms)'\n"
                 "echo '[ RUN      ] Cases/Param.Fails/0'\n"
                 "echo '[  FAILED  ] Cases/Param.Fails/0, where GetParam() = 4 (5 ms)'\n"
                 "echo '[  FAILED  ] 1 test, listed below:'\n"
                 "echo '[  FAILED  ] Cases/Param.Fails/0, where GetParam() = 4'\n"
                 "exit 1\n");
    std::string out;
    EXPECT_EQ(1, RunTestsWhole(build.Path().string(), output / "out.txt", &out));
    EXPECT_NE(std::string::npos, out.find("aborting_tests stopped during Suite.Aborts;")) << Quoted(out);
    EXPECT_NE(std::string::npos, out.find("terminate called after throwing")) << Quoted(out);
    EXPECT_EQ(std::string::npos, out.find("failing_tests stopped during")) << Quoted(out);
    EXPECT_NE(std::string::npos, out.find("failing_tests failed when run whole (exit 1)")) << Quoted(out);
}

} // namespace
