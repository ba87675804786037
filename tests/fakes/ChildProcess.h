#pragma once
// The processes a test starts (the program, an X server, a window manager,
// this test program again for one side of a test) end with the test
// program, however it ends: a test program killed by a signal, a deadline or
// a person's Ctrl+C does not leave its games running without anyone to stop
// them.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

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
