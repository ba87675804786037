#pragma once
// The controller records: docking, navigation and targeting. Every physical
// thing embeds one of each, the data controller at the bottom of a ship's
// controller chain keeps its steering and targeting in them, and the human
// controllers collect a cycle's input in records of their own.
//
// A record admits one writer per game cycle: the first write of a cycle
// records the cycle and the writer (the setter), a later write in the same
// cycle only succeeds for the same setter. So two controllers of one chain
// cannot both steer a ship in one cycle.
//
// The bookkeeping of that rule (writer, cycle, published mark) belongs to the
// record in the controller that keeps it: a copy, a record read back and a
// record assigned over all count as never written and never published.
#include <climits>

#include "foundation/Table.h"
#include "sim/Helm.h"
#include "world/ObjId.h"

class DataBuffer;

class ControllerDataBase {
public:
    ControllerDataBase() = default;
    ControllerDataBase(const ControllerDataBase&) {}
    ControllerDataBase& operator=(const ControllerDataBase&) { return *this; }
    virtual ~ControllerDataBase() = default;

    // The base fields are never saved.
    virtual void Write(DataBuffer* /*buffer*/) const {}

    // Records the write of a setter in the current game cycle; false (and the
    // assertion "false") when another setter wrote the record in this cycle,
    // which changes nothing.
    bool CheckModified(const void* setter);
    // Whether the record was written in the current game cycle.
    bool ModifiedThisCycle() const;
    // Written this cycle, or published once already: a record is published
    // again on every later post-think once it has been.
    bool NeedsPublishing() const { return ModifiedThisCycle() || published; }
    void MarkPublished() { published = true; }
    bool IsPublished() const { return published; }
    // Lets any writer write the record again in this cycle.
    void ResetWriteCycle(int cycle) { modifiedCycle = cycle - 1; }
    int GetModifiedCycle() const { return modifiedCycle; }

private:
    // INT_MIN: never written (records also take writes outside any cycle,
    // which count as cycle -1).
    int modifiedCycle = INT_MIN;
    const void* lastSetter = nullptr;
    bool published = false;
};

struct ControllerDockData : ControllerDataBase {
    ObjId dockTarget;
};

enum NavigationMode {
    NAVIGATION_FREE = 0,
    NAVIGATION_TO_BEACON = 2,
};

// The copy starts with an empty id list; the assignment copies it too.
struct ControllerNavigationData : ControllerDataBase {
    static constexpr uint16_t LIST_SIZE = 20;

    ControllerNavigationData() = default;
    ControllerNavigationData(const ControllerNavigationData& other);
    ControllerNavigationData& operator=(const ControllerNavigationData& other) = default;

    int32_t navigationMode = NAVIGATION_FREE;
    ObjId currentBeaconId;
    // Kept, copied, published and saved for the controllers that will use
    // them; nothing reads them yet.
    ObjId secondNavigationId;
    bool navigationFlag = false;
    Table<ObjId> navigationIdList{LIST_SIZE};
    ObjId thirdNavigationId;
    Helm helm;
};

// The copy starts with an empty selection; the assignment copies it too.
struct ControllerTargetingData : ControllerDataBase {
    ControllerTargetingData() = default;
    ControllerTargetingData(const ControllerTargetingData& other);
    ControllerTargetingData& operator=(const ControllerTargetingData& other) = default;

    ObjId currentTarget;
    ObjId lockedTarget;
    // The distance from the owner to the target's extent.
    double currentTargetRange = 0.0;
    Table<ObjId> selectionList;
};
