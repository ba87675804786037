#pragma once
// A carrier's fighters aboard. A bay watcher holds the ships of up to four
// squadrons, decides which of the carrier's bays a ship launches from or
// docks in, and hands the ship to that bay. Capital ships have a
// `GenericBayWatcher`; the station's watchers build on both classes.
//
// Every ship has exactly one owner: a ship in a squadron list belongs to the
// watcher (which deletes it, and releases its id, when it goes); a ship
// queued for launch belongs to its bay; a docking ship stays in space, owned
// by its region, until its bay reports it inside.
#include <cstdint>
#include <vector>

#include "objects/BayShip.h"
#include "world/ObjId.h"

class DataBuffer;
class LocationThing;
class ShipBay;

class BayWatcher {
public:
    static constexpr int MAX_SQUADRONS = 4;

    BayWatcher(int numSquadrons, int squadronLimit);
    // Clones every held ship into the list of the same index.
    BayWatcher(const BayWatcher& other);
    // The record; refused whole (DataBufferError) when its counts disagree
    // with the ships it holds or a ship record is bad.
    explicit BayWatcher(DataBuffer* buffer);
    BayWatcher& operator=(const BayWatcher&) = delete;

    // ---- The watchers' operations, in slot order. ----
    virtual ~BayWatcher();
    virtual bool AddShipById(const ObjId& id);
    virtual bool AddShip(Ship* theShip);
    virtual bool LaunchSquadron(int squadronId) = 0;
    virtual bool LaunchAll() = 0;
    virtual bool LaunchShip(const ObjId& shipId) = 0;
    virtual void Update() {}
    virtual ObjId DockShip(const ObjId& shipId) = 0;
    virtual bool AcceptsShip(Ship* /*ship*/) { return true; }
    virtual bool IsInLaunchLane(const LocationThing* ship) = 0;
    virtual bool IsShipInBay(const ObjId& id) = 0;
    virtual bool RegisterBay(ShipBay* newBay) = 0;
    virtual void SetNumSquadrons(int n) { numSquadrons = n; }
    virtual void SetSquadronLimit(int n) { squadronLimit = n; }
    virtual void Write(DataBuffer* buffer) const;
    virtual void Reset() {}
    virtual void MoveSquadronOf(int squadronId, std::vector<Ship*>* dest);
    virtual void MoveAllShips(std::vector<Ship*>* list);
    virtual BayWatcher* Clone() const = 0;
    virtual bool FindShip(const ObjId& id, int* squadIndex) = 0;
    virtual int FindSquadron(int squadronId) const;
    virtual int FindOrAddSquadron(int squadronId);
    // The registered bay that a docking ship is expected in; null when none.
    virtual ShipBay* DockingBayOf(const ObjId& /*shipId*/) { return nullptr; }

    // Whether a docking ship would find its place in a list: its squadron's
    // list with room, or a list still free. Changes nothing.
    bool HasRoomFor(const Ship* ship) const;

    int GetNumSquadrons() const { return numSquadrons; }
    int GetNumValidSquadrons() const { return numValidSquadrons; }
    int GetSquadronLimit() const { return squadronLimit; }
    int GetFightersInSquadron(int index) const { return fightersInSquadron[index]; }
    const std::vector<Ship*>& GetShipList(int index) const { return shipList[index]; }
    // The number of lists the watcher may use, within the four it has.
    int UsableLists() const;

protected:
    std::vector<Ship*> shipList[MAX_SQUADRONS];
    int32_t numSquadrons;
    int32_t numValidSquadrons;
    int32_t squadronLimit;
    int32_t fightersInSquadron[MAX_SQUADRONS];
};

class GenericBayWatcher : public BayWatcher {
public:
    static constexpr int MAX_BAYS = 10;

    GenericBayWatcher() : GenericBayWatcher(0, 0) {}
    GenericBayWatcher(int numSquadrons, int squadronLimit);
    // Copies and read watchers start without bays: the bays register again
    // as they are attached to the copied or read carrier.
    GenericBayWatcher(const GenericBayWatcher& other);
    explicit GenericBayWatcher(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    bool LaunchSquadron(int squadronId) override;
    bool LaunchAll() override;
    bool LaunchShip(const ObjId& shipId) override;
    ObjId DockShip(const ObjId& shipId) override;
    bool IsInLaunchLane(const LocationThing* ship) override;
    bool IsShipInBay(const ObjId& id) override;
    bool RegisterBay(ShipBay* newBay) override;
    BayWatcher* Clone() const override { return new GenericBayWatcher(*this); }
    bool FindShip(const ObjId& id, int* squadIndex) override;
    ShipBay* DockingBayOf(const ObjId& shipId) override;

    // The registered launching bay whose launch queue is shortest (the first
    // of equals).
    virtual int ChooseBay();
    // Whether a registered bay can launch; launches without one do nothing.
    bool HasLaunchingBay() const;

    int GetNumShipBays() const { return numShipBays; }
    ShipBay* GetShipBay(int index) const { return shipBays[index]; }

protected:
    ShipBay* shipBays[MAX_BAYS];
    int32_t numShipBays;
};
