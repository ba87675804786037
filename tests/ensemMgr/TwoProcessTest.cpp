// Two processes load libEnsemMgr.so on loopback: this test program hosts a
// session and starts itself again as the client, which scans, joins,
// trades plain and guaranteed messages with the host and then vanishes
// without a word; the host sees its player come and go.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ensemMgr/EnsemMgrApp.h"
#include "tests/ensemMgr/EnsemFixture.h"
#include "tests/ensemMgr/SessionTestSupport.h"
#include "tests/fakes/ChildProcess.h"

extern char** environ;

using namespace sessiontest;

namespace {

constexpr uint32_t kPlainType = 12;
constexpr uint32_t kGuaranteedType = 13;
constexpr uint32_t kVanishType = 99;
constexpr int kEach = 10;

uint32_t Word(const unsigned char* p, int at) {
    p += at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Send(DPID to, uint32_t type, uint32_t value, bool guaranteed) {
    unsigned char bytes[8];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = uint8_t(type >> (8 * i));
        bytes[4 + i] = uint8_t(value >> (8 * i));
    }
    CMessage m;
    m.Create(LocalPlayerId(), bytes, 8);
    if (to == 0)
        guaranteed ? SendGuaranteedMsg(&m) : SendMsg(&m);
    else
        guaranteed ? SendGuaranteedMsgToPlayer(&m, to) : SendMsgToPlayer(&m, to);
}

// Takes the next message from the library's queue, polling. The bounds of
// this test only end a hung run: a loaded machine may take seconds to start
// the child or to let a process run.
constexpr uint32_t kGenerous = 60000;

CMessage* Next(uint32_t ms = kGenerous) {
    CMessage* m = nullptr;
    WaitFor([&] { return ReceiveMsg(&m, FALSE) != FALSE; }, ms);
    return m;
}

// Kills the child (by its id) if the test leaves early.
struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // The child's exit code, or -1 when it does not end within `ms`.
    int Wait(uint32_t ms) {
        int status = 0;
        if (!WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, ms))
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
};

using EnsemTwoProcesses = EnsemFixture;

TEST_F(EnsemTwoProcesses, HostSeesTheClientJoinTradeAndVanish) {
    if (std::getenv("ENSEM_TEST_CHILD"))
        GTEST_SKIP() << "the client's side runs in the child";
    Recorder recorder;
    Qev_DirectPlay* host = Host("two-process");
    ASSERT_NE(nullptr, host);

    // The child: this program again, running only the client's side.
    const std::string ini = "ENSEM_TEST_CHILD=" + (dir_ / "ENSEMMGR.INI");
    std::vector<std::string> env = {ini, "MERIDANE_HEADLESS=1",
                                    "ENSEM_TEST_APP=" + std::to_string(TestAppGuid().Data1)};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "ENSEM_TEST_", 11) != 0 && std::strncmp(*e, "GTEST_", 6) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=EnsemTwoProcesses.ClientSide";
    char* argv[] = {self.data(), filter.data(), nullptr};
    Child child;
    child.pid = ForkEndingWithTestProgram();
    if (child.pid == 0) {
        execve("/proc/self/exe", argv, envp.data());
        _exit(127);
    }
    ASSERT_LT(0, child.pid);

    // The client's player arrives, its id at bytes 8-11.
    CMessage* added = Next();
    ASSERT_NE(nullptr, added);
    ASSERT_TRUE(added->IsPlayerAddedMsg());
    const DPID client = Word(added->GetBuffer(), 8);
    delete added;
    ASSERT_EQ(1, host->RemotePlayerCount());
    EXPECT_EQ(client, host->GetRemotePlayer(0)->DpId());
    EXPECT_STREQ("client", host->GetRemotePlayer(0)->GetName());

    // Its messages: guaranteed ones all and in order, plain ones in order.
    int guaranteed = 0;
    uint32_t lastPlain = 0;
    int plain = 0;
    while (guaranteed < kEach) {
        CMessage* m = Next();
        ASSERT_NE(nullptr, m) << "guaranteed messages so far: " << guaranteed;
        EXPECT_EQ(client, m->FromPlayerId());
        const uint32_t type = Word(m->GetBuffer(), 0), value = Word(m->GetBuffer(), 4);
        if (type == kGuaranteedType) {
            EXPECT_EQ(uint32_t(guaranteed), value);
            ++guaranteed;
        } else {
            EXPECT_EQ(kPlainType, type);
            EXPECT_TRUE(plain == 0 || value > lastPlain);
            lastPlain = value;
            ++plain;
        }
        delete m;
    }

    // The host's messages to all, then the word to vanish.
    for (int i = 0; i < kEach; ++i)
        Send(0, kGuaranteedType, uint32_t(i), true);
    Send(client, kVanishType, 0, true);
    EXPECT_EQ(0, child.Wait(kGenerous));

    // The client never said goodbye: the keep-alive finds it gone. The
    // notice waits in the queue, and detaching deletes it with the rest.
    ASSERT_TRUE(WaitFor([&] {
        CMessage* m = nullptr;
        while (host->QueuedCount() > 0 && ReceiveMsg(&m, TRUE) && !m->IsPlayerDeletedMsg()) {
            ReceiveMsg(&m, FALSE);
            delete m;
        }
        return m && host->QueuedCount() > 0 && m->IsPlayerDeletedMsg();
    }, kGenerous));
    CMessage* gone = nullptr;
    ASSERT_TRUE(ReceiveMsg(&gone, TRUE));
    EXPECT_EQ(client, Word(gone->GetBuffer(), 8));
    EXPECT_EQ(0, host->RemotePlayerCount());
    const size_t waiting = host->QueuedCount();
    recorder.Clear();
    host->DetachSession();
    EXPECT_EQ(waiting, recorder.CountTraces("Qev_DirectPlay - Message left in queue"));
}

// The client's side; runs only as the child of the test above.
TEST_F(EnsemTwoProcesses, ClientSide) {
    const char* ini = std::getenv("ENSEM_TEST_CHILD");
    if (!ini)
        GTEST_SKIP() << "runs only as the child of the two-process test";
    TheEnsemMgrApp().SetSettingsPath(ini);
    Qev_DirectPlay* t = OpenLibrary();
    ASSERT_NE(nullptr, t);
    GUID session{};
    ASSERT_TRUE(WaitFor([&] {
        BOOL cancelled = FALSE;
        t->ScanSessions(&cancelled);
        for (int i = 0; i < t->SessionCount(); ++i) {
            if (std::string("two-process") == t->GetSession(i)->GetName()) {
                session = *t->GetSession(i)->GetGUID();
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return false;
    }, kGenerous));
    ASSERT_TRUE(t->JoinSession(&session, "client", FALSE));
    ASSERT_EQ(1, t->RemotePlayerCount());
    EXPECT_STREQ("host", t->GetRemotePlayer(0)->GetName());
    const DPID host = t->GetRemotePlayer(0)->DpId();

    for (int i = 0; i < kEach; ++i) {
        Send(host, kPlainType, uint32_t(i), false);
        Send(host, kGuaranteedType, uint32_t(i), true);
    }
    int received = 0;
    for (;;) {
        CMessage* m = Next();
        ASSERT_NE(nullptr, m);
        const uint32_t type = Word(m->GetBuffer(), 0), value = Word(m->GetBuffer(), 4);
        EXPECT_EQ(host, m->FromPlayerId());
        delete m;
        if (type == kVanishType)
            break;
        EXPECT_EQ(kGuaranteedType, type);
        EXPECT_EQ(uint32_t(received), value);
        ++received;
    }
    EXPECT_EQ(kEach, received);
    // Vanish: no goodbye, no clean-up, as a machine that loses its power.
    std::error_code ignored;
    std::filesystem::remove_all(dir_.Path(), ignored);
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
}

} // namespace
