/*
 * Files held ships by squadron in a fixed set of lists, and launches or docks them through
 * registered bays. A ship comes in through AddShip, which finds or opens its squadron's list, and
 * goes out through LaunchShip or LaunchSquadron, which take it off the list and queue it at the
 * launching bay with the shortest queue. `fightersInSquadron` runs parallel to `shipList`, so both
 * must change together. A list belongs to the squadron of its first ship, and an empty one to
 * none. Bays must be registered before anything can launch or dock.
 */
#include "objects/BayWatcher.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "objects/ShipBay.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"

// ---- BayWatcher ----

BayWatcher::BayWatcher(int numSquadrons, int squadronLimit)
    : numSquadrons(numSquadrons), numValidSquadrons(0), squadronLimit(squadronLimit), fightersInSquadron{} {}

BayWatcher::BayWatcher(const BayWatcher& other)
    : numSquadrons(other.numSquadrons), numValidSquadrons(other.numValidSquadrons),
      squadronLimit(other.squadronLimit) {
    std::memcpy(fightersInSquadron, other.fightersInSquadron, sizeof fightersInSquadron);
    // The ships are cloned, not shared, because each watcher's destructor deletes what its lists
    // hold.
    for (int i = 0; i < MAX_SQUADRONS; ++i)
        for (const Ship* ship : other.shipList[i]) shipList[i].push_back(CloneHeldShip(*ship));
}

// Reads in the order Write puts out: three words, the block of counts, then each list with its own
// count.
BayWatcher::BayWatcher(DataBuffer* buffer) : fightersInSquadron{} {
    buffer->Read(numSquadrons);
    buffer->Read(numValidSquadrons);
    buffer->Read(squadronLimit);
    std::memcpy(fightersInSquadron, buffer->ReadData(sizeof fightersInSquadron), sizeof fightersInSquadron);
    try {
        for (int i = 0; i < MAX_SQUADRONS; ++i) {
            uint32_t count = 0;
            buffer->Read(count);
            // Each list's count is the number of ships it holds.
            if (count != uint32_t(fightersInSquadron[i]))
                throw DataBufferError("a bay watcher counts " + std::to_string(fightersInSquadron[i]) +
                                      " fighters in list " + std::to_string(i) + " that holds " +
                                      std::to_string(count));
            shipList[i] = ReadNestedShips(buffer, count, "a bay watcher");
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, and the vectors
        // would free only their pointers, so the ships of the lists already read are deleted here.
        for (auto& list : shipList)
            for (Ship* ship : list) delete ship;
        throw;
    }
}

BayWatcher::~BayWatcher() {
    for (auto& list : shipList) {
        for (Ship* ship : list) DeleteHeldShip(ship);
        list.clear();
    }
}

// The number can come from a record, so it is clamped before it bounds an index: -1 gives 0, and a
// huge value gives MAX_SQUADRONS.
int BayWatcher::UsableLists() const { return std::clamp(int(numSquadrons), 0, int(MAX_SQUADRONS)); }

bool BayWatcher::AddShipById(const ObjId& id) {
    LocationThing* thing = nullptr;
    if (!TheCurrentUniverse().GetPointer(id, &thing) || thing == nullptr)
        return false;
    auto* ship = dynamic_cast<Ship*>(thing);
    ASSERT_AS(ship, "dynamic_cast<Ship*>(thing)");
    return ship != nullptr && AddShip(ship);
}

// On true the watcher owns the ship and will delete it; on false the ship was not filed by this
// call and the caller keeps its charge of it.
bool BayWatcher::AddShip(Ship* theShip) {
    ASSERT_AS(theShip, "theShip");
    if (!theShip)
        return false;
    int held = -1;
    // Every list is searched, not just the one of the ship's squadron, because a ship filed twice
    // would be deleted twice.
    for (int i = 0; i < MAX_SQUADRONS && held < 0; ++i)
        if (std::find(shipList[i].begin(), shipList[i].end(), theShip) != shipList[i].end()) held = i;
    ASSERT_AS(held < 0, "FindIdReference(theShip->GetId()) == 0");
    if (held >= 0)
        return false;
    theShip->SetLocationFlag1();
    const int index = FindOrAddSquadron(SquadronOf(*theShip));
    if (index == -1 || fightersInSquadron[index] == squadronLimit)
        return false;
    shipList[index].push_back(theShip);
    fightersInSquadron[index] += 1;
    return true;
}

// Looking at the first ship is enough as long as a list holds a single squadron, which AddShip
// keeps up by filing through this lookup. Empty lists are skipped, as they have no first ship to
// ask.
int BayWatcher::FindSquadron(int squadronId) const {
    for (int i = 0; i < MAX_SQUADRONS; ++i)
        if (!shipList[i].empty() && SquadronOf(*shipList[i].front()) == squadronId)
            return i;
    return -1;
}

int BayWatcher::FindOrAddSquadron(int squadronId) {
    const int found = FindSquadron(squadronId);
    if (found != -1)
        return found;
    // Strictly greater: one more attempt is made when both are equal.
    if (numValidSquadrons > numSquadrons)
        return -1;
    numValidSquadrons += 1;
    // The list returned is still empty, so the squadron can be found only once AddShip has pushed
    // its first ship.
    for (int i = 0; i < UsableLists(); ++i)
        if (shipList[i].empty())
            return i;
    return -1;
}

// Answers what AddShip would decide, without touching the squadron count. With a limit of 6, a
// squadron of 5 has room and one of 6 has none; a new squadron needs a limit of at least 1 and an
// empty usable list.
bool BayWatcher::HasRoomFor(const Ship* ship) const {
    const int found = FindSquadron(SquadronOf(*ship));
    if (found != -1)
        return fightersInSquadron[found] < squadronLimit;
    if (numValidSquadrons > numSquadrons || squadronLimit < 1)
        return false;
    for (int i = 0; i < UsableLists(); ++i)
        if (shipList[i].empty())
            return true;
    return false;
}

void BayWatcher::Write(DataBuffer* buffer) const {
    ASSERT_AS(buffer, "buffer");
    buffer->Write(uint32_t(numSquadrons), 4);
    buffer->Write(uint32_t(numValidSquadrons), 4);
    buffer->Write(uint32_t(squadronLimit), 4);
    // The counts go out as raw memory, so the element type and MAX_SQUADRONS are part of the
    // record's layout. Each must equal the list size written below, or the reading constructor
    // refuses the record.
    buffer->WriteData(fightersInSquadron, sizeof fightersInSquadron);
    for (const auto& list : shipList) {
        buffer->Write(uint32_t(list.size()), 4);
        for (const Ship* ship : list) ship->Write(buffer);
    }
}

void BayWatcher::MoveSquadronOf(int squadronId, std::vector<Ship*>* dest) {
    const int retVal = FindSquadron(squadronId);
    ASSERT_AS(retVal != -1, "retVal != -1");
    ASSERT_AS(dest != nullptr, "dest != NULL");
    if (retVal == -1 || dest == nullptr)
        return;
    const size_t initialSize = dest->size();
    const std::vector<Ship*>& src = shipList[retVal];
    // Pointers are copied and the source list stays as it is. The ships remain filed and owned
    // here, so the caller must not delete them.
    dest->insert(dest->end(), src.begin(), src.end());
    ASSERT_AS(dest->size() - initialSize == src.size(), "(dest->GetSize() - initialSize) == src.GetSize()");
}

void BayWatcher::MoveAllShips(std::vector<Ship*>* list) {
    ASSERT_AS(list != nullptr, "list != NULL");
    if (list == nullptr)
        return;
    // Clamped because this count, too, can come from a record and bounds an index into a fixed
    // array.
    const int lists = std::clamp(int(numValidSquadrons), 0, int(MAX_SQUADRONS));
    for (int i = 0; i < lists; ++i) list->insert(list->end(), shipList[i].begin(), shipList[i].end());
}

// ---- GenericBayWatcher ----

GenericBayWatcher::GenericBayWatcher(int numSquadrons, int squadronLimit)
    : BayWatcher(numSquadrons, squadronLimit), shipBays{}, numShipBays(0) {}

// The ships are cloned but the bays are left out: those pointers name bays registered with the
// other watcher, and the copy needs its own registered.
GenericBayWatcher::GenericBayWatcher(const GenericBayWatcher& other)
    : BayWatcher(other), shipBays{}, numShipBays(0) {}

GenericBayWatcher::GenericBayWatcher(DataBuffer* buffer) : BayWatcher(buffer), shipBays{}, numShipBays(0) {}

bool GenericBayWatcher::RegisterBay(ShipBay* newBay) {
    ASSERT_AS(newBay, "newBay");
    if (!newBay || numShipBays == MAX_BAYS)
        return false;
    shipBays[numShipBays++] = newBay;
    return true;
}

bool GenericBayWatcher::HasLaunchingBay() const {
    for (int i = 0; i < numShipBays; ++i)
        if (shipBays[i]->CanLaunch())
            return true;
    return false;
}

// Bays that only dock are passed over: a launch through one would stop the
// game at its first step.
int GenericBayWatcher::ChooseBay() {
    // The comparison is strict, so a tie goes to the bay registered first: launching bays with
    // queues of 2, 1 and 1 give index 1. Without a launching bay the result is -1, which is why
    // callers check HasLaunchingBay before using it as an index.
    int bestBay = -1;
    for (int i = 0; i < numShipBays; ++i)
        if (shipBays[i]->CanLaunch() &&
            (bestBay < 0 || shipBays[i]->GetQueueCount() < shipBays[bestBay]->GetQueueCount()))
            bestBay = i;
    ASSERT_AS(bestBay >= 0 && bestBay < numShipBays, "bestBay >= 0 && bestBay < numShipBays");
    return bestBay;
}

bool GenericBayWatcher::FindShip(const ObjId& id, int* squadIndex) {
    if (numValidSquadrons == 0)
        return false;
    for (int i = 0; i < MAX_SQUADRONS; ++i) {
        // Taking the smaller of the two sizes keeps the index inside the list even if the parallel
        // count disagrees with it.
        const int n = std::min(int(shipList[i].size()), int(fightersInSquadron[i]));
        for (int k = 0; k < n; ++k)
            if (shipList[i][size_t(k)]->GetId() == id) {
                *squadIndex = i;
                return true;
            }
    }
    return false;
}

bool GenericBayWatcher::LaunchShip(const ObjId& shipId) {
    int squadIndex = -1;
    if (!FindShip(shipId, &squadIndex) || !HasLaunchingBay())
        return false;
    const int bay = ChooseBay();
    ASSERT_AS(squadIndex >= 0 && squadIndex < numValidSquadrons && fightersInSquadron[squadIndex] > 0,
              "squadIndex >= 0 && squadIndex < numValidSquadrons && fightersInSquadron[squadIndex] > 0");
    std::vector<Ship*>& list = shipList[squadIndex];
    ASSERT_AS(!list.empty(), "!shipList[squadIndex].IsEmpty()");
    const int n = std::min(int(list.size()), int(fightersInSquadron[squadIndex]));
    for (int k = 0; k < n; ++k) {
        Ship* ship = list[size_t(k)];
        ASSERT_AS(ship != nullptr, "ship != NULL");
        if (ship->GetId() != shipId) continue;
        // The ship leaves the list and the count before the bay gets it. The destructor deletes
        // whatever is still listed, so a ship handed over must not stay behind.
        list.erase(list.begin() + k);
        fightersInSquadron[squadIndex] -= 1;
        shipBays[bay]->QueueLaunch(ship);
        return true;
    }
    return false;
}

bool GenericBayWatcher::LaunchSquadron(int squadronId) {
    if (!HasLaunchingBay())
        return false;
    const int i = FindSquadron(squadronId);
    if (i == -1 || fightersInSquadron[i] == 0)
        return false;
    while (fightersInSquadron[i] > 0 && !shipList[i].empty()) {
        Ship* ship = shipList[i].front();
        // The bay is chosen anew for each ship, so the queue lengths at that moment decide and a
        // squadron can spread over several bays.
        const int bay = ChooseBay();
        shipList[i].erase(shipList[i].begin());
        fightersInSquadron[i] -= 1;
        shipBays[bay]->QueueLaunch(ship);
    }
    // The squadron's list is empty now, so its place in the count is given back for another
    // squadron.
    numValidSquadrons -= 1;
    return true;
}

bool GenericBayWatcher::LaunchAll() {
    if (!HasLaunchingBay())
        return false;
    // Launching empties a list in place and shifts no other, so the index stays good while ships
    // leave. The result is true even when no ship was held; false means that no bay can launch.
    for (int index = 0; index < MAX_SQUADRONS; ++index) {
        if (fightersInSquadron[index] == 0 || shipList[index].empty()) continue;
        const bool launched = LaunchSquadron(SquadronOf(*shipList[index].front()));
        ASSERT_AS(launched, "LaunchSquadron(index)");
    }
    return true;
}

// A docking ship stays in space, owned by its region, until its bay reports
// it inside (the bay then hands it to this watcher). A ship without room in
// the lists, or with no idle bay, is refused and flies on.
ObjId GenericBayWatcher::DockShip(const ObjId& shipId) {
    LocationThing* thing = nullptr;
    if (!TheCurrentUniverse().GetPointer(shipId, &thing) || thing == nullptr)
        return nullId;
    auto* ship = dynamic_cast<Ship*>(thing);
    ASSERT_AS(ship, "dynamic_cast<Ship*>(thing)");
    if (!ship || !HasRoomFor(ship))
        return nullId;
    // The first idle bay that can dock takes the ship, in order of registration. The room test
    // above reserves nothing, so AddShip checks again when the ship is filed.
    for (int i = 0; i < numShipBays; ++i) {
        ShipBay* bay = shipBays[i];
        if (bay->IsActive() || !bay->CanDock()) continue;
        bay->DockShip(shipId);
        return bay->GetId();
    }
    return nullId;
}

ShipBay* GenericBayWatcher::DockingBayOf(const ObjId& shipId) {
    // Without this test a null id would match an active docking bay whose own ship id is null.
    if (shipId.IsNull())
        return nullptr;
    for (int i = 0; i < numShipBays; ++i)
        if (shipBays[i]->GetBaySetting() == DOCKING_BAY_SETTING && shipBays[i]->IsActive() &&
            shipBays[i]->GetShipId() == shipId)
            return shipBays[i];
    return nullptr;
}

// This asks the bays alone: a ship already filed in the lists is found by FindShip instead.
bool GenericBayWatcher::IsShipInBay(const ObjId& id) {
    for (int i = 0; i < numShipBays; ++i)
        if (shipBays[i]->IsShipInBay(id))
            return true;
    return false;
}

// One bay that claims the ship settles it, and with no bays registered the answer is false.
bool GenericBayWatcher::IsInLaunchLane(const LocationThing* ship) {
    for (int i = 0; i < numShipBays; ++i)
        if (shipBays[i]->IsInLaunchLane(ship))
            return true;
    return false;
}
