#pragma once
// The threads of a running process whose names begin with `prefix` (a
// library's own threads: Mesa names its llvmpipe-N), read from /proc.
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>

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
