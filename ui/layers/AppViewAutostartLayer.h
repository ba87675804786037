#pragma once
// The auto-start layer: starts a network game without menus. Who hosts, how
// many play, the game's and the player's names come from the settings. The
// layer drives the match maker through a fixed sequence of lobby states (one
// for the host, one for the clients), shows the state's message and the
// players' names, hands the new game to the simulation and finally gives way
// to the combat layer.
//
// A host or join that fails is shown and tried again on the next tick; the
// lobby never goes on after a failure. Without a display nobody can press
// the host's OK: the host then goes on by itself once everyone is ready.
//
// A game never starts with a player gone: from the moment the game is made
// until its start, a player of it who leaves the session sends the lobby
// back to gathering players (the host opens its session again; a client
// whose host went, or whose session was lost, looks for a session again).
// The host drops the players that have not said they are ready by the
// session settings' ReadyTimeout after its configuration went out.
#include <cstdint>
#include <vector>

#include "ui/core/AppViewLayer.h"

class AppCenteredTextButton;
class AppTextView;

class AppViewAutostartLayer : public AppViewLayer {
public:
    static constexpr int MAX_PLAYERS = 16;
    static constexpr int NAME_SIZE = 16;
    static constexpr int STATE_COUNT = 8;
    static constexpr int CONFIG_COUNT = 5;
    static const int configTable[CONFIG_COUNT];

    enum State {
        SCAN_FOR_SESSIONS = 0,
        HOST_SCAN_FOR_PLAYERS = 1,
        CLIENT_SCAN_FOR_PLAYERS = 2,
        LOADING = 3,
        WAIT_FOR_ALL = 4,
        WAIT_FOR_START = 5,
        WAIT_FOR_OK = 6,
        STARTING = 7,
    };

    AppViewAutostartLayer();
    ~AppViewAutostartLayer() override;

    void Render() override;
    void HandleEvent(AppEvent* event) override;

    // One tick of the lobby (Render runs it when due).
    void Tick();
    State CurrentState() const { return State(sequence[stateIndex]); }
    const char* StatusText() const { return statusText; }
    const char* PlayerNameLine(int i) const { return playerNames[i]; }
    bool IsInSession() const { return inSession; }
    // Whether the network game to come has been made (and not given up).
    bool GameMade() const { return gameMade; }
    static int LastConfig() { return lastConfig; }
    static void SetLastConfig(int config) { lastConfig = config; }

private:
    bool RunState(int state);
    void ShowState();
    void ShowFailure(const char* text);
    // False (after going back) when a player of the game to come has gone
    // or the session was lost.
    bool KeepsItsPlayers();
    // The host's ready deadline: true (after going back) when it dropped
    // the players that were not ready in time.
    bool DropsLatePlayers();
    void GoBack(const char* why, bool leaveSession);
    void UpdatePlayerList();
    void StartNetworkGame();
    void Launch();

    struct StateEntry {
        int ticksPerSecond;
        const char* message;
    };
    static const StateEntry stateTable[STATE_COUNT];
    static int lastConfig;

    bool host;
    int numPlayers;
    bool inSession = false;
    // Games posted to the simulation and models loaded for them: the lobby
    // goes on once the latest game's are.
    int loadsDue = 0;
    int loadsSeen = 0;
    // The other players (session ids) the game to come was made with.
    bool gameMade = false;
    std::vector<unsigned> gamePlayers;
    unsigned sessionHost = 0; // a client's: its session's host (0: not known yet)
    uint32_t gameMadeAt = 0;
    bool okPressed = false;
    bool okShown = false;
    AppCenteredTextButton* okButton = nullptr;
    char gameNameString[80] = {};
    char localPlayerNameString[80] = {};
    char playerNames[MAX_PLAYERS][NAME_SIZE] = {};
    const char* playerNameTable[MAX_PLAYERS] = {};
    char statusText[80] = {};
    int sequence[5] = {};
    int stateIndex = 0;
    uint32_t tickInterval = 0;
    uint32_t lastTick = 0;
    uint32_t seed = 0;
};
