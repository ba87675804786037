#pragma once
// Behaviours: the innermost layer of a ship's AI. A strategy runs tasks, a
// task runs one behaviour at a time, and the behaviour decides once per AI
// cycle what the ship does (the flying ones by writing a helm record).
//
// Every behaviour type has one static prototype that registers itself, under
// its type and a category, with the behaviour database; a task asks the
// database for a behaviour of a category, and the chosen prototype makes the
// working behaviour from a creation record (AIBehaviorData). A working
// behaviour keeps the selection that made it, counts its executed cycles and
// times out after its lifetime.
#include <cstdint>

#include "foundation/AssertAs.h"

class AIPhysicalController;
class DataBuffer;

// Behaviour types: one prototype each.
enum AIBehaviorType {
    INVALID_AI_BEHAVIOR_TYPE = 0,
    NUMBER_OF_AI_BEHAVIOR_TYPES = 21,
};

// Behaviour categories, the question a task asks the database.
enum AIBehaviorCategory {
    INVALID_AI_BEHAVIOR_CATEGORY = -1,
    DO_NOTHING_BEHAVIOR_CATEGORY = 0,
    FLY_TO_LOCATION_BEHAVIOR_CATEGORY = 1,
    CAP_SHIP_TO_LOCATION_BEHAVIOR_CATEGORY = 3,
    FTR_FTR_ATTACK_BEHAVIOR_CATEGORY = 11,
    AI_TEST_BEHAVIOR_CATEGORY = 17,
    SIMPLE_ATTACK_BEHAVIOR_CATEGORY = 18,
    JITTERBUG_NAV_BEHAVIOR_CATEGORY = 19,
    NUMBER_OF_AI_BEHAVIOR_CATEGORIES = 20,
};

// What Execute answers; a task accepts no other value.
enum AIBehaviorStatus {
    BEHAVIOR_COMPLETE = 1,
    BEHAVIOR_RUNNING = 3,
};

// The database's choice that made a behaviour: the object type and category
// asked for and the node picked in its list. Copied and saved as one
// 12-byte block, its three padding bytes included as they stand.
struct AIBehaviorSelection {
    int32_t objectType = -1;
    int32_t category = -1;
    uint8_t node = 0;
    uint8_t padding[3] = {0, 0, 0};
};
static_assert(sizeof(AIBehaviorSelection) == 12, "the selection travels as twelve bytes");

// The base of the creation records a task hands to the database.
class AIBehaviorData {
public:
    AIBehaviorData(int category, AIPhysicalController* controller) : category(category), controller(controller) {}
    virtual ~AIBehaviorData() = default;

    int32_t category;
    // The controller asking; no behaviour reads it.
    AIPhysicalController* controller;
};

class AIBehavior {
public:
    // The cycles a behaviour may run when nothing limits it.
    static constexpr uint32_t UNLIMITED_LIFETIME = 0xFFFFFFFFu;

    // A static prototype: registers itself with the behaviour database under
    // (object type, category, type). Its lifetime is 0, so it never runs.
    AIBehavior(int behaviorType, int objectType, int category);
    // A working behaviour made by its prototype: type from the prototype,
    // category and object type from the selection, unlimited lifetime (the
    // class copies its record's lifetime where it has one).
    AIBehavior(int behaviorType, const AIBehaviorSelection& selection, const AIBehaviorData* data);
    // Clone's copy; a prototype (lifetime 0) cannot be copied.
    AIBehavior(const AIBehavior& other);
    // Read back in Write's order; a record with lifetime 0 is refused.
    explicit AIBehavior(DataBuffer* buffer);
    AIBehavior& operator=(const AIBehavior&) = delete;

    // ---- The virtual operations in their slot order. ----
    virtual ~AIBehavior() = default;
    // Every class writes this base part first (type, category, object type,
    // reserved word, selection, elapsed cycles, lifetime), then its own fields.
    virtual void Write(DataBuffer* buffer) const = 0;
    virtual AIBehavior* Clone() const = 0;
    virtual int Execute(AIPhysicalController* controller) = 0;
    virtual bool IsValid(AIPhysicalController* controller) = 0;
    virtual AIBehavior* CreateFromData(const AIBehaviorSelection& selection, const AIBehaviorData* data) const = 0;
    virtual AIBehavior* CreateFromBuffer(DataBuffer* buffer) const = 0;

    int GetType() const { return behaviorType; }
    int GetCategory() const { return category; }
    int GetObjectType() const { return objectType; }
    const AIBehaviorSelection& GetSelection() const { return selection; }
    uint32_t& Lifetime() { return lifetime; }
    uint32_t Lifetime() const { return lifetime; }
    uint32_t& ElapsedCycles() { return elapsedCycles; }
    uint32_t ElapsedCycles() const { return elapsedCycles; }

    // Once at the start of every Execute of the flying and attacking
    // behaviours: true once more cycles have run than the lifetime allows
    // (without counting), else counts this cycle. A lifetime of n runs n + 1
    // cycles; the unlimited lifetime never times out.
    bool TimedOut();

private:
    int32_t behaviorType;
    int32_t category;
    int32_t objectType;
    int32_t reserved = -1;
    AIBehaviorSelection selection;
    uint32_t elapsedCycles = 0;
    uint32_t lifetime = 0;
};

// Every prototype makes its working behaviour in the same two ways, so its
// CreateFromData and CreateFromBuffer hand over to these. From data: the
// record must be of the class's own record type (another is refused with
// nullptr); from a buffer: read back in Write's order.
template <class Behavior, class Record>
AIBehavior* CreateBehaviorFromData(int behaviorType, const AIBehaviorSelection& selection, const AIBehaviorData* data) {
    const auto* record = dynamic_cast<const Record*>(data);
    ASSERT_AS(record != nullptr, "dynamic_cast<const Record*>(data)");
    return record ? new Behavior(behaviorType, selection, record) : nullptr;
}

template <class Behavior>
AIBehavior* CreateBehaviorFromBuffer(DataBuffer* buffer) {
    ASSERT_AS(buffer != nullptr, "buffer");
    return buffer ? new Behavior(buffer) : nullptr;
}
