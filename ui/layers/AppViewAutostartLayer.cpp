#include "ui/layers/AppViewAutostartLayer.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/InputReceivers.h"
#include "foundation/ThreadMessageTypes.h"
#include "foundation/ThreadQueue.h"
#include "foundation/Trace.h"
#include "foundation/input/InputCodes.h"
#include "net/ActionExchange.h"
#include "net/MatchMaker.h"
#include "net/Messenger.h"
#include "net/NetworkExchange.h"
#include "net/NetworkIO.h"
#include "platform/sys/Clock.h"
#include "platform/sys/MessageBox.h"
#include "ui/core/AppManager.h"
#include "ui/views/AppButton.h"
#include "ui/views/AppTextViews.h"

namespace {

const bool registered = (AppRootView::SetLayerMaker(
                             APPVIEW_AUTOSTART, []() -> AppViewLayer* { return new AppViewAutostartLayer; }),
                         true);

const ColorRGBA kOrange(244, 157, 0, 255);
const ColorRGBA kLime(179, 236, 0, 255);
const ColorRGBA kBlue(0, 84, 236, 255);

// Short enough for the status line of the lobby's smallest window.
const char* const kOtherVersionText = "The game is of another version; cannot join";

// The exchange of the game this program started; it outlives the layer.
std::unique_ptr<NetworkExchange> gameExchange;

// Copies at most size - 1 characters and always ends the copy.
void CopyName(char* to, size_t size, const char* from) {
    size_t n = 0;
    for (; from && from[n] && n + 1 < size; ++n)
        to[n] = from[n];
    to[n] = '\0';
}

} // namespace

const int AppViewAutostartLayer::configTable[CONFIG_COUNT] = {54, 148, 139, 120, 100};
int AppViewAutostartLayer::lastConfig = -1;

const AppViewAutostartLayer::StateEntry AppViewAutostartLayer::stateTable[STATE_COUNT] = {
    {1, "Looking for Host..."},       {1, "Host scanning for players..."}, {1, "Client scanning for players..."},
    {0, "Loading..."},                {2, "Waiting for clients..."},       {8, "Waiting for host signal..."},
    {8, "Ready (press Enter)..."},    {8, "Starting..."},
};

AppViewAutostartLayer::AppViewAutostartLayer()
    : AppViewLayer(APPVIEW_AUTOSTART, "AutostartLayer", "basic.cfg", AppNormalizedRect(0, 0, 1, 1),
                   ColorRGBA(0, 0, 0, 255)) {
    (void)registered;
    const ApplicationSettings& settings = TheApplicationSettings();
    host = settings.GetHost();
    numPlayers = settings.GetNumPlayers();
    seed = plat::TimeGetTime();
    TakeInput(GIE_ENTER);
    TakeInput(GIE_ESCAPE);

    // A game has 1 .. 15 players (the messenger's limit); the session 8.
    if (numPlayers < 1 || numPlayers > 8) {
        Trace(TRACE_ALWAYS, "NumPlayers %d is outside 1..8: playing with %d\n", numPlayers,
              numPlayers < 1 ? 1 : 8);
        numPlayers = numPlayers < 1 ? 1 : 8;
    }
    Trace(TRACE_SYSTEM, "numPlayers: %d\n", numPlayers);

    for (int i = 0; i < MAX_PLAYERS; ++i)
        playerNameTable[i] = playerNames[i];
    CopyName(gameNameString, sizeof gameNameString, settings.GetGameName());
    CopyName(localPlayerNameString, sizeof localPlayerNameString, settings.GetPlayerName());
    if (!*gameNameString)
        CopyName(gameNameString, sizeof gameNameString, "GameName");
    if (!*localPlayerNameString)
        CopyName(localPlayerNameString, sizeof localPlayerNameString, "PlayerName");
    CopyName(playerNames[0], NAME_SIZE, localPlayerNameString);

    AddChild(new AppFrame(AppNormalizedRect(0.05, 0.05, 0.95, 0.95), kOrange));
    AddChild(new AppStringView("COMBAT SIMULATOR", 0.1, 0.1, 2, kBlue, 0.075));
    AddChild(new AppFrame(AppNormalizedRect(0.35, 0.2, 0.85, 0.3), kOrange));
    AddChild(new AppStringView("GAME", 0.2, 0.22, 0, kOrange, 0.0375));
    AddChild(new AppStringView(gameNameString, 0.38, 0.225, 0, kLime, 0.0375));
    AddChild(new AppFrame(AppNormalizedRect(0.35, 0.35, 0.85, 0.85), kOrange));
    AddChild(new AppStringView("PLAYERS", 0.2, 0.37, 0, kOrange, 0.0375));
    AddChild(new AppTextView(AppNormalizedRect(0.38, 0.365, 0.85, 0.85), playerNameTable, MAX_PLAYERS, 0, kLime,
                             0.0375));
    AddChild(new AppStringView(statusText, 0.38, 0.87, 0, kLime, 0.0375));

    if (host) {
        const int hostSequence[5] = {HOST_SCAN_FOR_PLAYERS, LOADING, WAIT_FOR_ALL, WAIT_FOR_OK, STARTING};
        std::memcpy(sequence, hostSequence, sizeof sequence);
        inSession = TheMatchMaker().HostGame(localPlayerNameString, gameNameString, numPlayers);
    } else {
        const int clientSequence[5] = {SCAN_FOR_SESSIONS, CLIENT_SCAN_FOR_PLAYERS, LOADING, WAIT_FOR_START, STARTING};
        std::memcpy(sequence, clientSequence, sizeof sequence);
    }
    ShowState();
    if (host && !inSession)
        ShowFailure("Unable to host the game; trying again...");
}

AppViewAutostartLayer::~AppViewAutostartLayer() {
    // Shown, the button is the layer's child and goes with it.
    if (!okShown)
        delete okButton;
}

void AppViewAutostartLayer::ShowState() {
    const StateEntry& entry = stateTable[sequence[stateIndex]];
    CopyName(statusText, sizeof statusText, entry.message);
    tickInterval = entry.ticksPerSecond ? 1000u / unsigned(entry.ticksPerSecond) : 0;
}

void AppViewAutostartLayer::ShowFailure(const char* text) {
    // A failure tried again every tick is traced once while it lasts.
    if (std::strncmp(statusText, text, sizeof statusText - 1) != 0)
        Trace(TRACE_ALWAYS, "Autostart: %s\n", text);
    CopyName(statusText, sizeof statusText, text);
}

void AppViewAutostartLayer::Render() {
    const uint32_t now = plat::TimeGetTime();
    if (now - lastTick > tickInterval) {
        lastTick = now;
        Tick();
    }
    AppViewLayer::Render();
}

void AppViewAutostartLayer::HandleEvent(AppEvent* event) {
    if (event->IsGenericInput()) {
        if (event->type == GIE_ESCAPE) {
            // The others hear at once that this player left.
            if (inSession)
                TheMatchMaker().LeaveSession();
            inSession = false;
            Quit();
        }
        return;
    }
    // Only an OK for the players that are there now counts.
    if (event->type == APPEVENT_END_GAME_OK)
        okPressed = okShown && sequence[stateIndex] == WAIT_FOR_OK;
    else if (event->type == APPEVENT_HEADS_UP)
        loadsSeen += 1;
}

void AppViewAutostartLayer::Tick() {
    const int state = sequence[stateIndex];
    if (state == STARTING)
        return;
    // Who is there first, then what they sent: a player's departure comes
    // before anything the host sent after it (a new configuration).
    if (inSession && !KeepsItsPlayers())
        return;
    if (inSession)
        TheMatchMaker().ProcessMessages();
    if (inSession && DropsLatePlayers())
        return;
    if (RunState(state)) {
        stateIndex += 1;
        ShowState();
    }
}

bool AppViewAutostartLayer::KeepsItsPlayers() {
    MatchMaker& mm = TheMatchMaker();
    UpdatePlayerList();
    if (mm.SessionLost()) {
        GoBack("Session lost; looking for the game...", true);
        return false;
    }
    if (!host) {
        // The session's host is its player of the lowest id, known from the
        // list the client was welcomed with. A client whose host went would
        // wait for a configuration that never comes.
        const std::vector<unsigned> ids = mm.RemotePlayerIds();
        if (sessionHost == 0 && !ids.empty())
            sessionHost = *std::min_element(ids.begin(), ids.end());
        if (sessionHost != 0 && !mm.HasPlayers({sessionHost})) {
            GoBack("The host left; looking for the game...", true);
            return false;
        }
    }
    if (!gameMade)
        return true;
    if (!mm.HasPlayers(gamePlayers)) {
        GoBack(host ? "A player left; waiting for players..." : "A player left; waiting for the host...", false);
        return false;
    }
    return true;
}

bool AppViewAutostartLayer::DropsLatePlayers() {
    MatchMaker& mm = TheMatchMaker();
    const int state = sequence[stateIndex];
    const uint32_t limit = MatchMaker::ReadyTimeoutMs();
    if (host && limit != 0 && !gamePlayers.empty() && (state == LOADING || state == WAIT_FOR_ALL) &&
        plat::TimeGetTime() - gameMadeAt >= limit && !mm.AllPlayersReady()) {
        // A joiner that never says it is ready (a program that waits for a
        // game of another size, or one that hangs) would hold the lobby for
        // good: it is dropped and the lobby waits for players again.
        const int dropped = mm.DropUnreadyPlayers();
        char text[80];
        std::snprintf(text, sizeof text, "%d player%s not ready in %u s; waiting...", dropped,
                      dropped == 1 ? " was" : "s were", unsigned(limit / 1000));
        GoBack(text, false);
        return true;
    }
    return false;
}

void AppViewAutostartLayer::GoBack(const char* why, bool leaveSession) {
    MatchMaker& mm = TheMatchMaker();
    NetworkIO& network = TheNetwork();
    if (network.GameInProgress())
        network.EndGame();
    gameMade = false;
    gamePlayers.clear();
    okPressed = false;
    // The OK waits for the next game's players (kept, not freed: the
    // interface may still point at it this frame).
    if (okShown) {
        RemoveChild(okButton);
        okShown = false;
    }
    mm.NewRound();
    if (host) {
        mm.ReopenSession();
        stateIndex = 0;
    } else if (leaveSession) {
        mm.LeaveSession();
        inSession = false;
        sessionHost = 0;
        stateIndex = 0;
    } else {
        stateIndex = 1;
    }
    ShowState();
    ShowFailure(why);
    UpdatePlayerList();
}

void AppViewAutostartLayer::UpdatePlayerList() {
    // One look at the list: a player leaving between a count and the names
    // would show a player who has gone and hide one who is there.
    const std::vector<std::string> names = TheMatchMaker().GetPlayerNames();
    const int remote = std::min(int(names.size()), MAX_PLAYERS - 1);
    for (int i = 0; i < remote; ++i)
        CopyName(playerNames[i + 1], NAME_SIZE, names[size_t(i)].c_str());
    if (remote < MAX_PLAYERS - 1)
        playerNames[remote + 1][0] = '\0';
}

bool AppViewAutostartLayer::RunState(int state) {
    MatchMaker& mm = TheMatchMaker();
    switch (state) {
    case SCAN_FOR_SESSIONS: {
        const int n = mm.ScanSessions();
        bool otherVersion = false;
        for (int i = 0; i < n; ++i) {
            char sessionName[80];
            CopyName(sessionName, sizeof sessionName, mm.GetSessionName(i));
            if (strcasecmp(sessionName, gameNameString) != 0)
                continue;
            // Its programs and this one would misread each other's records.
            if (mm.IsSessionOtherVersion(i)) {
                otherVersion = true;
                continue;
            }
            // A game of another size would never count this program's
            // players right, and would wait for it for nothing.
            const int room = mm.GetSessionMaxPlayers(i);
            if (room != MatchMaker::SessionRoom(numPlayers)) {
                char text[80];
                std::snprintf(text, sizeof text, "The game is for %d players, not %d...", room, numPlayers);
                ShowFailure(text);
                return false;
            }
            if (!mm.JoinGame(localPlayerNameString, sessionName)) {
                ShowFailure(mm.JoinRefusedForVersion() ? kOtherVersionText
                                                       : "Unable to join the game; trying again...");
                return false;
            }
            inSession = true;
            sessionHost = 0;
            return true;
        }
        if (otherVersion)
            ShowFailure(kOtherVersionText);
        return false;
    }
    case HOST_SCAN_FOR_PLAYERS: {
        if (!inSession) {
            inSession = mm.HostGame(localPlayerNameString, gameNameString, numPlayers);
            if (!inSession)
                return false;
            ShowState();
        }
        UpdatePlayerList();
        if (mm.GetPlayerCount() + 1 > numPlayers) {
            // More came than the game has places for (in the moment before
            // the session closed): the count would never be right, so this
            // session is left and a new one hosted.
            ShowFailure("More players came than the game has; hosting again...");
            mm.LeaveSession();
            inSession = false;
            return false;
        }
        if (mm.GetPlayerCount() + 1 != numPlayers)
            return false;
        // The game's players are fixed now: nobody else comes in.
        mm.CloseSession();
        int config;
        do {
            seed = seed * 1103515245u + 12345u;
            config = configTable[(seed >> 16) % CONFIG_COUNT];
        } while (config == lastConfig);
        lastConfig = config;
        // Ready messages count from this configuration on.
        mm.NewRound();
        mm.SendConfig(config);
        Trace(TRACE_SYSTEM, "HOST SENDING CONFIG: %d\n", config);
        StartNetworkGame();
        return true;
    }
    case CLIENT_SCAN_FOR_PLAYERS: {
        UpdatePlayerList();
        if (mm.GetPlayerCount() + 1 > numPlayers) {
            GoBack("Too many players; looking again...", true);
            return false;
        }
        if (mm.GetPlayerCount() + 1 != numPlayers || !mm.ConfigReceived())
            return false;
        const int config = mm.GetConfig();
        bool known = false;
        for (int c : configTable)
            known |= c == config;
        if (!known) {
            ShowFailure("The host sent an unknown game; waiting...");
            return false;
        }
        lastConfig = config;
        Trace(TRACE_SYSTEM, "CLIENT GOT CONFIG: %d\n", config);
        StartNetworkGame();
        return true;
    }
    case LOADING:
        if (loadsSeen < loadsDue)
            return false;
        mm.SendReady();
        return true;
    case WAIT_FOR_ALL:
        if (numPlayers > 1 && !mm.AllPlayersReady())
            return false;
        if (!okShown) {
            if (!okButton)
                okButton = new AppCenteredTextButton("OK", APPEVENT_END_GAME_OK,
                                                     AppNormalizedRect(0.1, 0.8, 0.15, 0.85), 0.0375,
                                                     APPEVENT_TO_OWNER, 0);
            okButton->SetHighlighted(true);
            AddChild(okButton);
            okShown = true;
        }
        return true;
    case WAIT_FOR_START:
        if (!mm.StartReceived())
            return false;
        Launch();
        return true;
    case WAIT_FOR_OK:
        // Without a display nobody can press OK: a headless host goes on.
        if (!okPressed && !plat::IsHeadless())
            return false;
        Trace(TRACE_SYSTEM, "OK PRESSED! (sending go message)\n");
        mm.StartGame();
        Launch();
        return true;
    default: return false;
    }
}

void AppViewAutostartLayer::StartNetworkGame() {
    MatchMaker& mm = TheMatchMaker();
    gameMade = true;
    gameMadeAt = plat::TimeGetTime();
    gamePlayers = mm.RemotePlayerIds();
    loadsDue = loadsSeen + 1;
    NetworkIO& network = TheNetwork();
    if (network.GameInProgress())
        network.EndGame();
    network.StartGame();
    const int local = network.LocalPlayerNum();
    int players[MAX_PLAYERS];
    const int remote = network.GetPlayersInGame(players);
    Trace(TRACE_SYSTEM, "localplayer: idx=%d name=%s\n", local, network.PlayerName(local));
    AppManager* manager = TheAppManager();
    if (manager)
        manager->SetPlayerName(local, network.PlayerName(local));
    for (int k = 0; k < remote; ++k) {
        Trace(TRACE_SYSTEM, "remote %d: idx=%d name=%s\n", k, players[k], network.PlayerName(players[k]));
        if (manager)
            manager->SetPlayerName(players[k], network.PlayerName(players[k]));
    }
    // The exchange exists before the simulation builds the game, so that the
    // game is a network one.
    ActionExchange::Install(nullptr);
    gameExchange = std::make_unique<NetworkExchange>(network, numPlayers, Messenger::CYCLE_DELAY);
    gameExchange->SetSilenceLimit(MatchMaker::GameSilenceLimitMs());
    ActionExchange::Install(gameExchange.get());
    Trace(TRACE_SYSTEM, "posting INITGAME event (localplayer=%d)\n", local);
    if (InputReceivers::HasSimPoster()) {
        const int32_t block[3] = {numPlayers, local, lastConfig};
        InputReceivers::PostToSim(SIM_MSG_NEW_GAME, NewMessageBlock(block, 3), int(sizeof block), 3);
    }
}

void AppViewAutostartLayer::Launch() {
    ASSERT_MSG(TheAppManager(), "appManager");
    TheMatchMaker().SetGameInProgress();
    RequestPopLayer(APPVIEW_AUTOSTART);
    RequestPushLayer(APPVIEW_COMBAT);
}
