#pragma once
// The base of the fighter-against-fighter attack behaviours. It keeps where
// the current target can be hit (the primary intercept point, which the
// pursuit's intercept component writes each cycle it runs) and the angles
// from the nose to that point (the targeting error), and makes the three
// decisions of an attack run: how long the key weapon's shot flies to the
// intercept point, whether that shot is worth firing, and which throttle
// keeps the fighter in its optimal band of range, measured in target radii.
//
// While a behaviour steers without the intercept component (evading), the
// decisions use the point and error of the last cycle that ran it; a new
// behaviour's point is far beyond any reach and its error beyond any
// threshold, so it cannot fire before its first pursuit.
#include "ai/navigation/AIBehaviorBaseNav.h"

class AIFtr4DOFFtrAttackBaseBehavior : public AIBehaviorBaseNav {
public:
    // What TimeToIntercept answers for a shot that cannot reach.
    static constexpr double OUT_OF_RANGE = 2147483647.0;
    // Simulation cycles per second, for the time cutoff given in seconds.
    static constexpr double CYCLES_PER_SECOND = 16.0;

    AIFtr4DOFFtrAttackBaseBehavior(int behaviorType, int objectType, int category);
    AIFtr4DOFFtrAttackBaseBehavior(int behaviorType, const AIBehaviorSelection& selection,
                                   const AIBehaviorData* data);
    AIFtr4DOFFtrAttackBaseBehavior(const AIFtr4DOFFtrAttackBaseBehavior& other) = default;
    // The navigation base's part, then the two intercept points and the
    // targeting error.
    explicit AIFtr4DOFFtrAttackBaseBehavior(DataBuffer* buffer);

    ~AIFtr4DOFFtrAttackBaseBehavior() override = default;
    void Write(DataBuffer* buffer) const override;
    bool IsValid(AIPhysicalController*) override { return true; }

    // Fire when the shot arrives within the cutoff time and the larger of
    // the error's two cross angles is below the looser threshold.
    bool ReadyToFire(double futureTime) override;
    bool PrimaryIntercept(Vector3d<double>* priIntercept) override;
    bool TargetingError(Vector3d<double>* tErr) override;
    void SetTargetingError(const Vector3d<double>& tErr) override;
    void SetPrimaryIntercept(const Vector3d<double>& priIntercept) override;
    // The key weapon's flight time, in cycles, to the primary intercept
    // point; OUT_OF_RANGE beyond a quarter of the shot's reach, for the
    // secondary weapon and for the weapons this cannot predict.
    virtual double TimeToIntercept(const bool& primary, AIPhysicalController* controller);
    virtual bool SecondaryIntercept(Vector3d<double>* secIntercept);

    // Sets the helm's throttle to hold the fighter in the band: full ahead
    // beyond it, the target's speed within it (edges included), falling back
    // below it; with no target found, the steering's throttle.
    bool SetAttackThrottle(double steeringThrottleSetting, float optimalTargetRangeRadiiMin,
                           float optimalTargetRangeRadiiMax, AIPhysicalController* controller);

    // The two rules on their own, for the behaviours that keep their aim
    // elsewhere: the band's throttle, and the fire decision on a flight time
    // and a targeting error.
    static double RangeThrottle(double steeringThrottleSetting, float optimalTargetRangeRadiiMin,
                                float optimalTargetRangeRadiiMax, AIPhysicalController* controller);
    static bool ShotIsGood(double futureTime, const Vector3d<double>& interceptPointError);

    const Vector3d<double>& GetPrimaryIntercept() const { return priIntercept; }
    const Vector3d<double>& GetSecondaryIntercept() const { return secIntercept; }
    const Vector3d<double>& GetTargetingError() const { return tErr; }

private:
    Vector3d<double> priIntercept;
    Vector3d<double> secIntercept;
    Vector3d<double> tErr;
};
