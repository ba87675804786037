#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/DataBuffer.h"
#include "objects/controllers/BaseController.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/TestWorld.h"
#include "world/InitialState.h"
#include "world/NonLocationThing.h"
#include "world/ObjectDatabase.h"

namespace {

// Counts controllers made for an owner, cloned or read from a buffer. Prototypes are left out, so
// the chain test can expect exactly 2 and then 0.
int liveControllers = 0;

// A command-level controller that counts its steps and its instances.
class StepController : public AbstractController {
public:
    // The prototype constructor leaves counted false. The fixture's prototypes are built before
    // its constructor body sets liveControllers to 0, and they must not be part of the number.
    StepController(int classType, int frequency) : AbstractController(classType) {
        SetSampleFrequency(frequency);
    }
    StepController(const StepController& prototype, AbstractThing* owner)
        : AbstractController(prototype, owner), counted(true) {
        liveControllers += 1;
    }
    StepController(const StepController& source, AbstractThing* owner, CopyTag)
        : AbstractController(source, owner, COPY), counted(true) {
        liveControllers += 1;
    }
    StepController(AbstractThing* owner, DataBuffer* buffer) : AbstractController(owner, buffer), counted(true) {
        liveControllers += 1;
    }
    // Takes back just what the constructor added: without the flag, a prototype that ends would
    // push the count below zero.
    ~StepController() override { liveControllers -= counted ? 1 : 0; }

    void Enable() override {}
    // The COPY constructor makes the difference from CreateFor: a controller made here keeps the
    // slot number of its source without holding the slot, which
    // CopiesLeaveTheScheduleAsTheyFoundIt relies on.
    BaseController* Clone(AbstractThing* newOwner) const override { return new StepController(*this, newOwner, COPY); }
    void PostAction(Action* /*action*/) override {}
    BaseController* CreateFor(AbstractThing* owner) const override { return new StepController(*this, owner); }
    BaseController* CreateFor(AbstractThing* owner, DataBuffer* buffer) const override {
        return new StepController(owner, buffer);
    }
    void Think() override { steps += 1; }

    int steps = 0;
    bool counted = false;
};

// Notes the phases of its steps in the order they run.
class PhaseController : public StepController {
public:
    using StepController::StepController;
    // These overrides do not call StepController, so steps stays 0 here and phases is the only
    // record of what ran.
    void UpdateData() override { phases.push_back("update data"); }
    void PreThink() override { phases.push_back("pre-think"); }
    void Think() override { phases.push_back("think"); }
    void PostThink() override { phases.push_back("post-think"); }

    std::vector<std::string> phases;
};

class ControllerTest : public testing::Test {
protected:
    // The thing gets its id and its place in the universe before a test makes a controller,
    // because owners are looked up by id.
    ControllerTest() {
        liveControllers = 0;
        owner = world.Universe(0).GetExternalId();
        thing.SetId(owner);
        world.Universe(0).AddPointer(owner, &thing);
    }
    // The thing is a member and dies before the world does, so its pointer is taken out of the
    // universe first.
    ~ControllerTest() override { world.Universe(0).RemoveFromObjectArray(owner); }

    // The static cast holds because StepController::CreateFor returns a StepController. The caller
    // owns the result, and resetting it gives its slot back.
    std::unique_ptr<StepController> Make(const StepController& prototype) {
        return std::unique_ptr<StepController>(static_cast<StepController*>(prototype.CreateFor(&thing)));
    }

    ObjectDatabaseSandbox sandbox;
    TestWorld world{1};
    // Each prototype needs a class type of its own: building a second one for a type already taken
    // trips the assertion seen in OwnersAndPreconditions.
    StepController everyCycle{AI_FIGHTER_CONTROLLER_CLASS, SAMPLE_EVERY_CYCLE};
    StepController everySecond{AI_SQUADRON_CONTROLLER_CLASS, SAMPLE_EVERY_2_CYCLES};
    StepController everyFifth{AI_CAPTAIN_CONTROLLER_CLASS, SAMPLE_EVERY_5_CYCLES};
    StepController everyTwentieth{AI_FACTION_CONTROLLER_CLASS, SAMPLE_EVERY_20_CYCLES};
    NonLocationListEnd thing{NonLocationListEndInitialState(nullId)};
    ObjId owner;
};

} // namespace

TEST_F(ControllerTest, TenControllersOfPeriodTwoSpreadOverBothSlots) {
    std::vector<std::unique_ptr<StepController>> controllers;
    for (int i = 0; i < 10; ++i) {
        controllers.push_back(Make(everySecond));
        // Slots are handed out 0, 1, 0, 1 and so on, since a new controller goes to the slot with
        // the fewest holders; ten controllers make five in each.
        EXPECT_EQ(i % 2, controllers.back()->GetSampleSlot());
    }
    for (int cycle = 0; cycle < 4; ++cycle) {
        BaseController::AdvanceSamplePhases();
        int ran = 0;
        for (auto& controller : controllers) {
            const int before = controller->steps;
            controller->Update();
            ran += controller->steps - before;
        }
        // The phase matches one of the two slots in a cycle, so five of the ten step. Four cycles
        // visit both phases twice.
        EXPECT_EQ(5, ran) << cycle;
    }
}

TEST_F(ControllerTest, ADestroyedControllersSlotIsTakenByTheNextOne) {
    auto a = Make(everyFifth), b = Make(everyFifth), c = Make(everyFifth);
    EXPECT_EQ(0, a->GetSampleSlot());
    EXPECT_EQ(1, b->GetSampleSlot());
    EXPECT_EQ(2, c->GetSampleSlot());
    b.reset();
    EXPECT_EQ(0, BaseController::GetSlotCount(SAMPLE_EVERY_5_CYCLES, 1));
    // Slots 1, 3 and 4 are empty now and the lowest of them is taken. The temporary gives it back
    // at the end of the statement.
    EXPECT_EQ(1, Make(everyFifth)->GetSampleSlot());
}

TEST_F(ControllerTest, PhasesWrapAtTheirPeriodAndEveryCycleStaysAtZero) {
    for (int i = 0; i < 4; ++i)
        BaseController::AdvanceSamplePhases();
    // Four advances from zero reach 4, the last phase of a period of five; the fifth wraps it to
    // 0.
    EXPECT_EQ(4, BaseController::GetSamplePhase(SAMPLE_EVERY_5_CYCLES));
    BaseController::AdvanceSamplePhases();
    EXPECT_EQ(0, BaseController::GetSamplePhase(SAMPLE_EVERY_5_CYCLES));
    EXPECT_EQ(0, BaseController::GetSamplePhase(SAMPLE_EVERY_CYCLE));
    auto rare = Make(everyTwentieth);
    int runs = 0;
    // Sixty cycles are three whole periods of twenty, so the count is 3 whichever phase the loop
    // starts at.
    for (int cycle = 0; cycle < 60; ++cycle) {
        BaseController::AdvanceSamplePhases();
        const int before = rare->steps;
        rare->Update();
        runs += rare->steps - before;
    }
    EXPECT_EQ(3, runs);
}

// A copy made for another universe never took a slot, so it gives none back;
// the schedule stays as the live controllers hold it.
TEST_F(ControllerTest, CopiesLeaveTheScheduleAsTheyFoundIt) {
    auto original = Make(everySecond);
    EXPECT_EQ(1, BaseController::GetSlotCount(SAMPLE_EVERY_2_CYCLES, 0));
    std::unique_ptr<BaseController> copy(original->Clone(&thing));
    EXPECT_FALSE(copy->HoldsSampleSlot());
    EXPECT_EQ(original->GetSampleSlot(), copy->GetSampleSlot());
    copy.reset();
    // A copy that gave back a slot it did not hold would bring this to 0 while the original still
    // lives.
    EXPECT_EQ(1, BaseController::GetSlotCount(SAMPLE_EVERY_2_CYCLES, 0));
    original.reset();
    EXPECT_EQ(0, BaseController::GetSlotCount(SAMPLE_EVERY_2_CYCLES, 0));
}

// The outer controller owns the chain below it.
TEST_F(ControllerTest, AChainWrittenAndReadBackIsRebuiltAndDeletedWhole) {
    auto outer = Make(everySecond);
    // The outer controller takes over the raw pointer made here, so the reset below must delete
    // both.
    outer->SetInnerController(everyFifth.CreateFor(&thing));
    EXPECT_EQ(2, liveControllers);
    DataBuffer saved;
    outer->Write(&saved);
    outer.reset();
    EXPECT_EQ(0, liveControllers);

    // The type is looked at without being taken, because the record that ReadController goes on to
    // read still begins with it.
    const int32_t type = saved.Peek<int32_t>();
    std::unique_ptr<BaseController> back(ObjectDatabase::ReadController(type, &thing, &saved));
    auto* chain = dynamic_cast<AbstractController*>(back.get());
    ASSERT_NE(nullptr, chain);
    ASSERT_NE(nullptr, chain->GetInnerController());
    EXPECT_EQ(AI_CAPTAIN_CONTROLLER_CLASS, chain->GetInnerController()->GetClassType());
    EXPECT_EQ(owner, chain->GetInnerController()->GetOwnerId());
    EXPECT_EQ(chain->GetInnerController(), chain->FindDataController());
    EXPECT_TRUE(saved.IsReadDone());
    EXPECT_EQ(2, liveControllers);
    back.reset();
    EXPECT_EQ(0, liveControllers);
}

TEST_F(ControllerTest, TheScheduleIsSavedWithTheGameAndRestored) {
    auto a = Make(everySecond), b = Make(everyFifth);
    BaseController::AdvanceSamplePhases();
    DataBuffer saved;
    BaseController::WriteSampleSchedule(&saved);
    // Four phases of 4 bytes make 16 and eighty counts make 320; two further words of 4 bytes
    // bring the total to 344.
    EXPECT_EQ(2u * 4 + 16 + 320, saved.StoredDataSize());
    // The live schedule is moved away from the saved one: the slot empties and the phase of period
    // two goes from 1 to 0. Reading must undo both.
    a.reset();
    BaseController::AdvanceSamplePhases();
    ASSERT_TRUE(BaseController::ReadSampleSchedule(&saved));
    EXPECT_EQ(1, BaseController::GetSamplePhase(SAMPLE_EVERY_2_CYCLES));
    EXPECT_EQ(1, BaseController::GetSlotCount(SAMPLE_EVERY_2_CYCLES, 0));
    EXPECT_EQ(1, BaseController::GetSlotCount(SAMPLE_EVERY_5_CYCLES, 0));

    DataBuffer bad;
    // The second phase, 7, lies outside its period. The refusal must leave the phase of 1 restored
    // above untouched.
    const int32_t phases[4] = {0, 7, 0, 0};
    const int32_t counts[80] = {};
    bad.WriteData(phases, sizeof phases);
    bad.WriteData(counts, sizeof counts);
    EXPECT_FALSE(BaseController::ReadSampleSchedule(&bad));
    EXPECT_EQ(1, BaseController::GetSamplePhase(SAMPLE_EVERY_2_CYCLES));
}

TEST_F(ControllerTest, OwnersAndPreconditions) {
    auto controller = Make(everyCycle);
    EXPECT_EQ(&thing, controller->GetOwner());
    // The owner is a list end, not a physical thing, so asking for a physical owner asserts.
    EXPECT_ASSERTION(controller->GetPhysicalOwner(), "false");
    EXPECT_ASSERTION(controller->SendDirective(nullptr, owner), "_directive != NULL");
    EXPECT_ASSERTION(StepController(AI_FIGHTER_CONTROLLER_CLASS, 0), "baseControllerClasses[type] == NULL");
    // This class type is still free, so construction passes and the missing frequency is noticed
    // at Update.
    StepController unscheduled(AI_FORMATION_CONTROLLER_CLASS, INVALID_SAMPLE_FREQUENCY);
    EXPECT_ASSERTION(unscheduled.Update(), "mySampleFrequency != INVALID_SAMPLE_FREQUENCY");
    EXPECT_STREQ("REMOTE_CAPITAL_CONTROLLER_CLASS", GetControllerClassName(REMOTE_CAPITAL_CONTROLLER_CLASS));
}

// A step of a controller runs its four phases once each, in order: the data
// brought up to date first, so that the thinking reads this cycle's.
TEST_F(ControllerTest, ASampleRunsItsFourPhasesInOrder) {
    PhaseController controller(AI_TASKGROUP_CONTROLLER_CLASS, SAMPLE_EVERY_CYCLE);
    // Sample is called directly, so neither the phase nor the slot decides whether the step runs.
    controller.Sample();
    controller.Sample();
    const std::vector<std::string> step = {"update data", "pre-think", "think", "post-think"};
    std::vector<std::string> twice = step;
    twice.insert(twice.end(), step.begin(), step.end());
    EXPECT_EQ(twice, controller.phases);
}

// A controller moved to another thing answers for that one from then on;
// let go of its thing it names none; a thing the universe does not hold
// cannot be its owner.
TEST_F(ControllerTest, SetOwnerMovesTheControllerToAnotherThing) {
    auto controller = Make(everyCycle);
    NonLocationListEnd other{NonLocationListEndInitialState(nullId)};
    const ObjId otherId = world.Universe(0).GetExternalId();
    other.SetId(otherId);
    world.Universe(0).AddPointer(otherId, &other);
    controller->SetOwner(otherId);
    EXPECT_EQ(otherId, controller->GetOwnerId());
    EXPECT_EQ(&other, controller->GetOwner());
    controller->SetOwner(owner);
    EXPECT_EQ(&thing, controller->GetOwner());
    // Null is accepted as letting go, unlike an id the universe does not hold, which asserts
    // below.
    controller->SetOwner(nullId);
    EXPECT_EQ(nullId, controller->GetOwnerId());
    world.Universe(0).RemoveFromObjectArray(otherId);
    EXPECT_ASSERTION(controller->SetOwner(otherId), "TheCurrentUniverse().GetPointer(id, &owner)");
}
