#pragma once
// One player's record in a universe: who the player is, which ship it flies,
// which command it belongs to, whether it is alive, how often it died and
// whom it killed. The local player's record also carries the input thread's
// events to the controller of the ship the player flies.
#include <cstdint>

#include "foundation/ThreadMessageTypes.h"
#include "world/ObjId.h"

class BaseController;
class DataBuffer;
struct GenericInputEvent;

class MeridanePlayer {
public:
    static constexpr int MAX_PLAYERS = 16;
    static constexpr int SCORE_RECORD_WORDS = 18;

    // Where the record's notices go: application messages to the
    // application manager, user messages to the input thread. The application
    // and the input thread install their posting operations at start-up.
    using PostFunction = void (*)(int type, int param1, int param2, int param3);
    static void SetNoticeTargets(PostFunction appPost, PostFunction userPost);

    MeridanePlayer(int playerNum, bool local);
    MeridanePlayer(const MeridanePlayer& other);
    explicit MeridanePlayer(DataBuffer* buffer);
    MeridanePlayer& operator=(const MeridanePlayer&) = delete;
    void Write(DataBuffer* buffer) const;
    // The record as every program of a game holds it: which player is this
    // program's own differs between them, so the local flag is left out.
    void WriteShared(DataBuffer* buffer) const;

    int GetPlayerNum() const { return playerNum; }
    bool GetPlayerShipId(ObjId* pObjId) const;
    void SetPlayerShipId(const ObjId& id);
    void ClearPlayerShipId();
    bool GetPlayerCommandId(ObjId* pObjId) const;
    void SetPlayerCommandId(const ObjId& id);
    void ClearPlayerCommandId();
    // Location flag 4 of the player's ship, when the current universe holds
    // the ship.
    bool IsShipFlag4Set() const;
    void SetShipFlag4();

    bool IsAlive() const { return alive; }
    bool IsLocal() const { return local; }
    void SetAlive();
    void SetDead();
    int GetDeaths() const { return deaths; }
    void RecordKill(int victim);
    int GetOwnKills() const { return kills[playerNum]; }
    int GetKills(int n) const;
    void ClearKills();
    void GetScoreRecord(int32_t* record) const;

    bool RefreshController();
    void BeginUserInput();
    void ProcessUserInput(const GenericInputEvent* input);
    void EndUserInput();
    void ResetUserInput();

private:
    int32_t kills[MAX_PLAYERS];
    int32_t reservedWord;
    int32_t playerNum;
    ObjId myShipId;
    ObjId myCommandId;
    bool alive;
    bool local;
    int32_t deaths;
    BaseController* shipController;
};
