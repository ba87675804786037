#pragma once
// A computer pilot for the tests: the stand-in AI controller with one
// behaviour, which it asks the behaviour database for (the test category,
// its own skill, a fixed selection value) when it has none and runs every
// think. The behaviour travels in the controller's record.
//
// It also stands in for the sensing: the nearby lists and the place in the
// flight that the steering components read are whatever the test puts in
// them (empty, and no formation, by default), not the controller's own
// sensing; they are not saved.
#include <memory>

#include "ai/AIPhysicalController.h"
#include "ai/behaviors/AIBehaviorDatabase.h"
#include "ai/behaviors/AIBehaviorRecords.h"
#include "ai/navigation/SteeringNeighbourhood.h"
#include "foundation/DataBuffer.h"
#include "objects/Ship.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"

class TestPilot : public AIPhysicalController {
public:
    static constexpr int SELECTION_VALUE = 50;
    inline static double throttle = 0.8;
    inline static int32_t lifetime = -1;

    // Samples every cycle, as the behaviour tests count on.
    explicit TestPilot(int classType) : AIPhysicalController(classType) { SetSampleFrequency(SAMPLE_EVERY_CYCLE); }
    TestPilot(const TestPilot& prototype, AbstractThing* owner) : AIPhysicalController(prototype, owner) {}
    TestPilot(const TestPilot& source, AbstractThing* owner, CopyTag)
        : AIPhysicalController(source, owner, COPY), behavior(source.behavior ? source.behavior->Clone() : nullptr),
          status(source.status) {}
    TestPilot(AbstractThing* owner, DataBuffer* buffer) : AIPhysicalController(owner, buffer) {
        buffer->Read(status);
        char has = 0;
        buffer->Read(has);
        if (has)
            behavior.reset(AIBehaviorDatabase::CreateFromBuffer(buffer->Peek<int32_t>(), buffer));
    }

    void Write(DataBuffer* buffer) const override {
        AIPhysicalController::Write(buffer);
        buffer->Write(status, 4);
        buffer->WriteChar(behavior ? 1 : 0, 1);
        if (behavior)
            behavior->Write(buffer);
    }
    BaseController* Clone(AbstractThing* owner) const override { return new TestPilot(*this, owner, COPY); }
    BaseController* CreateFor(AbstractThing* owner) const override { return new TestPilot(*this, owner); }
    BaseController* CreateFor(AbstractThing* owner, DataBuffer* buffer) const override {
        return new TestPilot(owner, buffer);
    }
    void UserHook(int, int) override {}
    // The pilot runs its behaviour itself, without a strategy.
    bool SelectStrategy() override { return false; }
    bool StrategyIsValid() override { return true; }
    void Think() override {
        if (!behavior) {
            AITestBehaviorData data(throttle, this);
            data.lifetime = lifetime;
            auto* ship = dynamic_cast<Ship*>(GetOwner());
            behavior.reset(AIBehaviorDatabase::SelectBehavior(ship ? ship->GetExactType() : -1,
                                                              AI_TEST_BEHAVIOR_CATEGORY, SkillLevel(),
                                                              SELECTION_VALUE, &data));
        }
        status = behavior->Execute(this);
    }

    const NearbyList* GetAllNearby() override { return &allNearby; }
    const NearbyList* GetSquadronMates() override { return &squadronMates; }
    const NearbyList* GetOthersNearby() override { return &othersNearby; }
    bool IsFormationLeader() override { return leads; }
    bool GetFormationLeader(LocationThing** leader) override {
        return !leaderId.IsNull() && TheCurrentUniverse().GetTypedPointer(leaderId, leader);
    }
    bool GetFormationType(int* type) override {
        if (formationType < 0)
            return false;
        *type = formationType;
        return true;
    }

    std::unique_ptr<AIBehavior> behavior;
    int32_t status = 0;
    // The fake neighbourhood.
    NearbyList allNearby{2};
    NearbyList squadronMates{2};
    NearbyList othersNearby{2};
    bool leads = false;
    ObjId leaderId;
    int formationType = -1; // none
};
