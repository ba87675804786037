// The navigation base: the steering budget, the order in which each
// navigation mode asks its components and where it stops, the helm cycle
// and the idle helm, and the helm reaching the ship through the messenger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ai/BehaviorWorld.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

using NavigationBaseTest = BehaviorWorld;

// The pieces of one case go through the same steering and used pair, so a later piece gets what
// the earlier ones left. In the precedence case the first piece takes 0.8, the second is cut from
// length 1 to 0.2, and the third finds the budget full, which gives V(0.2, 0, 0.8).
TEST_F(NavigationBaseTest, TheBudgetTakesContributionsInOrderUntilItIsFull) {
    struct Case {
        const char* name;
        double used;
        std::vector<V> offered;
        // The budget counts lengths, not the sum vector: two opposite halves cancel to a zero
        // steering and still use up 1.0.
        V steering;
        double usedAfter;
    } cases[] = {
        {"full: ignored", 1.0, {V(0.5, 0, 0)}, V(0, 0, 0), 1.0},
        {"over full: ignored", 1.2, {V(0.5, 0, 0)}, V(0, 0, 0), 1.2},
        {"longer than the rest: cut", 0.5, {V(0, 1, 0)}, V(0, 0.5, 0), 1.0},
        {"exactly the rest: whole", 0.5, {V(0.3, 0.4, 0)}, V(0.3, 0.4, 0), 1.0},
        {"zero: nothing used", 0.2, {V(0, 0, 0)}, V(0, 0, 0), 0.2},
        {"opposite halves use it all", 0.0, {V(0.5, 0, 0), V(-0.5, 0, 0)}, V(0, 0, 0), 1.0},
        {"the first has precedence", 0.0, {V(0, 0, 0.8), V(1, 0, 0), V(0, 1, 0)}, V(0.2, 0, 0.8), 1.0},
    };
    auto probe = MakeProbe(0.7);
    for (const Case& c : cases) {
        V steering(0, 0, 0);
        double used = c.used;
        double answered = used;
        for (const V& piece : c.offered)
            answered = probe->AccumulateSteering(&steering, &used, piece);
        EXPECT_NEAR(c.usedAfter, answered, 1e-12) << c.name;
        // Exact on purpose: the answer and the stored value have to be the same double, while the
        // comparison with the expected value allows for rounding.
        EXPECT_EQ(used, answered) << c.name;
        EXPECT_NEAR(0.0, (steering - c.steering).Length(), 1e-12) << c.name;
    }
    V steering(0, 0, 0);
    double used = -0.1;
    EXPECT_ASSERTION(probe->AccumulateSteering(&steering, &used, V(0, 0, 0)), "accumulatedLength >= 0.0");
    // The used length goes back to a legal value, so that the length of the piece is the one thing
    // left to object to.
    used = 0.0;
    EXPECT_ASSERTION(probe->AccumulateSteering(&steering, &used, V(0, 0, 1.01)),
                     "magnitudeVTA <= (1.0+TINY_DELTA_DOUBLE)");
}

// Each mode runs twice with a probe that records which components were asked: once with nothing
// contributed, to see the whole order, and once with a first component that fills the budget, to
// see the order break off.
TEST_F(NavigationBaseTest, EachModeAsksItsComponentsInOrderAndStopsWhenTheBudgetIsFull) {
    using Mode = Vector3d<double> (AIBehaviorBaseNav::*)(AIPhysicalController*);
    const std::vector<std::string> goal = {"PreGoalHook", "GoalWithArrival"};
    const std::vector<std::string> target = {"PreTargetHook", "InterceptTarget", "PostTargetHook"};
    // The goal and target groups recur in several modes, so the expected orders are put together
    // from shared parts.
    auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        const char* name;
        Mode mode;
        std::vector<std::string> order;
    } cases[] = {
        {"combined", &AIBehaviorBaseNav::CombinedSteering,
         join({{"AvoidNearbyObjects", "ComposeFormationPattern"}, target, goal, {"FinalHook"}})},
        {"intercept", &AIBehaviorBaseNav::InterceptSteering,
         join({{"AvoidCollisionsAhead", "KeepSeparation"}, target, {"FinalHook"}})},
        {"evade", &AIBehaviorBaseNav::EvadeTargetSteering,
         {"AvoidCollisionsAhead", "KeepSeparation", "EvadeTarget", "FinalHook"}},
        {"fighter goal", &AIBehaviorBaseNav::FighterGoalSteering,
         join({{"AvoidCollisionsAhead", "KeepSeparation"}, goal, {"FinalHook"}})},
        {"goal", &AIBehaviorBaseNav::GoalSteering, join({{"AvoidCollisions", "KeepSeparation"}, goal, {"FinalHook"}})},
        {"formation", &AIBehaviorBaseNav::FormationSteering,
         {"AvoidCollisions", "ComposeFormationPattern", "FinalHook"}},
    };
    Ship* ship = MakeShip();
    AITestBehaviorData data(0.7, nullptr);
    OrderProbe probe(OrderProbe::TYPE, AIBehaviorSelection{}, &data);
    for (const Case& c : cases) {
        // Both the offer and the record are static members that survive from one run to the next,
        // so they are set again before each call.
        OrderProbe::offerFirst = 0.0;
        OrderProbe::asked.clear();
        (probe.*c.mode)(PilotOf(ship));
        EXPECT_EQ(c.order, OrderProbe::asked) << c.name;
        // Avoidance that takes the whole budget leaves the rest unasked.
        OrderProbe::offerFirst = 1.0;
        OrderProbe::asked.clear();
        const V steering = (probe.*c.mode)(PilotOf(ship));
        // The first component of the expected order is the sole entry: avoidance outranks
        // formation, target and goal, and even the final hook is skipped.
        EXPECT_EQ(std::vector<std::string>{c.order.front()}, OrderProbe::asked) << c.name;
        EXPECT_EQ(V(1, 0, 0), steering) << c.name;
    }
    EXPECT_ASSERTION(probe.GoalSteering(nullptr), "controller");
}

// The helm is first given a throttle, a switch and a trigger, so that the idle helm has to clear
// them and cannot pass by leaving them alone.
TEST_F(NavigationBaseTest, TheIdleHelmTurnsSlowlyWithoutThrust) {
    Ship* ship = MakeShip();
    TestPilot* pilot = PilotOf(ship);
    auto probe = MakeProbe(0.7);
    probe->MyHelm().SetThrottle(0.9);
    probe->MyHelm().SetSwitch(true);
    probe->MyHelm().SetTrigger(2);
    ASSERT_TRUE(probe->ZeroMyHelm(pilot));
    // The packed form is checked because it holds the axes as bytes, which are signed and
    // therefore cast before the comparison.
    uint8_t raw[Helm::SIZE];
    probe->MyHelm().ToBytes(raw);
    EXPECT_EQ(12, int8_t(raw[2])) << "pitch 0.1";
    EXPECT_EQ(6, int8_t(raw[3])) << "yaw 0.05";
    EXPECT_EQ(25, int8_t(raw[4])) << "roll 0.2";
    EXPECT_EQ(0, int8_t(raw[5])) << "no throttle";
    EXPECT_FALSE(probe->MyHelm().GetSwitch());
    EXPECT_EQ(0, probe->MyHelm().GetTrigger());
    EXPECT_EQ(probe->MyHelm(), pilot->GetHelm()) << "applied";
}

// A refusal must leave both helms alone, the behaviour's and the pilot's, so each is copied
// beforehand. The throttle of 0.9 makes the behaviour's helm differ from an idle one.
TEST_F(NavigationBaseTest, AControllerThatMayNotNavigateKeepsItsHelm) {
    Ship* ship = MakeShip();
    TestPilot* pilot = PilotOf(ship);
    pilot->ForbidNavigation();
    const Helm before = pilot->GetHelm();
    auto probe = MakeProbe(0.7);
    probe->MyHelm().SetThrottle(0.9);
    const Helm mine = probe->MyHelm();
    EXPECT_FALSE(probe->ZeroMyHelm(pilot));
    EXPECT_EQ(mine, probe->MyHelm());
    EXPECT_EQ(before, pilot->GetHelm());
    // ZeroMyHelm turns the request down with false, but applying the helm directly treats the
    // missing permission as a caller's error.
    EXPECT_ASSERTION(probe->ApplyMyHelm(pilot), "AllowedToNavigate()");
    EXPECT_EQ(BEHAVIOR_COMPLETE, probe->Execute(pilot));
}

TEST_F(NavigationBaseTest, OnlyAttackBehavioursKeepAnInterceptPoint) {
    auto probe = MakeProbe(0.7);
    EXPECT_ASSERTION(probe->SetPrimaryIntercept(V(1, 2, 3)), "Should only be used in attack behaviors\n");
    // An unlikely value that must still be there at the end: a query that answers false may not
    // write to its output.
    V answer(7, 7, 7);
    EXPECT_FALSE(probe->PrimaryIntercept(&answer));
    // The qualified name bypasses virtual dispatch, so the base version answers and not an
    // override in the probe.
    EXPECT_FALSE(probe->AIBehaviorBaseNav::Goal(&answer));
    EXPECT_FALSE(probe->ReadyToFire(1.0));
    EXPECT_EQ(V(7, 7, 7), answer);
}

// The pilot's behaviour starts from the helm in force, steers toward its
// goal, and the helm reaches the ship as a ship-control action of the
// universe's own list: the ship turns toward the goal and speeds up.
TEST_F(NavigationBaseTest, TheHelmOfARunningBehaviourFliesTheShip) {
    // The goal is static, so the test can set it for a behaviour that it does not create itself.
    // It lies 45 degrees off +z toward +x.
    ProbeBehavior::goal = V(3000, 0, 3000);
    Ship* ship = MakeShip();
    const ObjId id = ship->GetId();
    game.world().ClearCurrentUniverse();
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(game.RunCycle());
    game.world().SetCurrentUniverse(0);
    // The ship is looked up again by its id after the cycles, so the test does not rely on the old
    // pointer.
    ASSERT_TRUE(game.Universe(0).GetTypedPointer(id, &ship));
    TestPilot* pilot = PilotOf(ship);
    ASSERT_NE(nullptr, pilot->behavior);
    EXPECT_EQ(BEHAVIOR_RUNNING, pilot->status);
    // Fewer than the 40 cycles run, which leaves room for those before the behaviour is in place.
    EXPECT_GT(ProbeBehavior::executions, 30);
    // A ship facing +z has 0 here and one facing the goal about 0.71, so 0.1 asks for a turn of
    // roughly 6 degrees.
    EXPECT_GT(ship->GetTransform().ZAxis().x, 0.1) << "turned toward the goal";
    EXPECT_GT(ship->GetLinearVelocity().Length(), 0.0);
}

} // namespace
