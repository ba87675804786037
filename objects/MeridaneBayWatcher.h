#pragma once
// The central station's bay watcher. The station launches its fighters
// through sets of bays: one set watcher per set holds the set's squadrons and
// launches them through its own bays in turn, staying on one bay until it is
// busy; the second bay of a set starts its launches a little after the first.
// Docking goes through a generic watcher of its own.
#include <memory>

#include "objects/BayWatcher.h"

constexpr int NUMBER_OF_CORRIN_BAYS = 4;

class MeridaneCorrinBayWatcher : public GenericBayWatcher {
public:
    MeridaneCorrinBayWatcher(int numSquadrons, int squadronLimit)
        : GenericBayWatcher(numSquadrons, squadronLimit), currentBay(0) {}
    MeridaneCorrinBayWatcher(const MeridaneCorrinBayWatcher& other) = default;
    explicit MeridaneCorrinBayWatcher(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~MeridaneCorrinBayWatcher() override = default;
    bool RegisterBay(ShipBay* newBay) override;
    void Write(DataBuffer* buffer) const override;
    BayWatcher* Clone() const override { return new MeridaneCorrinBayWatcher(*this); }
    int ChooseBay() override;

    int GetCurrentBay() const { return currentBay; }

private:
    int32_t currentBay;
};

class MeridaneBayWatcher : public BayWatcher {
public:
    MeridaneBayWatcher(int numSquadrons, int squadronLimit);
    MeridaneBayWatcher(const MeridaneBayWatcher& other);
    explicit MeridaneBayWatcher(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~MeridaneBayWatcher() override;
    bool AddShipById(const ObjId& id) override;
    bool AddShip(Ship* ship) override;
    bool LaunchSquadron(int squadronId) override;
    bool LaunchAll() override;
    bool LaunchShip(const ObjId& id) override;
    void Update() override;
    ObjId DockShip(const ObjId& shipId) override;
    bool IsInLaunchLane(const LocationThing* ship) override { return genericWatcher->IsInLaunchLane(ship); }
    bool IsShipInBay(const ObjId& id) override { return genericWatcher->IsShipInBay(id); }
    bool RegisterBay(ShipBay* newBay) override;
    void SetNumSquadrons(int n) override;
    void SetSquadronLimit(int n) override;
    void Write(DataBuffer* buffer) const override;
    void Reset() override;
    void MoveSquadronOf(int squadronId, std::vector<Ship*>* dest) override;
    void MoveAllShips(std::vector<Ship*>* list) override;
    BayWatcher* Clone() const override { return new MeridaneBayWatcher(*this); }
    bool FindShip(const ObjId& id, int* squadIndex) override;
    ShipBay* DockingBayOf(const ObjId& shipId) override { return genericWatcher->DockingBayOf(shipId); }

    MeridaneCorrinBayWatcher& SetWatcher(int set) { return *bayWatchers[set]; }
    GenericBayWatcher& DockingWatcher() { return *genericWatcher; }

private:
    std::unique_ptr<GenericBayWatcher> genericWatcher;
    std::unique_ptr<MeridaneCorrinBayWatcher> bayWatchers[NUMBER_OF_CORRIN_BAYS];
};
