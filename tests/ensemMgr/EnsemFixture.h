#pragma once
// A session library set up for one test: its settings file in a directory
// of the test's own (loopback scans on a free port, short timeouts), the
// application id set, and everything put back afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ensemMgr/DirectPlay.h"
#include "ensemMgr/EnsemMgr.h"
#include "tests/fakes/TempDirectory.h"

namespace sessiontest {

// The application id of this test program's sessions.
const GUID& TestAppGuid();

// Writes the settings file: the loopback lines and `extra` lines of [DPLAY].
std::string WriteEnsemSettings(const TempDir& dir, uint16_t scanPort, const std::string& extra = "");

class EnsemFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes the settings again with extra [DPLAY] lines.
    void Settings(const std::string& extra);

    // Opens the library's transport on the LAN connection.
    Qev_DirectPlay* OpenLibrary();
    // The library's transport as host of a session named `name`.
    Qev_DirectPlay* Host(const std::string& name = "melee", int maxPlayers = 4);
    // A second transport of this process that joins the session `name`.
    std::unique_ptr<Qev_DirectPlay> Member(const std::string& player, const std::string& name = "melee");

    TempDir dir_;
    uint16_t scanPort_ = 0;
    GUID savedGuid_{};
};

// Polls a transport's queue until it holds `count` messages.
bool WaitForQueue(Qev_DirectPlay& transport, size_t count, uint32_t ms = 3000);

} // namespace sessiontest
