#pragma once
// What /proc tells of a running process.
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>

// The threads whose names begin with `prefix` (a library's own threads:
// Mesa names its llvmpipe-N).
inline int ThreadsNamed(pid_t pid, const std::string& prefix) {
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream in(task.path() / "comm");
        std::string name;
        if (std::getline(in, name) && name.rfind(prefix, 0) == 0)
            ++count;
    }
    return count;
}

// Whether a running process ignores `signal`: its SigIgn mask in /proc (a
// hexadecimal mask whose bit n-1 stands for signal n). False where the
// process or the line is gone.
inline bool IgnoresSignal(pid_t pid, int signal) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("SigIgn:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}
