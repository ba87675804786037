// The program itself, run headless in an empty directory.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/platform/TempDir.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int RunMeridane() {
    std::string command = "MERIDANE_HEADLESS=1 " MERIDANE_BINARY_DIR "/meridane > out.txt 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MeridaneProgram, WritesACompleteSettingsFileAndTheDumpInAnEmptyDirectory) {
    TempDir dir(true);
    ASSERT_EQ(0, RunMeridane()) << ReadFile(dir / "out.txt");
    std::string ini = ReadFile(dir / "Meridane.ini");
    int keys = 0, sections = 0;
    std::istringstream lines(ini);
    for (std::string line; std::getline(lines, line);) {
        sections += !line.empty() && line[0] == '[';
        keys += line.find('=') != std::string::npos;
    }
    EXPECT_EQ(84, keys);
    EXPECT_EQ(7, sections);
    EXPECT_EQ(0u, ini.find("[DataFiles]\nModelFiles=mod\n"));
    std::string dump = ReadFile(dir / "dump/dump.log");
    EXPECT_EQ(0u, dump.find("--------------------------------\nDump File opened on ")) << dump;
    EXPECT_NE(std::string::npos, dump.find("Meridane started"));

    // A second run keeps the file as it is and appends to the dump.
    ASSERT_EQ(0, RunMeridane());
    EXPECT_EQ(ini, ReadFile(dir / "Meridane.ini"));
    std::string again = ReadFile(dir / "dump/dump.log");
    EXPECT_EQ(0u, again.find(dump));
    EXPECT_NE(std::string::npos, again.find("Dump File opened on ", dump.size()));
}

} // namespace
