// The program itself hosting a network game, headless: what its session says
// of it to another program that scans the network for games.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/ApplicationGuid.h"
#include "platform/dplay/Session.h"
#include "tests/app/ProgramRunSupport.h"
#include "tests/fakes/ChildProcess.h"
#include "tests/fakes/TempDirectory.h"

namespace {

// The program, started in its own copy of the game directory, ended with
// the test (and with the test program, however that ends).
class HostingProgram {
public:
    HostingProgram(const std::string& game, uint16_t scanPort) {
        CopyGameDirectory(dir.Path());
        dir.Write("Meridane.ini", "[Multiplayer]\r\nHost=1\r\nNumPlayers=2\r\nGameName=" + game +
                                      "\r\nPlayerName=Host\r\n[Application]\r\nMode=AutoStart\r\n"
                                      "ShowSettingsDialog=0\r\nSplashScreen=0\r\n");
        dir.Write("ENSEMMGR.INI", "[DPLAY]\nScanPort=" + std::to_string(scanPort) +
                                      "\nScanAddress=127.255.255.255\n");
        pid = ForkEndingWithTestProgram();
        if (pid == 0)
            ExecProgramIn(dir.Path(), {{"MERIDANE_ENSEMMGR_INI", dir / "ENSEMMGR.INI"}});
    }
    ~HostingProgram() { EndChild(pid); }
    bool Running() { return ChildRunning(pid); }
    std::string Output() const { return ReadWholeFile(dir / "out.txt"); }

private:
    TempDir dir;
    pid_t pid = -1;
};

// A hosting program's session carries the version of the records the
// program sends: a program of the same records finds it of its own version
// and joins it. (One that announced no version would be listed as another
// version's game and refused by every program of this one.)
TEST(ProgramSession, AHostingProgramAnnouncesTheVersionOfItsRecords) {
    // Odd ports, apart from the lobby tests' even ones of the same range.
    const uint16_t port = uint16_t(28001 + (getpid() % 2000) * 2);
    const std::string game = "announce-" + std::to_string(getpid());
    HostingProgram host(game, port);

    dplay::Config config;
    config.scanPort = port;
    config.scanAddresses = {"127.255.255.255"};
    config.applicationVersion = MERIDANE_RECORDS_VERSION;
    dplay::Session scanner(config);
    const auto lan = dplay::EnumConnections().front();
    ASSERT_EQ(dplay::Error::Ok, scanner.InitializeConnection(lan.address.data(), lan.address.size()));
    dplay::Guid application;
    std::memcpy(application.bytes.data(), &MERIDANE_APPLICATION_GUID, 16);

    // The deadline only ends a program that never hosts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    dplay::ScannedSession found;
    bool listed = false;
    while (!listed && host.Running() && std::chrono::steady_clock::now() < deadline) {
        std::vector<dplay::ScannedSession> sessions;
        scanner.EnumSessions(application, &sessions);
        for (const dplay::ScannedSession& s : sessions)
            if (s.desc.name == game) {
                found = s;
                listed = true;
            }
        if (!listed)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(listed) << "the program's game was never found\n" << host.Output();
    EXPECT_EQ(MERIDANE_RECORDS_VERSION, found.desc.version) << host.Output();
    const dplay::Error joined = scanner.Join(found.desc.instance, "");
    EXPECT_EQ(dplay::Error::Ok, joined) << "error " << int(joined) << "\n" << host.Output();
    scanner.Close();
}

} // namespace
