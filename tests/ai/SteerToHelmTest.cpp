// Steering to the helm: the worked example, the degenerate steering vectors,
// saturation at the turn rates, the roll toward world up and the combat
// gains, each read as the helm bytes the ship would receive.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/AIConstants.h"
#include "ai/behaviors/BehaviorConstants.h"
#include "tests/ai/BehaviorWorld.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

struct Bytes {
    int pitch, yaw, roll, throttle;
    bool operator==(const Bytes&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Bytes& b) {
    return out << "(" << b.pitch << ", " << b.yaw << ", " << b.roll << ", " << b.throttle << ")";
}

Bytes Of(const Helm& helm) {
    uint8_t raw[Helm::SIZE];
    helm.ToBytes(raw);
    return {int8_t(raw[2]), int8_t(raw[3]), int8_t(raw[4]), int8_t(raw[5])};
}

enum Slot { HALF_GAIN, FIXED_THROTTLE, BY_HEMISPHERE, PLAIN, ROLL_UP, ATTACK };

class SteerToHelmTest : public BehaviorWorld {
protected:
    // The probe's helm after one conversion, starting from a helm whose
    // roll is 0.3 and throttle 0.3 (so that what is left alone shows).
    Bytes Convert(Slot slot, const V& steering, double desired, const V& velocity = V(0, 0, 0),
                  const QevDoubleMatrix* orientation = nullptr) {
        Ship* ship = MakeShip(V(0, 0, 0), orientation);
        ship->SetLinearVelocity(velocity);
        auto probe = MakeProbe(desired);
        probe->MyHelm().SetYaw(0.3);
        probe->MyHelm().SetRoll(0.3);
        probe->MyHelm().SetThrottle(0.3);
        TestPilot* pilot = PilotOf(ship);
        switch (slot) {
        case HALF_GAIN: probe->HelmFromSteeringHalfGain(&steering, pilot); break;
        case FIXED_THROTTLE: probe->HelmFromSteeringFixedThrottle(&steering, 2.0, pilot); break;
        case BY_HEMISPHERE: probe->HelmFromSteeringByHemisphere(&steering, 2.0, pilot); break;
        case PLAIN: probe->HelmFromSteering(&steering, 2.0, pilot); break;
        case ROLL_UP: probe->HelmFromSteeringRollUp(&steering, 2.0, pilot); break;
        case ATTACK: probe->HelmFromSteeringAttack(&steering, 2.0, pilot); break;
        }
        return Of(probe->MyHelm());
    }
};

// A ship at the origin facing +z, turn rates 90, desired throttle 0.7,
// steering (0.6, 0, 0.8): aim point (15, 0, 70), yaw angle 17.04 degrees
// (the true bearing is 12.09), so yaw 0.1893 and throttle 0.56.
TEST_F(SteerToHelmTest, TheWorkedExampleGivesYaw24AndThrottle71) {
    EXPECT_EQ((Bytes{0, 24, 0, 71}), Convert(PLAIN, V(0.6, 0, 0.8), 0.7));
}

TEST_F(SteerToHelmTest, EachConversionTreatsItsCasesAsTheShipWouldFeelThem) {
    const V straightBack(0, 0, -1), backward(0, 0, -1), zero(0, 0, 0);
    struct Case {
        const char* name;
        Slot slot;
        V steering;
        V velocity;
        Bytes expected;
    } cases[] = {
        // Half gain aims at position + steering; the throttle stays.
        {"half gain", HALF_GAIN, V(0.6, 0, 0.8), zero, {0, int(std::acos(0.64) * 180 / M_PI / 90 * 0.5 * 127), 0, 38}},
        {"pitch up is negative", PLAIN, V(0, 0.6, 0.8), zero, {-24, 0, 0, 71}},
        // A zero vector aims straight ahead: no turn and no throttle, but
        // half the desired throttle in the front hemisphere.
        {"zero, plain", PLAIN, zero, zero, {0, 0, 0, 0}},
        {"zero, roll up", ROLL_UP, zero, zero, {0, 0, 38, 0}},
        {"zero, attack", ATTACK, zero, zero, {0, 0, 0, 0}},
        {"zero, by hemisphere", BY_HEMISPHERE, zero, zero, {0, 0, 0, 44}},
        // Straight back: pull over only while drifting backward.
        {"back, moving forward", PLAIN, straightBack, V(0, 0, 1), {0, 0, 0, -88}},
        {"back, moving backward", PLAIN, straightBack, backward, {63, 0, 0, -88}},
        {"back, attack, backward", ATTACK, straightBack, backward, {63, 0, 0, -88}},
        // By hemisphere: pitch 0.5 and the desired throttle, yaw and roll kept.
        {"back, by hemisphere", BY_HEMISPHERE, straightBack, zero, {63, 38, 38, 88}},
        // Fixed throttle: half the pitch rate on the side of the pitch angle
        // (+ for 0), and the desired throttle whatever the steering.
        {"back, fixed throttle", FIXED_THROTTLE, straightBack, zero, {63, 0, 0, 88}},
        {"ahead, fixed throttle", FIXED_THROTTLE, V(0.6, 0, 0.8), zero, {0, 24, 0, 88}},
        // The rear hemisphere brakes with half the forward part.
        {"rear, by hemisphere", BY_HEMISPHERE, V(0.6, 0, -0.8), zero,
         {0, int(std::acos(900.0 / (225 + 900)) * 180 / M_PI / 90 * 127), 0, int(0.5 * 0.7 * -0.8 * 127)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, Convert(c.slot, c.steering, 0.7, c.velocity));
    }
}

TEST_F(SteerToHelmTest, AnglesBeyondTheTurnRatesSaturateAtTheGain) {
    def.maxYawRate = 10.0;
    def.Prepare();
    // The aim point (25, 0, 50) lies 36.9 degrees off the nose.
    EXPECT_EQ(127, Convert(PLAIN, V(1, 0, 0), 0.7).yaw);
    EXPECT_EQ(-127, Convert(PLAIN, V(-1, 0, 0), 0.7).yaw);
    EXPECT_EQ(int(0.4 * 127), Convert(ROLL_UP, V(1, 0, 0), 0.7).yaw);
}

TEST_F(SteerToHelmTest, TheRollUpLevelsARolledShipAndLeavesALevelOneAlone) {
    EXPECT_EQ(38, Convert(ROLL_UP, V(0, 0, 1), 0.7).roll) << "a level ship keeps its roll";
    for (double degrees : {30.0, -30.0}) {
        const double a = degrees * M_PI / 180;
        QevDoubleMatrix rolled;
        rolled.XAxis() = V(std::cos(a), std::sin(a), 0);
        rolled.YAxis() = V(-std::sin(a), std::cos(a), 0);
        rolled.ZAxis() = V(0, 0, 1);
        // (30 / 90) x 0.4 x 0.7 = 0.0933, on the side away from world up's
        // x in the ship's frame.
        EXPECT_EQ(degrees > 0 ? -11 : 11, Convert(ROLL_UP, V(0, 0, 1), 0.7, V(0, 0, 0), &rolled).roll)
            << degrees;
    }
}

// Rough aiming (steering more than the switch angle off the nose) takes the
// fighter class's rough gain, precise aiming its precise gain.
TEST_F(SteerToHelmTest, TheAttackConversionTakesTheClassGainOfItsAim) {
    EXPECT_EQ(int(17.0406 / 90 * 0.25 * 127), Convert(ATTACK, V(0.6, 0, 0.8), 0.7).yaw);
    const double s = 0.05; // 0.050 radians off the nose, below 0.087
    EXPECT_EQ(int(1.35088 / 90 * 0.55 * 127), Convert(ATTACK, V(s, 0, std::sqrt(1 - s * s)), 0.7).yaw);

    struct Gains {
        int type;
        double rough, precise;
    } table[] = {{34, 0.25, 0.55}, {113, 0.21, 0.45}, {90, 0.6, 0.85}, {50, 0.18, 0.4}, {-1, 0.18, 0.4}};
    for (const Gains& g : table) {
        EXPECT_DOUBLE_EQ(g.rough, RoughHelmScaling(g.type)) << g.type;
        EXPECT_DOUBLE_EQ(g.precise, PreciseHelmScaling(g.type)) << g.type;
    }
    // The gains are the AI constants in force.
    const AIConstants saved = aiConstants;
    aiConstants.skyvanePreciseHelmScaling = 1.0;
    aiConstants.defaultRoughHelmScaling = 0.5;
    const double t = 0.08; // 0.080 radians off the nose: still precise
    const int precise = Convert(ATTACK, V(t, 0, std::sqrt(1 - t * t)), 0.7).yaw;
    const double defaultRough = RoughHelmScaling(50);
    aiConstants = saved;
    EXPECT_EQ(int(2.16243 / 90 * 1.0 * 127), precise) << "3, where the class's own 0.55 gives 1";
    EXPECT_EQ(0.5, defaultRough);
}

TEST_F(SteerToHelmTest, TheGeometricHelpersFollowTheirDefinitions) {
    EXPECT_DOUBLE_EQ(M_PI / 2, AngleBetween(V(0, 0, 1), V(0, 0, 0)));
    EXPECT_DOUBLE_EQ(M_PI, AngleBetween(V(0, 0, 1), V(0, 0, -3)));
    // A vector whose unit vector's square rounds above 1 still gives 0.
    const V rounding(-0.9433050469559874, 0.6715302078397394, -0.13446586418989326);
    EXPECT_GT(rounding.Normalized().Dot(rounding.Normalized()), 1.0);
    EXPECT_EQ(0.0, AngleBetween(rounding, rounding));
    Ship* ship = MakeShip(V(1, 2, 3));
    EXPECT_EQ(V(1, 2, 53), PointAhead(ship, 50.0));
    EXPECT_NEAR(M_PI / 4, AngleFromAxis(V(0, 1, 0), V(1, 1, 0)), 1e-12);
    EXPECT_ASSERTION(AngleFromAxis(V(0, 2, 0), V(1, 1, 0)), "isEqual(axis.Length(),1.0)");
    EXPECT_ASSERTION(AngleFromAxis(V(0, 1, 0), V(0, 0, 0)), "!isNegligable(vector.Length())");
}

TEST_F(SteerToHelmTest, AConversionNeedsAControllerAndASteeringVector) {
    Ship* ship = MakeShip();
    auto probe = MakeProbe(0.7);
    const V steering(0, 0, 1);
    EXPECT_ASSERTION(probe->HelmFromSteering(nullptr, 2.0, PilotOf(ship)), "steeringVector");
    EXPECT_ASSERTION(probe->HelmFromSteering(&steering, 2.0, nullptr), "controller");
}

} // namespace
