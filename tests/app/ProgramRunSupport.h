#pragma once
// What the tests that run the program itself share: its output files read
// whole, and a copy of the sample game directory the build wrote.
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "tests/fakes/ChildProcess.h"
#include "tools/sampledata/SampleFileList.h"

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sample game directory as the build wrote it: the files its writer
// listed, without the settings file (each test's program writes its own or
// is given one). What a player made by playing in the directory (`make
// play` plays there: the input record, a rebinding's User.config, saved
// games, screenshots) is left behind: a test's program would read it (a
// player's input record played back), or a test could not make its own
// (the fed input's pipe). Throws, with the reason, when a file cannot be
// copied.
inline void CopyGameDirectory(const std::string& to, const std::string& from = MERIDANE_BINARY_DIR "/game") {
    namespace fs = std::filesystem;
    const fs::path listPath = fs::path(from) / sampledata::SAMPLE_FILE_LIST;
    std::ifstream list(listPath);
    if (!list)
        throw std::runtime_error(listPath.string() + ": no list of the sample's files (the gamedir target writes it)");
    int copied = 0;
    for (std::string file; std::getline(list, file);) {
        if (file.empty() || file == "Meridane.ini")
            continue;
        const fs::path target = fs::path(to) / file;
        fs::create_directories(target.parent_path());
        fs::copy_file(fs::path(from) / file, target);
        ++copied;
    }
    if (copied == 0)
        throw std::runtime_error(listPath.string() + " names no file");
}

// In a child the test started: runs the program from `dir` (empty: where it
// stands), headless and with its debug trace, its output in out.txt there,
// with `env` set besides. Never returns.
[[noreturn]] inline void ExecProgramIn(const std::filesystem::path& dir,
                                       std::initializer_list<std::pair<const char*, std::string>> env = {}) {
    if (!dir.empty() && chdir(dir.c_str()) != 0)
        _exit(126);
    if (!std::freopen("out.txt", "w", stdout))
        _exit(126);
    dup2(fileno(stdout), STDERR_FILENO);
    setenv("MERIDANE_HEADLESS", "1", 1);
    setenv("MERIDANE_DEBUG_TRACE", "1", 1);
    for (const auto& [name, value] : env)
        setenv(name, value.c_str(), 1);
    execl(MERIDANE_BINARY_DIR "/meridane", "meridane", static_cast<char*>(nullptr));
    _exit(127);
}
