#pragma once
// The behaviours of the demonstration and test tasks. The simple attack
// chases the current target's intercept point with plain turns, keeps its
// band of range by throttle and fires on aim at any range; it never evades.
// Jitterbug only holds the helm the ship has: it sends nothing.
#include "ai/navigation/AIBehaviorBaseNav.h"

class AIDemoSimpleAttackBehaviorData;
class AIJitterbugNavBehaviorData;

class AIDemoSimpleAttackBehavior : public AIBehaviorBaseNav {
public:
    // The fixed flight time the fire decision is asked with.
    static constexpr double FIRE_TIME = 2.0;

    AIDemoSimpleAttackBehavior(int behaviorType, int objectType, int category);
    AIDemoSimpleAttackBehavior(int behaviorType, const AIBehaviorSelection& selection,
                               const AIDemoSimpleAttackBehaviorData* data);
    AIDemoSimpleAttackBehavior(const AIDemoSimpleAttackBehavior& other);
    // The navigation base's part, then desired throttle (8), the two
    // intercept points and the targeting error (24 each) and the band's
    // edges (4 each). A band no working behaviour can have makes a checked
    // buffer's read fail.
    explicit AIDemoSimpleAttackBehavior(DataBuffer* buffer);

    void Write(DataBuffer* buffer) const override;
    AIBehavior* Clone() const override { return new AIDemoSimpleAttackBehavior(*this); }
    int Execute(AIPhysicalController* controller) override;
    bool IsValid(AIPhysicalController*) override { return true; }
    AIBehavior* CreateFromData(const AIBehaviorSelection& selection, const AIBehaviorData* data) const override;
    AIBehavior* CreateFromBuffer(DataBuffer* buffer) const override;

    bool ReadyToFire(double futureTime) override;
    bool DesiredThrottleSetting(double* desiredTS) override;
    bool TargetingError(Vector3d<double>* tErr) override;
    void SetTargetingError(const Vector3d<double>& tErr) override;
    void SetPrimaryIntercept(const Vector3d<double>& priIntercept) override;

    const Vector3d<double>& GetPrimaryIntercept() const { return priIntercept; }
    float OptimalTargetRangeRadiiMin() const { return optimalTargetRangeRadiiMin; }
    float OptimalTargetRangeRadiiMax() const { return optimalTargetRangeRadiiMax; }

private:
    void CheckBand() const;

    double desiredThrottleSetting;
    Vector3d<double> priIntercept;
    Vector3d<double> secIntercept;
    Vector3d<double> tErr;
    float optimalTargetRangeRadiiMin;
    float optimalTargetRangeRadiiMax;
};

class AIJitterbugNavBehavior : public AIBehavior {
public:
    AIJitterbugNavBehavior(int behaviorType, int objectType, int category);
    AIJitterbugNavBehavior(int behaviorType, const AIBehaviorSelection& selection,
                           const AIJitterbugNavBehaviorData* data);
    // A copy starts with a cleared helm and keeps the count.
    AIJitterbugNavBehavior(const AIJitterbugNavBehavior& other);
    // The behaviour's part, then the helm (6) and the count (4).
    explicit AIJitterbugNavBehavior(DataBuffer* buffer);

    void Write(DataBuffer* buffer) const override;
    AIBehavior* Clone() const override { return new AIJitterbugNavBehavior(*this); }
    int Execute(AIPhysicalController* controller) override;
    bool IsValid(AIPhysicalController*) override { return true; }
    AIBehavior* CreateFromData(const AIBehaviorSelection& selection, const AIBehaviorData* data) const override;
    AIBehavior* CreateFromBuffer(DataBuffer* buffer) const override;

    void LoadMyHelm(AIPhysicalController* controller);
    const Helm& MyHelm() const { return myHelm; }
    uint32_t JitterCount() const { return jitterCount; }

private:
    Helm myHelm;
    uint32_t jitterCount = 0;
};
