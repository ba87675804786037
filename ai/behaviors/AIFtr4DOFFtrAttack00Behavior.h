#pragma once
// The fighter-against-fighter attack behaviour, one class for the four
// attack behaviour types. Each cycle it decides afresh: close to the target
// (inside the lower edge of its band) and head-on (the two velocities more
// than a right angle apart), it breaks away; otherwise it pursues the
// target's intercept point with the combat conversion and the band's
// throttle. Either way the first weapon's switch follows the fire decision
// of the attack base. It ends, with the idle helm, when the target is gone
// or in another space region, and when its lifetime is over.
#include "ai/behaviors/AIFtr4DOFFtrAttackBaseBehavior.h"

class AIFtr4DOFFtrAttackBehaviorData;

class AIFtr4DOFFtrAttack00Behavior : public AIFtr4DOFFtrAttackBaseBehavior {
public:
    // A prototype: its own fields at -1.
    AIFtr4DOFFtrAttack00Behavior(int behaviorType, int objectType, int category);
    // Lifetime, desired throttle and band from the record.
    AIFtr4DOFFtrAttack00Behavior(int behaviorType, const AIBehaviorSelection& selection,
                                 const AIFtr4DOFFtrAttackBehaviorData* data);
    AIFtr4DOFFtrAttack00Behavior(const AIFtr4DOFFtrAttack00Behavior& other);
    // The attack base's part, then the desired throttle (8 bytes) and the
    // band's edges (4 bytes each). A band that no working behaviour can have
    // makes a checked buffer's read fail.
    explicit AIFtr4DOFFtrAttack00Behavior(DataBuffer* buffer);

    ~AIFtr4DOFFtrAttack00Behavior() override = default;
    void Write(DataBuffer* buffer) const override;
    AIBehavior* Clone() const override;
    int Execute(AIPhysicalController* controller) override;
    AIBehavior* CreateFromData(const AIBehaviorSelection& selection, const AIBehaviorData* data) const override;
    AIBehavior* CreateFromBuffer(DataBuffer* buffer) const override;
    bool DesiredThrottleSetting(double* desiredTS) override;

    float OptimalTargetRangeRadiiMin() const { return optimalTargetRangeRadiiMin; }
    float OptimalTargetRangeRadiiMax() const { return optimalTargetRangeRadiiMax; }

private:
    void CheckBand() const;

    double desiredThrottleSetting;
    float optimalTargetRangeRadiiMin;
    float optimalTargetRangeRadiiMax;
};
