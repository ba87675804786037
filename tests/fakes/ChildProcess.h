#pragma once
// The processes a test starts (the program, an X server, a window manager,
// this test program again for one side of a test) end with the test
// program, however it ends: a test program killed by a signal, a deadline or
// a person's Ctrl+C does not leave its games running without anyone to stop
// them.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

// fork() whose child the kernel kills (SIGKILL) when the parent goes. The
// kernel watches the thread that forked, not the process: call it from a
// thread that lives as long as the child should (a test's own thread).
inline pid_t ForkEndingWithTestProgram() {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A parent gone before the request took has left the child to
        // another: it ends at once, as it would have a moment later.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
            _exit(125);
    }
    return pid;
}

// Whether the child still runs; one that has ended is reaped, its status
// kept in *status where given, and pid set to -1.
inline bool ChildRunning(pid_t& pid, int* status = nullptr) {
    if (pid <= 0)
        return false;
    int st = 0;
    const pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == 0)
        return true;
    if (r == pid && status)
        *status = st;
    pid = -1;
    return false;
}

// Ends a child as a terminal's Ctrl+C would (it may shut down in order and
// say so), then for good once `grace` has gone by without it ending.
inline void EndChild(pid_t& pid, int* status = nullptr, std::chrono::seconds grace = std::chrono::seconds(60)) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (ChildRunning(pid, status) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (pid > 0) {
        kill(pid, SIGKILL);
        int st = 0;
        waitpid(pid, &st, 0);
        if (status)
            *status = st;
        pid = -1;
    }
}

// Whether a program a test would start (an X server, a window manager) is
// on the PATH: a test without it is skipped, saying so.
inline bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}
