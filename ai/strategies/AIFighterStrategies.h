/*
 * Turns a goal, handed over as a creation record, into a strategy object that picks tasks for a
 * ship and can be written to a DataBuffer and rebuilt from one. A strategy can be built from a
 * bare type number, a record, a buffer or another strategy of its class. Values that a fighter and
 * a capital ship both need sit in a plain fields struct, inherited next to AIShipStrategyOf. That
 * base is listed first, so its part of a buffer is read before the fields. SelectTask is where the
 * controller comes in and the stored goal becomes work for the ship.
 */
#pragma once
// What a computer fighter does with the goal its formation gives it, and the
// capital ships' twins of the same strategies:
// - go to a location (the fighter's flies a go-to task; the capital ship's
//   holds the destination and idles);
// - attack a faction: travel to the region through its hyperspace beacon,
//   then take an enemy ship nobody has locked yet (or, failing one, the
//   least-locked) and attack it; the capital ship's travels, then idles;
// - attack a capital ship, and evade to a location: carried, idle.
// None of them ever completes: a finished task sends them back to plan.
#include <cfloat>
#include <cstdint>

#include "ai/controllers/ShipStrategyRecords.h"
#include "ai/strategies/AIShipStrategy.h"
#include "world/NearbyInfo.h"

// ---- The capital ships' creation records (fields as the fighters'). ----

struct AIGotoLocationCapShipStrategyData : AIStrategyData {
    // The record sets its own type number, so code that creates one fills in only the goal. The
    // three records after it work the same way.
    AIGotoLocationCapShipStrategyData() : AIStrategyData(GOTO_LOCATION_CAPSHIP_STRATEGY) {}
    // The y of -DBL_MAX keeps a destination nobody filled in apart from a real one at the origin
    // (0, 0, 0).
    Vector3d<double> destinationLocation{0.0, -DBL_MAX, 0.0};
    int32_t destinationRegionId = INVALID_SPACE_REGION;
    // Zero until the creator sets it; the strategy copies the value as it stands.
    double throttle = 0.0;
    bool stopAtDestination = false;
};

// Both values start as invalid markers, so the creator has to set them before a strategy is made:
// AttackFactionFields runs its Check on the copy.
struct AIAttackFactionCapShipStrategyData : AIStrategyData {
    AIAttackFactionCapShipStrategyData() : AIStrategyData(ATTACK_FACTION_CAPSHIP_STRATEGY) {}
    int32_t enemyFaction = INVALID_FACTION;
    int32_t destinationRegionId = INVALID_SPACE_REGION;
};

// Read by the strategy's own constructor, since the attack-capship pair has no shared fields
// struct.
struct AIAttackCapshipCapShipStrategyData : AIStrategyData {
    AIAttackCapshipCapShipStrategyData() : AIStrategyData(ATTACK_CAPSHIP_CAPSHIP_STRATEGY) {}
    ObjId targetId = nullId;
    int32_t destinationRegionId = INVALID_SPACE_REGION;
};

// Has no throttle or stop flag, so it cannot feed GotoLocationFields, whose record constructor
// reads both and would not compile with it.
struct AIEvadeToLocationCapShipStrategyData : AIStrategyData {
    AIEvadeToLocationCapShipStrategyData() : AIStrategyData(EVADE_TO_LOCATION_CAPSHIP_STRATEGY) {}
    Vector3d<double> destinationLocation{0.0, -DBL_MAX, 0.0};
    int32_t destinationRegionId = INVALID_SPACE_REGION;
};

// ---- The fields each pair shares, with their items and checks. ----

struct GotoLocationFields {
    // The member names must match those in the creation records, because the templated constructor
    // finds them by name. The defaults here are what a strategy built from a bare type number
    // keeps.
    Vector3d<double> destinationLocation{0.0, -DBL_MAX, 0.0};
    int32_t destinationRegionId = INVALID_SPACE_REGION;
    double throttle = 0.0;
    bool stopAtDestination = false;

    GotoLocationFields() = default;
    // Takes the fighters' and the capital ships' record alike without a common base for the two:
    // having the four named members is enough. The pointer is read at once, so it must not be
    // null.
    template <class Data>
    explicit GotoLocationFields(const Data* d)
        : destinationLocation(d->destinationLocation), destinationRegionId(d->destinationRegionId),
          throttle(d->throttle), stopAtDestination(d->stopAtDestination) {
        // Runs in the body, when the four fields are already copied. It returns nothing, so the
        // constructor finishes whatever the check finds.
        Check();
    }
    // A non-const DataBuffer pointer picks this constructor over the template above, as it is the
    // closer match. A const one would pick the template and fail to compile, since a buffer has no
    // such members.
    explicit GotoLocationFields(DataBuffer* buffer);
    // Not virtual: the strategy's own Write has to call it. What it writes must match, in order
    // and size, what the buffer constructor reads.
    void Write(DataBuffer* buffer) const;
    void Check() const;
};

// The goal of both attack-a-faction strategies. As with the go-to fields, the default constructor
// runs no check, so the invalid markers can stand in a strategy built from its type alone.
struct AttackFactionFields {
    int32_t enemyFaction = INVALID_FACTION;
    int32_t destinationRegionId = INVALID_SPACE_REGION;

    AttackFactionFields() = default;
    template <class Data>
    explicit AttackFactionFields(const Data* d) : enemyFaction(d->enemyFaction), destinationRegionId(d->destinationRegionId) {
        // Both values are in place by now, so a record with a field left unset is tested when the
        // strategy is made, before it is asked for a task.
        Check();
    }
    explicit AttackFactionFields(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const;
    void Check() const;
};

// Default y and region are the same markers as in the go-to fields; only the throttle and the stop
// flag are absent.
struct EvadeToLocationFields {
    Vector3d<double> destinationLocation{0.0, -DBL_MAX, 0.0};
    int32_t destinationRegionId = INVALID_SPACE_REGION;

    EvadeToLocationFields() = default;
    template <class Data>
    explicit EvadeToLocationFields(const Data* d)
        : destinationLocation(d->destinationLocation), destinationRegionId(d->destinationRegionId) {
        // Only this way in, from a record, calls the check inline; the default constructor leaves
        // the invalid region alone.
        CheckRegion();
    }
    explicit EvadeToLocationFields(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const;
    void CheckRegion() const;
};

// ---- Fighters. ----

class AIGotoLocationFighterStrategy final
    : public AIShipStrategyOf<AIGotoLocationFighterStrategy, AIGotoLocationFighterStrategyData>,
      public GotoLocationFields {
public:
    // Names the same record as the second template argument above; change the two together.
    static constexpr const char* DATA_CHECK = "dynamic_cast<const AIGotoLocationFighterStrategyData*>(data)";
    // Leaves the fields at their defaults and runs no check on them, which a real goal would need.
    explicit AIGotoLocationFighterStrategy(int type) : AIShipStrategyOf(type) {}
    explicit AIGotoLocationFighterStrategy(const AIGotoLocationFighterStrategyData* data)
        : AIShipStrategyOf(data), GotoLocationFields(data) {}
    // Bases are built in the order of the class's base list, not of this line. Swapping the two
    // bases above would therefore read the fields before the base's part and misread a saved
    // strategy.
    explicit AIGotoLocationFighterStrategy(DataBuffer* buffer) : AIShipStrategyOf(buffer), GotoLocationFields(buffer) {}
    AIGotoLocationFighterStrategy(const AIGotoLocationFighterStrategy&) = default;

    // Overrides the strategy's Write and hides GotoLocationFields::Write, which has the same
    // signature. The definition must call that one by its qualified name, as a plain Write(buffer)
    // would call itself. The same goes for the other classes here with a fields base.
    void Write(DataBuffer* buffer) const override;
    // A go-to task to the destination, at the strategy's throttle.
    bool SelectTask(AIPhysicalController* controller) override;
};

class AIAttackFactionFighterStrategy final
    : public AIShipStrategyOf<AIAttackFactionFighterStrategy, AIAttackFactionFighterStrategyData>,
      public AttackFactionFields {
public:
    static constexpr const char* DATA_CHECK = "dynamic_cast<const AIAttackFactionFighterStrategyData*>(data)";
    explicit AIAttackFactionFighterStrategy(int type) : AIShipStrategyOf(type) {}
    // The one record pointer feeds both bases: the first takes what strategies share, the second
    // the faction and region.
    explicit AIAttackFactionFighterStrategy(const AIAttackFactionFighterStrategyData* data)
        : AIShipStrategyOf(data), AttackFactionFields(data) {}
    explicit AIAttackFactionFighterStrategy(DataBuffer* buffer) : AIShipStrategyOf(buffer), AttackFactionFields(buffer) {}
    AIAttackFactionFighterStrategy(const AIAttackFactionFighterStrategy&) = default;

    void Write(DataBuffer* buffer) const override;
    bool SelectTask(AIPhysicalController* controller) override;
    // An enemy ship of the general type that nobody has locked becomes the
    // target (true); else the least-locked one found does (false). The
    // nearby list first, then the long-range list.
    bool SelectTarget(const int32_t& generalType, AIPhysicalController* controller);
    // Works on one list at a time, so the same rule of choice serves both lists.
    bool SelectTargetFromList(NearbyList& list, const int32_t& generalType, AIPhysicalController* controller);
};

// Keeps its goal in its own members instead of a fields base, so its constructors and Write handle
// them directly.
class AIAttackCapshipFighterStrategy final
    : public AIShipStrategyOf<AIAttackCapshipFighterStrategy, AIAttackCapshipFighterStrategyData> {
public:
    static constexpr const char* DATA_CHECK = "dynamic_cast<const AIAttackCapshipFighterStrategyData*>(data)";
    explicit AIAttackCapshipFighterStrategy(int type) : AIShipStrategyOf(type) {}
    explicit AIAttackCapshipFighterStrategy(const AIAttackCapshipFighterStrategyData* data);
    explicit AIAttackCapshipFighterStrategy(DataBuffer* buffer);
    AIAttackCapshipFighterStrategy(const AIAttackCapshipFighterStrategy&) = default;

    void Write(DataBuffer* buffer) const override;
    bool SelectTask(AIPhysicalController* controller) override;

    // These initializers apply when the strategy is built from a type number; a copy takes the
    // other object's values instead.
    ObjId targetId = nullId;
    int32_t destinationRegionId = INVALID_SPACE_REGION;
    // The capital ships' class has no such member, so the fields of this pair cannot be swapped as
    // those of the other pairs can.
    int32_t spareWord = -1;
};

class AIEvadeToLocationFighterStrategy final
    : public AIShipStrategyOf<AIEvadeToLocationFighterStrategy, AIEvadeToLocationFighterStrategyData>,
      public EvadeToLocationFields {
public:
    static constexpr const char* DATA_CHECK = "dynamic_cast<const AIEvadeToLocationFighterStrategyData*>(data)";
    explicit AIEvadeToLocationFighterStrategy(int type) : AIShipStrategyOf(type) {}
    explicit AIEvadeToLocationFighterStrategy(const AIEvadeToLocationFighterStrategyData* data)
        : AIShipStrategyOf(data), EvadeToLocationFields(data) {}
    // Read back without a check.
    explicit AIEvadeToLocationFighterStrategy(DataBuffer* buffer)
        : AIShipStrategyOf(buffer), EvadeToLocationFields(buffer) {}
    AIEvadeToLocationFighterStrategy(const AIEvadeToLocationFighterStrategy&) = default;

    void Write(DataBuffer* buffer) const override;
    bool SelectTask(AIPhysicalController* controller) override;
};

// ---- Capital ships. ----

class AIGotoLocationCapShipStrategy final
    : public AIShipStrategyOf<AIGotoLocationCapShipStrategy, AIGotoLocationCapShipStrategyData>,
      public GotoLocationFields {
public:
    static constexpr const char* DATA_CHECK = "dynamic_cast<const AIGotoLocationCapShipStrategyData*>(data)";
    explicit AIGotoLocationCapShipStrategy(int type) : AIShipStrategyOf(type) {}
    explicit AIGotoLocationCapShipStrategy(const AIGotoLocationCapShipStrategyData* data)
        : AIShipStrategyOf(data), GotoLocationFields(data) {}
    // Reads through the same fields constructor as the fighters' class, so a change to the saved
    // go-to fields reaches both.
    explicit AIGotoLocationCapShipStrategy(DataBuffer* buffer) : AIShipStrategyOf(buffer), GotoLocationFields(buffer) {}
    AIGotoLocationCapShipStrategy(const AIGotoLocationCapShipStrategy&) = default;

    void Write(DataBuffer* buffer) const override;
    // Holds the destination; never moves the ship.
    bool SelectTask(AIPhysicalController* controller) override;
};

class AIAttackFactionCapShipStrategy final
    : public AIShipStrategyOf<AIAttackFactionCapShipStrategy, AIAttackFactionCapShipStrategyData>,
      public AttackFactionFields {
public:
    static constexpr const char* DATA_CHECK = "dynamic_cast<const AIAttackFactionCapShipStrategyData*>(data)";
    explicit AIAttackFactionCapShipStrategy(int type) : AIShipStrategyOf(type) {}
    explicit AIAttackFactionCapShipStrategy(const AIAttackFactionCapShipStrategyData* data)
        : AIShipStrategyOf(data), AttackFactionFields(data) {}
    // Base part first, then faction and region, as in the fighters' class; Write has to keep to
    // that order.
    explicit AIAttackFactionCapShipStrategy(DataBuffer* buffer) : AIShipStrategyOf(buffer), AttackFactionFields(buffer) {}
    AIAttackFactionCapShipStrategy(const AIAttackFactionCapShipStrategy&) = default;

    void Write(DataBuffer* buffer) const override;
    // Travels to the region; there it idles.
    bool SelectTask(AIPhysicalController* controller) override;
};

class AIAttackCapshipCapShipStrategy final
    : public AIShipStrategyOf<AIAttackCapshipCapShipStrategy, AIAttackCapshipCapShipStrategyData> {
public:
    static constexpr const char* DATA_CHECK = "dynamic_cast<const AIAttackCapshipCapShipStrategyData*>(data)";
    explicit AIAttackCapshipCapShipStrategy(int type) : AIShipStrategyOf(type) {}
    explicit AIAttackCapshipCapShipStrategy(const AIAttackCapshipCapShipStrategyData* data);
    explicit AIAttackCapshipCapShipStrategy(DataBuffer* buffer);
    AIAttackCapshipCapShipStrategy(const AIAttackCapshipCapShipStrategy&) = default;

    void Write(DataBuffer* buffer) const override;
    bool SelectTask(AIPhysicalController* controller) override;

    // Two members where the fighters' class has three, so code that saves or reads one class
    // cannot serve the other.
    ObjId targetId = nullId;
    int32_t destinationRegionId = INVALID_SPACE_REGION;
};

class AIEvadeToLocationCapShipStrategy final
    : public AIShipStrategyOf<AIEvadeToLocationCapShipStrategy, AIEvadeToLocationCapShipStrategyData>,
      public EvadeToLocationFields {
public:
    static constexpr const char* DATA_CHECK = "dynamic_cast<const AIEvadeToLocationCapShipStrategyData*>(data)";
    explicit AIEvadeToLocationCapShipStrategy(int type) : AIShipStrategyOf(type) {}
    explicit AIEvadeToLocationCapShipStrategy(const AIEvadeToLocationCapShipStrategyData* data)
        : AIShipStrategyOf(data), EvadeToLocationFields(data) {}
    // Shares its reading constructor with the fighters' class, so saved evade fields are treated
    // alike in both.
    explicit AIEvadeToLocationCapShipStrategy(DataBuffer* buffer)
        : AIShipStrategyOf(buffer), EvadeToLocationFields(buffer) {}
    AIEvadeToLocationCapShipStrategy(const AIEvadeToLocationCapShipStrategy&) = default;

    void Write(DataBuffer* buffer) const override;
    bool SelectTask(AIPhysicalController* controller) override;
};

// Enters the prototypes of the fighters' (7, 9, 10, 11), the capital ships'
// (12, 15, 16, 18) and the two patrol strategies (8, 14); a type already
// entered keeps its prototype.
void RegisterShipStrategies();
