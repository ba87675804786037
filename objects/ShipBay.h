#pragma once
// A launch and docking bay of a carrier: a component with an optional door,
// the queue of ships waiting to be launched through it, and a machine that
// opens the door, puts a ship out through a launch dummy or takes one in,
// closes the door and rests before the next job. The carrier's bay watcher
// decides which ship goes to which bay; a bay registers with that watcher
// when it is attached to its carrier. Twin bays of the station stagger their
// launches.
#include <cstdint>
#include <memory>

#include "foundation/Vector3d.h"
#include "objects/BayQueue.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"

class Door;
class DummyComponent;

constexpr int BAY_EXACT_TYPE = 120;
constexpr int BAY_DEFINITION_ID = 602002;

enum BaySetting { DORMANT_BAY_SETTING = 0, LAUNCHING_BAY_SETTING = 1, DOCKING_BAY_SETTING = 2 };

enum BayState {
    BAY_IDLE = 0,
    BAY_OPEN = 1,
    BAY_DOCK_CLOSING = 2,
    BAY_SHIP_INSIDE = 3,
    BAY_OPENING = 4,
    BAY_RELEASING = 5,
    BAY_LAUNCH_HOLD = 6,
    BAY_CLOSING = 7,
    BAY_RESTING = 8,
};

// -1 none; 0 docking only; 1 docking and launching; 2 launching only.
enum BayMode { NO_BAY_MODE = -1, DOCKING_BAY_MODE = 0, DOCKING_AND_LAUNCHING_BAY_MODE = 1, LAUNCHING_BAY_MODE = 2 };

// The bay's creation record. Its own settings do not travel in records: the
// carrier builds its bays from its definition.
class BayInitialState : public MoveableInitialState {
public:
    BayInitialState() = default;
    explicit BayInitialState(const QevDoubleMatrix& parentRelative);
    BayInitialState(const BayInitialState& other);
    explicit BayInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {}
    BayInitialState& operator=(const BayInitialState&) = delete;
    ~BayInitialState() override;
    void Write(DataBuffer* buffer) const override { MoveableInitialState::Write(buffer); }
    InitialState* Clone() const override { return new BayInitialState(*this); }

    uint8_t isDoubleDoor = 0;
    Vector3d<double> doorPosition{0, 0, 0};
    Vector3d<double> launchAngles{0, 0, 0};
    // The door's creation record (a bay door's or a double door's); null:
    // no door. Deleted with the record when `ownsDoorState` is set.
    MoveableInitialState* doorInitialState = nullptr;
    uint8_t ownsDoorState = 0;
    uint16_t bayNumber = 0;
    int32_t doorOpenCycles = 0;
    int32_t idleCycles = 0;
    int32_t releaseCycles = 0;
    int32_t bayMode = NO_BAY_MODE;
    Vector3d<double> baySize{0, 0, 0};
};

class BayDefinition : public MoveableDefinition {
public:
    BayDefinition(int exactType, int definitionId) : MoveableDefinition(exactType, definitionId) {}
    void CopyFrom(const RecordReader& data) override { MoveableDefinition::CopyFrom(data); }
};

class ShipBay : public MoveableThing {
public:
    // The stagger delay the station gives the second bay of a pair.
    static constexpr int STATION_SYNC_INTERVAL = 16;

    explicit ShipBay(int classType);
    explicit ShipBay(const BayInitialState* state);
    ShipBay(const ShipBay& other);
    explicit ShipBay(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~ShipBay() override;
    AbstractThing* Clone() const override { return new ShipBay(*this); }
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override { MoveableThing::GetInitialState(state); }
    void ApplyDefinition() override { PhysicalThing::ApplyDefinition(); }
    void Update() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new ShipBay(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new BayInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new BayInitialState; }
    void WriteState(DataBuffer* buffer) override { MoveableThing::WriteState(buffer); }
    // Registers the bay with its carrier's bay watcher.
    void AttachToParent(PhysicalThing* newParent) override;

    // ---- For the bay watchers. ----
    bool QueueLaunch(Ship* ship);
    bool DockShip(const ObjId& theId);
    // The expected ship is inside: the docking completes (the ship comes
    // aboard the carrier's watcher and leaves space).
    bool ShipArrived(Ship* ship);
    bool ShipArrived(const ObjId& id);
    bool CanLaunch() const { return bayMode == LAUNCHING_BAY_MODE || bayMode == DOCKING_AND_LAUNCHING_BAY_MODE; }
    bool CanDock() const { return bayMode == DOCKING_BAY_MODE || bayMode == DOCKING_AND_LAUNCHING_BAY_MODE; }
    bool AcceptsShip(const LocationThing* thing) const;
    bool CanDockShip(const ObjId& id) const;
    bool CanLaunchShip(const ObjId& id) const;
    // Whether a ship can come in now: the bay has no door, or it is open.
    bool DoorIsOpen();
    // The names the carriers' watchers use.
    bool IsShipInBay(const ObjId& id) const { return CanDockShip(id); }
    bool IsInLaunchLane(const LocationThing* ship) const { return AcceptsShip(ship); }
    bool LaunchShip(Ship* ship) { return ShipArrived(ship); }

    int GetBayState() const { return bayState; }
    int GetBaySetting() const { return baySetting; }
    uint16_t GetBayNumber() const { return bayNumber; }
    // The bay's set on the station: its number.
    int GetSetId() const { return bayNumber; }
    bool IsActive() const { return isActive != 0; }
    int GetStateCycles() const { return stateCycles; }
    int GetBayMode() const { return bayMode; }
    int GetDoorOpenCycles() const { return doorOpenCycles; }
    int GetIdleCycles() const { return idleCycles; }
    int GetReleaseCycles() const { return releaseCycles; }
    const Vector3d<double>& GetLaunchAngles() const { return launchAngles; }
    const ObjId& GetShipId() const { return shipId; }
    const ObjId& GetDoorId() const { return doorId; }
    const ObjId& GetSyncBayId() const { return syncBayId; }
    int GetSyncInterval() const { return syncInterval; }
    int GetSyncCountdown() const { return syncCountdown; }
    const BayQueue& GetLaunchQueue() const { return launchQueue; }
    int GetQueueCount() const { return launchQueue.GetCount(); }
    void SetSyncBay(const ObjId& id) {
        syncBayId = id;
        twin = nullptr;
    }
    void SetSyncInterval(int cycles) { syncInterval = cycles; }
    void SetBayMode(int mode) { bayMode = mode; }

    Door* TheDoor();
    DummyComponent* GetHeldDummy();
    ShipBay* GetSyncBay();
    // Whether the stagger behind the twin lets a launch start now.
    bool SyncReady();

private:
    void LaunchHeldShip(Ship* ship);
    void FinishLaunch();
    // The door's state as the machine reads it; a bay without a door counts
    // its door open while opening and closed while closing.
    int DoorStateFor(int state);
    void UpdateDocking(int doorState);
    void UpdateLaunching(int doorState);
    // The id a launch dummy of this bay takes: the same in every universe.
    ObjId DummyId() const;

    uint32_t isActive;
    ObjId shipId;
    ObjId doorId;
    int32_t bayState;
    int32_t baySetting;
    int32_t stateCycles;
    Vector3d<double> launchAngles;
    uint16_t bayNumber;
    uint8_t reservedByte;
    int32_t doorOpenCycles;
    int32_t idleCycles;
    int32_t releaseCycles;
    int32_t syncInterval;
    uint8_t secondReservedByte;
    int32_t bayMode;
    Vector3d<double> baySize;
    BayQueue launchQueue;
    ObjId syncBayId;
    ShipBay* twin;
    int32_t syncCountdown;
};
