// The online-service transport against the stand-in libraries built beside
// the tests: connecting, the player list, the service's notifications as
// messages, sends through the service, and callbacks that overstep their
// bounds.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ensemMgr/EnsemMgr.h"
#include "ensemMgr/EnsemMgrApp.h"
#include "ensemMgr/Gavot.h"
#include "ensemMgr/OnlineService.h"
#include "tests/ensemMgr/SessionTestSupport.h"
#include "tests/fakes/ChildProcess.h"
#include "tests/fakes/TempDirectory.h"

namespace {

const std::string kFakeDir = std::string(MERIDANE_BINARY_DIR) + "/gavotfake";

class GavotTest : public ::testing::Test {
protected:
    // Opens the same library file that the transport will load, so that the FakeGavot_ functions
    // steer the state the transport meets. The directory must be set before any transport
    // connects.
    void SetUp() override {
        ensem::SetServiceLibraryDirectory(kFakeDir);
        ASSERT_TRUE(fake.Open(kFakeDir + "/" + ensem::kServiceLibrary)) << fake.Error();
        reset = fake.Function<void (*)(int, int, int)>("FakeGavot_Reset");
        join = fake.Function<void (*)(int, const char*)>("FakeGavot_Join");
        leave = fake.Function<void (*)(int)>("FakeGavot_Leave");
        dropLocal = fake.Function<void (*)(int)>("FakeGavot_DropLocal");
        addPlayer = fake.Function<void (*)(int, const char*)>("FakeGavot_AddPlayer");
        message = fake.Function<void (*)(int, const void*, int, int)>("FakeGavot_Message");
        chat = fake.Function<void (*)(const char*, const char*, int)>("FakeGavot_SpecialChat");
        sentCount = fake.Function<int (*)()>("FakeGavot_SentCount");
        sent = fake.Function<int (*)(int, int*, int*, char*, int)>("FakeGavot_Sent");
        registered = fake.Function<int (*)()>("FakeGavot_Registered");
        reset(0, 1, 1);
        savedPath = TheEnsemMgrApp().SettingsPath();
        settings = (dir.Path() / "ENSEMMGR.INI").string();
        WriteSettings("[Gavot]\nServer=games.example\n");
    }
    // The directory, the path and the environment variable belong to the whole process and would
    // otherwise reach the next test.
    void TearDown() override {
        TheEnsemMgrApp().SetSettingsPath("");
        ensem::SetServiceLibraryDirectory("");
        unsetenv("FAKE_VESK_RESULT");
    }
    // The file is closed before the path is set, so the text is complete on disk by the time the
    // settings can be read.
    void WriteSettings(const std::string& text) {
        FILE* f = std::fopen(settings.c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
        TheEnsemMgrApp().SetSettingsPath(settings);
    }
    // A transport connected to the stand-in's game.
    std::unique_ptr<Qev_Gavot> Connected() {
        auto t = std::make_unique<Qev_Gavot>();
        EXPECT_TRUE(t->Init());
        int reason = -7;
        EXPECT_TRUE(t->Connect(&reason));
        BOOL in = FALSE;
        // Connect succeeding and being in the game are two separate answers: this call reports the
        // second through its argument.
        EXPECT_TRUE(t->CheckConnectStatus(&in));
        EXPECT_TRUE(in);
        return t;
    }

    plat::SharedLibrary fake;
    void (*reset)(int, int, int) = nullptr;
    void (*join)(int, const char*) = nullptr;
    void (*leave)(int) = nullptr;
    void (*dropLocal)(int) = nullptr;
    void (*addPlayer)(int, const char*) = nullptr;
    void (*message)(int, const void*, int, int) = nullptr;
    void (*chat)(const char*, const char*, int) = nullptr;
    int (*sentCount)() = nullptr;
    int (*sent)(int, int*, int*, char*, int) = nullptr;
    int (*registered)() = nullptr;
    TempDir dir;
    std::string settings, savedPath;
    sessiontest::Recorder recorder;
};

TEST_F(GavotTest, ConnectsAndKnowsThePlayers) {
    // The first argument is this program's own player number. Number 1 is used here so that the
    // host, number 0, is a remote player.
    reset(1, 1, 1);
    addPlayer(1, "wren");
    addPlayer(4, "moss");
    auto t = Connected();
    ASSERT_NE(t->GetLocalPlayer(), nullptr);
    EXPECT_EQ(t->GetLocalPlayer()->DpId(), 1u);
    EXPECT_FALSE(t->PlayerIsHost());
    // Three players are in the game, 0, 1 and 4, and the own number 1 is left out. The list
    // therefore holds the host first and moss second.
    ASSERT_EQ(t->RemotePlayerCount(), 2);
    EXPECT_EQ(t->GetRemotePlayer(0)->DpId(), 0u);
    EXPECT_STREQ(t->GetRemotePlayer(1)->GetName(), "moss");
    // Connecting registers six callbacks with the service, and LeaveGame must take back every one,
    // or the service could still call into a transport that has left.
    EXPECT_EQ(registered(), 6);
    uint32_t address = 0;
    EXPECT_TRUE(t->GetHostIPAddress(&address));
    EXPECT_EQ(address, 0x0100007Fu);
    EXPECT_EQ(recorder.CountTraces("Host player name host"), 1u);
    EXPECT_TRUE(t->LeaveGame());
    EXPECT_EQ(registered(), 0);
    EXPECT_TRUE(recorder.Checks().empty());
}

TEST_F(GavotTest, ConnectFailuresGiveTheirReason) {
    struct Case {
        const char* settings;
        const char* vesk;
        int initResult;
        int reason;
        const char* trace;
    };
    // Without a server the reason is 0. The results -2 and -1 give reasons 1 and 0 with a trace of
    // the code, and a failed start of the service gives 2.
    const Case cases[] = {
        {"", nullptr, 1, 0, nullptr},
        {"[Gavot]\nServer=s\n", "-2", 1, 1, "Internal return code = -2"},
        {"[Gavot]\nServer=s\n", "-1", 1, 0, "Internal return code = -1"},
        {"[Gavot]\nServer=s\n", nullptr, 0, 2, nullptr},
    };
    for (const Case& c : cases) {
        WriteSettings(c.settings);
        // The variable is cleared when a case has none, so that the last case does not inherit the
        // -1 of the one before.
        if (c.vesk)
            setenv("FAKE_VESK_RESULT", c.vesk, 1);
        else
            unsetenv("FAKE_VESK_RESULT");
        reset(0, 1, c.initResult);
        Qev_Gavot t;
        ASSERT_TRUE(t.Init());
        // The start value is none of the expected reasons, so a Connect that failed without
        // setting one would be noticed.
        int reason = -7;
        EXPECT_FALSE(t.Connect(&reason));
        EXPECT_EQ(reason, c.reason);
        if (c.trace) {
            EXPECT_EQ(recorder.CountTraces(c.trace), 1u);
        }
        // Traces are cleared after each case, which lets every case expect a count of exactly one.
        recorder.Clear();
    }
}

// The service dropping this program's player loses the session: the game
// hears of it as of any lost session. Once the game is left, a late
// notification reaches nothing.
TEST_F(GavotTest, TheServiceDroppingTheLocalPlayerLosesTheSession) {
    addPlayer(1, "wren");
    auto t = Connected();
    dropLocal(0);
    CMessage* m = nullptr;
    ASSERT_TRUE(t->ReceiveMsg(&m, FALSE));
    EXPECT_TRUE(m->IsSessionLostMsg());
    // The message is its four-byte type and nothing more.
    EXPECT_EQ(m->GetLength(), 4);
    delete m;
    EXPECT_FALSE(t->ReceiveMsg(&m, FALSE));
    EXPECT_EQ(recorder.CountTraces("Local Player Disconnected Notification received, player inex = 0"), 1u);

    EXPECT_TRUE(t->LeaveGame());
    // The same notification again, after leaving: it must neither queue a message nor fail a
    // check.
    dropLocal(0);
    EXPECT_FALSE(t->ReceiveMsg(&m, FALSE));
    EXPECT_TRUE(recorder.Checks().empty());
}

TEST_F(GavotTest, NotificationsBecomeMessagesAndSendsGoThroughTheService) {
    addPlayer(1, "wren");
    auto t = Connected();
    EXPECT_TRUE(t->PlayerIsHost());
    join(3, "fern");
    ASSERT_EQ(t->RemotePlayerCount(), 2);
    CMessage* m = nullptr;
    ASSERT_TRUE(t->ReceiveMsg(&m, FALSE));
    EXPECT_TRUE(m->IsPlayerAddedMsg());
    uint32_t id = 0, current = 0;
    // The notice holds the new player's id at byte 8 and the number of players now in the game at
    // byte 12. Both are 3 here by coincidence: fern has number 3, and the host, wren and fern make
    // three.
    std::memcpy(&id, m->GetBuffer() + 8, 4);
    std::memcpy(&current, m->GetBuffer() + 12, 4);
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(current, 3u);
    delete m;

    // A game message starts with its type in four bytes, here 9, followed by two bytes of content.
    const char game[] = {9, 0, 0, 0, 'g', 'o'};
    message(3, game, sizeof game, 0);
    message(1, game, sizeof game, 1);
    // The messages must come out in the order in which they were delivered, each under its
    // sender's number.
    for (DPID from : {3u, 1u}) {
        ASSERT_TRUE(t->ReceiveMsg(&m, FALSE));
        EXPECT_EQ(m->FromPlayerId(), from);
        EXPECT_EQ(m->GetLength(), int(sizeof game));
        delete m;
    }

    leave(3);
    leave(7); // never announced: nothing queued
    ASSERT_TRUE(t->ReceiveMsg(&m, FALSE));
    EXPECT_TRUE(m->IsPlayerDeletedMsg());
    delete m;
    EXPECT_FALSE(t->ReceiveMsg(&m, FALSE));

    CMessage out;
    out.CreateChatMsg(0, "hello");
    // One message goes out in both ways. To everyone it reaches the service with target -1 and not
    // guaranteed, and to one player with target 1 and guaranteed.
    t->SendMsg(&out);
    t->SendGuaranteedMsgToPlayer(&out, 1);
    ASSERT_EQ(sentCount(), 2);
    int to = 0, guaranteed = 0;
    char bytes[128];
    EXPECT_EQ(sent(0, &to, &guaranteed, bytes, sizeof bytes), out.GetLength());
    EXPECT_EQ(to, -1);
    EXPECT_EQ(guaranteed, 0);
    sent(1, &to, &guaranteed, bytes, sizeof bytes);
    EXPECT_EQ(to, 1);
    EXPECT_EQ(guaranteed, 1);
    EXPECT_TRUE(recorder.Checks().empty());
}

// The service's special chat and names are cut to what a message holds.
TEST_F(GavotTest, OverlongSpecialChatAndNamesAreBounded) {
    auto t = Connected();
    const std::string text(1500, 't');
    // Thirty-two letters and a terminating zero fill the array exactly.
    char name[33];
    std::memset(name, 'n', 32);
    name[32] = 0;
    chat(text.c_str(), name, 42);
    CMessage* m = nullptr;
    ASSERT_TRUE(t->ReceiveMsg(&m, FALSE));
    EXPECT_EQ(m->GetLength(), kSpecialChatMsgSize);
    const char* gotName = reinterpret_cast<const char*>(m->GetBuffer() + kSpecialChatNameOffset);
    // The cut name is one shorter than its field, which leaves room for the terminating zero that
    // strlen needs.
    EXPECT_EQ(std::strlen(gotName), size_t(kSpecialChatNameSize) - 1);
    delete m;
    // A name of sixty letters in a join notice has to be cut as well, this time for the player's
    // record.
    join(2, std::string(60, 'x').c_str());
    ASSERT_EQ(t->RemotePlayerCount(), 1);
    EXPECT_LE(std::strlen(t->GetRemotePlayer(0)->GetName()), size_t(kSpecialChatNameSize));
    EXPECT_TRUE(recorder.Checks().empty());
}

TEST_F(GavotTest, LibraryMakesTheOnlineTransport) {
    EXPECT_TRUE(InitEnsemMgr(ENSEM_ONLINE_SERVICE));
    // The cast gives null for any other kind of transport, so this checks which class was made and
    // not just that there is one.
    EXPECT_NE(dynamic_cast<Qev_Gavot*>(GetEnsemObject()), nullptr);
    ShutdownEnsemMgr();
}

} // namespace

// Two programs over the stand-in's loopback game: this test program is
// number 0 and starts itself again as number 1, which connects, sees the
// host, and sends a chat and a game message; the host sees it join, reads
// both and answers, which the client reads before it leaves.
namespace {

extern "C" char** environ;

// Each poll tries to take a message, so the one that ends the wait is already off the queue and
// the caller must delete it. On a timeout the result is false and there is nothing to delete.
bool WaitMessage(Qev_Gavot& t, CMessage** m, uint32_t ms = 5000) {
    return sessiontest::WaitFor([&] { return t.ReceiveMsg(m, FALSE) != FALSE; }, ms);
}

class GavotTwoProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        ensem::SetServiceLibraryDirectory(kFakeDir);
        settings = (dir.Path() / "ENSEMMGR.INI").string();
        FILE* f = std::fopen(settings.c_str(), "w");
        std::fputs("[Gavot]\nServer=loopback\n", f);
        std::fclose(f);
        TheEnsemMgrApp().SetSettingsPath(settings);
    }
    void TearDown() override {
        TheEnsemMgrApp().SetSettingsPath("");
        ensem::SetServiceLibraryDirectory("");
    }
    // The game runs over a real loopback connection here, so being in it may take a while: the
    // status is polled for up to five seconds.
    std::unique_ptr<Qev_Gavot> Connect() {
        auto t = std::make_unique<Qev_Gavot>();
        EXPECT_TRUE(t->Init());
        int reason = -7;
        EXPECT_TRUE(t->Connect(&reason));
        BOOL in = FALSE;
        EXPECT_TRUE(sessiontest::WaitFor([&] { return t->CheckConnectStatus(&in) && in; }, 5000));
        return t;
    }
    TempDir dir;
    std::string settings;
};

TEST_F(GavotTwoProcesses, ClientSide) {
    // In an ordinary run this test has no host to connect to. HostSide sets the variable for the
    // child it starts, and there the test does its work.
    if (!std::getenv("GAVOT_TEST_CHILD"))
        GTEST_SKIP() << "started by HostSide";
    auto t = Connect();
    ASSERT_NE(t->GetLocalPlayer(), nullptr);
    EXPECT_EQ(t->GetLocalPlayer()->DpId(), 1u);
    ASSERT_EQ(t->RemotePlayerCount(), 1);
    EXPECT_STREQ(t->GetPlayerName(0), "hostess");
    CMessage chatMsg, game;
    chatMsg.CreateChatMsg(1, "hello host");
    t->SendGuaranteedMsg(&chatMsg);
    const unsigned char bytes[] = {40, 0, 0, 0, 7};
    game.Create(1, bytes, sizeof bytes);
    t->SendMsgToPlayer(&game, 0);
    CMessage* m = nullptr;
    ASSERT_TRUE(WaitMessage(*t, &m));
    // The first message the client receives must be the answer, type 41. The host sends it after
    // it has read both of the client's messages.
    EXPECT_EQ(m->GetBuffer()[0], 41);
    delete m;
    t->LeaveGame();
}

TEST_F(GavotTwoProcesses, HostSide) {
    // A child must not start a child of its own.
    if (std::getenv("GAVOT_TEST_CHILD"))
        GTEST_SKIP();
    const uint16_t port = sessiontest::FreeUdpPort();
    setenv("FAKE_GAVOT_PORT", std::to_string(port).c_str(), 1);
    setenv("FAKE_GAVOT_ME", "0", 1);
    setenv("FAKE_GAVOT_NAME", "hostess", 1);
    // The host is connected before the child is started, so that the client finds a game to join.
    auto t = Connect();
    std::vector<std::string> env;
    // Copies the environment without the host's own FAKE_GAVOT_ entries. Otherwise the child would
    // have two values under one name, and which one it read would be uncertain.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "FAKE_GAVOT_", 11) != 0)
            env.push_back(*e);
    env.push_back("FAKE_GAVOT_PORT=" + std::to_string(port));
    env.push_back("FAKE_GAVOT_ME=1");
    env.push_back("FAKE_GAVOT_NAME=guest");
    env.push_back("GAVOT_TEST_CHILD=1");
    std::vector<char*> envp;
    // These pointers lead into the strings of env, which must therefore stay unchanged until
    // execve has used them.
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    unsetenv("FAKE_GAVOT_PORT");
    unsetenv("FAKE_GAVOT_ME");
    unsetenv("FAKE_GAVOT_NAME");
    std::string self = "/proc/self/exe", filter = "--gtest_filter=GavotTwoProcesses.ClientSide";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = -1;
    pid = ForkEndingWithTestProgram();
    if (pid == 0) {
        // The environment and arguments were built before the fork, so the child has nothing left
        // to do but start the program again.
        execve("/proc/self/exe", argv, envp.data());
        // Reached only when execve has failed. _exit ends the child without running the parent's
        // exit handlers or writing out its copied buffers.
        _exit(127);
    }
    ASSERT_LT(0, pid);

    CMessage* m = nullptr;
    bool joined = false, chatted = false, played = false;
    // Takes messages in any order until all three have been seen. Each wait has its own five
    // seconds, and the first one to run out ends the loop, leaving the flags to show what did not
    // arrive.
    while ((!joined || !chatted || !played) && WaitMessage(*t, &m)) {
        if (m->IsPlayerAddedMsg())
            joined = true;
        else if (m->IsChatMessage())
            chatted = std::strcmp(reinterpret_cast<const char*>(m->GetBuffer() + 4), "hello host") == 0;
        else if (m->GetBuffer()[0] == 40 && m->FromPlayerId() == 1)
            played = true;
        delete m;
    }
    EXPECT_TRUE(joined);
    EXPECT_TRUE(chatted);
    EXPECT_TRUE(played);
    EXPECT_STREQ(t->GetPlayerName(1), "guest");
    const unsigned char answer[] = {41, 0, 0, 0};
    CMessage reply;
    reply.Create(0, answer, sizeof answer);
    t->SendMsg(&reply);
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so the wait goes on until the
    // child has ended or ten seconds are over.
    const bool ended = sessiontest::WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10000);
    // A child that hangs is killed and then collected before the ASSERT below can leave the test,
    // so that no process stays behind.
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended);
    // The child's exit code is the result of its own test run, so a failed expectation in
    // ClientSide fails this test too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
