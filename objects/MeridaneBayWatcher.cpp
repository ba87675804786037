/*
 * Shares the station's ships and bays out among several bay sets, with a generic watcher beside
 * them for docking. A bay's set id decides which set it joins, and a ship joins the set that
 * already holds its squadron, or else the first that accepts it. Launches and searches ask the
 * watchers in turn and stop at the first that succeeds. Within a set, bays are chained for timing
 * and used in rotation. Buffers hold the base, the generic watcher and then the sets, and reading
 * must keep that order.
 */
#include "objects/MeridaneBayWatcher.h"

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "objects/ShipBay.h"

// ---- MeridaneCorrinBayWatcher ----

MeridaneCorrinBayWatcher::MeridaneCorrinBayWatcher(DataBuffer* buffer) : GenericBayWatcher(buffer) {
    // Follows the base's data, as in Write; ChooseBay checks the range before the number is used.
    buffer->Read(currentBay);
}

void MeridaneCorrinBayWatcher::Write(DataBuffer* buffer) const {
    GenericBayWatcher::Write(buffer);
    buffer->Write(uint32_t(currentBay), 4);
}

// Ties each bay after the first to the one registered before it. This relies on the base having
// appended newBay: for the third bay numShipBays is 3, so index 1 is its predecessor.
bool MeridaneCorrinBayWatcher::RegisterBay(ShipBay* newBay) {
    const bool registered = GenericBayWatcher::RegisterBay(newBay);
    if (registered && numShipBays > 1) {
        newBay->SetSyncBay(shipBays[numShipBays - 2]->GetId());
        newBay->SetSyncInterval(ShipBay::STATION_SYNC_INTERVAL);
    }
    return registered;
}

// One bay until it is busy, then the next of the set, round the set. A
// bay number read back from a record that the set no longer has starts
// again from the first.
int MeridaneCorrinBayWatcher::ChooseBay() {
    ASSERT_AS(numShipBays > 0, "numShipBays > 0");
    if (numShipBays <= 0)
        return -1;
    if (currentBay < 0 || currentBay >= numShipBays) currentBay = 0;
    // Moves on by one bay at most, without testing the bay it lands on. In a set of three, a busy
    // bay 2 gives bay 0, even if that is busy too.
    if (shipBays[currentBay]->IsActive()) currentBay = (currentBay + 1) % numShipBays;
    return currentBay;
}

// ---- MeridaneBayWatcher ----

MeridaneBayWatcher::MeridaneBayWatcher(int numSquadrons, int squadronLimit)
    : BayWatcher(numSquadrons, squadronLimit), genericWatcher(std::make_unique<GenericBayWatcher>(0, 0)) {
    // Every set gets the full numbers, not a share of them: with one squadron of seven, each set
    // can take its own squadron of seven. The generic watcher starts with none.
    for (auto& set : bayWatchers) set = std::make_unique<MeridaneCorrinBayWatcher>(numSquadrons, squadronLimit);
}

MeridaneBayWatcher::MeridaneBayWatcher(const MeridaneBayWatcher& other)
    : BayWatcher(other),
      genericWatcher(static_cast<GenericBayWatcher*>(other.genericWatcher->Clone())) {
    // Each set is cloned, so the copy shares no watcher with the original.
    for (int i = 0; i < NUMBER_OF_CORRIN_BAYS; ++i)
        bayWatchers[i].reset(static_cast<MeridaneCorrinBayWatcher*>(other.bayWatchers[i]->Clone()));
}

MeridaneBayWatcher::MeridaneBayWatcher(DataBuffer* buffer)
    : BayWatcher(buffer), genericWatcher(std::make_unique<GenericBayWatcher>(buffer)) {
    for (auto& set : bayWatchers) set = std::make_unique<MeridaneCorrinBayWatcher>(buffer);
}

MeridaneBayWatcher::~MeridaneBayWatcher() {
    genericWatcher.reset();
    for (auto& set : bayWatchers) set.reset();
}

void MeridaneBayWatcher::Write(DataBuffer* buffer) const {
    BayWatcher::Write(buffer);
    genericWatcher->Write(buffer);
    for (const auto& set : bayWatchers) set->Write(buffer);
}

// The set id is used directly as the index. A null bay or an id past the last set is refused with
// false, and the generic watcher is not tried.
bool MeridaneBayWatcher::RegisterBay(ShipBay* newBay) {
    ASSERT_AS(newBay && newBay->GetSetId() < NUMBER_OF_CORRIN_BAYS, "newBay->GetSetId() < NUMBER_OF_CORRIN_BAYS");
    if (!newBay || newBay->GetSetId() >= NUMBER_OF_CORRIN_BAYS)
        return false;
    return bayWatchers[newBay->GetSetId()]->RegisterBay(newBay);
}

bool MeridaneBayWatcher::AddShip(Ship* ship) {
    ASSERT_AS(ship != nullptr, "ship != NULL");
    if (!ship)
        return false;
    // Keeps a squadron together. If the set holding it cannot take the ship, the answer is false
    // and no other set is tried, so a squadron does not spill into a second set.
    for (auto& set : bayWatchers)
        if (set->FindSquadron(SquadronOf(*ship)) != -1) {
            const bool added = set->AddShip(ship);
            ASSERT_AS(added, "bayWatchers[i]->AddShip(ship)");
            return added;
        }
    // Reached only when no set knows the squadron; the first set to accept the ship becomes its
    // home.
    for (auto& set : bayWatchers)
        if (set->AddShip(ship))
            return true;
    return false;
}

bool MeridaneBayWatcher::AddShipById(const ObjId& id) { return BayWatcher::AddShipById(id); }

// The generic watcher is asked first, so ships it holds can be launched by id; LaunchSquadron and
// LaunchAll ask only the sets.
bool MeridaneBayWatcher::LaunchShip(const ObjId& id) {
    if (genericWatcher->LaunchShip(id))
        return true;
    for (auto& set : bayWatchers)
        if (set->LaunchShip(id))
            return true;
    return false;
}

bool MeridaneBayWatcher::LaunchSquadron(int squadronId) {
    for (auto& set : bayWatchers)
        if (set->LaunchSquadron(squadronId))
            return true;
    return false;
}

// The sets' own results are dropped, so true does not mean that a ship was launched.
bool MeridaneBayWatcher::LaunchAll() {
    for (auto& set : bayWatchers) set->LaunchAll();
    return true;
}

// The station's bays all belong to its sets: unless the station was given
// docking slots and docking bays, a docking ship is refused and flies on.
ObjId MeridaneBayWatcher::DockShip(const ObjId& shipId) { return genericWatcher->DockShip(shipId); }

// Searches the sets only. The index comes from the set that found the ship, and the caller is not
// told which set that was.
bool MeridaneBayWatcher::FindShip(const ObjId& id, int* squadIndex) {
    for (auto& set : bayWatchers)
        if (set->FindShip(id, squadIndex))
            return true;
    return false;
}

// Stops at the first set with the squadron, which is enough because AddShip keeps a squadron in
// one set. If none has it, dest is left as it was.
void MeridaneBayWatcher::MoveSquadronOf(int squadronId, std::vector<Ship*>* dest) {
    for (auto& set : bayWatchers)
        if (set->FindSquadron(squadronId) != -1) {
            set->MoveSquadronOf(squadronId, dest);
            return;
        }
}

void MeridaneBayWatcher::MoveAllShips(std::vector<Ship*>* list) {
    ASSERT_AS(list != nullptr, "list != NULL");
    if (list == nullptr)
        return;
    genericWatcher->MoveAllShips(list);
    for (auto& set : bayWatchers) set->MoveAllShips(list);
}

// Here n applies to each set, while the generic watcher gets one squadron whatever n is. With
// SetSquadronLimit, that makes one squadron of two.
void MeridaneBayWatcher::SetNumSquadrons(int n) {
    genericWatcher->SetNumSquadrons(1);
    for (auto& set : bayWatchers) set->SetNumSquadrons(n);
}

void MeridaneBayWatcher::SetSquadronLimit(int n) {
    genericWatcher->SetSquadronLimit(2);
    for (auto& set : bayWatchers) set->SetSquadronLimit(n);
}

void MeridaneBayWatcher::Update() {
    genericWatcher->Update();
    for (auto& set : bayWatchers) set->Update();
}

// Resets the sets only; the generic watcher takes part in Update but not here.
void MeridaneBayWatcher::Reset() {
    for (auto& set : bayWatchers) set->Reset();
}
