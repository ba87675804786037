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
#include <cstdint>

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
    static int LastConfig() { return lastConfig; }
    static void SetLastConfig(int config) { lastConfig = config; }

private:
    bool RunState(int state);
    void ShowState();
    void ShowFailure(const char* text);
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
    bool loaded = false;
    bool okPressed = false;
    bool okShown = false;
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
