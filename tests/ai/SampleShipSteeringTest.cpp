// Steering on the sample game's own ships: look-ahead ranges from their
// definitions, a fighter sliding past a destroyer, avoidance taking its
// share of a whole navigation mode's budget before the goal, a wingman
// flocking with a mate, and intercepts with the fighters' own weapons.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/ai/ProbeBehavior.h"
#include "tests/ai/SampleShipWorld.h"

namespace {

using V = Vector3d<double>;

std::unique_ptr<ProbeBehavior> Probe(double throttle) {
    AITestBehaviorData data(throttle, nullptr);
    return std::make_unique<ProbeBehavior>(ProbeBehavior::TYPE, AIBehaviorSelection{}, &data);
}

bool Finite(const V& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class SampleShipSteeringTest : public testing::Test {
protected:
    SampleShipSteeringTest() : savedGoal(ProbeBehavior::goal) {
        ProbeBehavior::goal = V(0, 0, 100000);
        ProbeBehavior::scripted = {V(0, 0, 0)};
    }
    ~SampleShipSteeringTest() override {
        ProbeBehavior::scripted.clear();
        ProbeBehavior::goal = savedGoal;
    }

    V savedGoal;

    SampleShipWorld world;
};

TEST_F(SampleShipSteeringTest, TheLookAheadFollowsEachShipsSizeAndSpeed) {
    Ship* fighter = world.Make(SampleShipWorld::FIGHTER, V(0, 0, 0));
    Ship* destroyer = world.Make(SampleShipWorld::DESTROYER, V(0, 5000, 0));
    ASSERT_NE(nullptr, fighter);
    ASSERT_NE(nullptr, destroyer);
    ASSERT_EQ(FIGHTER_GENERAL_TYPE, fighter->GetGeneralType());
    ASSERT_EQ(CAPITAL_GENERAL_TYPE, destroyer->GetGeneralType());
    const double R = fighter->GetScaledRadius();
    const double D = destroyer->GetScaledRadius();
    const double fighterMax = fighter->GetMaxSpeed();
    const double destroyerMax = destroyer->GetMaxSpeed();
    ASSERT_GT(R, 0.0);
    ASSERT_GT(fighterMax, 0.0);
    ASSERT_GT(destroyerMax, 0.0);
    struct Case {
        const char* name;
        Ship* ship;
        double speed;
        double range;
    } cases[] = {
        {"fighter at rest: 10 radii", fighter, 0.0, 10 * R},
        {"fighter at full speed: 50 radii", fighter, fighterMax, 50 * R},
        {"destroyer at rest: its radius", destroyer, 0.0, D},
        {"destroyer at half speed", destroyer, destroyerMax / 2, (10 * destroyerMax / 2 + D) * 3},
    };
    auto probe = Probe(0.8);
    for (const Case& c : cases) {
        c.ship->SetLinearVelocity(V(0, 0, c.speed));
        TestPilot* pilot = SampleShipWorld::PilotOf(c.ship);
        ASSERT_NE(nullptr, pilot) << c.name;
        EXPECT_NEAR(c.range, probe->AvoidanceRange(pilot), 1e-9 * c.range) << c.name;
    }
}

TEST_F(SampleShipSteeringTest, AFighterSlidesPastADestroyerAndKeepsWhatIsLeftForItsGoal) {
    Ship* fighter = world.Make(SampleShipWorld::FIGHTER, V(0, 0, 0));
    TestPilot* pilot = SampleShipWorld::PilotOf(fighter);
    fighter->SetLinearVelocity(V(0, 0, fighter->GetMaxSpeed() / 2));
    auto probe = Probe(0.8);
    const double range = probe->AvoidanceRange(pilot);
    // The destroyer's avoidance sphere (both radii) sits half its radius
    // beside the flight line, where the destroyer will be after this cycle,
    // its near crossing half the look-ahead ahead.
    Ship* destroyer = world.Make(SampleShipWorld::DESTROYER, V(0, 0, 0));
    const double sphere = fighter->GetScaledRadius() + destroyer->GetScaledRadius();
    const double r3 = std::sqrt(3.0);
    const V next(sphere / 2, 0, range / 2 + r3 / 2 * sphere);
    const V drift(0, 0, -3);
    destroyer->SetPosition(next - drift);
    destroyer->SetLinearVelocity(drift);
    pilot->othersNearby.AddToEnd(NearbyInfo(destroyer->GetId(), 0.0));
    // Along the sphere's surface, away from the destroyer's side; half the
    // budget at half the look-ahead.
    const V slide = V(-r3 / 2, 0, 0.5) * 0.5;
    const struct {
        const char* name;
        AIBehaviorBaseNav::Component component;
    } probes[] = {
        {"sphere probe", &AIBehaviorBaseNav::AvoidCollisions},
        {"look-ahead probe (boxes are tested by their spheres)", &AIBehaviorBaseNav::AvoidCollisionsAhead},
    };
    for (const auto& p : probes) {
        V steering(0, 0, 0);
        double used = 0.0;
        (probe.get()->*p.component)(&steering, &used, pilot);
        EXPECT_NEAR(0.0, (steering - slide).Length(), 1e-9) << p.name;
        EXPECT_NEAR(0.5, used, 1e-9) << p.name;
    }
    // The whole mode: avoidance first, no mates to keep apart from, then the
    // goal straight ahead, cut to the half that is left.
    const V steering = probe->FighterGoalSteering(pilot);
    EXPECT_NEAR(0.0, (steering - (slide + V(0, 0, 0.5))).Length(), 1e-9);
    const V inFormation = probe->GoalSteering(pilot);
    EXPECT_NEAR(0.0, (inFormation - steering).Length(), 1e-9);
}

TEST_F(SampleShipSteeringTest, AWingmanOfPatternOneFlocksWithItsMateAndCruises) {
    const ObjId squadron(632);
    Ship* wingman = world.Make(SampleShipWorld::OTHER_FIGHTER, V(0, 0, 0), squadron);
    const double R = wingman->GetScaledRadius();
    // A mate of the same type half the separation range ahead (gap 2.5 R),
    // flying +z at 1 a cycle.
    Ship* mate = world.Make(SampleShipWorld::OTHER_FIGHTER, V(0, 0, 4.5 * R), squadron);
    mate->SetLinearVelocity(V(0, 0, 1));
    TestPilot* pilot = SampleShipWorld::PilotOf(wingman);
    pilot->squadronMates.AddToEnd(NearbyInfo(mate->GetId(), 4.5 * R));
    pilot->formationType = 1;
    auto probe = Probe(0.8);
    const double cohesion = 0.1 * (4.5 / 25) * (4.5 / 25);
    const double separation = -0.5;
    const double alignment = 0.05; // at rest: the mate's velocity as it is, halved, times 0.1
    const double cruise = 0.4 * 0.8;
    const V steering = probe->FormationSteering(pilot);
    EXPECT_NEAR(0.0, (steering - V(0, 0, cohesion + separation + alignment + cruise)).Length(), 1e-9);
    // The leader of the flight only coheres, keeps apart and cruises.
    pilot->leads = true;
    const V leading = probe->FormationSteering(pilot);
    EXPECT_NEAR(0.0, (leading - V(0, 0, cohesion + separation + cruise)).Length(), 1e-9);
}

TEST_F(SampleShipSteeringTest, AFighterLeadsItsTargetWithItsOwnWeapon) {
    Ship* shooter = world.Make(SampleShipWorld::FIGHTER, V(0, 0, 0));
    Ship* target = world.Make(SampleShipWorld::OTHER_FIGHTER, V(0, 0, 1000));
    TestPilot* pilot = SampleShipWorld::PilotOf(shooter);
    auto probe = Probe(0.8);
    const int weapon = probe->KeyWeaponType(true, pilot);
    ASSERT_GE(weapon, 0);
    ASSERT_LE(weapon, 7) << "the sample fighter's first weapon fires projectiles";
    const double s = shooter->GetMaxSpeed() / 2;
    const double t = target->GetMaxSpeed() / 2;
    struct Case {
        const char* name;
        V shooterVelocity;
        V targetVelocity;
    } cases[] = {
        {"tail chase on the line of sight", V(0, 0, s), V(0, 0, t)},
        {"head-on on the line of sight", V(0, 0, s), V(0, 0, -t)},
        {"crossing", V(0, 0, s), V(t, 0, 0)},
    };
    for (const Case& c : cases) {
        shooter->SetLinearVelocity(c.shooterVelocity);
        target->SetLinearVelocity(c.targetVelocity);
        V aim(-1, -1, -1);
        ASSERT_TRUE(probe->PredictWeaponIntercept(target->GetId(), true, &aim, pilot)) << c.name;
        EXPECT_TRUE(Finite(aim)) << c.name;
        // On the target's path, on the side it is heading to.
        const V along = aim - target->GetPosition();
        EXPECT_NEAR(0.0, (along ^ c.targetVelocity).Length(), 1e-6 * along.Length() * t) << c.name;
        EXPECT_GT(along.Dot(c.targetVelocity), 0.0) << c.name;
        // The shot of the key weapon covers the distance to that point in
        // the time the target takes to get there (to the second pass's
        // precision).
        const double cycles = along.Length() / t;
        const double distance = aim.Length();
        const double shot = probe->ProjectileSpeed(weapon, distance, pilot) * cycles;
        EXPECT_NEAR(1.0, shot / distance, 0.05) << c.name;
    }
}

} // namespace
