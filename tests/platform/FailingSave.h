#pragma once
// Saves that fail for real: each is made in a child process of its own, so
// that what makes it fail (a file size limit, privileges given up) stays
// there and the test program goes on as it was.
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/fakes/ChildProcess.h"

enum class SaveTrouble {
    None,
    // No file may grow past `room` bytes: as far as a writer can tell, the
    // disk is full once it has written that much.
    NoRoom,
    // The folder is made read-only (0555); the file in it stays writable.
    FolderTakesNoNewFile,
    // The file is made read-only (0444).
    FileReadOnly,
};

// The child gives up the right to pass over permission bits, which a test
// run as root has and which would let the folder or the file be written
// anyway. False when it cannot.
inline bool GiveUpPermissionOverride() {
    if (geteuid() != 0)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    if (syscall(SYS_capget, &header, caps) != 0)
        return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        caps[cap / 32].effective &= ~(1u << (cap % 32));
        caps[cap / 32].permitted &= ~(1u << (cap % 32));
    }
    return syscall(SYS_capset, &header, caps) == 0;
}

// What a save in trouble answered.
enum class SaveAnswer { Saved, Refused, ChildFailed };

// Runs `save` in a child with `trouble` in the way of saving `file` (in
// `folder`), and says what it answered. A folder or file made read-only for
// it is given its permissions back before this returns.
inline SaveAnswer SaveInTrouble(SaveTrouble trouble, const std::string& folder, const std::string& file,
                                const std::function<bool()>& save, rlim_t room = 0) {
    struct stat folderMode {}, fileMode {};
    stat(folder.c_str(), &folderMode);
    const bool fileThere = lstat(file.c_str(), &fileMode) == 0 && S_ISREG(fileMode.st_mode);
    if (trouble == SaveTrouble::FolderTakesNoNewFile)
        chmod(folder.c_str(), 0555);
    if (trouble == SaveTrouble::FileReadOnly)
        chmod(file.c_str(), 0444);
    std::fflush(nullptr);
    pid_t child = ForkEndingWithTestProgram();
    if (child == 0) {
        if (trouble == SaveTrouble::NoRoom) {
            // A write past the limit fails (EFBIG) instead of killing the child.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{room, room};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(3);
        }
        if (trouble != SaveTrouble::None && trouble != SaveTrouble::NoRoom && !GiveUpPermissionOverride())
            _exit(3);
        _exit(save() ? 1 : 0);
    }
    int status = 0;
    const bool waited = child > 0 && waitpid(child, &status, 0) == child;
    if (trouble == SaveTrouble::FolderTakesNoNewFile)
        chmod(folder.c_str(), folderMode.st_mode & 07777);
    if (trouble == SaveTrouble::FileReadOnly && fileThere)
        chmod(file.c_str(), fileMode.st_mode & 07777);
    if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return SaveAnswer::ChildFailed;
    return WEXITSTATUS(status) == 1 ? SaveAnswer::Saved : SaveAnswer::Refused;
}
