// The ship behaviours on the sample game's fighters: every prototype
// registered and chosen by its category, records that read back as they
// were written, a pilot that flies to its goal and idles there, an attack
// that pursues, breaks away head-on inside its band and fires only on good
// shots in reach, formation slots in a levelled frame, and a small world of
// these behaviours that a saved state replays checksum for checksum.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "ai/AIConstants.h"
#include "ai/behaviors/AIBehaviorDatabase.h"
#include "ai/behaviors/AIBehaviorRecords.h"
#include "ai/behaviors/AIFtr4DOFFtrAttack00Behavior.h"
#include "ai/behaviors/AITestBehavior.h"
#include "ai/behaviors/DemoBehaviors.h"
#include "ai/behaviors/NavigationBehaviors.h"
#include "ai/behaviors/ShipBehaviorPrototypes.h"
#include "command/Formation.h"
#include "foundation/DataBuffer.h"
#include "objects/Projectile.h"
#include "objects/Weapon.h"
#include "tests/ai/SampleShipWorld.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/BehaviorDatabaseSandbox.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalDefinition.h"

namespace {

using V = Vector3d<double>;
constexpr int REGION = SampleShipWorld::REGION;

bool Finite(const V& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The settings the tests expect on the helm when a behaviour ends by idling. It repeats the
// behaviours' own numbers on purpose, so a change to the idle helm there has to be made here too.
Helm IdleHelm() {
    Helm helm;
    helm.SetYaw(0.05);
    helm.SetPitch(0.1);
    helm.SetRoll(0.2);
    helm.SetThrottle(0.0);
    return helm;
}

// Works on copies because ClearChanged alters the helm. With the change marks cleared on both
// sides, only the settings themselves decide, not whether they were touched lately.
bool SameSettings(const Helm& a, const Helm& b) {
    Helm x = a, y = b;
    x.ClearChanged();
    y.ClearChanged();
    return x == y;
}

// The bytes a behaviour writes to a save. Comparing two such vectors compares all the saved state
// without needing an equality operator on each behaviour class.
std::vector<uint8_t> RecordOf(const AIBehavior& behavior) {
    DataBuffer buffer;
    behavior.Write(&buffer);
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
}

// An attack behaviour that notes, each cycle, what it saw and did.
class WatchedAttack : public AIFtr4DOFFtrAttack00Behavior {
public:
    // One think of the attack. range is in target radii, the unit of the band's edges; aimError is
    // the larger of the two sideways errors; interceptDistance is in world units, to be compared
    // with ShotReach.
    struct Cycle {
        double range;
        bool headOn;
        bool evaded;
        bool pursued;
        bool fired;
        double aimError;
        double interceptDistance;
    };

    explicit WatchedAttack(const AIFtr4DOFFtrAttack00Behavior& from) : AIFtr4DOFFtrAttack00Behavior(from) {}

    // Notes the situation before the base class runs and the outcome after it, so that each entry
    // pairs what the decision was based on with what was decided.
    int Execute(AIPhysicalController* controller) override {
        Ship* ship = OwnerShip(controller);
        LocationThing* target = nullptr;
        TheCurrentUniverse().GetPointer(controller->GetCurrentTarget(), &target);
        Cycle c{};
        if (target) {
            c.range = target->DistanceToExtent(ship->GetPosition()) / target->GetScaledRadius();
            // A negative dot product means the two courses oppose each other: velocities (0,0,80)
            // and (0,0,-60) give -4800, head-on. If either ship is at rest the product is 0 and
            // does not count as head-on.
            c.headOn = ship->GetLinearVelocity().Dot(target->GetLinearVelocity()) < 0.0;
        }
        // The steering overrides only ever set these flags, so they have to be cleared before each
        // think or an old evasion would be counted again.
        evaded = pursued = false;
        // A copy from before the base's Execute, so that the intercept distance is measured from
        // where the ship stood when it aimed.
        const V position = ship->GetPosition();
        const int status = AIFtr4DOFFtrAttack00Behavior::Execute(controller);
        c.evaded = evaded;
        c.pursued = pursued;
        c.fired = MyHelm().GetSwitch();
        // Only x and y count as aiming error; the third component is left out, as the fire
        // decision ignores it too.
        c.aimError = std::max(std::fabs(GetTargetingError().x), std::fabs(GetTargetingError().y));
        c.interceptDistance = (GetPrimaryIntercept() - position).Length();
        if (target)
            cycles.push_back(c);
        return status;
    }
    // Marks that the attack chose to break away, then leaves the steering to the base class, so
    // watching does not change the flight. InterceptSteering does the same for a pursuit.
    V EvadeTargetSteering(AIPhysicalController* controller) override {
        evaded = true;
        return AIFtr4DOFFtrAttack00Behavior::EvadeTargetSteering(controller);
    }
    V InterceptSteering(AIPhysicalController* controller) override {
        pursued = true;
        return AIFtr4DOFFtrAttack00Behavior::InterceptSteering(controller);
    }

    // Grows by one entry for each think that had a target. It lives inside the behaviour, which
    // the pilot owns, so it is gone once the ship is destroyed or given another behaviour.
    std::vector<Cycle> cycles;

private:
    bool evaded = false, pursued = false;
};

// Each test gets a fresh behaviour database, prototypes and world. The helpers make behaviours
// through the database, as the game does, and hand them to a ship's test pilot, which runs them as
// the world cycles.
class ShipBehaviorsTest : public testing::Test {
protected:
    static constexpr int FIGHTER = SampleShipWorld::FIGHTER;
    static constexpr int OTHER = SampleShipWorld::OTHER_FIGHTER;

    // A behaviour as the database makes it for the sample fighter.
    AIBehavior* Select(int category, const AIBehaviorData& data, int exactType = FIGHTER) {
        // Makes the melee's universe current before the database is asked. The behaviour returned
        // belongs to the caller.
        world.Melee().SetCurrentUniverse(0);
        return AIBehaviorDatabase::SelectBehavior(exactType, category, 0, 50, &data);
    }
    // Installs a behaviour for the ship's pilot to run every think.
    template <class B>
    B* Fly(Ship* ship, B* behavior) {
        // The pilot takes ownership and its previous behaviour is deleted. The pointer returned is
        // only for looking, and is good until the next Fly on this ship or the end of its pilot.
        SampleShipWorld::PilotOf(ship)->behavior.reset(behavior);
        return behavior;
    }
    AIPilotToLocationBehavior* FlyTo(Ship* ship, const V& goal, bool stop, int region = REGION,
                                     double throttle = 0.7) {
        AIBehaviorDestinationData data(goal, region, nullptr);
        data.stopAtDestination = stop;
        data.desiredThrottleSetting = throttle;
        return Fly(ship, dynamic_cast<AIPilotToLocationBehavior*>(Select(FLY_TO_LOCATION_BEHAVIOR_CATEGORY, data)));
    }
    // The database's attack serves only as a pattern: the watched one copies its state, band
    // included, and the pattern is deleted on return. minimum and maximum are the band's edges in
    // target radii.
    WatchedAttack* Attack(Ship* ship, Ship* target, float minimum, float maximum) {
        AIFtr4DOFFtrAttackBehaviorData data(0.9, nullptr);
        data.optimalTargetRangeRadiiMin = minimum;
        data.optimalTargetRangeRadiiMax = maximum;
        std::unique_ptr<AIBehavior> made(Select(FTR_FTR_ATTACK_BEHAVIOR_CATEGORY, data));
        auto* attack = dynamic_cast<AIFtr4DOFFtrAttack00Behavior*>(made.get());
        EXPECT_NE(nullptr, attack);
        // The qualified name calls the base class's version directly, past any override in the
        // test pilot. The target has to be set because the attack reads it from the controller,
        // not from its record.
        SampleShipWorld::PilotOf(ship)->PhysicalController::SetTarget(target->GetId(), 0.0);
        return Fly(ship, new WatchedAttack(*attack));
    }
    // Gives null once the ship has left the universe. Tests keep the id across cycles and look the
    // ship up again, since a raw pointer may not outlive a cycle.
    Ship* Find(ObjId id) {
        Ship* ship = nullptr;
        world.Universe().GetTypedPointer(id, &ship);
        return ship;
    }
    // A quarter of the reach of the fighter's key weapon's shot.
    double ShotReach(Ship* ship) {
        // Only the first weapon mount is looked at. As an example, a shot living 40 cycles at
        // speed 100 covers 4000 units, and the reach returned is 1000.
        const auto* def = dynamic_cast<const PhysicalThing*>(ship)->GetPhysicalDefinition();
        const WeaponDefinition* weapon = WeaponDef(def->weaponMounts[0].weaponType);
        const auto* shot =
            dynamic_cast<const ProjectileDefinition*>(ObjectDatabase::GetObjectDefinition(weapon->projectileType));
        return shot->lifetime * shot->speed * 0.25;
    }

    // The order matters. Members are destroyed from the last to the first, so the world with its
    // ships and their behaviours goes while the prototypes and the database sandbox still exist.
    BehaviorDatabaseSandbox behaviors;
    ShipBehaviorPrototypes prototypes;
    SampleShipWorld world;
};

TEST_F(ShipBehaviorsTest, EveryTypeHasItsPrototypeAndEachCategoryMakesItsBehaviour) {
    EXPECT_EQ(20, prototypes.Count());
    // The types run from 1 to 20 without a gap, matching the count above. ASSERT stops at a
    // missing prototype before the next line would dereference it.
    for (int type = 1; type <= 20; ++type) {
        ASSERT_NE(nullptr, AIBehaviorDatabase::Prototype(type)) << type;
        EXPECT_EQ(type, AIBehaviorDatabase::Prototype(type)->GetType());
    }
    AIBehaviorDestinationData destination(V(0, 0, 5000), REGION, nullptr);
    AIBehaviorCapShipDestinationData capShip(V(0, 0, 5000), nullptr);
    AIFtrFormationFlightBehaviorData formation(0.6, nullptr);
    AIFtr4DOFFtrAttackBehaviorData attack(0.9, nullptr);
    AITestBehaviorData test(0.5, nullptr);
    AIDemoSimpleAttackBehaviorData demo(0.8, nullptr);
    AIJitterbugNavBehaviorData jitterbug(nullptr);
    AIDoNothingBehaviorData nothing;
    // types holds every type the category may answer with; a category with several passes on any
    // one of them. data points at the records above, which outlive the table.
    struct Case {
        int category;
        const AIBehaviorData* data;
        std::set<int> types;
        std::function<bool(AIBehavior*)> isClass;
    } cases[] = {
        {FLY_TO_LOCATION_BEHAVIOR_CATEGORY, &destination, {1},
         [](AIBehavior* b) { return dynamic_cast<AIPilotToLocationBehavior*>(b); }},
        {CAP_SHIP_TO_LOCATION_BEHAVIOR_CATEGORY, &capShip, {2},
         [](AIBehavior* b) { return dynamic_cast<AICapShipToLocationBehavior*>(b); }},
        {AIFtrFormationFlightBehaviorData::CATEGORY, &formation, {7},
         [](AIBehavior* b) { return dynamic_cast<AIFtrFormationFlightBehavior*>(b); }},
        {FTR_FTR_ATTACK_BEHAVIOR_CATEGORY, &attack, {9, 10, 11, 12},
         [](AIBehavior* b) { return dynamic_cast<AIFtr4DOFFtrAttack00Behavior*>(b); }},
        {AI_TEST_BEHAVIOR_CATEGORY, &test, {18}, [](AIBehavior* b) { return dynamic_cast<AITestBehavior*>(b); }},
        {SIMPLE_ATTACK_BEHAVIOR_CATEGORY, &demo, {19},
         [](AIBehavior* b) { return dynamic_cast<AIDemoSimpleAttackBehavior*>(b); }},
        {JITTERBUG_NAV_BEHAVIOR_CATEGORY, &jitterbug, {20},
         [](AIBehavior* b) { return dynamic_cast<AIJitterbugNavBehavior*>(b); }},
        {DO_NOTHING_BEHAVIOR_CATEGORY, &nothing, {17}, [](AIBehavior* b) { return dynamic_cast<AIDoNothingBehavior*>(b); }},
        {5, &nothing, {3}, [](AIBehavior* b) { return dynamic_cast<AIDoNothingBehavior*>(b); }},
        {6, &nothing, {4}, [](AIBehavior* b) { return dynamic_cast<AIDoNothingBehavior*>(b); }},
        {7, &nothing, {6}, [](AIBehavior* b) { return dynamic_cast<AIDoNothingBehavior*>(b); }},
        {8, &nothing, {5}, [](AIBehavior* b) { return dynamic_cast<AIDoNothingBehavior*>(b); }},
        {10, &nothing, {8}, [](AIBehavior* b) { return dynamic_cast<AIDoNothingBehavior*>(b); }},
        {13, &nothing, {13}, [](AIBehavior* b) { return dynamic_cast<AIDoNothingBehavior*>(b); }},
        {14, &nothing, {14, 15}, [](AIBehavior* b) { return dynamic_cast<AIDoNothingBehavior*>(b); }},
        {15, &nothing, {16}, [](AIBehavior* b) { return dynamic_cast<AIDoNothingBehavior*>(b); }},
    };
    Ship* ship = world.Make(FIGHTER, V(0, 0, 0));
    for (const Case& c : cases) {
        std::unique_ptr<AIBehavior> made(Select(c.category, *c.data));
        ASSERT_NE(nullptr, made) << c.category;
        EXPECT_TRUE(c.isClass(made.get())) << c.category;
        // Shows which type was really made, since the class check alone cannot tell apart the
        // do-nothing behaviours registered under different types.
        EXPECT_TRUE(c.types.count(made->GetType())) << c.category << " made " << made->GetType();
        EXPECT_EQ(c.category, made->GetCategory());
        if (dynamic_cast<AIDoNothingBehavior*>(made.get())) {
            EXPECT_EQ(BEHAVIOR_COMPLETE, made->Execute(SampleShipWorld::PilotOf(ship))) << "at once";
        }
    }
    // Both ends of the attack category's list are offered to the skills.
    std::set<int> attackTypes;
    // Asks with a low and a high value in place of the fixed 50 that Select passes, to draw from
    // different parts of the list.
    for (int value : {1, 100}) {
        std::unique_ptr<AIBehavior> made(
            AIBehaviorDatabase::SelectBehavior(FIGHTER, FTR_FTR_ATTACK_BEHAVIOR_CATEGORY, 100, value, &attack));
        attackTypes.insert(made->GetType());
    }
    EXPECT_TRUE(attackTypes.count(9) || attackTypes.count(12));
}

// A category's list keeps the order its types were entered in, which a
// draw in the category goes by: the two do-nothing types of category 14 come
// as 15 then 14, the four attack types in their own order.
TEST_F(ShipBehaviorsTest, EachCategoryListsItsTypesInTheirEntryOrder) {
    struct Case {
        int category;
        std::vector<int> types;
    };
    const Case cases[] = {
        {14, {15, 14}},
        {FTR_FTR_ATTACK_BEHAVIOR_CATEGORY, {9, 10, 11, 12}},
        {13, {13}},
        {15, {16}},
        {DO_NOTHING_BEHAVIOR_CATEGORY, {17}},
    };
    for (const Case& c : cases) {
        // Row 0: the prototypes are entered for every object type.
        const AIBehaviorList& list = AIBehaviorDatabase::Master().list[0][c.category];
        // Compared as a vector, so order and length both count: {14, 15} would fail against {15,
        // 14}. The sets used in the test before this one cannot see that.
        std::vector<int> types;
        for (int node = 0; node < list.NumBehaviors(); ++node)
            types.push_back(list.behaviorNodes[node].behaviorType);
        EXPECT_EQ(c.types, types) << "category " << c.category;
    }
}

// Each behaviour is made, run for a few cycles, written, read back and written again. Equal bytes
// both times show that the reader restores everything the writer saves.
TEST_F(ShipBehaviorsTest, EveryBehavioursRecordReadsBackAsItWasWritten) {
    Ship* ship = world.Make(FIGHTER, V(0, 0, 0));
    Ship* other = world.Make(OTHER, V(0, 0, 600));
    TestPilot* pilot = SampleShipWorld::PilotOf(ship);
    // Without a target the attack behaviours would end at once, and their records would hold
    // little worth comparing.
    pilot->PhysicalController::SetTarget(other->GetId(), 0.0);
    AIBehaviorDestinationData destination(V(10, 20, 5000), REGION, nullptr);
    destination.stopAtDestination = true;
    AIBehaviorCapShipDestinationData capShip(V(0, 30, 5000), nullptr);
    AIFtrFormationFlightBehaviorData formation(0.6, nullptr);
    // Given explicitly here, and a different one for the attack below, so that the Lifetime check
    // has distinct values to carry through the record.
    formation.lifetime = 40;
    AIFtr4DOFFtrAttackBehaviorData attack(0.9, nullptr);
    attack.lifetime = 90;
    AITestBehaviorData test(0.5, nullptr);
    AIDemoSimpleAttackBehaviorData demo(0.8, nullptr);
    AIJitterbugNavBehaviorData jitterbug(nullptr);
    AIDoNothingBehaviorData nothing;
    const std::pair<int, const AIBehaviorData*> cases[] = {
        {FLY_TO_LOCATION_BEHAVIOR_CATEGORY, &destination}, {CAP_SHIP_TO_LOCATION_BEHAVIOR_CATEGORY, &capShip},
        {AIFtrFormationFlightBehaviorData::CATEGORY, &formation}, {FTR_FTR_ATTACK_BEHAVIOR_CATEGORY, &attack},
        {AI_TEST_BEHAVIOR_CATEGORY, &test},      {SIMPLE_ATTACK_BEHAVIOR_CATEGORY, &demo},
        {JITTERBUG_NAV_BEHAVIOR_CATEGORY, &jitterbug}, {DO_NOTHING_BEHAVIOR_CATEGORY, &nothing},
    };
    for (const auto& [category, data] : cases) {
        SCOPED_TRACE(category);
        std::unique_ptr<AIBehavior> made(Select(category, *data));
        ASSERT_NE(nullptr, made);
        // A few cycles of work: age, helm, aim and slot change.
        for (int i = 0; i < 3; ++i)
            made->Execute(pilot);
        // Taken after the cycles of work and before anything is read, as the reference for the
        // record read back and for the clone.
        const std::vector<uint8_t> written = RecordOf(*made);
        DataBuffer buffer;
        made->Write(&buffer);
        buffer.SetChecked(true);
        std::unique_ptr<AIBehavior> back(AIBehaviorDatabase::CreateFromBuffer(made->GetType(), &buffer));
        ASSERT_NE(nullptr, back);
        // The reader must use up exactly what was written; a field left over would shift whatever
        // follows the behaviour in a real save.
        EXPECT_TRUE(buffer.IsReadDone());
        EXPECT_EQ(written, RecordOf(*back));
        EXPECT_EQ(made->ElapsedCycles(), back->ElapsedCycles());
        EXPECT_EQ(made->Lifetime(), back->Lifetime());
        // The clone is compared by its record as well, except for the jitterbug, whose clone is
        // made but not held to the same bytes.
        std::unique_ptr<AIBehavior> clone(made->Clone());
        if (!dynamic_cast<AIJitterbugNavBehavior*>(made.get())) {
            EXPECT_EQ(written, RecordOf(*clone));
        }
    }
}

TEST_F(ShipBehaviorsTest, AnAttackRecordWithAnEmptyBandIsRefused) {
    AIFtr4DOFFtrAttackBehaviorData attack(0.9, nullptr);
    AIDemoSimpleAttackBehaviorData demo(0.8, nullptr);
    world.Make(FIGHTER, V(0, 0, 0));
    for (const std::pair<int, const AIBehaviorData*>& c :
         {std::pair<int, const AIBehaviorData*>{FTR_FTR_ATTACK_BEHAVIOR_CATEGORY, &attack},
          {SIMPLE_ATTACK_BEHAVIOR_CATEGORY, &demo}}) {
        std::unique_ptr<AIBehavior> made(Select(c.first, *c.second));
        DataBuffer buffer;
        made->Write(&buffer);
        // The band's two edges are the record's last two items: swap them.
        std::vector<uint8_t> bytes(buffer.Data(), buffer.Data() + buffer.StoredDataSize());
        const size_t n = bytes.size();
        // The two four-byte values start eight bytes apart. In a record of 100 bytes, bytes 88 to
        // 91 change places with 96 to 99, while 92 to 95 between them stay as they are.
        for (int i = 0; i < 4; ++i)
            std::swap(bytes[n - 12 + i], bytes[n - 4 + i]);
        DataBuffer damaged(bytes.data(), unsigned(n));
        damaged.SetChecked(true);
        // With its edges swapped the lower one lies above the upper, and no range could fall
        // inside the band. The checked read has to throw instead of giving an attack with such a
        // band.
        EXPECT_THROW(AIBehaviorDatabase::CreateFromBuffer(made->GetType(), &damaged), DataBufferError) << c.first;
    }
}

// Flown as the game flies it: the pilot runs the behaviour each think and
// the helm reaches the ship through the ship-control action. Without stop on
// arrival the flight ends, idling, inside the switch distance.
TEST_F(ShipBehaviorsTest, APilotFliesToItsGoalAndIdlesThere) {
    const V goal(1500, 0, 3000);
    Ship* ship = world.Make(FIGHTER, V(0, 0, 0));
    const ObjId id = ship->GetId();
    FlyTo(ship, goal, false);
    int running = 0;
    bool ended = false;
    // The start is about 3354 units from the goal. The limit only keeps a pilot that misses it
    // from looping for ever; the loop normally ends on the first completed status.
    for (int i = 0; i < 1500 && !ended; ++i) {
        ASSERT_TRUE(world.RunCycle());
        ship = Find(id);
        ASSERT_NE(nullptr, ship);
        TestPilot* pilot = SampleShipWorld::PilotOf(ship);
        // Counts the cycles under way, so that a behaviour completing at once cannot pass for a
        // flight.
        running += pilot->status == BEHAVIOR_RUNNING ? 1 : 0;
        ended = pilot->status == BEHAVIOR_COMPLETE;
    }
    ASSERT_TRUE(ended) << "arrived";
    EXPECT_GT(running, 100) << "flew there";
    EXPECT_LT((goal - ship->GetPosition()).Length(), aiConstants.defaultArrivalSwitchDistance);
    const Helm idle = SampleShipWorld::PilotOf(ship)->GetHelm();
    EXPECT_TRUE(SameSettings(IdleHelm(), idle));
    // The idle helm must not hold the trigger either.
    EXPECT_FALSE(idle.GetSwitch());
}

// With stop on arrival the pilot slows down over the last stretch, comes
// inside its tolerance and ends there, idling, nearly at rest.
TEST_F(ShipBehaviorsTest, APilotThatStopsOnArrivalReachesItsToleranceAndEnds) {
    const V goal(1500, 0, 3000);
    Ship* ship = world.Make(FIGHTER, V(0, 0, 0));
    const ObjId id = ship->GetId();
    FlyTo(ship, goal, true);
    bool ended = false;
    // The limit is higher than in the flight without a stop, as slowing down over the last stretch
    // takes longer.
    for (int i = 0; i < 2000 && !ended; ++i) {
        ASSERT_TRUE(world.RunCycle());
        ship = Find(id);
        ASSERT_NE(nullptr, ship);
        ended = SampleShipWorld::PilotOf(ship)->status == BEHAVIOR_COMPLETE;
    }
    ASSERT_TRUE(ended) << "still " << (goal - ship->GetPosition()).Length() << " away";
    EXPECT_LT((goal - ship->GetPosition()).Length(), aiConstants.defaultArrivalProximityTolerance);
    // Half of top speed is a loose bound: it shows that the pilot braked without fixing how hard.
    EXPECT_LT(ship->GetLinearVelocity().Length(), 0.5 * ship->GetMaxSpeed()) << "slowed down";
    EXPECT_TRUE(SameSettings(IdleHelm(), SampleShipWorld::PilotOf(ship)->GetHelm()));
}

// With stop on arrival: banked turns outside the switch distance, plain ones
// inside it, and inside the tolerance the idle helm and the end.
TEST_F(ShipBehaviorsTest, APilotThatStopsOnArrivalIdlesInsideItsTolerance) {
    const double tolerance = aiConstants.defaultArrivalProximityTolerance;
    const double switchDistance = aiConstants.defaultArrivalSwitchDistance;
    struct Case {
        double distance;
        int status;
        bool idle;
    } cases[] = {
        {switchDistance + 300, BEHAVIOR_RUNNING, false},
        {(tolerance + switchDistance) / 2, BEHAVIOR_RUNNING, false},
        {tolerance - 10, BEHAVIOR_COMPLETE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Ship* ship = world.Make(FIGHTER, V(0, 0, 0));
        TestPilot* pilot = SampleShipWorld::PilotOf(ship);
        auto* flight = FlyTo(ship, V(0, c.distance, 0), true);
        // The behaviour is run directly, without a world cycle, so the ship has not moved and the
        // distance is exactly the one in the table.
        EXPECT_EQ(c.status, flight->Execute(pilot));
        EXPECT_EQ(c.idle, SameSettings(IdleHelm(), pilot->GetHelm()));
        if (!c.idle) {
            // The sum of squares is above zero if either pitch or yaw is commanded, whichever way
            // the ship has to turn.
            EXPECT_GT(pilot->GetHelm().GetPitch() * pilot->GetHelm().GetPitch() +
                          pilot->GetHelm().GetYaw() * pilot->GetHelm().GetYaw(),
                      0.0)
                << "turning toward the goal above";
        }
    }
}

TEST_F(ShipBehaviorsTest, AGoalInAnotherRegionEndsTheFlightWithoutTouchingTheHelm) {
    Ship* ship = world.Make(FIGHTER, V(0, 0, 0));
    TestPilot* pilot = SampleShipWorld::PilotOf(ship);
    auto* flight = FlyTo(ship, V(0, 0, 3000), true, REGION + 1);
    // Compared below with plain equality instead of SameSettings, because a helm that was left
    // alone must not have gained change marks either.
    const Helm before = pilot->GetHelm();
    EXPECT_EQ(BEHAVIOR_COMPLETE, flight->Execute(pilot));
    EXPECT_EQ(before, pilot->GetHelm());
}

// A chase of a target flying straight on: the attacker never breaks away,
// closes in, and every shot it takes is on aim and within reach.
TEST_F(ShipBehaviorsTest, AnAttackerPursuesAndFiresOnlyOnGoodShotsInReach) {
    Ship* ship = world.Make(FIGHTER, V(0, 0, 0));
    Ship* target = world.Make(OTHER, V(300, 100, 1500));
    const ObjId id = ship->GetId(), targetId = target->GetId();
    // The goal is far beyond what the target covers in 400 cycles, so it keeps to a straight
    // course. Its throttle of 0.5 against the attack's 0.9 lets the attacker close in.
    FlyTo(target, V(300, 100, 200000), false, REGION, 0.5);
    WatchedAttack* attack = Attack(ship, target, 8.0f, 15.0f);
    const double reach = ShotReach(ship);
    // About 1533 units: the square root of 300² + 100² + 1500². The last range is held against it
    // to show that the gap has shrunk.
    const double firstRange = (target->GetPosition() - ship->GetPosition()).Length();
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(world.RunCycle());
    ship = Find(id);
    target = Find(targetId);
    ASSERT_TRUE(ship && target);
    // One entry for each cycle proves that the attack ran every time and had its target every
    // time; otherwise the checks below would cover only part of the chase.
    ASSERT_EQ(400u, attack->cycles.size());
    int shots = 0, goodShotsInReach = 0;
    for (const WatchedAttack::Cycle& c : attack->cycles) {
        EXPECT_FALSE(c.evaded);
        EXPECT_TRUE(c.pursued);
        // The test's own statement of a good shot: aim strictly under the threshold and the
        // intercept no farther than the reach.
        const bool good = c.aimError < aiConstants.fighterOkShotThreshold && c.interceptDistance <= reach;
        shots += c.fired ? 1 : 0;
        goodShotsInReach += good ? 1 : 0;
        // Checked in one direction only. A shot taken must be good, but a good one may be passed
        // up, which is why the final count asks for at least as many good chances as shots.
        if (c.fired) {
            EXPECT_TRUE(good) << "error " << c.aimError << " at " << c.interceptDistance << " of " << reach;
        }
    }
    EXPECT_GT(shots, 10) << "the shots counted";
    // A fresh attack holds a placeholder intercept point far beyond any real distance. A first
    // entry below this bound shows that the point was replaced before the first fire decision.
    EXPECT_LT(attack->cycles.front().interceptDistance, 1e300) << "aimed from the first think";
    EXPECT_FALSE(attack->cycles.front().fired && attack->cycles.front().interceptDistance > reach);
    EXPECT_LT((target->GetPosition() - ship->GetPosition()).Length(), firstRange) << "closed in";
    EXPECT_GE(goodShotsInReach, shots);
}

// Two fighters meeting nose to nose: inside the band's lower edge the
// attacker breaks away, and only there.
TEST_F(ShipBehaviorsTest, HeadOnInsideItsBandTheAttackerBreaksAway) {
    Ship* ship = world.Make(FIGHTER, V(0, 0, 0));
    Ship* target = world.Make(OTHER, V(40, 0, 900));
    // The two fly towards each other along z, 40 units apart sideways. Both goals are far behind
    // the other ship, so neither arrives during the test.
    FlyTo(target, V(40, 0, -200000), false, REGION, 0.8);
    FlyTo(ship, V(0, 0, 200000), false, REGION, 0.8);
    const ObjId id = ship->GetId();
    // Both up to speed on their courses first.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(world.RunCycle());
    ship = Find(id);
    // Replaces the attacker's flight with the attack only now. Before the run-up the ships were at
    // rest, the dot product of their velocities would have been 0, and nothing would have counted
    // as head-on.
    WatchedAttack* attack = Attack(ship, target, 20.0f, 40.0f);
    // The two may meet: what the attack saw is kept while its ship lives.
    std::vector<WatchedAttack::Cycle> seen;
    for (int i = 0; i < 200 && Find(id); ++i) {
        // Copied before each cycle, because a collision in that cycle can destroy the ship and,
        // with it, the behaviour that attack points to. Reading attack afterwards would touch
        // freed memory.
        seen = attack->cycles;
        ASSERT_TRUE(world.RunCycle());
    }
    // The ship survived, so the last cycle's entry can still be fetched; the copy in the loop lags
    // one cycle behind.
    if (Find(id))
        seen = attack->cycles;
    int evasions = 0, pursuits = 0;
    for (const WatchedAttack::Cycle& c : seen) {
        // Both conditions are needed. A range of 19.9 radii head-on means breaking away, while
        // exactly 20.0 head-on, or 10 radii behind a fleeing target, means pursuit.
        const bool shouldEvade = c.range < 20.0 && c.headOn;
        EXPECT_EQ(shouldEvade, c.evaded) << "range " << c.range << " head-on " << c.headOn;
        // Each think must steer by exactly one of the two, never both and never neither.
        EXPECT_NE(c.evaded, c.pursued);
        evasions += c.evaded ? 1 : 0;
        pursuits += c.pursued ? 1 : 0;
    }
    // Both kinds must have occurred, or the rule above would have been tested on one side only.
    EXPECT_GT(evasions, 0);
    EXPECT_GT(pursuits, 0);
}

TEST_F(ShipBehaviorsTest, ALostTargetEndsTheAttackWithTheIdleHelm) {
    Ship* ship = world.Make(FIGHTER, V(0, 0, 0));
    Ship* target = world.Make(OTHER, V(0, 0, 800));
    TestPilot* pilot = SampleShipWorld::PilotOf(ship);
    WatchedAttack* attack = Attack(ship, target, 8.0f, 15.0f);
    // The target set by Attack is taken away at both levels, the base class's record of it and the
    // pilot's own, before the behaviour runs.
    pilot->PhysicalController::SetTarget(nullId, 0.0);
    pilot->ClearTarget();
    EXPECT_EQ(BEHAVIOR_COMPLETE, attack->Execute(pilot));
    EXPECT_TRUE(SameSettings(IdleHelm(), pilot->GetHelm()));
}

// The formation slot of the test behaviour: carried by the leader's heading
// in a frame levelled about the world's z axis; a leader heading along that
// axis, either way, carries it with its own frame.
TEST_F(ShipBehaviorsTest, TheTestBehavioursSlotFollowsTheLeaderInALevelledFrame) {
    Ship* leader = world.Make(FIGHTER, V(0, 0, 0));
    Ship* wingman = world.Make(FIGHTER, V(-400, 0, -400));
    // The formation is made from an initial state, as the game's objects are. Its id is drawn
    // beforehand so that it can be looked up afterwards, since the result of CreateClassInstance
    // is not used.
    FormationInitialState state;
    state.exactType = FORMATION_EXACT_TYPE;
    state.objectId = world.Universe().GetExternalId();
    state.addToUniverse = 1;
    state.formationType = 4;
    world.Melee().SetCurrentUniverse(0);
    ObjectDatabase::CreateClassInstance(FORMATION_CLASS, &state);
    AbstractThing* made = nullptr;
    ASSERT_TRUE(world.Universe().GetPointer(state.objectId, &made));
    auto* formation = dynamic_cast<Formation*>(made);
    ASSERT_NE(nullptr, formation);
    // The order matters: the ship added first becomes the flight leader, which the assertion below
    // confirms, and the second takes a slot behind it.
    formation->AddSubordinate(leader->GetId());
    formation->AddSubordinate(wingman->GetId());
    ASSERT_EQ(leader->GetId(), formation->GetFlightLeaderId());
    ASSERT_EQ(state.objectId, wingman->GetSuperiorId());
    const V offset = formation->GetSlotOffset(wingman->GetSubordinateIndex());

    AITestBehaviorData data(0.6, nullptr);
    std::unique_ptr<AITestBehavior> test(dynamic_cast<AITestBehavior*>(Select(AI_TEST_BEHAVIOR_CATEGORY, data)));
    TestPilot* pilot = SampleShipWorld::PilotOf(wingman);
    struct Case {
        const char* name;
        // The first three rows are the leader's right, up and heading axes, the last its position.
        // An offset is a row vector, so offset times frame gives x·right + y·up + z·heading +
        // position.
        QevDoubleMatrix leaderFrame;
        bool ownFrame;
    } cases[] = {
        {"along +z", QevDoubleMatrix(0, 1, 0, -1, 0, 0, 0, 0, 1, 50, 60, 70), true},
        {"along -z", QevDoubleMatrix(0, 1, 0, 1, 0, 0, 0, 0, -1, 50, 60, 70), true},
        // Heading +x, rolled a quarter turn: the slot ignores the roll.
        {"along +x, rolled", QevDoubleMatrix(0, 0, 1, 0, -1, 0, 1, 0, 0, 50, 60, 70), false},
    };
    for (const Case& c : cases) {
        // The transform is written directly and no cycle is run, so the slot depends on this frame
        // alone and not on any flying in between.
        leader->GetTransform() = c.leaderFrame;
        test->UpdateFormationPosition(pilot);
        V slot;
        ASSERT_TRUE(test->FormationSlotPosition(&slot));
        // A heading along z has no cross product with the z axis to level by. Normalising that
        // zero vector would give values that are not numbers, which this catches before the
        // comparison.
        ASSERT_TRUE(Finite(slot)) << c.name;
        if (c.ownFrame) {
            const V expected = offset * c.leaderFrame;
            EXPECT_NEAR(0.0, (slot - expected).Length(), 1e-9) << c.name;
        } else {
            // The level frame of a leader heading +x: right = z x x = y,
            // up = x x y = z.
            const QevDoubleMatrix expectedFrame(0, 1, 0, 0, 0, 1, 1, 0, 0, 50, 60, 70);
            // Guards the case itself: an offset of (-10, 5, -20) lands on (30, 55, 60) in the
            // rolled frame and on (30, 50, 75) in the level one. Were the two alike, the check
            // below would prove nothing.
            EXPECT_GT((offset * c.leaderFrame - offset * expectedFrame).Length(), 1.0) << "the roll matters";
            const V expected = offset * expectedFrame;
            EXPECT_NEAR(0.0, (slot - expected).Length(), 1e-9) << c.name;
        }
    }
}

// How the other behaviours end, and what they leave on the helm.
TEST_F(ShipBehaviorsTest, EachBehaviourEndsByItsOwnRuleAndLeavesItsHelm) {
    Ship* ship = world.Make(FIGHTER, V(0, 0, 0));
    TestPilot* pilot = SampleShipWorld::PilotOf(ship);
    // The idle helm with a stronger roll, which is what the simple attack leaves when it has no
    // target.
    Helm rolling = IdleHelm();
    rolling.SetRoll(0.4);
    AIDemoSimpleAttackBehaviorData demo(0.8, nullptr);
    AIJitterbugNavBehaviorData jitterbug(nullptr);
    AIBehaviorCapShipDestinationData capShipNear(V(0, 0, 100), nullptr);
    AIBehaviorCapShipDestinationData capShipStop(V(0, 0, 100), nullptr);
    capShipStop.stopAtDestination = true;
    AIFtrFormationFlightBehaviorData formation(0.6, nullptr);
    AITestBehaviorData test(0.6, nullptr);
    // What a behaviour may leave behind: the helm as it was, the idle settings, the idle settings
    // with the stronger roll, or anything different from before.
    enum Helmed { UNTOUCHED, IDLE, ROLLING, STEERED };
    struct Case {
        const char* name;
        int category;
        const AIBehaviorData* data;
        int status;
        Helmed helm;
    } cases[] = {
        {"simple attack without a target", SIMPLE_ATTACK_BEHAVIOR_CATEGORY, &demo, BEHAVIOR_COMPLETE, ROLLING},
        {"jitterbug", JITTERBUG_NAV_BEHAVIOR_CATEGORY, &jitterbug, BEHAVIOR_RUNNING, UNTOUCHED},
        {"capital ship arrived", CAP_SHIP_TO_LOCATION_BEHAVIOR_CATEGORY, &capShipNear, BEHAVIOR_COMPLETE, UNTOUCHED},
        {"capital ship stopping", CAP_SHIP_TO_LOCATION_BEHAVIOR_CATEGORY, &capShipStop, BEHAVIOR_RUNNING, STEERED},
        {"formation flight alone", AIFtrFormationFlightBehaviorData::CATEGORY, &formation, BEHAVIOR_COMPLETE, IDLE},
        {"test behaviour alone", AI_TEST_BEHAVIOR_CATEGORY, &test, BEHAVIOR_COMPLETE, IDLE},
    };
    for (const Case& c : cases) {
        // Set afresh for each case to values that match none of the expected helms, so an
        // untouched helm can be told from an idle one and no case inherits the helm of the one
        // before.
        Helm before;
        before.SetPitch(-0.3);
        before.SetThrottle(0.6);
        pilot->SetAIHelm(before);
        // Selected and run once, directly, with the ship at rest at the origin, so each status is
        // the behaviour's answer to its very first think.
        std::unique_ptr<AIBehavior> made(Select(c.category, *c.data));
        EXPECT_EQ(c.status, made->Execute(pilot)) << c.name;
        const Helm after = pilot->GetHelm();
        switch (c.helm) {
        case UNTOUCHED:
            EXPECT_TRUE(SameSettings(before, after)) << c.name;
            break;
        case IDLE:
            EXPECT_TRUE(SameSettings(IdleHelm(), after)) << c.name;
            break;
        case ROLLING:
            EXPECT_TRUE(SameSettings(rolling, after)) << c.name;
            break;
        case STEERED:
            // Asks only that something changed; the exact steering is not this test's concern.
            EXPECT_FALSE(SameSettings(before, after)) << c.name;
            break;
        }
    }
}

// The attack base's three decisions at their edges.
TEST_F(ShipBehaviorsTest, TheAttackBaseDecidesFlightTimeFireAndThrottleAtTheEdges) {
    Ship* ship = world.Make(FIGHTER, V(0, 0, 0));
    Ship* target = world.Make(OTHER, V(0, 0, 3000));
    TestPilot* pilot = SampleShipWorld::PilotOf(ship);
    AIFtr4DOFFtrAttackBehaviorData data(0.9, nullptr);
    std::unique_ptr<AIFtr4DOFFtrAttack00Behavior> attack(
        dynamic_cast<AIFtr4DOFFtrAttack00Behavior*>(Select(FTR_FTR_ATTACK_BEHAVIOR_CATEGORY, data)));
    ASSERT_NE(nullptr, attack);
    // The value TimeToIntercept returns for a point beyond the weapon's reach. ReadyToFire has to
    // refuse it like any other overlong time.
    const double out = AIFtr4DOFFtrAttackBaseBehavior::OUT_OF_RANGE;
    // Fresh: the placeholder point is beyond reach, the error beyond aim.
    EXPECT_EQ(out, attack->TimeToIntercept(true, pilot));
    EXPECT_FALSE(attack->ReadyToFire(attack->TimeToIntercept(true, pilot)));
    // A time of 0 passes the time limit, so the refusal can only come from the aiming error a
    // fresh attack starts with.
    EXPECT_FALSE(attack->ReadyToFire(0.0));
    const double reach = ShotReach(ship);
    // The ship is at the origin, so this point lies exactly at the reach, which still counts as
    // inside; one unit more, below, does not.
    attack->SetPrimaryIntercept(V(0, 0, reach));
    EXPECT_LT(attack->TimeToIntercept(true, pilot), out) << "at the limit still in reach";
    EXPECT_EQ(out, attack->TimeToIntercept(false, pilot)) << "no secondary prediction";
    attack->SetPrimaryIntercept(V(0, 0, reach + 1));
    EXPECT_EQ(out, attack->TimeToIntercept(true, pilot));

    // The longest flight time at which a shot is still allowed. The table tries it exactly, which
    // fires, and 0.001 above, which does not.
    const double cutoff = 16.0 * aiConstants.fighterPredictTimeCutoff;
    struct Shot {
        double time, errorX, errorY;
        bool fires;
    } shots[] = {
        {cutoff, 0.0, 0.0, true},         {cutoff + 0.001, 0.0, 0.0, false},
        {1.0, aiConstants.fighterGoodShotThreshold, 0.0, true},
        {1.0, 0.0, -2.99, true},          {1.0, 3.0, 0.0, false},
        {1.0, 0.5, -3.0, false},          {1.0, 0.0, 0.0, true},
    };
    for (const Shot& s : shots) {
        // The error of 50 in z is far over the limit for the other two and must not matter. An x
        // or y of 3.0 is refused on either side of zero, while -2.99 still fires.
        attack->SetTargetingError(V(s.errorX, s.errorY, 50.0));
        EXPECT_EQ(s.fires, attack->ReadyToFire(s.time)) << s.time << " " << s.errorX << " " << s.errorY;
    }

    // The band in target radii of free distance between the two hulls.
    pilot->PhysicalController::SetTarget(target->GetId(), 0.0);
    const double gapUnit = target->GetScaledRadius();
    // The distance between centres at which the hulls touch. With radii of 8 and 10 that is 18, so
    // a gap of 15.5 target radii puts the target at 18 + 155 = 173.
    const double hulls = ship->GetScaledRadius() + target->GetScaledRadius();
    const double match = pilot->MatchSpeed();
    struct Band {
        double radii;
        double throttle;
    } bands[] = {
        {15.5, 1.0}, {15.0, match}, {8.0, match}, {7.5, match - 0.5}, {-0.5, match - 0.5},
    };
    // Above 15 radii the throttle is full, from 8 to 15 with both edges included it matches the
    // target's speed, and below 8 it is half a unit less. The gap of -0.5 has the hulls
    // overlapping and must behave like any other close range.
    for (const Band& b : bands) {
        target->SetPosition(V(0, 0, hulls + b.radii * gapUnit));
        // The 0.3 is the steering's own throttle. With a target the band overrides it, and only
        // the last call of the test, after the target is cleared, may let it through.
        attack->SetAttackThrottle(0.3, 8.0f, 15.0f, pilot);
        EXPECT_NEAR(b.throttle, attack->MyHelm().GetThrottle(), 1.0 / 127) << b.radii;
    }
    EXPECT_DOUBLE_EQ(0.0, match) << "a target at rest";
    pilot->ClearTarget();
    attack->SetAttackThrottle(0.3, 8.0f, 15.0f, pilot);
    EXPECT_NEAR(0.3, attack->MyHelm().GetThrottle(), 1.0 / 127) << "no target: the steering's throttle";
}

// A small world of these behaviours (an attack with its target flying to a
// far goal, a simple attack, a pilot stopping at its goal, a jitterbug)
// saved mid-flight and read back goes on as the saved one, checksum for
// checksum; the checksums take in the pilots' records, behaviours included.
TEST_F(ShipBehaviorsTest, ASmallWorldOfBehavioursReplaysFromASavedState) {
    // Saving at cycle 30 catches all the behaviours in the middle of their work, with 250 further
    // cycles to show any state the save missed.
    constexpr int SAVE_AT = 30, RUN = 250;
    Ship* hunter = world.Make(FIGHTER, V(0, 0, 0));
    Ship* prey = world.Make(OTHER, V(200, 50, 900));
    Ship* chaser = world.Make(FIGHTER, V(-300, 0, -200));
    Ship* pilot = world.Make(OTHER, V(600, 0, 0));
    Ship* idler = world.Make(FIGHTER, V(-600, 0, 300));
    FlyTo(prey, V(200, 50, 200000), false, REGION, 0.5);
    Attack(hunter, prey, 8.0f, 15.0f);
    AIDemoSimpleAttackBehaviorData demo(0.8, nullptr);
    SampleShipWorld::PilotOf(chaser)->PhysicalController::SetTarget(prey->GetId(), 0.0);
    Fly(chaser, Select(SIMPLE_ATTACK_BEHAVIOR_CATEGORY, demo));
    FlyTo(pilot, V(1400, 0, 1400), true);
    AIJitterbugNavBehaviorData jitterbug(nullptr);
    Fly(idler, Select(JITTERBUG_NAV_BEHAVIOR_CATEGORY, jitterbug));

    // The save places the heads-up display around the local player's ship.
    world.Universe().GetPlayer(0).SetPlayerShipId(idler->GetId());
    MultiverseMelee& melee = world.Melee();
    for (int i = 0; i < SAVE_AT; ++i)
        ASSERT_TRUE(world.RunCycle());
    // Saved where the simulation thread saves: after the cycle's actions.
    DataBuffer save(4000000);
    // These are the steps of RunCycle written out, so that the save can be taken between Process
    // and the phases after it. If RunCycle changes, this sequence has to follow.
    melee.ClearCurrentUniverse();
    melee.Process();
    ASSERT_FALSE(melee.MustWait());
    melee.Write(&save);
    const int savedAt = world.Universe().GameCycle();
    // Completes the cycle that was saved halfway, so that the first run goes on from a whole one.
    melee.Update();
    melee.Generate();
    melee.Finish();
    // Keyed by game cycle, not by loop count, so the two runs are compared at the same moment even
    // if the restored one needs a different number of calls to get there.
    std::map<int, uint32_t> first, again;
    int shots = 0;
    for (int i = 0; i < RUN; ++i) {
        ASSERT_TRUE(world.RunCycle());
        first[world.Universe().GameCycle()] = melee.UniverseChecksum(0);
        Ship* ship = Find(hunter->GetId());
        // Counts the cycles in which the hunter holds its trigger, not projectiles. A lost hunter
        // adds nothing.
        shots += ship && SampleShipWorld::PilotOf(ship)->GetHelm().GetSwitch() ? 1 : 0;
    }
    EXPECT_GT(shots, 0) << "the attack fires in this world";

    save.Rewind();
    melee.Read(&save);
    melee.SetCurrentUniverse(0);
    ASSERT_EQ(savedAt, world.Universe().GameCycle());
    // The restored game finishes the saved cycle first.
    const int last = first.rbegin()->first;
    // Runs until the restored game reaches the last cycle of the first run. The five spare rounds
    // leave room for finishing the saved cycle and still bound the loop if the game stops
    // advancing.
    for (int i = 0; i < RUN + 5 && world.Universe().GameCycle() < last; ++i) {
        ASSERT_TRUE(world.RunCycle());
        again[world.Universe().GameCycle()] = melee.UniverseChecksum(0);
    }
    std::set<uint32_t> distinct;
    // Stops at the first cycle that differs, as that is where the runs part; every later checksum
    // would differ as a consequence.
    for (const auto& [cycle, sum] : first) {
        ASSERT_TRUE(again.count(cycle)) << cycle;
        ASSERT_EQ(sum, again.at(cycle)) << "cycle " << cycle;
        distinct.insert(sum);
    }
    // 250 * 9 / 10 is 225, so at least 226 different checksums are needed. A world standing still
    // would match its replay perfectly and prove nothing.
    EXPECT_GT(distinct.size(), size_t(RUN * 9 / 10)) << "the world must move";
}

} // namespace
