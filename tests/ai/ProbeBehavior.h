#pragma once
// A flying behaviour for the tests: it seeks a fixed goal (through the goal
// order, and with what budget is left through its final hook), turns the steering into the helm with a
// conversion of the test's choice, and follows the Execute contract of the
// flying behaviours (enabled controller, non-zero lifetime, time-out).
// Offered contributions can also be scripted, to watch the budget.
#include <vector>

#include "ai/AIPhysicalController.h"
#include "ai/behaviors/AIBehaviorRecords.h"
#include "ai/navigation/AIBehaviorBaseNav.h"
#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "objects/Ship.h"

class ProbeBehavior : public AIBehaviorBaseNav {
public:
    static constexpr int TYPE = 18;
    inline static Vector3d<double> goal{0, 0, 10000};
    inline static std::vector<Vector3d<double>> scripted;
    inline static int executions = 0;

    ProbeBehavior(int type, int objectType, int category) : AIBehaviorBaseNav(type, objectType, category) {}
    ProbeBehavior(int type, const AIBehaviorSelection& selection, const AITestBehaviorData* data)
        : AIBehaviorBaseNav(type, selection, data), desiredThrottle(data->desiredThrottleSetting) {
        Lifetime() = LifetimeFromRecord(data->lifetime);
    }
    ProbeBehavior(const ProbeBehavior&) = default;
    explicit ProbeBehavior(DataBuffer* buffer) : AIBehaviorBaseNav(buffer) { buffer->Read(desiredThrottle); }

    void Write(DataBuffer* buffer) const override {
        AIBehaviorBaseNav::Write(buffer);
        buffer->WriteData(&desiredThrottle, sizeof desiredThrottle);
    }
    AIBehavior* Clone() const override { return new ProbeBehavior(*this); }
    int Execute(AIPhysicalController* controller) override {
        ASSERT_AS(controller->Enabled(), "controller->Enabled()");
        ASSERT_AS(Lifetime() != 0, "Lifetime()");
        if (TimedOut())
            return BEHAVIOR_COMPLETE;
        ++executions;
        if (!controller->AllowedToNavigate())
            return BEHAVIOR_COMPLETE;
        LoadMyHelm(controller);
        const Vector3d<double> steering = GoalSteering(controller);
        HelmFromSteeringRollUp(&steering, 2.0, controller);
        ApplyMyHelm(controller);
        return BEHAVIOR_RUNNING;
    }
    bool IsValid(AIPhysicalController*) override { return true; }
    AIBehavior* CreateFromData(const AIBehaviorSelection& selection, const AIBehaviorData* data) const override {
        auto* record = dynamic_cast<const AITestBehaviorData*>(data);
        ASSERT_AS(record, "dynamic_cast<const AITestBehaviorData*>(data)");
        return new ProbeBehavior(GetType(), selection, record);
    }
    AIBehavior* CreateFromBuffer(DataBuffer* buffer) const override { return new ProbeBehavior(buffer); }

    // A goal to seek, never to stop at: the goal order seeks it too.
    bool Goal(Vector3d<double>* myGoal) override {
        *myGoal = goal;
        return true;
    }
    bool ArrivalSwitchDistance(double* myDistance) override {
        *myDistance = 0.0;
        return true;
    }
    bool StopOnArrival(bool* myStop) override {
        *myStop = false;
        return true;
    }
    bool DesiredThrottleSetting(double* desiredTS) override {
        *desiredTS = desiredThrottle;
        return true;
    }
    // Seeks the goal, or offers the scripted contributions.
    double FinalHook(Vector3d<double>* steering, double* accumulatedLength, AIPhysicalController* controller) override {
        if (!scripted.empty()) {
            for (const Vector3d<double>& piece : scripted)
                *accumulatedLength = AccumulateSteering(steering, accumulatedLength, piece);
            return *accumulatedLength;
        }
        Ship* ship = OwnerShip(controller);
        const Vector3d<double> toGoal = goal - ship->GetPosition() - ship->GetLinearVelocity();
        return AccumulateSteering(steering, accumulatedLength, toGoal.Normalized());
    }

    double desiredThrottle = -1.0;
};

// A behaviour that only counts the components a navigation mode asked, for
// the order and the early stop.
class OrderProbe : public ProbeBehavior {
public:
    using ProbeBehavior::ProbeBehavior;
    inline static std::vector<std::string> asked;
    inline static double offerFirst = 0.0;

#define ASKED(name, offer)                                                                                      \
    double name(Vector3d<double>* steering, double* accumulatedLength, AIPhysicalController*) override {       \
        asked.push_back(#name);                                                                                \
        return AccumulateSteering(steering, accumulatedLength, Vector3d<double>(offer, 0, 0));                \
    }
    ASKED(AvoidCollisions, offerFirst)
    ASKED(AvoidCollisionsAhead, offerFirst)
    ASKED(AvoidNearbyObjects, offerFirst)
    ASKED(KeepSeparation, 0.0)
    ASKED(EvadeTarget, 0.0)
    ASKED(PreGoalHook, 0.0)
    ASKED(GoalWithArrival, 0.0)
    ASKED(PreTargetHook, 0.0)
    ASKED(InterceptTarget, 0.0)
    ASKED(PostTargetHook, 0.0)
    ASKED(ComposeFormationPattern, 0.0)
    ASKED(FinalHook, 0.0)
#undef ASKED
};
