// Intercept prediction: where a moving target is met at a given speed, by a
// projectile of the key weapon, and which weapon is the key one.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "objects/Projectile.h"
#include "objects/Weapon.h"
#include "tests/ai/BehaviorWorld.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

// An attack behaviour as far as the intercept component is concerned: it
// keeps what it is told.
class AttackProbe : public ProbeBehavior {
public:
    using ProbeBehavior::ProbeBehavior;
    // InterceptTarget reports through these two setters; keeping the values lets a test compare
    // them with a prediction it asks for itself.
    void SetPrimaryIntercept(const Vector3d<double>& priIntercept) override { intercept = priIntercept; }
    void SetTargetingError(const Vector3d<double>& tErr) override { targetingError = tErr; }
    Vector3d<double> intercept{0, 0, 0};
    Vector3d<double> targetingError{0, 0, 0};
};

// A shooter at rest at the origin with its pilot, and a probe to ask for predictions. Ships read
// the shared definition `def`, so a test changes the shooter's weapon by rewriting `def`, with no
// new ship.
class InterceptPredictionTest : public BehaviorWorld {
protected:
    static constexpr int PLASMA = 0;
    static constexpr int BEAM = 8;
    static constexpr int RACK = 10;
    static constexpr int MISSILE = 11;
    static constexpr int SHOT_TYPE = 60;
    static constexpr double SHOT_ACCELERATION = 10.0;

    InterceptPredictionTest() {
        shot.launchAcceleration = SHOT_ACCELERATION;
        // One projectile serves all four weapons, so a difference between two predictions comes
        // from the weapon type and not from the shot.
        for (auto* weapon : {&plasma, &beam, &rack, &missile})
            weapon->projectileType = SHOT_TYPE;
        // The shooter is made before Arm, while this fixture has put no weapon in the definition.
        shooter = MakeShip(V(0, 0, 0));
        pilot = PilotOf(shooter);
        probe = MakeProbe(0.7);
        Arm(PLASMA);
    }
    ~InterceptPredictionTest() override {
        // This body runs before the base class is torn down, which therefore finds the definition
        // unarmed again.
        for (auto& mount : def.weaponMounts)
            mount = WeaponMount{};
        def.hasWeapons = false;
    }
    // The shooter's first placement carries the weapon (a secondary one when
    // asked), a plasma cannon the second.
    void Arm(int weaponType, bool primary = true) {
        def.hasWeapons = true;
        def.weaponMounts[0].weaponType = weaponType;
        def.weaponMounts[0].primary = primary;
        // The second placement is a primary plasma cannon each time, so a test can tell whether
        // the first placement was chosen or merely a primary one.
        def.weaponMounts[1].weaponType = PLASMA;
        def.weaponMounts[1].primary = true;
    }
    // Made unarmed, as the prediction reads only the shooter's definition.
    Ship* Target(const V& position, const V& velocity) {
        // The shooter's weapons are set aside while the target is made and put back afterwards, so
        // the order of Arm and Target does not matter to a test.
        const bool armed = def.hasWeapons;
        const WeaponMount first = def.weaponMounts[0];
        const WeaponMount second = def.weaponMounts[1];
        def.hasWeapons = false;
        def.weaponMounts[0] = def.weaponMounts[1] = WeaponMount{};
        Ship* target = MakeShip(position);
        def.hasWeapons = armed;
        def.weaponMounts[0] = first;
        def.weaponMounts[1] = second;
        target->SetLinearVelocity(velocity);
        return target;
    }

    ProjectileDefinition shot{SHOT_TYPE, 530000};
    WeaponDefinition plasma{PLASMA, 0};
    WeaponDefinition beam{BEAM, 0};
    WeaponDefinition rack{RACK, 0};
    WeaponDefinition missile{MISSILE, 0};
    Ship* shooter = nullptr;
    TestPilot* pilot = nullptr;
    std::unique_ptr<ProbeBehavior> probe;
};

TEST_F(InterceptPredictionTest, MeetsAMovingTargetWhereItsPathAndTheInterceptSpeedAgree) {
    // A start value that no case has as its answer: where no meeting point is found, the caller's
    // point must still hold it.
    const V untouched(-1, -1, -1);
    struct Case {
        const char* name;
        V targetPosition;
        V targetVelocity;
        double speed;
        bool found;
        // Crossing at 3 against speed 5 leaves 4 for closing the distance: 100 / 4 = 25 s, in
        // which the target moves 75 along x. Head-on takes 100 / (5 + 5) = 10 s, the chase 100 /
        // (10 - 5) = 20 s.
        V point;
    } cases[] = {
        {"at rest: its position", V(0, 0, 100), V(0, 0, 0), 5.0, true, V(0, 0, 100)},
        {"zero speed: none", V(0, 0, 100), V(3, 0, 0), 0.0, false, untouched},
        {"crossing too fast: none", V(0, 0, 100), V(10, 0, 0), 5.0, false, untouched},
        {"crossing: the 3-4-5 triangle", V(0, 0, 100), V(3, 0, 0), 5.0, true, V(75, 0, 100)},
        {"head-on: closing speeds add", V(0, 0, 100), V(0, 0, -5), 5.0, true, V(0, 0, 50)},
        {"tail chase: closing speed is the difference", V(0, 0, 100), V(0, 0, 5), 10.0, true, V(0, 0, 200)},
        {"tail chase too slow: none", V(0, 0, 100), V(0, 0, 5), 5.0, false, untouched},
        {"on top of the target: its position", V(0, 0, 0), V(1, 0, 0), 5.0, true, V(0, 0, 0)},
    };
    for (const Case& c : cases) {
        Ship* target = Target(c.targetPosition, c.targetVelocity);
        V point = untouched;
        EXPECT_EQ(c.found, probe->Predict1a(target->GetId(), &c.speed, &point, pilot)) << c.name;
        // With the target on top of the shooter the distance is zero, where a division by it would
        // give no finite point.
        EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z)) << c.name;
        EXPECT_NEAR(0.0, (point - c.point).Length(), 1e-9) << c.name;
        target->SetLinearVelocity(V(0, 0, 0));
        // The ship stays in the world after its case, so it is stopped and parked far from the
        // next target's place.
        target->PlaceAt(V(0, 0, 100000));
    }
}

TEST_F(InterceptPredictionTest, ARecedingTargetIsSolvedAsIfItApproachedAtTheMirroredAngle) {
    const double speed = 10.0;
    Ship* receding = Target(V(0, 0, 100), V(3, 0, 4));
    V away;
    ASSERT_TRUE(probe->Predict1a(receding->GetId(), &speed, &away, pilot));
    receding->PlaceAt(V(0, 0, 100000));
    Ship* approaching = Target(V(0, 0, 100), V(3, 0, -4));
    V toward;
    ASSERT_TRUE(probe->Predict1a(approaching->GetId(), &speed, &toward, pilot));
    // Both velocities, (3, 0, 4) and (3, 0, -4), have length 5, so the target's path to the
    // meeting point divided by 5 is the time to it.
    const double timeAway = (away - V(0, 0, 100)).Length() / 5.0;
    const double timeToward = (toward - V(0, 0, 100)).Length() / 5.0;
    EXPECT_GT(timeAway, 0.0);
    EXPECT_NEAR(timeToward, timeAway, 1e-9);
}

// From rest, 500 at acceleration 10 takes sqrt(2 * 500 / 10) = 10 s, a mean of 50. Launched at 5,
// the shot ends at about 100.1 and takes about 9.5 s, a mean of about 52.6.
TEST_F(InterceptPredictionTest, ProjectileSpeedIsTheMeanOverTheFlight) {
    struct Case {
        const char* name;
        V shooterVelocity;
        double acceleration;
        double distance;
        double speed;
    } cases[] = {
        {"from rest: sqrt(a d / 2)", V(0, 0, 0), 10.0, 500.0, 50.0},
        {"moving: distance over flight time", V(0, 5, 0), 10.0, 500.0,
         500.0 / ((std::sqrt(25.0 + 10000.0) - 5.0) / 10.0)},
        {"no acceleration: the launch speed", V(0, 5, 0), 0.0, 500.0, 5.0},
        {"no distance: the launch speed", V(0, 5, 0), 10.0, 0.0, 5.0},
    };
    for (const Case& c : cases) {
        shooter->SetLinearVelocity(c.shooterVelocity);
        // The speed is worked out from the definition at each call, so changing it here is enough.
        // Zero acceleration and zero distance would each make the flight time formula divide zero
        // by zero or the speed do so.
        shot.launchAcceleration = c.acceleration;
        const double speed = probe->ProjectileSpeed(PLASMA, c.distance, pilot);
        EXPECT_TRUE(std::isfinite(speed)) << c.name;
        EXPECT_NEAR(c.speed, speed, 1e-9) << c.name;
    }
}

TEST_F(InterceptPredictionTest, TheKeyWeaponIsTheFirstPlacementWhateverItsGroup) {
    // A secondary beam comes first and a primary plasma cannon second; the beam is the answer for
    // either value of the flag.
    Arm(BEAM, false);
    EXPECT_EQ(BEAM, probe->KeyWeaponType(true, pilot));
    EXPECT_EQ(BEAM, probe->KeyWeaponType(false, pilot));
    // An empty first placement is an assertion, although the second still holds a plasma cannon:
    // there is no falling back to it.
    def.weaponMounts[0].weaponType = -1;
    EXPECT_ASSERTION(probe->KeyWeaponType(true, pilot), "keyWeaponPlacement > -1");
    def.hasWeapons = false;
    EXPECT_ASSERTION(probe->KeyWeaponType(true, pilot), "physicalDef->hasWeapons");
}

TEST_F(InterceptPredictionTest, WeaponInterceptDependsOnTheKeyWeapon) {
    // The target crosses at 4, so a prediction that leads it differs from its present position.
    Ship* target = Target(V(0, 0, 400), V(4, 0, 0));
    const ObjId id = target->GetId();
    V point(-1, -1, -1);

    Arm(BEAM);
    ASSERT_TRUE(probe->PredictWeaponIntercept(id, true, &point, pilot));
    EXPECT_NEAR(0.0, (point - V(0, 0, 400)).Length(), 1e-12) << "a beam hits at once";

    Arm(PLASMA);
    ASSERT_TRUE(probe->PredictWeaponIntercept(id, true, &point, pilot));
    // Ahead on the target's path, where the shot's flight time for that
    // distance nearly matches the target's time to get there.
    EXPECT_GT(point.x, 0.0);
    EXPECT_NEAR(400.0, point.z, 1e-9);
    const double distance = point.Length();
    const double flight = distance / probe->ProjectileSpeed(PLASMA, distance, pilot);
    // A shot from rest needs about sqrt(2 * 400 / 10) = 8.9 s for 400, in which the target moves
    // about 36 along x. The tolerance of 5% allows for a shot speed taken at a slightly different
    // distance from that of the meeting point.
    EXPECT_NEAR(point.x / 4.0, flight, 0.05 * flight);

    Arm(RACK);
    EXPECT_ASSERTION(probe->PredictWeaponIntercept(id, true, &point, pilot), "Missile rack not implemented\n");
    Arm(MISSILE);
    EXPECT_ASSERTION(probe->PredictWeaponIntercept(id, true, &point, pilot), "Missile not implemented\n");
    // A type the fixture does not define gives no intercept, and no assertion either.
    Arm(12);
    EXPECT_FALSE(probe->PredictWeaponIntercept(id, true, &point, pilot));
}

TEST_F(InterceptPredictionTest, TheInterceptComponentSteersForTheWeaponsMeetingPoint) {
    Ship* target = Target(V(300, 0, 300), V(0, 0, 4));
    pilot->SetCurrentTarget(target->GetId(), nullptr);
    // The behaviour is given a pointer to this data, so the data is declared first and outlives
    // it.
    AITestBehaviorData data(0.7, nullptr);
    AttackProbe attack(ProbeBehavior::TYPE, AIBehaviorSelection{}, &data);
    V expected;
    // The plasma cannon comes last because the check after the loop reads the point left in
    // `expected`.
    for (int weapon : {BEAM, PLASMA}) {
        Arm(weapon);
        // The expected point comes from the same prediction the component uses; this test checks
        // what is done with the point, not the point itself.
        ASSERT_TRUE(attack.PredictWeaponIntercept(target->GetId(), true, &expected, pilot));
        V steering(0, 0, 0);
        double used = 0.0;
        attack.InterceptTarget(&steering, &used, pilot);
        EXPECT_NEAR(0.0, (attack.intercept - expected).Length(), 1e-9) << weapon;
        // The shooter sits at the origin, so the normalized point is also the direction to it.
        EXPECT_NEAR(0.0, (steering - expected.Normalized()).Length(), 1e-9) << weapon;
        EXPECT_NEAR(1.0, used, 1e-9) << weapon;
        EXPECT_NEAR(0.0, (attack.targetingError - shooter->AnglesTo(expected)).Length(), 1e-9) << weapon;
    }
    EXPECT_GT(expected.z, 300.0) << "the plasma shot leads the target";
    pilot->SetCurrentTarget(ObjId(), nullptr);
}

TEST_F(InterceptPredictionTest, ATargetThatIsGoneIsAnAssertion) {
    const double speed = 5.0;
    V point;
    // A default id names no object, and the failed lookup asserts instead of returning false as an
    // unreachable target does.
    EXPECT_ASSERTION(probe->Predict1a(ObjId(), &speed, &point, pilot),
                     "TheCurrentUniverse().GetPointer(targetId,&targetObject)");
}

} // namespace
