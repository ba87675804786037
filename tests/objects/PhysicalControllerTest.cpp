/*
 * A human fighter controller is laid over a ship's data controller, and the tests check what each
 * of the two holds, sends and refuses. The targeting and navigation records live in the data
 * controller, so a test often writes them there directly and then asks the controller on top.
 * Requests such as taking a target or activating a gate wait as outgoing actions, which are read
 * here without being run. Select is called again after a cycle has run or a gate has been set,
 * before the controller is used.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/DataBuffer.h"
#include "sim/ActionRecordError.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ControllerGame.h"

namespace {

class PhysicalControllerTest : public testing::Test {
protected:
    // The null defaults are set before this body runs, so the data controller handed back through
    // the second argument stays.
    PhysicalControllerTest() { ship = game.MakePiloted(Vector3d<double>(0, 0, 0), &data); }

    HumanFighterController* TakeOver() {
        return game.LayOn<HumanFighterController>(ship, HUMAN_FIGHTER_CONTROLLER_CLASS);
    }
    // The target-change events the local player sends next cycle: +id taken, -id dropped.
    std::vector<int> Events() {
        // Reads the outgoing actions without removing them, so a later call in the same cycle
        // gives the earlier events again, followed by the newer ones.
        std::vector<int> out;
        for (Action* a : game.Outgoing())
            if (auto* e = dynamic_cast<SendableGameEventAction*>(a)) {
                // The cast relies on the tests sending no other kind of game event before they
                // call Events.
                auto* change = static_cast<TargetChangeEvent*>(e->gameEvent);
                out.push_back(change->IsAcquired() ? change->GetTargetId().Value() : -change->GetTargetId().Value());
            }
        return out;
    }

    ControllerGame game;
    TestShip* ship = nullptr;
    FakeDataController* data = nullptr;
};

// The ship that is hit, the frame and the cockpit ask the outermost
// controller: a decorator answers from the data controller below it and
// writes there under the setter it is given.
TEST_F(PhysicalControllerTest, ADecoratorIsAnsweredByTheDataControllerBelowIt) {
    HumanFighterController* human = TakeOver();
    data->targeting.currentTarget = ObjId(77);
    EXPECT_EQ(data, human->GetDataController());
    EXPECT_EQ(ObjId(77), human->Data()->GetCurrentTarget());
    EXPECT_EQ(ObjId(77), human->DecoratorController::GetCurrentTarget());
    game.Select();
    // The second argument names the writer: the value lands in the data controller, but the human
    // controller counts as having written it.
    human->DecoratorController::SetTargetRange(12.5, human);
    EXPECT_EQ(12.5, data->GetTargetRange());
    EXPECT_EQ(12.5, human->DecoratorController::GetTargetRange());
    human->SetLastAttacker(ObjId(9));
    EXPECT_TRUE(data->WasAttacked());
    EXPECT_EQ(ObjId(9), human->GetLastAttacker());
    human->ClearAttacked();
    EXPECT_FALSE(data->WasAttacked());
    // Addresses are compared, so both controllers must hand out the very same lists, not equal
    // copies.
    EXPECT_EQ(&data->GetSelectionList(), &human->GetSelectionList());
    EXPECT_EQ(&data->GetTargetLockList(), &human->GetTargetLockList());
}

// The first writer in a cycle claims the record: it may write again, as with 5.0 and then 6.0, but
// another controller's write asserts until a cycle has run.
TEST_F(PhysicalControllerTest, OneWriterARecordEachCycle) {
    HumanFighterController* human = TakeOver();
    game.Select();
    data->SetTargetRange(5.0, human);
    data->SetTargetRange(6.0, human);
    EXPECT_ASSERTION(data->SetTargetRange(7.0, data), "false");
    game.RunCycle();
    game.Select();
    data->SetTargetRange(7.0, data); // a new cycle, a new writer
    EXPECT_EQ(7.0, data->GetTargetRange());
}

TEST_F(PhysicalControllerTest, ARecordReadsBackWithItsFlagsAndInnerChainAndRefusesAnUnknownInnerClass) {
    HumanFighterController* human = TakeOver();
    human->SetTargetingMode(8);
    DataBuffer record;
    human->Write(&record);
    record.Rewind();
    game.Select();
    std::unique_ptr<BaseController> read(ObjectDatabase::ReadController(HUMAN_FIGHTER_CONTROLLER_CLASS, ship, &record));
    // A field written but not read would show here, even if the values compared below came out
    // right.
    EXPECT_TRUE(record.IsReadDone());
    auto* copy = dynamic_cast<HumanFighterController*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(8, copy->GetTargetingMode());
    // The flags differ by level: the outer controller may navigate and the inner one may not, so a
    // reader that mixed up the two records would fail.
    EXPECT_TRUE(copy->AllowedToNavigate());
    auto* inner = dynamic_cast<FakeDataController*>(copy->GetInner());
    ASSERT_NE(inner, nullptr);
    EXPECT_FALSE(inner->AllowedToNavigate());
    EXPECT_FALSE(inner->AllowedToTarget());

    // The inner class type is the 24th byte of the inner record's first item.
    DataBuffer bad;
    human->Write(&bad);
    std::vector<unsigned char> bytes(bad.Data(), bad.Data() + bad.StoredDataSize());
    // This comes to 32 + 20 + 4 = 56, as a u32 item takes 8 bytes and a u8 item 5.
    const size_t innerType = 4 * 8 + 4 * 5 + 4; // four u32 items, four u8 items, the inner item's tag
    // Stops the test if the record's layout has shifted, before a wrong byte is overwritten.
    ASSERT_EQ(unsigned(AI_DO_NOTHING_CONTROLLER_CLASS), bytes[innerType]);
    for (int type : {int(LIMITED_TEST_CONTROLLER_CLASS) + 1, 200, int(REMOTE_FIGHTER_CONTROLLER_CLASS)}) {
        bytes[innerType] = uint8_t(type);
        DataBuffer checked(bytes.data(), unsigned(bytes.size()));
        checked.SetChecked(true);
        // If the read succeeds after all, delete frees the controller and the missing exception is
        // still reported.
        EXPECT_THROW(delete ObjectDatabase::ReadController(HUMAN_FIGHTER_CONTROLLER_CLASS, ship, &checked),
                     DataBufferError)
            << type;
    }
}

TEST_F(PhysicalControllerTest, ACopyForAnotherOwnerMayAlwaysSteerAndTarget) {
    HumanFighterController* human = TakeOver();
    // Both rights are taken from the original first, so those found on the copy cannot have come
    // from it.
    human->ForbidNavigation();
    human->ForbidTargeting();
    game.Select();
    std::unique_ptr<BaseController> copy(human->Clone(ship));
    auto* physical = dynamic_cast<PhysicalController*>(copy.get());
    EXPECT_TRUE(physical->AllowedToNavigate());
    EXPECT_TRUE(physical->AllowedToTarget());
    EXPECT_TRUE(physical->Enabled());
    EXPECT_NE(physical->GetInner(), nullptr);
}

// A person's controller only asks: the target events travel to every
// program, and the ship takes or lets go of the target where they run.
TEST_F(PhysicalControllerTest, TakingTheHeldTargetAgainReleasesItFirstAndANullTargetChangesNothing) {
    HumanFighterController* human = TakeOver();
    TestShip* other = game.Make(ControllerGame::SHIP, Vector3d<double>(0, 0, 100));
    game.Select();
    human->SetTarget(other->GetId(), 100.0);
    EXPECT_TRUE(other->IsTargeted());
    EXPECT_EQ(nullId, data->GetCurrentTarget()) << "asked for, not taken";
    data->targeting.currentTarget = other->GetId(); // as when the event has run
    human->SetTarget(other->GetId(), 120.0);
    human->SetTarget(nullId, 5.0);
    const int id = other->GetId().Value();
    // The first call sends id; the second finds the target held and sends -id, then id; the null
    // target sends nothing.
    EXPECT_EQ((std::vector<int>{id, -id, id}), Events());
    human->ClearTarget();
    EXPECT_EQ((std::vector<int>{id, -id, id, -id}), Events());
    EXPECT_FALSE(other->IsTargeted());
}

TEST_F(PhysicalControllerTest, SelectionTogglesTheMarkOfThingsThatCanBeSelected) {
    HumanFighterController* human = TakeOver();
    TestShip* other = game.Make(ControllerGame::SHIP, Vector3d<double>(0, 0, 100));
    TestShip* fixed = game.Make(ControllerGame::SHIP, Vector3d<double>(0, 0, 200));
    fixed->ClearSelectable();
    game.Select();
    human->SelectThing(other->GetId());
    human->SelectThing(fixed->GetId());
    EXPECT_TRUE(other->IsSelected());
    EXPECT_FALSE(fixed->IsSelected());
    // The fixed ship is listed although it takes no mark: being selectable decides the mark, not
    // the place in the list.
    EXPECT_EQ(2, data->GetSelectionList().GetCount());
    human->SelectThing(other->GetId());
    EXPECT_FALSE(other->IsSelected());
    EXPECT_EQ(1, data->GetSelectionList().GetCount());
}

TEST_F(PhysicalControllerTest, TargetNextStartsOverWhenNothingLiesBeyondTheCurrentTarget) {
    HumanFighterController* human = TakeOver();
    TestShip* near = game.Make(ControllerGame::SHIP, Vector3d<double>(0, 0, 100));
    TestShip* far = game.Make(ControllerGame::SHIP, Vector3d<double>(0, 0, 200));
    game.Select();
    data->targeting.currentTarget = far->GetId();
    // Beyond 199 there is only the current target itself, so the first walk finds no candidate and
    // the search begins again with the ship at 100.
    data->targeting.currentTargetRange = 199.0;
    ObjId pick;
    double distance = 0;
    ASSERT_TRUE(human->TargetNext(pick, distance, true));
    EXPECT_EQ(near->GetId(), pick);
    // A single candidate that is the target is picked again by the second walk.
    far->ClearShowsTargetMark();
    data->targeting.currentTarget = near->GetId();
    data->targeting.currentTargetRange = distance;
    ASSERT_TRUE(human->TargetNext(pick, distance, true));
    EXPECT_EQ(near->GetId(), pick);
}

TEST_F(PhysicalControllerTest, TargetNextSkipsTheRecentPicksWhenMoreThanTwoAreInReach) {
    HumanFighterController* human = TakeOver();
    TestShip* a = game.Make(ControllerGame::SHIP, Vector3d<double>(0, 0, 100));
    TestShip* b = game.Make(ControllerGame::SHIP, Vector3d<double>(0, 0, -100));
    TestShip* c = game.Make(ControllerGame::SHIP, Vector3d<double>(0, 0, 300));
    game.Select();
    TargetCycleMemory::SetCommand(TargetCycleMemory::TARGET_NEXT);
    ObjId pick;
    double distance = 0;
    ASSERT_TRUE(human->TargetNext(pick, distance, false));
    const ObjId first = pick;
    data->targeting.currentTarget = first;
    data->targeting.currentTargetRange = distance;
    ASSERT_TRUE(human->TargetNext(pick, distance, true));
    const ObjId second = pick;
    EXPECT_NE(first, second) << "the other of the two at the same distance";
    EXPECT_TRUE(second == a->GetId() || second == b->GetId());
    data->targeting.currentTarget = second;
    data->targeting.currentTargetRange = distance;
    // At range 100 the first ship would be as good a choice as before, but with three in reach it
    // is passed over and the search goes on to 300.
    ASSERT_TRUE(human->TargetNext(pick, distance, true));
    EXPECT_EQ(c->GetId(), pick) << "the first was a recent pick";
}

TEST_F(PhysicalControllerTest, TheFrontalPickTakesTheThingWithinThreeDegreesAhead) {
    HumanFighterController* human = TakeOver();
    // Places a thing off the z axis in the x-z plane: 2.9 degrees at 1000 gives about x 50.6 and z
    // 998.7.
    const auto at = [](double degrees, double range) {
        const double r = degrees * M_PI / 180.0;
        return Vector3d<double>(range * std::sin(r), 0, range * std::cos(r));
    };
    TestShip* inside = game.Make(ControllerGame::SHIP, at(2.9, 1000));
    // Half as far away, yet not picked: exactly 3.0 degrees is already outside, and being nearer
    // does not help.
    game.Make(ControllerGame::SHIP, at(3.0, 500));
    game.Make(ControllerGame::SHIP, Vector3d<double>(0, 0, -300)); // behind
    game.Select();
    ObjId pick;
    ASSERT_TRUE(human->TargetFront(pick));
    EXPECT_EQ(inside->GetId(), pick);
    inside->ClearShowsTargetMark();
    ObjId none;
    EXPECT_FALSE(human->TargetFront(none));
}

// All four things stand at the same point, so only their kind and the mode can decide the answer.
TEST_F(PhysicalControllerTest, APersonMayNotTargetPlanetsOrProjectilesAndModesNarrowTheChoice) {
    HumanFighterController* human = TakeOver();
    TestShip* planet = game.Make(ControllerGame::PLANET, Vector3d<double>(0, 0, 100));
    TestShip* shot = game.Make(ControllerGame::PROJECTILE, Vector3d<double>(0, 0, 100));
    TestShip* fighter = game.Make(ControllerGame::SHIP, Vector3d<double>(0, 0, 100));
    TestShip* capital = game.Make(ControllerGame::CAPITAL, Vector3d<double>(0, 0, 100));
    EXPECT_FALSE(human->IsTargetable(planet));
    EXPECT_FALSE(human->IsTargetable(shot));
    const struct {
        int mode;
        bool fighter, capital;
    } modes[] = {{1, true, true}, {2, true, false}, {8, false, true}};
    for (const auto& m : modes) {
        human->SetTargetingMode(m.mode);
        EXPECT_EQ(m.fighter, human->IsTargetable(fighter)) << m.mode;
        EXPECT_EQ(m.capital, human->IsTargetable(capital)) << m.mode;
    }
}

TEST_F(PhysicalControllerTest, JumpGateActivationAnswersByDistanceAndTheGatesStatus) {
    HumanFighterController* human = TakeOver();
    game.Select();
    EXPECT_EQ(JUMPGATE_NONE, human->ActivateJumpGate());
    auto* gate = game.Make<TestGate>(ControllerGame::GATE, Vector3d<double>(0, 0, 15000.0));
    game.SetRegionGate(ControllerGame::REGION, gate->GetId());
    game.Select();
    EXPECT_EQ(JUMPGATE_TOO_FAR, human->ActivateJumpGate());
    // One unit nearer makes it 14999, which is in reach; at exactly 15000 the gate was too far.
    ship->SetPosition(Vector3d<double>(0, 0, 1));
    // A status outside the named ones, such as 9, gets the same answer as a recharging gate.
    const struct {
        int status, result;
    } statuses[] = {{JUMPGATE_RECHARGING, 3}, {JUMPGATE_OPENING, 1}, {JUMPGATE_OPEN, 2}, {9, 3}, {JUMPGATE_READY, 0}};
    for (const auto& s : statuses) {
        gate->status = s.status;
        EXPECT_EQ(s.result, human->ActivateJumpGate()) << s.status;
    }
    // Seven calls were made and one action waits: a refused activation sends nothing.
    ASSERT_EQ(1u, game.Outgoing().size());
    auto* activation = dynamic_cast<JumpgateAction*>(game.Outgoing()[0]);
    ASSERT_NE(activation, nullptr);
    EXPECT_EQ(gate->GetId(), activation->gateId);
    EXPECT_EQ(ship->GetId(), activation->callerId);
    EXPECT_FALSE(activation->fromHyperspace);
}

TEST_F(PhysicalControllerTest, InHyperspaceTheGateIsReachedThroughTheBeaconSteeredTo) {
    HumanFighterController* human = TakeOver();
    TestShip* traveller = game.MakePiloted(Vector3d<double>(0, 0, 0));
    (void)traveller;
    auto* beacon = game.Make<TestBeacon>(ControllerGame::BEACON, Vector3d<double>(0, 0, 500), 0);
    game.Select();
    // The move by hand takes three steps, so that the regions' lists and the ship's own region id
    // agree again afterwards.
    game.Universe().GetSpaceRegion(ControllerGame::REGION).RemoveObject(ship);
    ship->SetSpaceRegionId(0);
    game.Universe().GetSpaceRegion(0).AddObject(ship);
    EXPECT_EQ(JUMPGATE_NO_BEACON, human->ActivateJumpGate());
    data->navigation.navigationMode = NAVIGATION_TO_BEACON;
    data->navigation.currentBeaconId = beacon->GetId();
    // The beacon now leads to region 2, which has no gate yet, so the answer is the one for a
    // missing gate.
    beacon->region = 2;
    EXPECT_EQ(JUMPGATE_NONE, human->ActivateJumpGate());
    // At 90000 this gate lies far beyond the reach tested in normal space and is still activated:
    // its distance does not count from hyperspace.
    auto* gate = game.Make<TestGate>(ControllerGame::GATE, Vector3d<double>(0, 0, 90000), 2);
    game.SetRegionGate(2, gate->GetId());
    game.Select();
    EXPECT_EQ(JUMPGATE_ACTIVATED, human->ActivateJumpGate());
    auto* activation = dynamic_cast<JumpgateAction*>(game.Outgoing().at(0));
    ASSERT_NE(activation, nullptr);
    EXPECT_TRUE(activation->fromHyperspace);
}

} // namespace
