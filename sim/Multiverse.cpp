/*
 * Runs one game's player universes in lock-step and gives the rest of the simulation access to
 * them. In each cycle, Process exchanges and runs the players' actions, Update and Generate carry
 * the universes through their phases, and Finish collects outgoing actions and advances the cycle
 * counters. The local universe starts alone and stays the messenger's cycle delay ahead of the
 * others, so most steps first ask AllUniversesRun which universes take part. The shared state is
 * curUniverse: a phase sets it before touching a universe and clears it at the end, and the
 * accessors at the bottom resolve through it.
 */
#include "sim/Multiverse.h"

#include "ai/behaviors/AIBehaviorDatabase.h"
#include "foundation/AssertAs.h"
#include "foundation/Constants.h"
#include "foundation/DataBuffer.h"
#include "foundation/RandomNumberGenerator.h"
#include "foundation/RiffDataBuffer.h"
#include "foundation/Trace.h"
#include "net/ActionExchange.h"
#include "net/Messenger.h"
#include "objects/controllers/BaseController.h"
#include "sim/Action.h"
#include "foundation/ThreadMessageTypes.h"
#include "sim/AppNotices.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "world/NearbyInfo.h"

namespace {

// A borrowed pointer: InstallMultiverse only stores it, and nothing here deletes the object behind
// it.
Multiverse* theMultiverse = nullptr;

// Requesters in hyperspace mark what lies within this distance.
constexpr double HYPERSPACE_HEADS_UP_DISTANCE = 25000;
// 960 cycles a minute is 16 a second.
constexpr int GAME_CYCLES_PER_MINUTE = 960;

} // namespace

// The table is laid out as one row of 200 tags per exact type, so type 22 with tag 5 is byte 22 x
// 200 + 5 = 4405.
bool HeadsUpTable::IsMarked(int exactType, uint32_t physicalTag) const {
    // Both indices are checked separately because a tag of 200 would otherwise land in the next
    // type's row instead of outside the array.
    if (exactType < 0 || exactType >= EXACT_TYPES || physicalTag >= uint32_t(PHYSICAL_TAGS))
        return false;
    return present[exactType * PHYSICAL_TAGS + physicalTag] != 0;
}

// --- Multiverse ----------------------------------------------------------

void Multiverse::SeedNewGame() { SetRandomSeed(GAME_SEED); }

Multiverse::Multiverse() { InitStartPositions(); }

// A derived class's destructor has already run by now, so MultiverseMelee's universes are gone
// before the behaviour lists they select from are deactivated.
Multiverse::~Multiverse() {
    headsUpList.RemoveAll();
    if (ownsBehaviorLists)
        AIBehaviorDatabase::Deactivate();
}

// Spreads the slots along a diagonal: the base point moves 100 units along x, y and z in turn and
// keeps what it has gained. For i = 4 it stands at DEFAULT_VECTOR plus (200, 200, 100). Each slot
// then gets a random offset of at most h on each axis, which does not move the base point.
void Multiverse::InitStartPositions() {
    RandomNumberGenerator random(30, 2000, 30000);
    const Vector3d<double> h = Vector3d<double>(100, 100, 100) - DEFAULT_VECTOR;
    Vector3d<double> b = DEFAULT_VECTOR;
    for (int i = 0; i < START_POSITIONS; ++i) {
        switch (i % 3) {
        case 0: b.x += 100; break;
        case 1: b.y += 100; break;
        default: b.z += 100; break;
        }
        // The draws are separate statements in the order z, y, x. As constructor arguments their
        // order would be up to the compiler, and programs could then disagree on the positions.
        const double rz = random.RandomRange(-h.z, h.z);
        const double ry = random.RandomRange(-h.y, h.y);
        const double rx = random.RandomRange(-h.x, h.x);
        startPositions[i] = b + Vector3d<double>(rx, ry, rz);
    }
}

Vector3d<double> Multiverse::GetStartPosition(int index, int ordinal) const {
    // Wraps any index into the table, negative ones too, since % keeps the sign: 53 gives slot 3,
    // and -1 gives (-1 + 50) % 50 = 49.
    const int slot = ((index % START_POSITIONS) + START_POSITIONS) % START_POSITIONS;
    // The ordinal shifts the point by whole multiples of DEFAULT_VECTOR, starting at one for
    // ordinal 0, so different ordinals of one slot are spaced apart.
    return startPositions[slot] + DEFAULT_VECTOR * double(ordinal + 1);
}

void Multiverse::AddHeadsUpRequester(const ObjId& requester) { ASSERT(headsUpList.AddToEnd(requester)); }

std::unique_ptr<HeadsUpTable> Multiverse::MakeHeadsUpTable() {
    auto table = std::make_unique<HeadsUpTable>();
    std::fill(std::begin(table->present), std::end(table->present), 0);
    return table;
}

// Answers all waiting requests with a single table. The requests are dropped only after
// HeadsUpRequest has read them, and a call without new ones posts nothing.
void Multiverse::ProcessHeadsUp() {
    if (!HasHeadsUpRequests())
        return;
    std::unique_ptr<HeadsUpTable> table = MakeHeadsUpTable();
    HeadsUpRequest(table.get());
    AppNotices::Post(APP_MSG_HEADS_UP, table.get(), sizeof(HeadsUpTable), int(sizeof(HeadsUpTable)), 1);
    forcedHeadsUp = false;
    if (!headsUpList.IsEmpty())
        headsUpList.RemoveAll();
}

// Marks what the local universe needs shown. It ends with no universe current instead of restoring
// an earlier one, so it belongs between phases.
void Multiverse::HeadsUpRequest(HeadsUpTable* table) {
    SelectLocalUniverse();
    PlayerUniverse& universe = CurrentUniverse();
    if (forcedHeadsUp) {
        int region = 0;
        // The result is not needed: without a ship this still answers the last region known, and
        // that region is then marked.
        GetPlayerSpaceRegion(&region);
        if (region > INVALID_SPACE_REGION && region < NUMBER_OF_SPACE_REGIONS)
            universe.GetSpaceRegion(region).PropagateTags(table);
    }
    // Slot 0 ends a walk through the table; the nearby list below is walked the same way.
    for (uint16_t slot = headsUpList.GetFirst(); slot != 0; slot = headsUpList.GetNext(slot)) {
        LocationThing* requester = nullptr;
        universe.GetPointer(headsUpList.GetItem(slot), &requester);
        ASSERT(requester);
        // A requester in a normal region has the whole region marked. Region 0 is hyperspace,
        // where only the things near the requester count.
        if (requester->GetSpaceRegionId() != 0) {
            universe.GetSpaceRegion(requester->GetSpaceRegionId()).PropagateTags(table);
            continue;
        }
        NearbyList* nearby = nullptr;
        requester->FindNearbyObjects(HYPERSPACE_HEADS_UP_DISTANCE, &nearby);
        for (uint16_t n = nearby ? nearby->GetFirst() : 0; n != 0; n = nearby->GetNext(n)) {
            LocationThing* thing = nullptr;
            universe.GetPointer(nearby->GetItem(n).id, &thing);
            ASSERT(thing);
            SpaceRegion::PropagateTag(thing, table);
        }
    }
    ClearCurrentUniverse();
}

// --- MultiverseMelee -----------------------------------------------------

MultiverseMelee::MultiverseMelee(int numPlayers, int localPlayerNum)
    : universeCount(numPlayers), localPlayerNum(localPlayerNum) {
    // The player count lies below MAX_PLAYERS: 15 players at most.
    ASSERT(numPlayers >= 0 && numPlayers < MAX_PLAYERS);
    ASSERT(localPlayerNum < numPlayers && localPlayerNum >= 0);
    DebugTrace("Multiverse()\n");
    networked = IsNetworkActive();
    // Each universe selects its ships' behaviours from a copy of its own.
    AIBehaviorDatabase::Activate(numPlayers);
    // Without this mark ~Multiverse would not undo the Activate above.
    AdoptBehaviorLists();
}

MultiverseMelee::~MultiverseMelee() { DestroyUniverses(); }

void MultiverseMelee::DestroyUniverses() {
    // This comes before the fields are reset, because dropping makes each universe current in turn
    // and would otherwise leave curUniverse set.
    DropUniverses();
    universeCount = 0;
    curUniverse = INVALID_UNIVERSE;
    localUniverse = INVALID_UNIVERSE;
}

// Creates the array on first use and keeps ownership; the universe built on it receives only the
// pointer.
ObjectArray* MultiverseMelee::GetObjectArray(int playerUniverse) {
    ASSERT(playerUniverse >= 0);
    ASSERT(playerUniverse < universeCount);
    if (!objectArrays[playerUniverse])
        objectArrays[playerUniverse] = std::make_unique<ObjectArray>(playerUniverse);
    return objectArrays[playerUniverse].get();
}

void MultiverseMelee::BuildUniverses() {
    for (int i = 0; i < universeCount; ++i)
        if (!universes[i])
            universes[i] = std::make_unique<PlayerUniverse>(GetObjectArray(i), i == localPlayerNum, i, universeCount);
    localUniverse = localPlayerNum;
}

void MultiverseMelee::SetCurrentUniverse(int universe) {
    // Called only for its asserts, that the index is in range and the universe is built.
    GetUniverse(universe);
    curUniverse = universe;
}

// Ten minutes become 9600 cycles. Zero or a negative number switches the limit off.
void MultiverseMelee::SetTimeLimit(int minutes) {
    timeLimitActive = minutes > 0;
    timeLimitCycles = timeLimitActive ? minutes * GAME_CYCLES_PER_MINUTE : 0;
}

const PlayerUniverse& MultiverseMelee::CurrentUniverseConst() const {
    ASSERT(curUniverse != INVALID_UNIVERSE);
    return *universes[curUniverse];
}

// Asserts between phases, when no universe is current; code that may run then asks
// HasCurrentUniverse first.
PlayerUniverse& MultiverseMelee::CurrentUniverse() {
    ASSERT(curUniverse != INVALID_UNIVERSE);
    return *universes[curUniverse];
}

const PlayerUniverse& MultiverseMelee::LocalUniverseConst() const {
    ASSERT(localUniverse != INVALID_UNIVERSE);
    return *universes[localUniverse];
}

PlayerUniverse& MultiverseMelee::LocalUniverse() {
    ASSERT(localUniverse != INVALID_UNIVERSE);
    return *universes[localUniverse];
}

PlayerUniverse& MultiverseMelee::GetUniverse(int i) {
    ASSERT(i >= 0 && i < universeCount);
    ASSERT(universes[i] != NULL);
    return *universes[i];
}

bool MultiverseMelee::IsPlayerShip(const ObjId& id) {
    // A null id names no ship, not even that of a player who has none.
    if (id.IsNull())
        return false;
    for (int i = 0; i < universeCount; ++i) {
        const MeridanePlayer* player = GetUniverse(i).GetLocalPlayerConst();
        // Stays null when the universe has no such player record, and then cannot match, as a null
        // id was turned away above.
        ObjId ship = nullId;
        if (player)
            player->GetPlayerShipId(&ship);
        if (ship == id)
            return true;
    }
    return false;
}

// Read from player i's own universe, which for a remote player runs the cycle delay behind the
// local one.
int MultiverseMelee::GetPlayerScore(int i) { return GetUniverse(i).GetOwnerPlayer().GetOwnKills(); }

// With a cycle delay of 4 this is false while the local universe is at cycles 0 to 3. From cycle 4
// on the others run too, starting at their cycle 0.
bool MultiverseMelee::AllUniversesRun() { return LocalUniverse().GameCycle() >= TheMessenger().GetCycleDelay(); }

// Needs curUniverse set by the caller, since the actions run on that universe in list order.
void MultiverseMelee::RunActions(ActionIterator list) {
    PlayerUniverse* universe = universes[curUniverse].get();
    for (list.First(); !list.IsDone(); list.Next())
        list.CurrentAction().Run(universe);
}

void MultiverseMelee::RunPendingActions(ActionIterator list) { RunActions(list); }

// Runs one universe's share of the actions for its present cycle, either the immediate ones or the
// internal and external ones. With a delay of 4 and the local universe at cycle 10, the others are
// at 6: the local universe runs its own player's lists of cycle 10 and the others' of cycle 6,
// while a remote universe runs its own player's lists of cycle 6 and the others' of cycle 2.
void MultiverseMelee::RunLists(int u, bool immediate) {
    Messenger& messenger = TheMessenger();
    const int d = messenger.GetCycleDelay();
    const int c = universes[u]->GameCycle();
    curUniverse = u;
    if (!AllUniversesRun()) {
        // During the local universe's head start the others stand still, and only the local
        // player's own actions run.
        if (!universes[u]->IsLocal())
            return;
        const int l = LocalUniverse().GetPlayerNum();
        if (immediate) {
            RunActions(messenger.GetImmediateActions(l, c));
        } else {
            RunActions(messenger.GetInternalActions(l, c));
            RunActions(messenger.GetExternalActions(l, c));
        }
        return;
    }
    // Players are taken by number, not the universe's own player first, so every program applies
    // the same sequence to universe u.
    for (int p = 0; p < universeCount; ++p) {
        if (p == u) {
            if (immediate) {
                RunActions(messenger.GetImmediateActions(p, c));
            } else {
                RunActions(messenger.GetInternalActions(p, c));
                RunActions(messenger.GetExternalActions(p, c));
            }
        } else if (c >= d) {
            // The enclosing test keeps c - d from going negative: in its first d cycles a universe
            // has no actions of other players due.
            if (immediate) {
                RunPendingActions(messenger.GetImmediateActions(p, c - d));
            } else {
                RunPendingActions(messenger.GetInternalActions(p, c - d));
                RunPendingActions(messenger.GetExternalActions(p, c - d));
            }
        }
    }
}

void MultiverseMelee::Process() {
    const int d = TheMessenger().GetCycleDelay();
    // The local universe runs on for the cycle delay past the limit so that the others reach it.
    // With a limit of 9600 and a delay of 4, the last cycle run is 9604 locally and 9600
    // elsewhere.
    if (timeLimitActive && timeLimitCycles + d < LocalUniverse().GameCycle())
        return;
    TheMessenger().ExchangeCycle();
    // Two passes: immediate actions start only when every universe has run its internal and
    // external ones.
    for (int u = 0; u < universeCount; ++u)
        RunLists(u, false);
    for (int u = 0; u < universeCount; ++u)
        RunLists(u, true);
    curUniverse = INVALID_UNIVERSE;
}

void MultiverseMelee::Update() {
    if (!AllUniversesRun()) {
        curUniverse = localUniverse;
        LocalUniverse().Update();
    } else {
        for (int u = 0; u < universeCount; ++u) {
            curUniverse = u;
            universes[u]->Update();
        }
    }
    curUniverse = INVALID_UNIVERSE;
}

void MultiverseMelee::Generate() {
    // Done once per call, not once per universe, so that the phases advance at the same pace for
    // any number of players.
    BaseController::AdvanceSamplePhases();
    if (!AllUniversesRun()) {
        curUniverse = localUniverse;
        LocalUniverse().Generate();
    } else {
        for (int u = 0; u < universeCount; ++u) {
            curUniverse = u;
            universes[u]->Generate();
        }
    }
    curUniverse = INVALID_UNIVERSE;
}

void MultiverseMelee::Finish() {
    curUniverse = INVALID_UNIVERSE;
    // Collected before the counters move, while the universes still stand at the cycle just run.
    TheMessenger().CollectOutgoingActions();
    // Tested once, before any counter changes. The call that takes the local universe from delay -
    // 1 to delay therefore leaves the others at 0, which fixes the distance between them for the
    // rest of the game.
    if (!AllUniversesRun()) {
        LocalUniverse().IncrementGameCycle();
    } else {
        for (int u = 0; u < universeCount; ++u)
            universes[u]->IncrementGameCycle();
    }
    // The first cycle of a game builds its world.
    if (LocalUniverse().GameCycle() == 1)
        for (int u = 0; u < universeCount; ++u)
            Dump("Universe %d holds %d things after the first cycle\n", u, universes[u]->GetObjectCount());
    // Sound follows the local universe only, the one the player at this machine is in.
    LocalUniverse().UpdateSound();
}

// True while the next cycle may not run: a packet is missing, a player is absent before the last
// cycles, or the time is up.
bool MultiverseMelee::MustWait() {
    if (IsNetworked()) {
        const ActionExchange* exchange = ActionExchange::Installed();
        if (!exchange || exchange->MissedPacket())
            return true;
        // In the last cycles of a timed game the program that reached the
        // limit first stops and leaves while the others, up to the cycle
        // delay behind, still hold its packets to the end: they play on to
        // the same last cycle, so that every program ends alike and for the
        // time. A packet that does not come stops them all the same.
        const bool lastCycles = timeLimitActive && LocalUniverse().GameCycle() >= timeLimitCycles;
        if (exchange->RemotePlayerCount() != UniverseCount() - 1 && !lastCycles)
            return true;
    }
    if (!timeLimitActive)
        return false;
    // The same bound as in Process, so waiting begins exactly where Process stops running cycles,
    // and it stays true from then on.
    return timeLimitCycles + TheMessenger().GetCycleDelay() < LocalUniverse().GameCycle();
}

void MultiverseMelee::WriteRegionObjects(DataBuffer* data, int id) {
    ASSERT(data != NULL);
    ASSERT(id > INVALID_SPACE_REGION && id < NUMBER_OF_SPACE_REGIONS);
    // The call ends by clearing curUniverse, so inside a phase it would take the current universe
    // away from the code still running; the other region writers hold to the same rule.
    ASSERT(curUniverse == INVALID_UNIVERSE);
    curUniverse = localUniverse;
    LocalUniverse().WriteRegionObjects(data, id);
    curUniverse = INVALID_UNIVERSE;
}

void MultiverseMelee::WriteRegionHeader(DataBuffer* data, int id) {
    ASSERT(data != NULL);
    ASSERT(id > INVALID_SPACE_REGION && id < NUMBER_OF_SPACE_REGIONS);
    ASSERT(curUniverse == INVALID_UNIVERSE);
    curUniverse = localUniverse;
    LocalUniverse().WriteRegionHeader(data, id);
    curUniverse = INVALID_UNIVERSE;
}

void MultiverseMelee::WriteRegionSummaries(RiffDataBuffer* data) {
    ASSERT(curUniverse == INVALID_UNIVERSE);
    curUniverse = localUniverse;
    LocalUniverse().WriteRegionSummaries(data);
    curUniverse = INVALID_UNIVERSE;
}

void MultiverseMelee::ResortAllRegions() {
    for (int u = 0; u < universeCount; ++u) {
        // Each universe is made current while it sorts, so code reached from there finds its own
        // universe.
        curUniverse = u;
        universes[u]->ResortRegions();
    }
    curUniverse = INVALID_UNIVERSE;
}

// Restores the universe that was current, unlike the region writers, so it can also be called
// while a phase is running.
uint32_t MultiverseMelee::UniverseChecksum(int i, ChecksumParts* parts) {
    const int previous = curUniverse;
    curUniverse = i;
    const uint32_t sum = GetUniverse(i).Checksum(parts);
    curUniverse = previous;
    return sum;
}

// --- Accessors -----------------------------------------------------------

void InstallMultiverse(Multiverse* multiverse) { theMultiverse = multiverse; }

Multiverse& TheMultiverse() {
    ASSERT_AS(theMultiverse, "TheSim().GetMultiverse()");
    return *theMultiverse;
}

Multiverse* TheMultiversePtr() { return theMultiverse; }

PlayerUniverse& TheCurrentUniverse() { return TheMultiverse().CurrentUniverse(); }

PlayerUniverse* TheCurrentUniversePtr() {
    // Asks before fetching, because CurrentUniversePtr goes through CurrentUniverse and would
    // assert when none is current.
    return theMultiverse && theMultiverse->HasCurrentUniverse() ? theMultiverse->CurrentUniversePtr() : nullptr;
}

PlayerUniverse& TheLocalUniverse() { return TheMultiverse().LocalUniverse(); }

PlayerUniverse* TheLocalUniversePtr() {
    return theMultiverse && theMultiverse->HasLocalUniverse() ? theMultiverse->LocalUniversePtr() : nullptr;
}

MeridanePlayer& TheLocalPlayer() { return TheLocalUniverse().GetLocalPlayer(); }

MeridanePlayer* TheLocalPlayerPtr() {
    PlayerUniverse* local = TheLocalUniversePtr();
    return local ? &local->GetLocalPlayer() : nullptr;
}

// Changes with the phase: while universe u is being worked on this is player u, whereas
// TheLocalPlayer stays with the local universe.
MeridanePlayer& TheCurrentPlayer() { return TheCurrentUniverse().GetOwnerPlayer(); }
