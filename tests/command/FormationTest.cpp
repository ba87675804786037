// The formation's slot patterns, its flight leader and the leader's
// promotion when it leaves.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "command/Formation.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ControllerGame.h"

namespace {

using V = Vector3d<double>;

// Takes any thing as a fighter: the test ships are of a class of their own.
class TestFormation : public Formation {
public:
    using Formation::Formation;
    bool IsValidSubordinate(const AbstractThing*) const override { return true; }
};

class FormationTest : public testing::Test {
protected:
    // Builds the test class directly instead of through the object database, which would create a
    // plain Formation. The caller owns the result and must drop it before the game goes.
    std::unique_ptr<TestFormation> MakeFormation(int formationType) {
        game.Select();
        FormationInitialState state;
        state.exactType = FORMATION_EXACT_TYPE;
        state.objectId = game.Universe().GetExternalId();
        state.formationType = formationType;
        return std::make_unique<TestFormation>(&state);
    }
    // Ships stand 100 apart along x and are handed out as ids in order of creation, so fighters[0]
    // is the first one added in the tests.
    std::vector<ObjId> Fighters(int n) {
        std::vector<ObjId> ids;
        for (int i = 0; i < n; ++i)
            ids.push_back(game.Make(ControllerGame::SHIP, V(100.0 * i, 0, 0))->GetId());
        return ids;
    }
    // The id must still be in the universe, because the thing found is dereferenced.
    double Radius(const ObjId& id) {
        LocationThing* thing = nullptr;
        EXPECT_TRUE(game.Universe().GetPointer(id, &thing));
        return thing->GetScaledRadius();
    }

    ControllerGame game;
};

// The comparison allows a tiny rounding error and treats -0.0 as equal to 0.0, which matters for
// offsets made by multiplying with negative factors.
void ExpectSlot(const Formation& formation, int i, const V& expected) {
    const V& slot = formation.GetSlotOffset(i);
    EXPECT_DOUBLE_EQ(expected.x, slot.x) << "slot " << i;
    EXPECT_DOUBLE_EQ(expected.y, slot.y) << "slot " << i;
    EXPECT_DOUBLE_EQ(expected.z, slot.z) << "slot " << i;
}

} // namespace

TEST_F(FormationTest, PatternsWithoutALeaderUseTheUnitLength) {
    const double u = Formation::DEFAULT_PATTERN_UNIT_LENGTH;
    // Mixed literals and multiples of the unit: type 4 puts slot 1 at 4 units, written as 400, so
    // the unit is 100. Slots of type 4 come in pairs to either side, so slot 8 closes the fourth
    // pair at 4 x 400 = 1600. Type 10 is a single file, with slot 8 at 8 x 800 = 6400.
    struct Case {
        int type, slot;
        V expected;
    } cases[] = {
        {10, 8, V(0, 0, -6400)},       {10, 1, V(0, 0, -800)},
        {2, 1, V(3 * u, 3 * u, -3 * u)}, {2, 4, V(-3 * u, -3 * u, -3 * u)},
        {2, 5, V(6 * u, 6 * u, -6 * u)}, {2, 8, V(-6 * u, -6 * u, -6 * u)},
        {4, 1, V(400, 0, -400)},       {4, 8, V(-1600, 0, -1600)},
        {5, 3, V(0, 800, -800)},       {8, 2, V(-700, 0, 0)},
        {9, 7, V(0, 2800, 0)},         {0, 5, V(0, 0, 0)},
        {1, 8, V(0, 0, 0)},
    };
    for (const Case& c : cases) {
        auto formation = MakeFormation(c.type);
        ExpectSlot(*formation, c.slot, c.expected);
        // Slot 0 is the leader's own place and stays at the origin in each pattern tried.
        ExpectSlot(*formation, 0, V(0, 0, 0));
    }
    for (int unknown : {3, 6, 7, 11})
        EXPECT_ASSERTION(MakeFormation(unknown), "false");
}

TEST_F(FormationTest, TheFirstFighterLeadsAndScalesThePattern) {
    auto formation = MakeFormation(4);
    const std::vector<ObjId> fighters = Fighters(3);
    for (const ObjId& id : fighters)
        formation->AddSubordinate(id);
    EXPECT_EQ(fighters[0], formation->GetFlightLeaderId());
    const double r = Radius(fighters[0]);
    // With a radius of zero the slots expected below would all shrink to the origin and prove
    // nothing.
    ASSERT_GT(r, 0.0);
    EXPECT_EQ(r, formation->GetPatternUnitLength());
    ExpectSlot(*formation, 1, V(4 * r, 0, -4 * r));
    ExpectSlot(*formation, 2, V(-4 * r, 0, -4 * r));
    // Slot 7 opens the fourth pair of type 4, so it lies at 4 x 4 = 16 radii.
    ExpectSlot(*formation, 7, V(16 * r, 0, -16 * r));

    // Losing a wingman changes neither the leader nor the slots.
    formation->RemoveSubordinate(fighters[2]);
    EXPECT_EQ(fighters[0], formation->GetFlightLeaderId());
    ExpectSlot(*formation, 1, V(4 * r, 0, -4 * r));

    // Losing the leader promotes the fighter now first in the table.
    formation->AddSubordinate(fighters[2]);
    // Adding the third fighter again put it behind the second, so removing the leader leaves
    // fighters[1] at index 0.
    formation->RemoveSubordinate(fighters[0]);
    EXPECT_EQ(fighters[1], formation->GetFlightLeaderId());
    EXPECT_EQ(fighters[1], formation->GetSubordinateId(0));
    EXPECT_EQ(Radius(fighters[1]), formation->GetPatternUnitLength());

    formation->RemoveSubordinate(fighters[1]);
    formation->RemoveSubordinate(fighters[2]);
    // An emptied formation returns to the state of one that never had a leader.
    EXPECT_EQ(nullId, formation->GetFlightLeaderId());
    EXPECT_EQ(Formation::DEFAULT_PATTERN_UNIT_LENGTH, formation->GetPatternUnitLength());
}

TEST_F(FormationTest, ATenthFighterIsRefused) {
    auto formation = MakeFormation(10);
    const std::vector<ObjId> fighters = Fighters(AI_MAX_FORMATION_SIZE + 1);
    for (int i = 0; i < AI_MAX_FORMATION_SIZE; ++i)
        formation->AddSubordinate(fighters[i]);
    // The refusal has to come before anything is changed: the count stays at the maximum and the
    // tenth fighter gets no superior.
    EXPECT_ASSERTION(formation->AddSubordinate(fighters.back()),
                     "GetNumSubordinates() && GetNumSubordinates() <= AI_MAX_FORMATION_SIZE");
    EXPECT_EQ(AI_MAX_FORMATION_SIZE, formation->GetNumSubordinates());
    AbstractThing* tenth = nullptr;
    ASSERT_TRUE(game.Universe().GetPointer(fighters.back(), &tenth));
    EXPECT_TRUE(tenth->GetSuperiorId().IsNull());
    // Valid slots run from 0 to one below the maximum, so the maximum itself is already out of
    // range.
    EXPECT_ASSERTION(formation->GetSlotOffset(AI_MAX_FORMATION_SIZE), "i>=0 && i<AI_MAX_FORMATION_SIZE");
}

TEST_F(FormationTest, ALeaderThatLeftTheUniverseIsReplacedAtTheNextUpdate) {
    auto formation = MakeFormation(2);
    const std::vector<ObjId> fighters = Fighters(3);
    for (const ObjId& id : fighters)
        formation->AddSubordinate(id);
    formation->Update();
    EXPECT_EQ(fighters[0], formation->GetFlightLeaderId());

    // This takes the leader out of the universe without telling the formation, which still lists
    // its id until the next update looks for it.
    game.Universe().RemoveFromObjectArray(fighters[0]);
    formation->Update();
    EXPECT_EQ(fighters[1], formation->GetFlightLeaderId());
    ASSERT_EQ(2, formation->GetNumSubordinates());
    EXPECT_EQ(fighters[2], formation->GetSubordinateId(1));
    AbstractThing* wingman = nullptr;
    ASSERT_TRUE(game.Universe().GetPointer(fighters[2], &wingman));
    // The third fighter has moved from index 2 to 1. The index it stores itself must follow, or it
    // would claim another fighter's slot.
    EXPECT_EQ(1, wingman->GetSubordinateIndex());
    // Read again because the unit now comes from the new leader. Type 2 puts slot 1 three units
    // away on each axis.
    const double r = formation->GetPatternUnitLength();
    ExpectSlot(*formation, 1, V(3 * r, 3 * r, -3 * r));
}
