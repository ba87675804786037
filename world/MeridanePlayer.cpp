/*
 * Keeps one player's identity, ship and command ids, life state and kill table, saves and restores
 * them, and hands user input to the controller of the player's ship. The ship is held by id and
 * looked up when needed: the flag calls search the current universe, input searches the local one.
 * The controller pointer is only a cache, which starts null in a new, copied or loaded record and
 * is refreshed before input is delivered. Notices leave through two posting functions shared by
 * all records.
 */
#include "world/MeridanePlayer.h"

#include <cstring>

#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "objects/controllers/BaseController.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/AbstractThing.h"
#include "world/LocationThing.h"

namespace {
MeridanePlayer::PostFunction appPoster = nullptr;
MeridanePlayer::PostFunction userPoster = nullptr;

// A notice posted before its target is installed is dropped silently.
void Post(MeridanePlayer::PostFunction poster, int type) {
    if (poster)
        poster(type, 0, 0, 0);
}
} // namespace

void MeridanePlayer::SetNoticeTargets(PostFunction appPost, PostFunction userPost) {
    appPoster = appPost;
    userPoster = userPost;
}

// A new player starts alive with an empty kill table. The number must lie in 0 to 15, because it
// also indexes that table.
MeridanePlayer::MeridanePlayer(int playerNum, bool local)
    : kills{}, reservedWord(0), playerNum(playerNum), myShipId(nullId), myCommandId(nullId), alive(true),
      local(local), deaths(0), shipController(nullptr) {
    ASSERT(playerNum >= 0 && playerNum < MAX_PLAYERS);
}

// The copy starts without a controller and finds its own through RefreshController.
MeridanePlayer::MeridanePlayer(const MeridanePlayer& other)
    : reservedWord(other.reservedWord), playerNum(other.playerNum), myShipId(other.myShipId),
      myCommandId(other.myCommandId), alive(other.alive), local(other.local), deaths(other.deaths),
      shipController(nullptr) {
    std::memcpy(kills, other.kills, sizeof kills);
}

// Reads must follow the order of Write exactly. A record from WriteShared does not fit: it lacks
// the local byte, so the first byte of deaths would be taken for it.
MeridanePlayer::MeridanePlayer(DataBuffer* buffer) : shipController(nullptr) {
    buffer->Read(reservedWord);
    buffer->Read(playerNum);
    buffer->Read(myShipId);
    buffer->Read(myCommandId);
    // Both flags travel as whole bytes, and any non-zero value counts as true.
    uint8_t flag = 0;
    buffer->Read(flag);
    alive = flag != 0;
    buffer->Read(flag);
    local = flag != 0;
    buffer->Read(deaths);
    std::memcpy(kills, buffer->ReadData(sizeof kills), sizeof kills);
    // The number indexes the kill table: a saved record must hold a real one.
    if (playerNum < 0 || playerNum >= MAX_PLAYERS)
        ReleaseFatal("Corrupt player record: player number %d", playerNum);
}

void MeridanePlayer::Write(DataBuffer* buffer) const {
    buffer->Write(reservedWord, 4);
    buffer->Write(playerNum, 4);
    buffer->Write(myShipId, 4);
    buffer->Write(myCommandId, 4);
    buffer->WriteChar(alive ? 1 : 0, 1);
    buffer->WriteChar(local ? 1 : 0, 1);
    buffer->Write(deaths, 4);
    buffer->WriteData(kills, sizeof kills);
}

void MeridanePlayer::WriteShared(DataBuffer* buffer) const {
    buffer->Write(reservedWord, 4);
    buffer->Write(playerNum, 4);
    buffer->Write(myShipId, 4);
    buffer->Write(myCommandId, 4);
    buffer->WriteChar(alive ? 1 : 0, 1);
    buffer->Write(deaths, 4);
    buffer->WriteData(kills, sizeof kills);
}

// The id is stored even when it is null, so the result tells whether there is a ship.
bool MeridanePlayer::GetPlayerShipId(ObjId* pObjId) const {
    ASSERT(pObjId != NULL);
    *pObjId = myShipId;
    return !myShipId.IsNull();
}

// The id must carry this player's number. A new ship may replace the old one directly, and
// dropping the cached controller keeps input from reaching the old ship's.
void MeridanePlayer::SetPlayerShipId(const ObjId& id) {
    ASSERT(playerNum == id.GetPlayerNum());
    myShipId = id;
    shipController = nullptr;
}

void MeridanePlayer::ClearPlayerShipId() {
    ASSERT(!myShipId.IsNull());
    myShipId.Clear();
    shipController = nullptr;
}

bool MeridanePlayer::GetPlayerCommandId(ObjId* pObjId) const {
    ASSERT(pObjId != NULL);
    *pObjId = myCommandId;
    return !myCommandId.IsNull();
}

// Unlike the ship id, a command id must be cleared before another can be set.
void MeridanePlayer::SetPlayerCommandId(const ObjId& id) {
    ASSERT(myCommandId.IsNull());
    myCommandId = id;
}

void MeridanePlayer::ClearPlayerCommandId() {
    ASSERT(!myCommandId.IsNull());
    myCommandId.Clear();
}

namespace {

// The ship of that id in the current universe, or null when it holds none.
LocationThing* ShipInCurrentUniverse(const ObjId& shipId) {
    LocationThing* ship = nullptr;
    if (shipId.IsNull() || !TheCurrentUniverse().GetPointer(shipId, &ship))
        return nullptr;
    return ship;
}

} // namespace

// False also when there is no ship or the current universe does not hold it.
bool MeridanePlayer::IsShipFlag4Set() const {
    const LocationThing* ship = ShipInCurrentUniverse(myShipId);
    return ship && ship->TestFlag4();
}

void MeridanePlayer::SetShipFlag4() {
    if (LocationThing* ship = ShipInCurrentUniverse(myShipId))
        ship->SetFlag4();
}

void MeridanePlayer::SetAlive() {
    alive = true;
    if (local)
        Post(appPoster, APP_MSG_PLAYER_ALIVE);
}

// Each call counts a death, even for a player already dead, so call it once per death.
void MeridanePlayer::SetDead() {
    alive = false;
    deaths += 1;
    if (local)
        Post(appPoster, APP_MSG_PLAYER_DEAD);
}

void MeridanePlayer::RecordKill(int victim) {
    // The victim's number indexes the kill table.
    ASSERT(victim >= 0 && victim < MAX_PLAYERS);
    // A player's own death by its own hand is no kill; without this return the own slot would rise
    // by two.
    if (victim == playerNum)
        return;
    Trace(0, "Player %d killed %d in %d\n", playerNum, victim, TheCurrentUniverse().GetPlayerNum());
    // The own slot holds the total and the other slots count kills per victim. If player 2 kills 5
    // twice and 7 once, slot 2 holds 3, slot 5 holds 2 and slot 7 holds 1.
    kills[playerNum] += 1;
    kills[victim] += 1;
}

int MeridanePlayer::GetKills(int n) const {
    ASSERT(n >= 0 && n < MAX_PLAYERS);
    return kills[n];
}

// Clears the total along with the counts per victim; deaths stay.
void MeridanePlayer::ClearKills() { std::memset(kills, 0, sizeof kills); }

// Fills 18 words, which the caller must provide: deaths, total kills, then one word per player.
// The own word is 0 since the total already stands in word 1. For player 2 with the kills above,
// word 1 is 3, word 4 is 0 and word 7 is 2.
void MeridanePlayer::GetScoreRecord(int32_t* record) const {
    record[0] = deaths;
    record[1] = kills[playerNum];
    for (int n = 0; n < MAX_PLAYERS; ++n)
        record[2 + n] = n == playerNum ? 0 : kills[n];
}

// While there is a ship id the ship is looked up again on every call, so a change of controller is
// noticed. A controller that is not human counts as none.
bool MeridanePlayer::RefreshController() {
    if (!shipController || !myShipId.IsNull()) {
        AbstractThing* ship = nullptr;
        if (!myShipId.IsNull() && TheLocalUniverse().GetPointer(myShipId, &ship)) {
            // A person's controller that left the ship (a playback the
            // player took over) must not be called again.
            BaseController* controller = ship->GetMyController();
            shipController = controller && controller->IsHuman() ? controller : nullptr;
        }
    }
    if (myShipId.IsNull()) {
        shipController = nullptr;
        return false;
    }
    return shipController != nullptr;
}

// Opens a round of input: the local universe stays selected until EndUserInput, even when no
// controller is found.
void MeridanePlayer::BeginUserInput() {
    TheMultiverse().SelectLocalUniverse();
    if (RefreshController())
        shipController->BeginUserInput();
}

void MeridanePlayer::ProcessUserInput(const GenericInputEvent* input) {
    // A dead player's ship burns on a while under the red: its keys would
    // still open gates, eject and steer it. They reach no one until the new
    // ship flies.
    if (!alive || !RefreshController())
        return;
    BaseController* newController = shipController;
    ASSERT(newController);
    newController->ProcessUserInput(input);
}

// The controller is called before the selection is cleared, so it still runs with the current
// universe in place.
void MeridanePlayer::EndUserInput() {
    if (RefreshController())
        shipController->EndUserInput();
    if (Multiverse* multiverse = TheMultiversePtr())
        multiverse->ClearCurrentUniverse();
}

// Only posts the request, whether or not this player is local.
void MeridanePlayer::ResetUserInput() { Post(userPoster, USER_MSG_RESET_INPUT); }
