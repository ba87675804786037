// The auto-start lobby alone, ticked by hand against this process's session
// library on loopback (no other program): a host of a one-player game
// chooses a configuration, makes the network game and goes on only once the
// models are loaded; a client with no host to find keeps looking. A manager
// exists (the lobby names the players to it) but runs no frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "ensemMgr/DirectPlay.h"
#include "ensemMgr/EnsemMgr.h"
#include "foundation/ApplicationSettings.h"
#include "foundation/ThreadLibrary.h"
#include "net/ActionExchange.h"
#include "net/MatchMaker.h"
#include "net/NetworkIO.h"
#include "tests/fakes/TempDirectory.h"
#include "ui/core/AppEvent.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppOverlay.h"
#include "ui/layers/AppViewAutostartLayer.h"

namespace {

class AutostartLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Below the ephemeral ports, which another socket may hold, and apart
        // from the whole-game tests' ports.
        const uint16_t port = uint16_t(28000 + (getpid() % 2000) * 2);
        dir.Write("ENSEMMGR.INI", "[DPLAY]\nScanPort=" + std::to_string(port) +
                                      "\nScanAddress=127.255.255.255\nPlayerTimeout=1500\n");
        if (const char* before = std::getenv("MERIDANE_ENSEMMGR_INI"))
            previousIni = before;
        setenv("MERIDANE_ENSEMMGR_INI", (dir / "ENSEMMGR.INI").c_str(), 1);
        settings = std::make_unique<ApplicationSettings>(std::string());
        previousSettings = ApplicationSettings::Install(settings.get());
        settings->SetString(SETTING_GameName, "lobbytest");
        settings->SetString(SETTING_PlayerName, "Pilot");
        settings->SetApplicationMode(APPLICATIONMODE_COMBAT);
        if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0)
            TheThreadLibrary().RegisterAppThread();
        manager = std::make_unique<AppManager>(&overlay);
        previousConfig = AppViewAutostartLayer::LastConfig();
        // Sessions of this test program only.
        savedGuid = Qev_DirectPlay::m_appGUID;
        GUID own = {uint32_t(getpid()), 0x6c6f, 0x6262, {0x79, 0x2d, 0x74, 0x65, 0x73, 0x74, 0x00, 0x09}};
        SetDPlayGuid(&own);
    }
    void TearDown() override {
        if (IsNetworkLayerCreated() && TheNetwork().GameInProgress())
            TheNetwork().EndGame();
        ActionExchange::Install(nullptr);
        DestroyMatchMaker();
        manager.reset();
        Qev_DirectPlay::m_appGUID = savedGuid;
        AppViewAutostartLayer::SetLastConfig(previousConfig);
        ApplicationSettings::Install(previousSettings);
        if (previousIni.empty())
            unsetenv("MERIDANE_ENSEMMGR_INI");
        else
            setenv("MERIDANE_ENSEMMGR_INI", previousIni.c_str(), 1);
    }
    static void Send(AppViewAutostartLayer& layer, int type) {
        AppEvent event{};
        event.kind = APPEVENT_KIND_APPLICATION;
        event.type = type;
        layer.HandleEvent(&event);
    }

    TempDir dir;
    std::unique_ptr<ApplicationSettings> settings;
    ApplicationSettings* previousSettings = nullptr;
    std::string previousIni;
    int previousConfig = -1;
    GUID savedGuid{};
    AppOverlay overlay;
    std::unique_ptr<AppManager> manager;
};

TEST_F(AutostartLayerTest, AOnePlayerHostMakesTheGameAndWaitsForItsLoading) {
    settings->SetBool(SETTING_Host, true);
    settings->SetInt(SETTING_NumPlayers, 1);
    AppViewAutostartLayer layer;
    ASSERT_TRUE(layer.IsInSession()) << layer.StatusText();
    EXPECT_EQ(AppViewAutostartLayer::HOST_SCAN_FOR_PLAYERS, layer.CurrentState());
    EXPECT_STREQ("Pilot", layer.PlayerNameLine(0));
    // Everyone (the host alone) is there: a configuration is chosen and the
    // network game made, and the simulation must load it.
    layer.Tick();
    EXPECT_EQ(AppViewAutostartLayer::LOADING, layer.CurrentState());
    EXPECT_STREQ("Loading...", layer.StatusText());
    EXPECT_NE(-1, AppViewAutostartLayer::LastConfig());
    ASSERT_NE(nullptr, ActionExchange::Installed());
    EXPECT_TRUE(TheNetwork().GameInProgress());
    layer.Tick();
    EXPECT_EQ(AppViewAutostartLayer::LOADING, layer.CurrentState()) << "went on before the models were loaded";
    Send(layer, APPEVENT_HEADS_UP);
    layer.Tick();
    EXPECT_EQ(AppViewAutostartLayer::WAIT_FOR_ALL, layer.CurrentState());
    EXPECT_STREQ("Waiting for clients...", layer.StatusText());
}

TEST_F(AutostartLayerTest, AClientWithoutAHostKeepsLooking) {
    settings->SetBool(SETTING_Host, false);
    settings->SetInt(SETTING_NumPlayers, 2);
    AppViewAutostartLayer layer;
    for (int i = 0; i < 3; ++i)
        layer.Tick();
    EXPECT_EQ(AppViewAutostartLayer::SCAN_FOR_SESSIONS, layer.CurrentState());
    EXPECT_STREQ("Looking for Host...", layer.StatusText());
    EXPECT_FALSE(layer.IsInSession());
    EXPECT_EQ(nullptr, ActionExchange::Installed());
}

} // namespace
