/*
 * Gives each test a session library of its own, with settings, scan port and application id that
 * keep it apart from other test programs. SetUp must run first, because the transports find each
 * other through the port and id it sets. OpenLibrary readies the library's own transport and Host
 * makes a session on it, while Member builds a separate transport that scans until it sees that
 * session and then joins. TearDown closes the library before it puts path and id back.
 */
#include "tests/ensemMgr/EnsemFixture.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <thread>

#include "ensemMgr/EnsemMgrApp.h"
#include "tests/ensemMgr/SessionTestSupport.h"

namespace sessiontest {

const GUID& TestAppGuid() {
    // Test programs run side by side: each finds only its own sessions. A
    // child started by a test takes its parent's id.
    static const GUID guid = [] {
        GUID g = {0, 0x6173, 0x6573, {0x73, 0x69, 0x6f, 0x6e, 0x2d, 0x6c, 0x69, 0x62}};
        const char* parent = std::getenv("ENSEM_TEST_APP");
        // The process id makes the sessions distinct. A test that starts a child passes its own
        // number in ENSEM_TEST_APP, so both compute the same id.
        g.Data1 = parent ? uint32_t(std::strtoul(parent, nullptr, 10)) : uint32_t(::getpid());
        return g;
    }();
    return guid;
}

std::string WriteEnsemSettings(const TempDir& dir, uint16_t scanPort, const std::string& extra) {
    dir.Write("ENSEMMGR.INI", "[DPLAY]\nScanPort=" + std::to_string(scanPort) +
                                  "\nScanAddress=127.255.255.255\nPlayerTimeout=1000\n" + extra);
    return dir / "ENSEMMGR.INI";
}

void EnsemFixture::SetUp() {
    scanPort_ = FreeUdpPort();
    TheEnsemMgrApp().SetSettingsPath(WriteEnsemSettings(dir_, scanPort_));
    savedGuid_ = Qev_DirectPlay::m_appGUID;
    SetDPlayGuid(&TestAppGuid());
}

void EnsemFixture::TearDown() {
    ShutdownEnsemMgr();
    TheEnsemMgrApp().SetSettingsPath("");
    Qev_DirectPlay::m_appGUID = savedGuid_;
}

// Writes the whole file again with the same scan port, so lines from an earlier call are gone.
void EnsemFixture::Settings(const std::string& extra) { WriteEnsemSettings(dir_, scanPort_, extra); }

Qev_DirectPlay* EnsemFixture::OpenLibrary() {
    if (!InitEnsemMgr(ENSEM_DIRECTPLAY))
        return nullptr;
    auto* transport = static_cast<Qev_DirectPlay*>(GetEnsemObject());
    if (!transport->InitServiceProviderByName(dplay::kLanProviderName))
        return nullptr;
    return transport;
}

Qev_DirectPlay* EnsemFixture::Host(const std::string& name, int maxPlayers) {
    Qev_DirectPlay* transport = OpenLibrary();
    if (!transport || !transport->CreateNewSession(name.c_str(), maxPlayers, "host", FALSE, nullptr))
        return nullptr;
    return transport;
}

std::unique_ptr<Qev_DirectPlay> EnsemFixture::Member(const std::string& player, const std::string& name) {
    auto member = std::make_unique<Qev_DirectPlay>();
    if (!member->Init() || !member->InitServiceProviderByName(dplay::kLanProviderName))
        return nullptr;
    const GUID* found = nullptr;
    // Scans again until the name turns up, since one scan may end before the host has answered.
    WaitFor([&] {
        BOOL cancelled = FALSE;
        member->ScanSessions(&cancelled);
        for (int i = 0; i < member->SessionCount(); ++i)
            if (name == member->GetSession(i)->GetName())
                found = member->GetSession(i)->GetGUID();
        if (!found)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return found != nullptr;
    });
    if (!found)
        return nullptr;
    // Copied out, because the pointer leads into the member's own session list.
    const GUID guid = *found;
    if (!member->JoinSession(&guid, player.c_str(), FALSE))
        return nullptr;
    return member;
}

bool WaitForQueue(Qev_DirectPlay& transport, size_t count, uint32_t ms) {
    // More messages than asked for also end the wait, so callers that need an exact number must
    // check it themselves.
    return WaitFor([&] { return transport.QueuedCount() >= count; }, ms);
}

} // namespace sessiontest
