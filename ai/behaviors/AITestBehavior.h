#pragma once
// The test behaviour: a fighter of a formation steers for its slot, laid in
// the leader's heading levelled about the world's z axis, and banks upright
// as it goes. A fighter with neither squadron mates nearby nor a superior
// stops (the idle helm) and ends.
#include "ai/navigation/AIBehaviorBaseNav.h"

class AITestBehaviorData;

class AITestBehavior : public AIBehaviorBaseNav {
public:
    AITestBehavior(int behaviorType, int objectType, int category);
    AITestBehavior(int behaviorType, const AIBehaviorSelection& selection, const AITestBehaviorData* data);
    AITestBehavior(const AITestBehavior&) = default;
    // The navigation base's part, then desired throttle (8), the two
    // reserved vectors, the targeting error and the slot position (24 each).
    explicit AITestBehavior(DataBuffer* buffer);

    void Write(DataBuffer* buffer) const override;
    AIBehavior* Clone() const override { return new AITestBehavior(*this); }
    int Execute(AIPhysicalController* controller) override;
    bool IsValid(AIPhysicalController*) override { return true; }
    AIBehavior* CreateFromData(const AIBehaviorSelection& selection, const AIBehaviorData* data) const override;
    AIBehavior* CreateFromBuffer(DataBuffer* buffer) const override;

    bool DesiredThrottleSetting(double* desiredTS) override;
    bool TargetingError(Vector3d<double>* tErr) override;
    void SetTargetingError(const Vector3d<double>& tErr) override;
    bool FormationSlotPosition(Vector3d<double>* slotPosition) override;

    void UpdateFormationPosition(AIPhysicalController* controller);

private:
    double desiredThrottleSetting;
    Vector3d<double> reserved1;
    Vector3d<double> reserved2;
    Vector3d<double> tErr;
    Vector3d<double> slotPosition;
};
