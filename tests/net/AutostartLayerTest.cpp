// The auto-start lobby alone, ticked by hand against this process's session
// library on loopback (the other players, where there are any, are session
// layers of this process): a host of a one-player game chooses a
// configuration, makes the network game and goes on only once the models
// are loaded; a client with no host to find keeps looking; a program that
// comes when the game's players are all there is refused; the end-game
// screen hands back to a lobby that can host again. A manager exists (the
// lobby names the players to it) but runs no frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ensemMgr/DirectPlay.h"
#include "ensemMgr/EnsemMgr.h"
#include "ensemMgr/Message.h"
#include "foundation/ApplicationSettings.h"
#include "foundation/ThreadLibrary.h"
#include "net/ActionExchange.h"
#include "net/MatchMaker.h"
#include "net/NetworkIO.h"
#include "platform/dplay/Session.h"
#include "platform/sys/Clock.h"
#include "render/draw/FontDescriptor.h"
#include "render/projectors/RendererServices.h"
#include "tests/fakes/SessionJoin.h"
#include "tests/fakes/TempDirectory.h"
#include "ui/core/AppEvent.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppOverlay.h"
#include "ui/layers/AppViewAutostartLayer.h"
#include "ui/layers/AppViewEndGameLayer.h"

namespace {

// The end-game screen sizes its button's text: one font of the shell's.
class OneFont : public RendererServices {
public:
    OneFont() : desc(16, 10, ' ', 'z', 256) {
        for (char c = ' '; c <= 'z'; ++c)
            desc.SetCharRect(c, 0, 0, 8, 16, 0);
        font = FontInfo{16, &desc, nullptr};
        previous = SetRendererServices(this);
    }
    ~OneFont() override { SetRendererServices(previous); }
    std::string ImageFileName(int) override { return ""; }
    void SetScreenMapping(int, int) override {}
    FontInfo* GetFontInfo(int, int) override { return &font; }

private:
    FontDescriptor desc;
    FontInfo font;
    RendererServices* previous = nullptr;
};

class AutostartLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Below the ephemeral ports, which another socket may hold, and apart
        // from the whole-game tests' ports.
        port = uint16_t(28000 + (getpid() % 2000) * 2);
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
        own = {uint32_t(getpid()), 0x6c6f, 0x6262, {0x79, 0x2d, 0x74, 0x65, 0x73, 0x74, 0x00, 0x09}};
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

    // Polls `done` every few milliseconds, up to three seconds.
    static bool WaitFor(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // What one case of a test leaves for the next: no network game, no
    // exchange, no match maker.
    static void EndCase() {
        if (TheNetwork().GameInProgress())
            TheNetwork().EndGame();
        ActionExchange::Install(nullptr);
        DestroyMatchMaker();
    }

    // Another machine's session layer on this loopback, its connection open.
    std::unique_ptr<dplay::Session> OtherMachine() const {
        dplay::Config config;
        config.scanPort = port;
        config.scanAddresses = {"127.255.255.255"};
        config.peerTimeoutMs = 1500;
        config.joinTimeoutMs = 3000;
        auto machine = std::make_unique<dplay::Session>(config);
        const auto lan = dplay::EnumConnections().front();
        EXPECT_EQ(dplay::Error::Ok, machine->InitializeConnection(lan.address.data(), lan.address.size()));
        return machine;
    }

    // The lobby's session as another machine's scan finds it.
    bool Find(dplay::Session& machine, dplay::ScannedSession* found) const {
        dplay::Guid application;
        std::memcpy(application.bytes.data(), &own, 16);
        return WaitFor([&] {
            std::vector<dplay::ScannedSession> sessions;
            machine.EnumSessions(application, &sessions);
            for (const auto& s : sessions)
                if (s.desc.name == "lobbytest") {
                    *found = s;
                    return true;
                }
            return false;
        });
    }

    // Joins the lobby's session with a player; the layer's answer.
    dplay::Error Join(dplay::Session& machine, const std::string& name, dplay::PlayerId* id = nullptr) const {
        dplay::ScannedSession found;
        if (!Find(machine, &found))
            return dplay::Error::NoSessions;
        return JoinFoundWithPlayer(machine, found, name, id);
    }

    // The lobby's ready message from a player of another machine.
    static void SayReady(dplay::Session& machine, dplay::PlayerId id) {
        CMessage ready;
        ASSERT_TRUE(ready.CreateReadyMsg(id));
        ASSERT_EQ(dplay::Error::Ok,
                  machine.Send(id, dplay::kAllPlayers, true, ready.GetBuffer(), size_t(ready.GetLength())));
    }

    // Whether the lobby's match maker has a player's ready message.
    static bool IsReady(dplay::PlayerId id) {
        auto* transport = dynamic_cast<Qev_DirectPlay*>(GetEnsemObject());
        for (const SessionPlayer& p : transport ? transport->RemotePlayerRecords() : std::vector<SessionPlayer>())
            if (p.DpId() == id)
                return p.IsReady() == TRUE;
        return false;
    }

    // Ticks the lobby until `done` holds (three seconds at most).
    static bool TickUntil(AppViewAutostartLayer& lobby, const std::function<bool()>& done) {
        return WaitFor([&] {
            lobby.Tick();
            return done();
        });
    }

    // A client lobby for two against a host of another version whose
    // session has room for `room`.
    void OtherVersionHostShown(int room);

    uint16_t port = 0;
    GUID own{};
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

// The host's session has room for the game's players only and closes once
// they are all there: a program that comes later is refused by the session,
// never counted in (the host would wait for its ready message for ever).
TEST_F(AutostartLayerTest, AProgramThatComesWhenThePlayersAreAllThereIsRefused) {
    for (int players : {1, 2}) {
        SCOPED_TRACE(std::to_string(players) + " players");
        settings->SetBool(SETTING_Host, true);
        settings->SetInt(SETTING_NumPlayers, players);
        auto lobby = std::make_unique<AppViewAutostartLayer>();
        ASSERT_TRUE(lobby->IsInSession()) << lobby->StatusText();
        std::unique_ptr<dplay::Session> guest;
        if (players == 2) {
            guest = OtherMachine();
            ASSERT_EQ(dplay::Error::Ok, Join(*guest, "Guest"));
        }
        ASSERT_TRUE(WaitFor([&] {
            lobby->Tick();
            return lobby->CurrentState() == AppViewAutostartLayer::LOADING;
        })) << lobby->StatusText();

        auto stray = OtherMachine();
        EXPECT_NE(dplay::Error::Ok, Join(*stray, "Stray"));
        lobby->Tick();
        EXPECT_EQ(players - 1, TheMatchMaker().GetPlayerCount());
        EXPECT_EQ(AppViewAutostartLayer::LOADING, lobby->CurrentState());

        stray.reset();
        guest.reset();
        lobby.reset();
        EndCase();
    }
}

// A one-player game has all its players at once: a program that tries to
// join in the moment after the host made its session, before the lobby first
// looked, is refused; and one that got in before the session closed (the
// test opens it again to let one in) makes the host leave that session and
// host a new one, instead of counting one player too many for good.
TEST_F(AutostartLayerTest, AStrayThatComesBeforeTheFirstLookDoesNotHoldALobbyOfOne) {
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "got in before the session closed" : "comes before the first look");
        settings->SetBool(SETTING_Host, true);
        settings->SetInt(SETTING_NumPlayers, 1);
        auto lobby = std::make_unique<AppViewAutostartLayer>();
        ASSERT_TRUE(lobby->IsInSession()) << lobby->StatusText();
        auto stray = OtherMachine();
        if (reopened) {
            auto* transport = dynamic_cast<Qev_DirectPlay*>(GetEnsemObject());
            ASSERT_NE(nullptr, transport);
            dplay::SessionDesc desc;
            ASSERT_EQ(dplay::Error::Ok, transport->Layer()->GetSessionDesc(&desc));
            desc.flags &= ~uint32_t(dplay::kJoinDisabled | dplay::kNewPlayersDisabled | dplay::kPrivate);
            ASSERT_EQ(dplay::Error::Ok, transport->Layer()->SetSessionDesc(desc));
            ASSERT_EQ(dplay::Error::Ok, Join(*stray, "Stray"));
            ASSERT_TRUE(WaitFor([&] { return TheMatchMaker().GetPlayerCount() == 1; }));
        } else {
            EXPECT_NE(dplay::Error::Ok, Join(*stray, "Stray"));
        }
        ASSERT_TRUE(WaitFor([&] {
            lobby->Tick();
            return lobby->CurrentState() == AppViewAutostartLayer::LOADING;
        })) << lobby->StatusText();
        EXPECT_EQ(0, TheMatchMaker().GetPlayerCount());
        int players[NetworkIO::MAX_PLAYERS];
        EXPECT_EQ(0, TheNetwork().GetPlayersInGame(players));

        stray.reset();
        lobby.reset();
        EndCase();
    }
}

// The end-game screen ends the network game with the match maker: its OK
// leads to a lobby that can look for, or host, the next game.
TEST_F(AutostartLayerTest, TheLobbyOpensAgainAfterTheEndGameScreen) {
    OneFont font; // the OK buttons size their text
    settings->SetBool(SETTING_Host, true);
    settings->SetInt(SETTING_NumPlayers, 1);
    {
        AppViewAutostartLayer lobby;
        lobby.Tick();
        Send(lobby, APPEVENT_HEADS_UP);
        for (int i = 0; i < 3; ++i) {
            Send(lobby, APPEVENT_END_GAME_OK);
            lobby.Tick();
        }
        ASSERT_EQ(AppViewAutostartLayer::STARTING, lobby.CurrentState()) << lobby.StatusText();
        ASSERT_TRUE(TheMatchMaker().GameInProgress());
    }
    {
        AppViewEndGameLayer end;
    }
    EXPECT_FALSE(TheMatchMaker().GameInProgress());
    EXPECT_FALSE(TheMatchMaker().IsHosting());
    EXPECT_FALSE(TheNetwork().GameInProgress());

    settings->SetBool(SETTING_Host, false);
    {
        AppViewAutostartLayer client;
        client.Tick();
        EXPECT_EQ(AppViewAutostartLayer::SCAN_FOR_SESSIONS, client.CurrentState());
    }
    settings->SetBool(SETTING_Host, true);
    AppViewAutostartLayer next;
    ASSERT_TRUE(next.IsInSession()) << next.StatusText();
    next.Tick();
    EXPECT_EQ(AppViewAutostartLayer::LOADING, next.CurrentState());
}

// From the making of the game to its start, the lobby keeps only a game of
// players who are all there: a player who leaves (after saying it was
// ready), or one that never says it is ready by the ready deadline (it is
// dropped, and its machine loses the session), sends the host back to
// gathering players with its session open again, and the game is made anew
// with whoever comes; a game never starts with a player gone.
TEST_F(AutostartLayerTest, APlayerWhoLeavesOrIsNeverReadySendsTheLobbyBack) {
    OneFont font; // the OK button sizes its text
    for (bool leaves : {true, false}) {
        SCOPED_TRACE(leaves ? "a player leaves after saying it is ready" : "a player is never ready");
        plat::ScopedManualClock clock(100000);
        settings->SetBool(SETTING_Host, true);
        settings->SetInt(SETTING_NumPlayers, 3);
        auto lobby = std::make_unique<AppViewAutostartLayer>();
        ASSERT_TRUE(lobby->IsInSession()) << lobby->StatusText();
        auto a = OtherMachine();
        auto b = OtherMachine();
        dplay::PlayerId aId = 0, bId = 0;
        ASSERT_EQ(dplay::Error::Ok, Join(*a, "Alpha", &aId));
        ASSERT_EQ(dplay::Error::Ok, Join(*b, "Bravo", &bId));
        ASSERT_TRUE(TickUntil(*lobby, [&] { return lobby->CurrentState() == AppViewAutostartLayer::LOADING; }))
            << lobby->StatusText();
        ASSERT_TRUE(lobby->GameMade());
        SayReady(*b, bId);
        if (leaves) {
            SayReady(*a, aId);
            ASSERT_TRUE(TickUntil(*lobby, [&] { return TheMatchMaker().AllPlayersReady(); }));
            a.reset();
        } else {
            ASSERT_TRUE(TickUntil(*lobby, [&] { return IsReady(bId); }));
            clock->Advance(MatchMaker::ReadyTimeoutMs() - 1);
            lobby->Tick();
            ASSERT_TRUE(lobby->GameMade()) << "dropped before the deadline";
            clock->Advance(1);
        }
        Send(*lobby, APPEVENT_HEADS_UP);
        // The session's list loses the player on its own thread; the lobby
        // shows the list as it was at its last tick.
        bool started = false;
        ASSERT_TRUE(TickUntil(*lobby, [&] {
            started |= lobby->CurrentState() == AppViewAutostartLayer::STARTING;
            return started || (lobby->CurrentState() == AppViewAutostartLayer::HOST_SCAN_FOR_PLAYERS &&
                               TheMatchMaker().GetPlayerCount() == 1 && *lobby->PlayerNameLine(2) == '\0');
        })) << lobby->StatusText();
        ASSERT_FALSE(started) << "started with a player gone";
        EXPECT_FALSE(lobby->GameMade());
        EXPECT_FALSE(TheNetwork().GameInProgress());
        EXPECT_STREQ("Bravo", lobby->PlayerNameLine(1));
        EXPECT_STREQ("", lobby->PlayerNameLine(2));
        if (!leaves) {
            dplay::Incoming in;
            bool lost = false;
            ASSERT_TRUE(WaitFor([&] {
                while (a->Receive(&in) == dplay::Error::Ok)
                    lost |= in.system == dplay::SystemKind::SessionLost;
                return lost;
            }));
        }

        // The session takes a newcomer, and the game is made with it.
        auto c = OtherMachine();
        dplay::PlayerId cId = 0;
        ASSERT_EQ(dplay::Error::Ok, Join(*c, "Charlie", &cId));
        ASSERT_TRUE(TickUntil(*lobby, [&] { return lobby->CurrentState() == AppViewAutostartLayer::LOADING; }))
            << lobby->StatusText();
        SayReady(*b, bId);
        SayReady(*c, cId);
        Send(*lobby, APPEVENT_HEADS_UP);
        ASSERT_TRUE(TickUntil(*lobby, [&] {
            return lobby->CurrentState() == AppViewAutostartLayer::WAIT_FOR_OK ||
                   lobby->CurrentState() == AppViewAutostartLayer::STARTING;
        })) << lobby->StatusText();
        int players[NetworkIO::MAX_PLAYERS];
        EXPECT_EQ(2, TheNetwork().GetPlayersInGame(players));

        c.reset();
        b.reset();
        a.reset();
        lobby.reset();
        EndCase();
    }
}

// A client looks for the game by name and joins only a game of its own
// size: one set for two players does not join a game of three, where it
// would wait for good and hold the host's lobby. And a client whose host
// leaves before the game is made looks for the game again, rather than wait
// in what is left of the session for a configuration that never comes.
TEST_F(AutostartLayerTest, AClientJoinsOnlyAGameOfItsSizeAndLooksAgainWhenTheHostLeaves) {
    for (int room : {3, 2}) {
        SCOPED_TRACE("a session for " + std::to_string(room));
        auto host = OtherMachine();
        dplay::SessionDesc desc;
        std::memcpy(desc.application.bytes.data(), &own, 16);
        desc.name = "lobbytest";
        desc.maxPlayers = room;
        desc.flags = dplay::kKeepAlive | dplay::kMigrateHost;
        ASSERT_EQ(dplay::Error::Ok, host->Create(desc));
        dplay::PlayerId hostId = 0;
        ASSERT_EQ(dplay::Error::Ok, host->CreatePlayer("Host", {0, 0, 0, 0}, nullptr, &hostId));
        settings->SetBool(SETTING_Host, false);
        settings->SetInt(SETTING_NumPlayers, 2);
        auto client = std::make_unique<AppViewAutostartLayer>();
        if (room == 3) {
            ASSERT_TRUE(TickUntil(*client, [&] { return std::strstr(client->StatusText(), "for 3 players"); }))
                << client->StatusText();
            EXPECT_FALSE(client->IsInSession());
            std::vector<dplay::PlayerInfo> players;
            ASSERT_EQ(dplay::Error::Ok, host->EnumPlayers(&players));
            EXPECT_TRUE(players.empty());
        } else {
            ASSERT_TRUE(TickUntil(*client, [&] {
                return client->CurrentState() == AppViewAutostartLayer::CLIENT_SCAN_FOR_PLAYERS &&
                       TheMatchMaker().GetPlayerCount() == 1;
            })) << client->StatusText();
            client->Tick();
            host.reset();
            ASSERT_TRUE(TickUntil(*client, [&] { return !client->IsInSession(); })) << client->StatusText();
            EXPECT_EQ(AppViewAutostartLayer::SCAN_FOR_SESSIONS, client->CurrentState());
            EXPECT_STREQ("The host left; looking for the game...", client->StatusText());
        }
        client.reset();
        host.reset();
        EndCase();
    }
}

// A stranger joins, makes its player, never says it is ready, and is back
// from a new machine the moment the host drops it; a player has asked to
// join all along (refused while the game was made without it). The place
// the stranger leaves is that player's: it is in the game within a minute
// of the lobby's clock, and the game goes on with it.
TEST_F(AutostartLayerTest, AStrangerBackAtOnceAfterEveryDropDoesNotKeepAJoinerOut) {
    OneFont font; // the OK button sizes its text
    plat::ScopedManualClock clock(100000);
    settings->SetBool(SETTING_Host, true);
    settings->SetInt(SETTING_NumPlayers, 2);
    auto lobby = std::make_unique<AppViewAutostartLayer>();
    ASSERT_TRUE(lobby->IsInSession()) << lobby->StatusText();
    std::unique_ptr<dplay::Session> stranger = OtherMachine();
    ASSERT_EQ(dplay::Error::Ok, Join(*stranger, "Stranger"));
    ASSERT_TRUE(TickUntil(*lobby, [&] { return lobby->GameMade(); })) << lobby->StatusText();

    auto joiner = OtherMachine();
    dplay::PlayerId joinerId = 0;
    bool joinerIn = false, strangerIn = true, wasMade = true, played = false;
    int drops = 0, refusals = 0;
    // A second of the lobby's clock a step; two ready deadlines fit.
    for (int step = 0; step < 65 && !played; ++step) {
        clock->Advance(1000);
        lobby->Tick();
        const bool made = lobby->GameMade();
        if (wasMade && !made && strangerIn) {
            drops += 1;
            strangerIn = false;
        }
        wasMade = made;
        if (!strangerIn) {
            // At once, and as a machine the host has never seen.
            stranger = OtherMachine();
            strangerIn = Join(*stranger, "Stranger") == dplay::Error::Ok;
        }
        if (!joinerIn) {
            const dplay::Error answer = Join(*joiner, "Joiner", &joinerId);
            joinerIn = answer == dplay::Error::Ok;
            refusals += answer == dplay::Error::NoNewPlayers ? 1 : 0;
            if (!joinerIn)
                joiner->Close();
        }
        if (joinerIn && made) {
            SayReady(*joiner, joinerId);
            Send(*lobby, APPEVENT_HEADS_UP);
            TickUntil(*lobby, [&] {
                played = TheMatchMaker().RemotePlayerIds() == std::vector<unsigned>{joinerId} &&
                         (lobby->CurrentState() == AppViewAutostartLayer::WAIT_FOR_OK ||
                          lobby->CurrentState() == AppViewAutostartLayer::STARTING);
                return played;
            });
        }
    }
    EXPECT_TRUE(played) << drops << " drops, the joiner refused " << refusals << " times; " << lobby->StatusText();
    EXPECT_GE(drops, 1);
    EXPECT_GT(refusals, 0);
    stranger.reset();
    joiner.reset();
    lobby.reset();
    EndCase();
}

// A game hosted by another version of the program is listed but never
// joined: the lobby says why, and keeps looking; also when the game is of
// another size too (its size says nothing of a game this program could play).
TEST_F(AutostartLayerTest, AGameOfAnotherVersionIsShownAsSuchAndNotJoined) {
    for (int room : {2, 3}) {
        SCOPED_TRACE("a session for " + std::to_string(room));
        OtherVersionHostShown(room);
        if (HasFatalFailure())
            return;
    }
}

void AutostartLayerTest::OtherVersionHostShown(int room) {
    dplay::Config config;
    config.scanPort = port;
    config.scanAddresses = {"127.255.255.255"};
    config.applicationVersion = Qev_DirectPlay::m_appVersion + 1;
    dplay::Session host(config);
    const auto lan = dplay::EnumConnections().front();
    ASSERT_EQ(dplay::Error::Ok, host.InitializeConnection(lan.address.data(), lan.address.size()));
    dplay::SessionDesc desc;
    std::memcpy(desc.application.bytes.data(), &own, 16);
    desc.name = "lobbytest";
    desc.maxPlayers = room;
    desc.flags = dplay::kKeepAlive | dplay::kMigrateHost;
    ASSERT_EQ(dplay::Error::Ok, host.Create(desc));
    dplay::PlayerId hostId = 0;
    ASSERT_EQ(dplay::Error::Ok, host.CreatePlayer("Host", {0, 0, 0, 0}, nullptr, &hostId));
    settings->SetBool(SETTING_Host, false);
    settings->SetInt(SETTING_NumPlayers, 2);
    auto client = std::make_unique<AppViewAutostartLayer>();
    ASSERT_TRUE(TickUntil(*client, [&] { return std::strstr(client->StatusText(), "another version"); }))
        << client->StatusText();
    EXPECT_STREQ("The game is of another version; cannot join", client->StatusText());
    EXPECT_FALSE(client->IsInSession());
    EXPECT_EQ(AppViewAutostartLayer::SCAN_FOR_SESSIONS, client->CurrentState());
    std::vector<dplay::PlayerInfo> players;
    ASSERT_EQ(dplay::Error::Ok, host.EnumPlayers(&players));
    EXPECT_TRUE(players.empty());
    client.reset();
    EndCase();
}

// The session's list of players as the library's receive thread may change
// it: between any two reads that do not hold the transport's lock, one player
// has gone and another come. A look at the whole list (RemotePlayerRecords)
// holds the lock, and the list it finds is the one it gives.
class ChurningPlayers : public Qev_DirectPlay {
public:
    std::vector<SessionPlayer> RemotePlayerRecords() override {
        Churn();
        inLook = true;
        std::vector<SessionPlayer> records = Qev_DirectPlay::RemotePlayerRecords();
        inLook = false;
        return records;
    }
    int RemotePlayerCount() override {
        if (!inLook)
            Churn();
        return int(list.size());
    }
    SessionPlayer* GetRemotePlayer(int i) override {
        if (!inLook)
            Churn();
        return i >= 0 && i < int(list.size()) ? &list[size_t(i)] : nullptr;
    }
    static std::string Name(int n) { return "Pilot" + std::to_string(n); }
    static constexpr int kPlayers = 3;
    int looks = 0; // how often the list changed

private:
    void Churn() {
        looks += 1;
        list.clear(); // keeps its room: a record handed out stays readable
        for (int i = 0; i < kPlayers; ++i) {
            SessionPlayer player;
            player.Init(DPID(1000 + looks + i), Name(looks + i).c_str(), FALSE);
            list.push_back(player);
        }
    }
    bool inLook = false;
    std::vector<SessionPlayer> list;
};

// The lobby shows the players of one look at the session's list, never the
// count of one look with the names of others (a player who has gone shown,
// one who is there hidden), however the list changes between looks.
TEST_F(AutostartLayerTest, ThePlayerLinesShowOneLookAtTheSessionsList) {
    ChurningPlayers transport;
    ASSERT_TRUE(transport.Init() && transport.InitServiceProviderByName(dplay::kLanProviderName));
    InstallMatchMaker(std::make_unique<MatchMaker>(transport));
    settings->SetBool(SETTING_Host, true);
    // A game of eight: the three on the list never make it whole, and the
    // lobby stays where it looks at the list at every tick.
    settings->SetInt(SETTING_NumPlayers, 8);
    {
        AppViewAutostartLayer lobby;
        ASSERT_TRUE(lobby.IsInSession()) << lobby.StatusText();
        for (int tick = 0; tick < 5; ++tick) {
            SCOPED_TRACE("tick " + std::to_string(tick));
            const int looksBefore = transport.looks;
            lobby.Tick();
            ASSERT_GT(transport.looks, looksBefore) << "the lobby did not look at the list";
            EXPECT_STREQ("Pilot", lobby.PlayerNameLine(0));
            // The names of one look follow each other.
            int first = -1;
            ASSERT_EQ(1, std::sscanf(lobby.PlayerNameLine(1), "Pilot%d", &first)) << lobby.PlayerNameLine(1);
            for (int i = 0; i < ChurningPlayers::kPlayers; ++i)
                EXPECT_EQ(ChurningPlayers::Name(first + i), lobby.PlayerNameLine(i + 1)) << "line " << i + 1;
            EXPECT_STREQ("", lobby.PlayerNameLine(ChurningPlayers::kPlayers + 1));
            EXPECT_EQ(AppViewAutostartLayer::HOST_SCAN_FOR_PLAYERS, lobby.CurrentState());
        }
    }
    DestroyMatchMaker();
}

} // namespace
