// The goal and target steering components, offered one at a time to an
// empty or part-used budget: what each contributes for a ship at the
// origin facing +z.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/ai/BehaviorWorld.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

// A behaviour whose goal and arrival zone the test sets.
class GoalProbe : public ProbeBehavior {
public:
    using ProbeBehavior::ProbeBehavior;
    // The overrides answer from fields and return true, meaning that there is an answer. The goal
    // is the static member of ProbeBehavior, shared by all probes and kept after a probe is gone,
    // whereas the zone and the stop flag belong to one probe.
    bool Goal(Vector3d<double>* myGoal) override {
        *myGoal = goal;
        return true;
    }
    bool ArrivalTolerance(double* myTolerance) override {
        *myTolerance = tolerance;
        return true;
    }
    bool ArrivalSwitchDistance(double* myDistance) override {
        *myDistance = switchDistance;
        return true;
    }
    bool StopOnArrival(bool* myStop) override {
        *myStop = stop;
        return true;
    }
    double tolerance = 0.0;
    double switchDistance = 0.0;
    bool stop = false;
};

// Holds one ship at the origin with its pilot, and offers a single component a budget. Tests
// change the velocity of this same ship from case to case, so each case has to set the velocity it
// needs.
class NavigationComponentsTest : public BehaviorWorld {
protected:
    NavigationComponentsTest() {
        ship = MakeShip(V(0, 0, 0));
        pilot = PilotOf(ship);
    }
    // The throttle is handed over at construction, so cases with different throttles build a probe
    // of their own.
    std::unique_ptr<GoalProbe> Probe(double throttle) {
        AITestBehaviorData data(throttle, nullptr);
        return std::make_unique<GoalProbe>(ProbeBehavior::TYPE, AIBehaviorSelection{}, &data);
    }
    // The component's contribution to a budget of which `used` is gone.
    V Offer(GoalProbe& probe, AIBehaviorBaseNav::Component component, double used, double* usedAfter) {
        // Starting from zero makes the returned vector the contribution of this component alone,
        // even when part of the budget is already used.
        V steering(0, 0, 0);
        *usedAfter = used;
        const double answered = (probe.*component)(&steering, usedAfter, pilot);
        EXPECT_EQ(*usedAfter, answered);
        return steering;
    }

    Ship* ship = nullptr;
    AIPhysicalController* pilot = nullptr;
};

// Seeking steers along the goal minus the velocity. With the goal at V(0, 0, 90) and a drift of
// V(90, 0, 0) that is V(-90, 0, 90), which as a unit vector is V(-root, 0, root) and is then
// shortened to the throttle of 0.7. A zero throttle does not shorten it to nothing but leaves the
// unit vector. Fleeing ignores the throttle, and cruising at 0.5 gives 0.2 along world z whatever
// the drift.
TEST_F(NavigationComponentsTest, SeekAndFleeSteerPastTheShipsOwnDrift) {
    using C = AIBehaviorBaseNav;
    const double root = std::sqrt(0.5);
    struct Case {
        const char* name;
        C::Component component;
        double throttle;
        V velocity;
        double used;
        V steering;
    } cases[] = {
        {"seek: no more than the throttle", &C::SeekGoal, 0.7, V(0, 0, 0), 0.0, V(0, 0, 0.7)},
        {"seek: the rest when less than that is left", &C::SeekGoal, 0.7, V(0, 0, 0), 0.5, V(0, 0, 0.5)},
        {"seek: a drift is counter-steered", &C::SeekGoal, 0.7, V(90, 0, 0), 0.0, V(-root, 0, root) * 0.7},
        {"seek: no throttle, the unit vector", &C::SeekGoal, 0.0, V(0, 0, 0), 0.0, V(0, 0, 1)},
        {"flee: straight away", &C::FleeGoal, 0.7, V(0, 0, 0), 0.0, V(0, 0, -1)},
        {"cruise: world z, a share of the throttle", &C::CruiseForward, 0.5, V(0, 3, 0), 0.0, V(0, 0, 0.2)},
    };
    for (const Case& c : cases) {
        auto probe = Probe(c.throttle);
        probe->goal = V(0, 0, 90);
        ship->SetLinearVelocity(c.velocity);
        double usedAfter = 0.0;
        const V steering = Offer(*probe, c.component, c.used, &usedAfter);
        EXPECT_NEAR(0.0, (steering - c.steering).Length(), 1e-9) << c.name;
        // The budget grows by the length of what was contributed: with 0.5 used, a seek of 0.7 is
        // cut to 0.5 and the total ends at 1.0.
        EXPECT_NEAR(c.used + c.steering.Length(), usedAfter, 1e-9) << c.name;
    }
}

TEST_F(NavigationComponentsTest, ArrivalBrakesInsideTheZoneAndNeverDividesByZero) {
    // The expected values rest on this speed: at a throttle of 0.8 the desired speed is 8, so a
    // ship doing 4 has a braking share of 0.5.
    ASSERT_DOUBLE_EQ(10.0, ship->GetMaxSpeed());
    struct Case {
        const char* name;
        double switchDistance;
        double tolerance;
        V goal;
        double throttle;
        double speed;
        // With the goal ahead in the zone, the approach is throttle * (distance - 50) /
        // (switchDistance - 50), and speed / (throttle * maximum speed) is taken off. At 550 this
        // is 0.8 * 500 / 950, about 0.42, less 4 / 8, so about -0.08 and the ship brakes. At 1000
        // with speed 8 it is 0.8 - 1, or -0.2. At 50 the approach is 0 and the braking of 0.5
        // remains.
        V steering;
    } cases[] = {
        // The speed runs out at half the tolerance (50 here), inside it.
        {"half way in, too fast: brakes", 1000, 100, V(0, 0, 550), 0.8, 4.0, V(0, 0, 0.8 * 500 / 950 - 0.5)},
        {"at the switch at the desired speed", 1000, 100, V(0, 0, 1000), 0.8, 8.0, V(0, 0, -0.2)},
        {"at the stopping point: pure braking", 1000, 100, V(0, 0, 50), 0.8, 4.0, V(0, 0, -0.5)},
        {"at rest beside the goal: turns to it", 1000, 100, V(100, 0, 0), 0.8, 0.0,
         V(1, 0, 0.8 * 50 / 950).Normalized()},
        {"no zone, outside: full approach", 100, 100, V(0, 0, 550), 0.8, 4.0, V(0, 0, 0.3)},
        {"no zone, inside: pure braking", 100, 100, V(0, 0, 50), 0.8, 4.0, V(0, 0, -0.5)},
        {"no desired speed, moving: stops", 1000, 100, V(0, 0, 550), 0.0, 4.0, V(0, 0, -1)},
        {"no desired speed, at rest: stays", 1000, 100, V(0, 0, 550), 0.0, 0.0, V(0, 0, 0)},
    };
    for (const Case& c : cases) {
        auto probe = Probe(c.throttle);
        probe->goal = c.goal;
        probe->switchDistance = c.switchDistance;
        probe->tolerance = c.tolerance;
        // The ship moves along its own heading, so a goal on +z gives a steering on one axis,
        // positive to speed up and negative to brake.
        ship->SetLinearVelocity(V(0, 0, c.speed));
        double usedAfter = 0.0;
        const V steering = Offer(*probe, &AIBehaviorBaseNav::ArriveAtGoal, 0.0, &usedAfter);
        // A throttle of zero makes the desired speed zero, and the steering must still be finite.
        // Checking the parts first tells such a failure from a wrong value.
        EXPECT_TRUE(std::isfinite(steering.x) && std::isfinite(steering.y) && std::isfinite(steering.z)) << c.name;
        EXPECT_NEAR(0.0, (steering - c.steering).Length(), 1e-9) << c.name;
    }
    auto probe = Probe(0.8);
    // A switch distance below the tolerance is refused. Equal distances are allowed, as the cases
    // without a zone show.
    probe->switchDistance = 50;
    probe->tolerance = 100;
    double usedAfter = 0.0;
    EXPECT_ASSERTION(Offer(*probe, &AIBehaviorBaseNav::ArriveAtGoal, 0.0, &usedAfter),
                     "switchDistance >= arrivedDistance");
}

// The speed of 4 tells the two components apart: arrival subtracts a braking share of 0.5, while
// seeking gives the plain throttle of 0.8. The switch is strict, so at exactly 1000 the ship still
// seeks; arriving there would give 0.3.
TEST_F(NavigationComponentsTest, TheGoalOrderSwitchesToArrivalOnlyForABehaviourThatStops) {
    struct Case {
        const char* name;
        bool stop;
        double distance;
        V steering;
    } cases[] = {
        {"stops, inside the switch distance: arrives", true, 550, V(0, 0, 0.8 * 500 / 950 - 0.5)},
        {"stops, at the switch distance: seeks", true, 1000, V(0, 0, 0.8)},
        {"does not stop, close: seeks", false, 550, V(0, 0, 0.8)},
    };
    for (const Case& c : cases) {
        auto probe = Probe(0.8);
        probe->goal = V(0, 0, c.distance);
        probe->switchDistance = 1000;
        probe->tolerance = 100;
        probe->stop = c.stop;
        ship->SetLinearVelocity(V(0, 0, 4));
        double usedAfter = 0.0;
        const V steering = Offer(*probe, &AIBehaviorBaseNav::GoalWithArrival, 0.0, &usedAfter);
        EXPECT_NEAR(0.0, (steering - c.steering).Length(), 1e-9) << c.name;
    }
}

// The vanished cases stand last, so the pilot ends the test without a target, as the teardown
// wants it. Keep that order when adding cases.
TEST_F(NavigationComponentsTest, PursuitAndEvasionAimAtTheTargetOrLetAVanishedOneGo) {
    using C = AIBehaviorBaseNav;
    Ship* target = MakeShip(V(0, 0, 100));
    struct Case {
        const char* name;
        C::Component component;
        bool targetExists;
        V targetVelocity;
        V shipVelocity;
        // The full contribution with an empty budget; the check below cuts it to what is left.
        V steering;
    } cases[] = {
        {"pursue at rest: toward the target", &C::PursueTarget, true, V(0, 0, 0), V(0, 0, 0), V(0, 0, 1)},
        {"pursue head-on: toward the meeting point", &C::PursueTarget, true, V(0, 0, -5), V(0, 0, 5), V(0, 0, 1)},
        {"evade: away, at its weight", &C::EvadeTarget, true, V(0, 0, 0), V(0, 0, 0), V(0, 0, -0.8)},
        {"pursue a vanished target: nothing", &C::PursueTarget, false, V(0, 0, 0), V(0, 0, 5), V(0, 0, 0)},
        {"evade a vanished target: nothing", &C::EvadeTarget, false, V(0, 0, 0), V(0, 0, 5), V(0, 0, 0)},
    };
    for (const Case& c : cases) {
        auto probe = Probe(0.7);
        target->SetLinearVelocity(c.targetVelocity);
        ship->SetLinearVelocity(c.shipVelocity);
        // A default ObjId stands for no target. The target ship itself stays in the world, so
        // these cases are about the pilot's missing id.
        pilot->SetCurrentTarget(c.targetExists ? target->GetId() : ObjId(), nullptr);
        double usedAfter = 0.0;
        // With 0.25 used, 0.75 is left. A pursuit of length 1 and an evasion of 0.8 are both cut
        // to 0.75, and the total becomes 1.0. For a vanished target the length is 0, the larger
        // divisor of 0.75 avoids dividing by zero, and the total stays at 0.25.
        const V steering = Offer(*probe, c.component, 0.25, &usedAfter);
        EXPECT_NEAR(0.0, (steering - c.steering * 0.75 / std::max(0.75, c.steering.Length())).Length(), 1e-9)
            << c.name;
        EXPECT_NEAR(0.25 + std::min(0.75, c.steering.Length()), usedAfter, 1e-9) << c.name;
    }
}

// The range grows with the share of the maximum speed being flown, by a factor of 1 + 4 * share: 1
// at rest, 3 at half speed and 5 at full speed. A fighter thus goes from 10 to 50 radii.
TEST_F(NavigationComponentsTest, AvoidanceLooksFurtherAheadTheFasterTheShipFlies) {
    const double R = ship->GetScaledRadius();
    // With a radius of zero the fighter ranges would all be zero and the cases could not be told
    // apart.
    ASSERT_GT(R, 0.0);
    // The cases write to the definition that the ship was made from, so its values are kept here
    // and put back at the end.
    const double savedMax = def.maxSpeed;
    const int savedType = def.generalType;
    struct Case {
        const char* name;
        int generalType;
        double maxSpeed;
        double speed;
        double range;
    } cases[] = {
        {"fighter at rest: 10 radii", FIGHTER_GENERAL_TYPE, 10, 0, 10 * R},
        {"fighter at full speed: 50 radii", FIGHTER_GENERAL_TYPE, 10, 10, 50 * R},
        {"capital ship at half speed", CAPITAL_GENERAL_TYPE, 10, 5, (50 + R) * 3},
        {"other at half speed", PLANET_GENERAL_TYPE, 10, 5, 10 * (R + 5) * 3},
        {"cannot speed up: as at rest", FIGHTER_GENERAL_TYPE, 0, 5, 10 * R},
    };
    auto probe = Probe(0.7);
    for (const Case& c : cases) {
        def.generalType = c.generalType;
        def.maxSpeed = c.maxSpeed;
        ship->SetLinearVelocity(V(0, c.speed, 0));
        const double range = probe->AvoidanceRange(pilot);
        // The last case has a maximum speed of 0 while the ship moves at 5, so the share must not
        // be worked out by plain division.
        EXPECT_TRUE(std::isfinite(range)) << c.name;
        EXPECT_NEAR(c.range, range, 1e-9) << c.name;
        // The separation range stays at 5 radii through all cases, whatever the speed or type.
        EXPECT_NEAR(5 * R, probe->SeparationRange(pilot), 1e-12) << c.name;
    }
    def.maxSpeed = savedMax;
    def.generalType = savedType;
}

// The length of the vectors fades as 1 minus the distance ratio: 0.75 at a ratio of 0.25, 0.5 at
// half the range, and 0 at the full look-ahead distance. Their direction is the normal, or the
// part of the flight direction that runs along the surface; flying straight against the normal
// leaves no such part.
TEST_F(NavigationComponentsTest, AvoidanceVectorsPushAwayOrSlidePastAndFadeWithDistance) {
    auto probe = Probe(0.7);
    const double range = probe->AvoidanceRange(pilot);
    ASSERT_GT(range, 0.0);
    const V side(1, 0, 0);
    const V back(0, 0, -1);
    const V half(0, 0, range / 2);
    struct Case {
        const char* name;
        // The calls are made while the table is being built, so all results exist before the loop
        // compares them.
        V got;
        V expected;
    } cases[] = {
        {"along: away, shortened by the ratio", probe->AvoidAlongNormal(V(0, 0, 5), back, 0.25, pilot),
         V(0, 0, -0.75)},
        {"along: nothing at the look-ahead distance", probe->AvoidAlongNormal(V(0, 0, 5), back, 1.0, pilot),
         V(0, 0, 0)},
        {"across: along the surface", probe->AvoidAcrossNormal(V(0, 0, 10), side, 0.25, pilot), V(0, 0, 0.75)},
        {"across: head-on gives nothing", probe->AvoidAcrossNormal(V(0, 0, 10), back, 0.25, pilot), V(0, 0, 0)},
        {"from the sphere point: the unit normal", probe->AvoidFromSpherePoint(&half, &back, pilot), V(0, 0, -0.5)},
        {"around the sphere point", probe->AvoidAroundSpherePoint(&half, &side, pilot), V(0, 0, 0.5)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(0.0, (c.got - c.expected).Length(), 1e-9) << c.name;
    // At twice the range the fade would come to 1 - 2 = -1 and pull the ship toward the object, so
    // it has to stop at zero.
    const V far(0, 0, 2 * range);
    EXPECT_EQ(V(0, 0, 0), probe->AvoidFromSpherePoint(&far, &back, pilot));
    // The normal has length 2 here. An avoidance vector gets its length from the normal, so one
    // that is not a unit vector is refused.
    EXPECT_ASSERTION(probe->AvoidAlongNormal(V(0, 0, 5), V(0, 0, 2), 0.5, pilot),
                     "isEqual(normalToObject.LengthSquared(), 1.0)");
}

TEST(LineSphereIntersection, MeetsTheSphereAheadNeverBehind) {
    using V = Vector3d<double>;
    // Marks a crossing that was not written: a miss must leave the output as it was.
    const V untouched(-9, -9, -9);
    struct Case {
        const char* name;
        V point;
        V direction;
        bool hit;
        V crossing;
        bool inside;
    } cases[] = {
        {"from outside: the near crossing", V(0, 0, 0), V(0, 0, 1), true, V(0, 0, 8), false},
        {"from inside: the far crossing", V(0, 0, 9), V(0, 0, 1), true, V(0, 0, 12), true},
        {"centre behind, inside: missed", V(0, 0, 11), V(0, 0, 1), false, untouched, false},
        {"passing wide: missed", V(3, 0, 0), V(0, 0, 1), false, untouched, false},
        {"tangent: a hit", V(2, 0, 0), V(0, 0, 1), true, V(2, 0, 10), false},
        {"at rest inside: its own position", V(0, 1, 10), V(0, 0, 0), true, V(0, 1, 10), true},
    };
    for (const Case& c : cases) {
        V crossing = untouched;
        bool inside = false;
        // The sphere is centred at z = 10 and 4.0 is the square of its radius, so the surface is
        // met at z = 8 and z = 12. A line at x = 2 just touches it and counts as a hit. From z =
        // 11 the point is inside, but with the centre behind it the answer is a miss and the
        // inside flag stays false.
        EXPECT_EQ(c.hit, LineSphereIntersection(c.point, c.direction, V(0, 0, 10), 4.0, &crossing, &inside))
            << c.name;
        EXPECT_NEAR(0.0, (crossing - c.crossing).Length(), 1e-9) << c.name;
        EXPECT_EQ(c.inside, inside) << c.name;
    }
    V crossing;
    bool inside = false;
    // A direction must have length 1, or 0 for an object at rest; a length of 2 is refused.
    EXPECT_ASSERTION(LineSphereIntersection(V(0, 0, 0), V(0, 0, 2), V(0, 0, 10), 4.0, &crossing, &inside),
                     "isEqual(1.0, lineVector.Length()) || isEqual(0.0, lineVector.Length())");
}

// The ship has both a target and a mounted weapon, so the refusal is down to the kind of
// behaviour. The message is the one that SetPrimaryIntercept gives.
TEST_F(NavigationComponentsTest, OnlyAnAttackBehaviourMayIntercept) {
    Ship* target = MakeShip(V(0, 0, 100));
    pilot->SetCurrentTarget(target->GetId(), nullptr);
    def.hasWeapons = true;
    def.weaponMounts[0].weaponType = 8;
    auto probe = Probe(0.7);
    double usedAfter = 0.0;
    EXPECT_ASSERTION(Offer(*probe, &AIBehaviorBaseNav::InterceptTarget, 0.0, &usedAfter),
                     "Should only be used in attack behaviors\n");
    // The mount and the flag belong to the ship's definition and are put back before the ship is
    // torn down.
    def.weaponMounts[0] = WeaponMount{};
    def.hasWeapons = false;
    // A target held at teardown would be let go with an event.
    pilot->SetCurrentTarget(ObjId(), nullptr);
}

} // namespace
