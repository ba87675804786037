// The behaviour database: registration into the lists, the skill and
// selection formula, the universes' copies and their saved form, and the
// saved forms it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/ai/BehaviorWorld.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

// Four varieties of the fighter attack (types 9 to 12, registered in that
// order for every ship type) and one of exact type 34's own (type 5).
class BehaviorDatabaseTest : public testing::Test {
protected:
    static constexpr int ATTACK = FTR_FTR_ATTACK_BEHAVIOR_CATEGORY;

    int Select(int objType, int skill, int value) {
        AITestBehaviorData data(0.7, nullptr);
        game.world().SetCurrentUniverse(0);
        std::unique_ptr<AIBehavior> made(AIBehaviorDatabase::SelectBehavior(objType, ATTACK, skill, value, &data));
        game.world().ClearCurrentUniverse();
        return made->GetType();
    }

    BehaviorDatabaseSandbox behaviors;
    ProbeBehavior attack0{9, -1, ATTACK};
    ProbeBehavior attack1{10, -1, ATTACK};
    ProbeBehavior attack2{11, -1, ATTACK};
    ProbeBehavior attack3{12, -1, ATTACK};
    ProbeBehavior special{5, 34, ATTACK};
    MeleeGame game{2};
};

TEST_F(BehaviorDatabaseTest, RegistrationFillsTheListsInOrder) {
    const AIBehaviorList& generic = AIBehaviorDatabase::Master().list[0][ATTACK];
    ASSERT_EQ(4, generic.NumBehaviors());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(9 + i, generic.GetBehaviorType(i));
        EXPECT_EQ(i, generic.GetNode(i));
        EXPECT_EQ(i, generic.behaviorNodes[i].sortedIndex);
        EXPECT_EQ(0, generic.behaviorNodes[i].preference);
    }
    EXPECT_EQ(1, AIBehaviorDatabase::Master().list[35][ATTACK].NumBehaviors());
    EXPECT_EQ(0, AIBehaviorDatabase::Master().list[0][2].NumBehaviors());
    EXPECT_EQ(-1, AIBehaviorDatabase::Master().list[0][2].sizeMinusOne);
    EXPECT_ASSERTION(generic.GetBehaviorType(4), "(selection >= 0) && (selection <= sizeMinusOne)");
    EXPECT_EQ(&attack2, AIBehaviorDatabase::Prototype(11));
    EXPECT_EQ(nullptr, AIBehaviorDatabase::Prototype(0));
}

TEST_F(BehaviorDatabaseTest, SkillDecidesHowManyVarietiesAreOfferedAndTheValueWhichOne) {
    struct Case {
        int objType, skill, value, type;
    } cases[] = {
        // The best pilots are offered only the first variety.
        {-1, 100, 1, 9}, {-1, 100, 50, 9}, {-1, 100, 100, 9}, {-1, 76, 1, 9},
        // Skill 0 is offered all four: a high value picks an early one.
        {-1, 0, 100, 9}, {-1, 0, 76, 9}, {-1, 0, 75, 10}, {-1, 0, 1, 12},
        // Two varieties at 51..75, three at 26..50.
        {-1, 75, 1, 10}, {-1, 51, 1, 10}, {-1, 50, 1, 11}, {-1, 26, 1, 11}, {-1, 25, 1, 12},
        // An exact type's own varieties come first; object type -1 uses
        // only the generic lists, and a type without its own only those.
        {34, 0, 100, 5}, {34, 0, 1, 12}, {34, 100, 1, 9}, {34, 100, 100, 5}, {39, 0, 100, 9}, {39, 0, 1, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type, Select(c.objType, c.skill, c.value)) << c.objType << " " << c.skill << " " << c.value;
}

TEST_F(BehaviorDatabaseTest, TheSelectionKeepsWhatWasAskedAndWhatWasPicked) {
    AITestBehaviorData data(0.7, nullptr);
    game.world().SetCurrentUniverse(1);
    std::unique_ptr<AIBehavior> made(AIBehaviorDatabase::SelectBehavior(39, ATTACK, 0, 1, &data));
    EXPECT_EQ(39, made->GetSelection().objectType);
    EXPECT_EQ(ATTACK, made->GetSelection().category);
    EXPECT_EQ(3, made->GetSelection().node);
    EXPECT_EQ(39, made->GetObjectType());
    EXPECT_EQ(AIBehavior::UNLIMITED_LIFETIME, made->Lifetime());
    game.world().ClearCurrentUniverse();
}

TEST_F(BehaviorDatabaseTest, WhatTheDatabaseRefuses) {
    AITestBehaviorData data(0.7, nullptr);
    EXPECT_ASSERTION(AIBehaviorDatabase::SelectBehavior(-1, ATTACK, 0, 1, &data), "TheCurrentUniversePtr() != NULL");
    game.world().SetCurrentUniverse(0);
    EXPECT_ASSERTION(AIBehaviorDatabase::SelectBehavior(-1, 2, 0, 1, &data),
                     "(numSpecialBehaviors + numNormalBehaviors) > 0");
    EXPECT_ASSERTION(AIBehaviorDatabase::SelectBehavior(-1, ATTACK, 101, 1, &data),
                     "(skillLevel >= 0) && (skillLevel <= MAX_SKILL_LEVEL)");
    EXPECT_ASSERTION(AIBehaviorDatabase::SelectBehavior(-1, ATTACK, 0, 0, &data),
                     "(selectionValue > 0) && (selectionValue <= MAX_SKILL_LEVEL)");
    EXPECT_ASSERTION(AIBehaviorDatabase::SelectBehavior(142, ATTACK, 0, 1, &data),
                     "(objType >= GENERIC_OBJECT_TYPE) && (objType < NUMBER_OF_EXACT_TYPES)");
    game.world().ClearCurrentUniverse();
    EXPECT_ASSERTION(ProbeBehavior(9, -1, ATTACK), "behaviors[behavType] == NULL");
    EXPECT_ASSERTION(ProbeBehavior(21, -1, ATTACK),
                     "(behavType > INVALID_AI_BEHAVIOR_TYPE) && (behavType < NUMBER_OF_AI_BEHAVIOR_TYPES)");
    // The first selection closes registration for good.
    EXPECT_ASSERTION(ProbeBehavior(13, -1, 13), "!databaseActive");
    EXPECT_ASSERTION(AIBehaviorDatabase::Activate(2), "behaviorLists[i] == NULL");
}

TEST_F(BehaviorDatabaseTest, AListHoldsTwentyVarieties) {
    AIBehaviorList list;
    for (int i = 0; i < MAX_NUMBER_OF_BEHAVIOR_VARIETIES; ++i)
        list.AddBehavior(1 + i % 20);
    EXPECT_EQ(20, list.NumBehaviors());
    EXPECT_ASSERTION(list.AddBehavior(1), "(sizeMinusOne>=0) && (sizeMinusOne < MAX_NUMBER_OF_BEHAVIOR_VARIETIES)");
}

// Every universe has its own copy of the master lists, and the copies
// travel in the saved form: a count, then 755040 bytes a universe.
TEST_F(BehaviorDatabaseTest, TheUniversesCopiesSurviveTheirSavedForm) {
    ASSERT_EQ(2, AIBehaviorDatabase::NumUniverses());
    for (int u = 0; u < 2; ++u) {
        ASSERT_NE(nullptr, AIBehaviorDatabase::Copy(u));
        EXPECT_EQ(0, std::memcmp(AIBehaviorDatabase::Copy(u), &AIBehaviorDatabase::Master(), sizeof(AIBehaviorListSet)));
    }
    EXPECT_EQ(nullptr, AIBehaviorDatabase::Copy(2));
    DataBuffer saved;
    AIBehaviorDatabase::Write(&saved);
    EXPECT_EQ(4u + 4 + 2 * (4 + 755040), saved.StoredDataSize());

    // Read with one universe: the second copy goes.
    DataBuffer one;
    const int32_t count = 1;
    one.Write(count, 4);
    one.WriteData(AIBehaviorDatabase::Copy(0), sizeof(AIBehaviorListSet));
    AIBehaviorDatabase::Read(&one);
    EXPECT_EQ(1, AIBehaviorDatabase::NumUniverses());
    EXPECT_EQ(nullptr, AIBehaviorDatabase::Copy(1));
    // And back: the missing copy is made again.
    AIBehaviorDatabase::Read(&saved);
    EXPECT_EQ(2, AIBehaviorDatabase::NumUniverses());
    ASSERT_NE(nullptr, AIBehaviorDatabase::Copy(1));
    EXPECT_EQ(0, std::memcmp(AIBehaviorDatabase::Copy(1), &AIBehaviorDatabase::Master(), sizeof(AIBehaviorListSet)));
    EXPECT_EQ(12, Select(-1, 0, 1));
}

// A saved form is outside input: counts and lists are checked against the
// table's sizes and the registered prototypes before anything is replaced.
TEST_F(BehaviorDatabaseTest, ADamagedSavedFormIsRefusedAndTheCopiesStay) {
    DataBuffer good;
    AIBehaviorDatabase::Write(&good);
    const std::vector<uint8_t> bytes(good.Data(), good.Data() + good.StoredDataSize());
    const size_t set0 = 4 + 4 + 4; // count item, then the first set's tag
    const size_t attackList = set0 + size_t(ATTACK) * sizeof(AIBehaviorList);
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> copy = bytes;
        copy[at] = value;
        return copy;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"count 17", with(4, 17)},
        {"count -1", with(7, 0xFF)},
        {"count beyond the items", with(4, 3)},
        {"cut", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100000)},
        {"size 21", with(attackList, 20)},
        {"size below empty", with(attackList, 0xFE)},
        {"a node of no prototype", with(attackList + 4, 13)},
        {"a node of type 0", with(attackList + 4 + 12, 0)},
        {"an order naming a node twice", with(attackList + 4 + 20 * 12 + 1, 0)},
        {"an order beyond the list", with(attackList + 4 + 20 * 12 + 2, 7)},
    };
    for (const Case& c : cases) {
        DataBuffer bad(c.bytes.data(), unsigned(c.bytes.size()));
        bad.SetChecked(true);
        EXPECT_THROW(AIBehaviorDatabase::Read(&bad), DataBufferError) << c.name;
        EXPECT_EQ(2, AIBehaviorDatabase::NumUniverses()) << c.name;
        ASSERT_NE(nullptr, AIBehaviorDatabase::Copy(1)) << c.name;
        EXPECT_EQ(0, std::memcmp(AIBehaviorDatabase::Copy(1), &AIBehaviorDatabase::Master(), sizeof(AIBehaviorListSet)))
            << c.name;
    }
}

} // namespace
