/*
 * Checks how a human player's controller turns key and axis events into ship control. A test lays
 * the controller over a ship's data controller, presses keys through the game harness, then looks
 * at the pending helm at once or at the outgoing actions and the data controller after one or more
 * cycles. Effects filed as actions need further cycles before they can be seen, so the number of
 * RunCycle calls matters. Player notices, the trace filter, the cockpit sound source and the log
 * of runs live outside the game object, so tests that use them clear or restore them. Networked
 * cases build their exchange before the game.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/Trace.h"

#include "sim/Multiverse.h"
#include "sim/PlayerNotices.h"
#include "sim/SendableActions.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/LoopbackExchange.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/fakes/ControllerGame.h"
#include "tools/sampledata/SampleData.h"
#include "world/MeridanePlayer.h"

namespace {

// Each test starts with one ship at the origin that already has a data controller, with the human
// controller laid on top of it. The game is the first member, so it is constructed before the
// pointers are filled and destroyed after them. The pointers are plain observers that the fixture
// never deletes.
class HumanFighterControllerTest : public testing::Test {
protected:
    HumanFighterControllerTest() {
        ship = game.MakePiloted(Vector3d<double>(0, 0, 0), &data);
        // The order matters: the ship must have its data controller before the human controller
        // goes on, because the tests expect that one to remain reachable underneath.
        human = game.LayOn<HumanFighterController>(ship, HUMAN_FIGHTER_CONTROLLER_CLASS);
    }
    // Gives a reference to the input's own helm, which holds what events have set before a step
    // passes it on. Tests call it again for each check to read the current state.
    const Helm& Pending() { return human->Input().PendingHelm(); }
    // Converts the throttle back to the signed step it is stored as, so comparisons are exact: 1.0
    // gives 127 and -1.0 gives -127.
    int ThrottleByte() { return int(std::lround(Pending().GetThrottle() * 127)); }

    ControllerGame game;
    TestShip* ship = nullptr;
    FakeDataController* data = nullptr;
    HumanFighterController* human = nullptr;
};

TEST_F(HumanFighterControllerTest, TakingAShipBindsItToThePlayerAndTakesTheSteeringFromThePilot) {
    ASSERT_NE(human, nullptr);
    ObjId shipId;
    ASSERT_TRUE(TheLocalPlayer().GetPlayerShipId(&shipId));
    EXPECT_EQ(ship->GetId(), shipId);
    EXPECT_TRUE(human->AllowedToNavigate());
    EXPECT_TRUE(human->AllowedToTarget());
    // Steering and targeting belong to one controller at a time: what the upper one gains, the
    // data controller below loses.
    EXPECT_FALSE(data->AllowedToNavigate());
    EXPECT_FALSE(data->AllowedToTarget());
    EXPECT_EQ(data, human->GetDataController());
    EXPECT_EQ(1, human->GetTargetingMode());
}

TEST_F(HumanFighterControllerTest, ThrottleKeysStepThroughStopForwardAndReverse) {
    // States are 0 for stop, 1 for forward and 2 for reverse. The rows form one sequence, each
    // starting where the last ended. The repeated up and down rows show that the ends hold instead
    // of wrapping.
    const struct {
        int gie;
        int throttleByte;
        int state;
    } steps[] = {
        {GIE_THROTTLE_UP, 127, 1},   {GIE_THROTTLE_UP, 127, 1},    {GIE_THROTTLE_DOWN, 0, 0},
        {GIE_THROTTLE_DOWN, -127, 2}, {GIE_THROTTLE_DOWN, -127, 2}, {GIE_THROTTLE_UP, 0, 0},
    };
    for (const auto& step : steps) {
        game.Press(step.gie);
        // The key is released before the checks, so they also show that the throttle stays where
        // the press put it, unlike the yaw, pitch and roll keys.
        game.Press(step.gie, false);
        EXPECT_EQ(step.throttleByte, ThrottleByte());
        EXPECT_EQ(step.state, human->Input().GetThrottleState());
    }
}

TEST_F(HumanFighterControllerTest, TheThrottleAxisIsCubedAndItsStoredByteChoosesTheState) {
    // The cube is cut off toward zero, not rounded: 0.5 cubed is 0.125, times 127 is 15.875,
    // stored as 15. Row order matters too. Both 0.05 and 0.15 store 0, but the first expects state
    // 0 and the second state 2, the state left by the -1.0 before it. A stored 0 thus keeps the
    // earlier state.
    const struct {
        double value;
        int throttleByte;
        int state;
    } cases[] = {{0.05, 0, 0}, {0.5, 15, 1}, {-1.0, -127, 2}, {0.15, 0, 2}, {-0.5, -15, 2}};
    for (const auto& c : cases) {
        game.Axis(GIE_THROTTLE, c.value);
        EXPECT_EQ(c.throttleByte, ThrottleByte()) << c.value;
        EXPECT_EQ(c.state, human->Input().GetThrottleState()) << c.value;
    }
}

TEST_F(HumanFighterControllerTest, HeldKeysSetTheAxesAndKeepTheStickOut) {
    const struct {
        int first, second, axis;
        // The deflection with only the first key held. The second key alone must give the same
        // size with the opposite sign.
        double firstAlone;
        double (Helm::*get)() const;
    } axes[] = {
        {GIE_YAW_LEFT, GIE_YAW_RIGHT, GIE_YAW, 0.6, &Helm::GetYaw},
        {GIE_PITCH_UP, GIE_PITCH_DOWN, GIE_PITCH, -0.6, &Helm::GetPitch},
        {GIE_ROLL_LEFT, GIE_ROLL_RIGHT, GIE_ROLL, -0.6, &Helm::GetRoll},
    };
    // One stored step is the tolerance, since an axis value cannot be kept more finely: 0.6 * 127
    // is 76.2, and 76 / 127 reads back as about 0.598.
    const double step = 1.0 / 127;
    for (const auto& a : axes) {
        game.Press(a.first);
        EXPECT_NEAR(a.firstAlone, (Pending().*a.get)(), step);
        game.Axis(a.axis, 0.9); // ignored while a key is held
        EXPECT_NEAR(a.firstAlone, (Pending().*a.get)(), step);
        game.Press(a.second);
        // Opposite keys held together cancel to exactly zero, so no tolerance is needed here.
        EXPECT_EQ(0.0, (Pending().*a.get)());
        game.Press(a.first, false);
        EXPECT_NEAR(-a.firstAlone, (Pending().*a.get)(), step);
        // With both keys up the stick counts again, and the 0.5 that follows is taken where the
        // earlier 0.9 was not.
        game.Press(a.second, false);
        game.Axis(a.axis, 0.5);
        EXPECT_NEAR(0.5, (Pending().*a.get)(), step);
    }
}

TEST_F(HumanFighterControllerTest, SlewEventsSetBothSlideSelectors) {
    // North and south set the lateral selector to 2 and 1, east and west the vertical one to 1 and
    // 2, and diagonals set both. No release comes between rows, so each event must overwrite both
    // selectors: going from northeast (2, 1) to east has to put the lateral one back to 0.
    const struct {
        int gie, lateral, vertical;
    } slides[] = {{GIE_SLEW_NORTH, 2, 0}, {GIE_SLEW_NORTHEAST, 2, 1}, {GIE_SLEW_EAST, 0, 1},
                  {GIE_SLEW_SOUTHEAST, 1, 1}, {GIE_SLEW_SOUTH, 1, 0}, {GIE_SLEW_SOUTHWEST, 1, 2},
                  {GIE_SLEW_WEST, 0, 2}, {GIE_SLEW_NORTHWEST, 2, 2}, {GIE_SLEW_OFF, 0, 0}};
    for (const auto& s : slides) {
        game.Press(s.gie);
        EXPECT_EQ(s.lateral, Pending().GetLateralSlide()) << s.gie;
        EXPECT_EQ(s.vertical, Pending().GetVerticalSlide()) << s.gie;
    }
    game.Press(GIE_SLEW_FORWARD);
    EXPECT_EQ(2, Pending().GetTrigger());
    game.Press(GIE_SLEW_FORWARD, false);
    game.Press(GIE_SLEW_BACKWARD);
    EXPECT_EQ(1, Pending().GetTrigger());
}

TEST_F(HumanFighterControllerTest, TheModeKeyCyclesThroughTheModesOnRelease) {
    // A new controller is in mode 1. Each press and release doubles the mode, and the fourth goes
    // from 8 back to 1.
    const int expected[] = {2, 4, 8, 1};
    for (int mode : expected) {
        game.Press(GIE_CHANGETARGETINGMODE);
        game.Press(GIE_CHANGETARGETINGMODE, false);
        EXPECT_EQ(mode, human->GetTargetingMode());
    }
}

TEST(HumanFighterControllerNetworked, TheModeKeyDoesNothingInANetworkGame) {
    // Declared before the game so that the game comes up networked, and so that it outlives the
    // game when the test ends.
    LoopbackExchange network(0);
    ControllerGame game;
    ASSERT_TRUE(TheMultiverse().IsNetworked());
    TestShip* ship = game.MakePiloted(Vector3d<double>(0, 0, 0));
    auto* human = game.LayOn<HumanFighterController>(ship, HUMAN_FIGHTER_CONTROLLER_CLASS);
    game.Press(GIE_CHANGETARGETINGMODE);
    game.Press(GIE_CHANGETARGETINGMODE, false);
    // The same press and release that gives mode 2 in a game played alone leaves the mode at 1
    // here.
    EXPECT_EQ(1, human->GetTargetingMode());
}

TEST_F(HumanFighterControllerTest, TheEjectKeySendsTheShipsEjectionToEveryProgram) {
    ShipEjectAction ejectPrototype(SHIP_EJECT_ACTION_TYPE);
    game.Press(GIE_EJECT);
    game.Press(GIE_EJECT, false);
    const std::vector<Action*> sent = game.Outgoing();
    ASSERT_EQ(1u, sent.size());
    // The cast checks the action's type as well as giving access to the ship id it carries.
    auto* eject = dynamic_cast<ShipEjectAction*>(sent[0]);
    ASSERT_NE(nullptr, eject);
    EXPECT_EQ(ship->GetId(), eject->shipId);
}

TEST_F(HumanFighterControllerTest, ThinkHandsTheHelmOverAndPostThinkSendsItOnceAChange) {
    game.Axis(GIE_PITCH, 0.5);
    game.Step(human);
    // One step passes the helm to the data controller exactly once and clears the change mark on
    // the pending copy. Further down, the data controller's own helm must also be unmarked after
    // sending, or the next step would send it again.
    EXPECT_EQ(1, data->helmsSet);
    EXPECT_FALSE(Pending().IsChanged());
    ASSERT_EQ(1u, game.Outgoing().size());
    auto* control = dynamic_cast<PlayerShipControlAction*>(game.Outgoing()[0]);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ship->GetId(), control->shipId);
    // Pitch is not cubed as the throttle is: 0.5 * 127 is 63.5, cut to 63.
    EXPECT_EQ(63, int(std::lround(control->helm.helm.GetPitch() * 127)));
    EXPECT_FALSE(data->GetHelm().IsChanged());
    // Empties the outgoing list, so that anything found after the second step was sent by that
    // step.
    game.RunCycle();
    // Nothing changed: nothing is sent.
    game.Step(human);
    EXPECT_TRUE(game.Outgoing().empty());
}

} // namespace

namespace {

// Gives the same pair for any argument: 5 is the cockpit sound and 9 the lock warning, numbers the
// test can tell apart in the call log.
HumanFighterController::CockpitSounds TestSounds(int) { return {5, 9}; }

TEST_F(HumanFighterControllerTest, TheCockpitSoundStartsOnceAndTheLockWarningRepeatsEvery48Cycles) {
    auto* sfx = new ListeningSfx2D;
    Sfx2DManager::Adopt(sfx);
    // The source is static and shared by every controller, so the old one is kept and put back at
    // the end. Only EXPECT checks lie between, so a failed check cannot skip the restore.
    const auto previousSounds = HumanFighterController::SetCockpitSoundSource(TestSounds);
    game.RunCycle();
    EXPECT_EQ(std::vector<int>{5}, sfx->calls);
    // One entry in the list of lockers is enough to turn the warning on.
    data->lockers.AddToEnd(ObjId(3));
    sfx->calls.clear();
    std::vector<int> starts;
    for (int c = 0; c < 100; ++c) {
        // Remembers where the log stood, so that a start is credited to the cycle that made it.
        const size_t before = sfx->calls.size();
        game.RunCycle();
        for (size_t k = before; k < sfx->calls.size(); ++k)
            if (sfx->calls[k] == 9)
                starts.push_back(c);
    }
    // Forty-eight cycles without a start lie between two starts, so they are 49 apart: 0, 49, 98.
    // The next would be at 147, beyond the 100 cycles run.
    EXPECT_EQ((std::vector<int>{0, 49, 98}), starts);
    EXPECT_TRUE(human->IsLockWarningOn());
    data->lockers.RemoveAll();
    sfx->calls.clear();
    game.RunCycle();
    // The log holds this one call, so the cockpit sound 5 was not started again either.
    EXPECT_EQ(std::vector<int>{-1009}, sfx->calls);
    EXPECT_FALSE(human->IsLockWarningOn());
    HumanFighterController::SetCockpitSoundSource(previousSounds);
}

TEST_F(HumanFighterControllerTest, ATargetChangeOfTheShipLocksOrReleasesTheTarget) {
    TestShip* other = game.MakePiloted(Vector3d<double>(0, 0, 100));
    FakeDataController* otherPilot = dynamic_cast<FakeDataController*>(other->GetMyController());
    game.Press(GIE_TARGETNEXT);
    game.RunCycle(); // the pick is applied and the change sent
    EXPECT_EQ(nullId, data->GetCurrentTarget()) << "taken where the change runs";
    game.RunCycle(); // the change runs: the ship takes the target and locks on it
    EXPECT_EQ(other->GetId(), data->GetCurrentTarget());
    game.RunCycle(); // the lock runs
    EXPECT_TRUE(otherPilot->GetTargetLockList().Contains(ship->GetId()));
    game.Select();
    human->ClearTarget();
    for (int c = 0; c < 3; ++c) // sent, run, its release run
        game.RunCycle();
    EXPECT_FALSE(otherPilot->GetTargetLockList().Contains(ship->GetId()));
}

TEST_F(HumanFighterControllerTest, TheDieKeyDestroysTheTargetOnlyWithDeveloperKeysAndATarget) {
    TestShip* other = game.Make(ControllerGame::SHIP, Vector3d<double>(0, 0, 100));
    // The log is shared beyond this game, so entries from earlier tests must go before its
    // emptiness or size can mean anything.
    LoggedRuns().clear();
    game.Press(GIE_DIEKEY);
    game.RunCycle();
    // A second cycle is needed because a filed action runs only in the cycle after the key; after
    // one cycle an empty log would prove nothing.
    game.RunCycle();
    EXPECT_TRUE(LoggedRuns().empty()) << "no target, no destroy";
    game.Select();
    human->SetTarget(other->GetId(), 100.0);
    // Waits two cycles at most for the target to be taken, so a change that never arrives fails
    // the assertion below instead of looping forever.
    for (int c = 0; c < 2 && data->GetCurrentTarget() != other->GetId(); ++c)
        game.RunCycle(); // the target change runs
    ASSERT_EQ(other->GetId(), data->GetCurrentTarget());
    game.Press(GIE_DIEKEY);
    game.RunCycle();
    // An action of the simulation, run in the next cycle; it never travels.
    for (Action* a : game.Sent())
        EXPECT_NE(DESTROY_OBJECT_ACTION_TYPE, a->GetType());
    game.RunCycle();
    EXPECT_EQ(1u, LoggedRuns().size());
}

TEST_F(HumanFighterControllerTest, TheJumpKeyAsksTheRegionsGate) {
    game.Press(GIE_OPENJUMPPOINT);
    EXPECT_TRUE(game.Outgoing().empty()) << "no gate in the region";
    auto* gate = game.Make<TestGate>(ControllerGame::GATE, Vector3d<double>(0, 0, 500));
    // The key finds the gate through the region's entry, so making the gate is not enough; it must
    // also be registered here.
    game.SetRegionGate(ControllerGame::REGION, gate->GetId());
    game.Press(GIE_OPENJUMPPOINT, false);
    EXPECT_TRUE(game.Outgoing().empty()) << "only a press opens";
    game.Press(GIE_OPENJUMPPOINT);
    ASSERT_EQ(1u, game.Outgoing().size());
    EXPECT_EQ(JUMPGATE_ACTIVATE_ACTION_TYPE, game.Outgoing()[0]->GetType());
}

// What the jump key answers is said on the player's screen as well as in
// the trace: no gate, a gate out of reach, a gate that opens.
TEST_F(HumanFighterControllerTest, TheJumpKeysAnswerIsThePlayersNotice) {
    // Notices are kept outside the game object. Clearing them here and at the end keeps this
    // test's messages apart from those of others.
    PlayerNotices::Clear();
    std::string notice;
    game.Press(GIE_OPENJUMPPOINT);
    game.Press(GIE_OPENJUMPPOINT, false);
    ASSERT_TRUE(PlayerNotices::Current(game.Universe().GameCycle(), &notice));
    EXPECT_EQ("What jump gate!?", notice);
    // At 20000 the gate is out of reach; moving the same gate to 500 further down is what changes
    // the answer.
    auto* gate = game.Make<TestGate>(ControllerGame::GATE, Vector3d<double>(0, 0, 20000));
    game.SetRegionGate(ControllerGame::REGION, gate->GetId());
    game.Press(GIE_OPENJUMPPOINT);
    game.Press(GIE_OPENJUMPPOINT, false);
    ASSERT_TRUE(PlayerNotices::Current(game.Universe().GameCycle(), &notice));
    EXPECT_EQ("To far from gate!", notice);
    gate->SetPosition(Vector3d<double>(0, 0, 500));
    game.Press(GIE_OPENJUMPPOINT);
    ASSERT_TRUE(PlayerNotices::Current(game.Universe().GameCycle(), &notice));
    EXPECT_EQ("JumpGate activated.", notice);
    // By SHOWN_CYCLES after the current cycle the notice must be gone.
    EXPECT_FALSE(PlayerNotices::Current(game.Universe().GameCycle() + PlayerNotices::SHOWN_CYCLES, &notice))
        << "a notice is shown for a while";
    PlayerNotices::Clear();
}

// With the sample game's settings the trace overlay keeps the jump key's
// answer and leaves out the lines every hit writes.
TEST_F(HumanFighterControllerTest, WithTheSampleSettingsTheOverlayShowsTheJumpKeysAnswerButNoHit) {
    TempDir dir;
    sampledata::WriteSampleSettings(dir.Path());
    ApplicationSettings sample(dir / "Meridane.ini");
    ASSERT_STREQ(sampledata::SAMPLE_TRACE_FILTER, sample.GetTraceFilter());
    GetTraceFilterMask(); // the log's first parse done, so that the next one holds
    // Installing the settings does not by itself change what is logged; the filter has to be
    // parsed again. The same pair of calls, in the same order, undoes it below, before the local
    // settings object is destroyed.
    ApplicationSettings* before = ApplicationSettings::Install(&sample);
    ParseTraceFilter();
    const int traced = GetTotalTraceMsgs();
    game.Press(GIE_OPENJUMPPOINT);
    game.Press(GIE_OPENJUMPPOINT, false);
    game.Select();
    ship->ApplyHit(ObjId(), 0.25f, 0, 1);
    std::vector<std::string> lines;
    LockTrace();
    // Index 0 is the newest message, so counting down gives the new lines oldest first. With 10
    // messages before and 12 after, it reads indexes 1 and 0. The minimum keeps it within what the
    // log still holds.
    for (int m = std::min(GetTotalTraceMsgs() - traced, GetNumTraceMsgs()) - 1; m >= 0; --m) {
        const char* text = nullptr;
        int length = 0, thread = 0;
        GetTraceMessage(m, &text, &length, &thread);
        // The text is copied while the trace is locked, since the pointer refers to the log's own
        // storage. The maximum stops a negative length from becoming a huge size.
        lines.emplace_back(text, size_t(std::max(length, 0)));
    }
    UnlockTrace();
    ApplicationSettings::Install(before);
    ParseTraceFilter();
    EXPECT_EQ(std::vector<std::string>{"What jump gate!?"}, lines);

    // The program's own filter (every category) shows both.
    const int all = GetTotalTraceMsgs();
    // Repeating the same hit under the restored filter shows that it does write to the trace, so
    // its absence above was the filter's doing.
    ship->ApplyHit(ObjId(), 0.25f, 0, 1);
    EXPECT_LT(all, GetTotalTraceMsgs());
}

TEST_F(HumanFighterControllerTest, SwitchingShipsLaysAFighterControllerOnTheTarget) {
    TestShip* other = game.MakePiloted(Vector3d<double>(0, 0, 100));
    TestShip* empty = game.Make(ControllerGame::SHIP, Vector3d<double>(0, 0, 200));
    // The target is taken where its change runs.
    auto target = [&](TestShip* thing) {
        game.Select();
        human->SetTarget(thing->GetId(), 100.0);
        for (int c = 0; c < 2 && data->GetCurrentTarget() != thing->GetId(); ++c)
            game.RunCycle();
        // A failed ASSERT returns only from this lambda, so the test body carries on after it.
        ASSERT_EQ(thing->GetId(), data->GetCurrentTarget());
    };
    target(empty);
    game.Press(GIE_SWITCHSHIPS);
    EXPECT_EQ(human, ship->GetMyController()) << "a target without a controller cannot be flown";
    game.RunCycle();
    target(other);
    game.Press(GIE_SWITCHSHIPS);
    // The ship left behind is back under its data controller, and the human controller is no
    // longer on it. The test does not use that pointer after the switch.
    EXPECT_EQ(data, ship->GetMyController());
    EXPECT_NE(nullptr, dynamic_cast<HumanFighterController*>(other->GetMyController()));
    ObjId flown;
    ASSERT_TRUE(TheLocalPlayer().GetPlayerShipId(&flown));
    EXPECT_EQ(other->GetId(), flown);
}

// The switch key without a target takes over nothing and says so; in a
// network game it is refused, target or not: it would act in this program's
// universe alone, and the target is no thing of this player's universe.
TEST(HumanFighterControllerSwitch, WithoutATargetOrInANetworkGameNothingChangesAndThePlayerIsTold) {
    const struct {
        const char* what;
        bool networked;
        bool targeted;
        const char* notice;
    } cases[] = {
        {"alone, no target", false, false, HumanPhysicalController::SWITCH_WITHOUT_TARGET},
        {"network game, no target", true, false, HumanPhysicalController::SWITCH_REFUSED_IN_NETWORK_GAME},
        {"network game, a target", true, true, HumanPhysicalController::SWITCH_REFUSED_IN_NETWORK_GAME},
    };
    for (const auto& c : cases) {
        // Null for the game played alone. Each case builds its exchange, if any, before its game,
        // and the reverse order of destruction takes the game down first.
        std::unique_ptr<LoopbackExchange> network(c.networked ? new LoopbackExchange(0) : nullptr);
        ControllerGame game;
        ASSERT_EQ(c.networked, TheMultiverse().IsNetworked()) << c.what;
        FakeDataController* data = nullptr;
        TestShip* ship = game.MakePiloted(Vector3d<double>(0, 0, 0), &data);
        auto* human = game.LayOn<HumanFighterController>(ship, HUMAN_FIGHTER_CONTROLLER_CLASS);
        TestShip* other = game.MakePiloted(Vector3d<double>(0, 0, 100));
        if (c.targeted) {
            game.Select();
            human->SetTarget(other->GetId(), 100.0);
            for (int n = 0; n < 2 && data->GetCurrentTarget() != other->GetId(); ++n)
                game.RunCycle();
            ASSERT_EQ(other->GetId(), data->GetCurrentTarget()) << c.what;
        }
        // Leaves no older message that could pass for the answer to the switch key.
        PlayerNotices::Clear();
        game.Press(GIE_SWITCHSHIPS);
        game.Press(GIE_SWITCHSHIPS, false);
        EXPECT_EQ(human, ship->GetMyController()) << c.what;
        EXPECT_EQ(nullptr, dynamic_cast<HumanFighterController*>(other->GetMyController())) << c.what;
        ObjId flown;
        ASSERT_TRUE(TheLocalPlayer().GetPlayerShipId(&flown)) << c.what;
        EXPECT_EQ(ship->GetId(), flown) << c.what;
        std::string notice;
        ASSERT_TRUE(PlayerNotices::Current(game.Universe().GameCycle(), &notice)) << c.what;
        // The constants end in a newline that the stored notice lacks, so it is added back for the
        // comparison.
        EXPECT_EQ(std::string(c.notice), notice + "\n") << c.what;
        EXPECT_TRUE(game.Outgoing().empty()) << c.what << ": nothing travels";
        PlayerNotices::Clear();
    }
}

TEST(HumanLimitedControllerTest, FliesLikeAFighterButKnowsNoGateOrDeveloperKeys) {
    ControllerGame game;
    FakeDataController* data = nullptr;
    TestShip* ship = game.MakePiloted(Vector3d<double>(0, 0, 0), &data);
    auto* limited = game.LayOn<HumanLimitedController>(ship, LIMITED_TEST_CONTROLLER_CLASS);
    ASSERT_NE(limited, nullptr);
    EXPECT_FALSE(data->AllowedToNavigate());
    game.Press(GIE_THROTTLE_UP);
    game.Press(GIE_OPENJUMPPOINT);
    game.Press(GIE_DIEKEY);
    game.Step(limited);
    // Three keys were pressed, but the step yields a single action, the ship control that carries
    // the throttle.
    ASSERT_EQ(1u, game.Outgoing().size());
    EXPECT_EQ(PLAYER_SHIP_CONTROL_ACTION_TYPE, game.Outgoing()[0]->GetType());
    EXPECT_EQ(1.0, data->GetHelm().GetThrottle());
    DataBuffer record;
    // Sets a mode other than the 1 a fighter controller starts with, so that the value read back
    // must have come through the record.
    limited->SetTargetingMode(4);
    limited->Write(&record);
    record.Rewind();
    game.Select();
    // The class and the ship are passed in by the caller. The controller read is a separate object
    // owned here, and the ship keeps the one it has.
    std::unique_ptr<BaseController> read(ObjectDatabase::ReadController(LIMITED_TEST_CONTROLLER_CLASS, ship, &record));
    EXPECT_EQ(4, dynamic_cast<HumanLimitedController*>(read.get())->GetTargetingMode());
}

} // namespace
