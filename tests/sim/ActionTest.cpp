/*
 * Checks the table of action types, the registry that builds actions from prototypes, and the
 * bytes with which action records begin. Tests that create or register actions first construct a
 * MeleeGame, which fills the registry that ObjectDatabase looks up by type. Input that must be
 * refused shows up as an assertion, and EXPECT_ASSERTION matches the text of the failed condition.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/DataBuffer.h"
#include "sim/Action.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/MeleeGame.h"
#include "world/ObjectDatabase.h"

TEST(ActionTest, TheTypeTableHasTwentyFourInternalAndFourteenSendableTypes) {
    int internal = 0, sendable = 0, none = 0, prototypes = 0;
    for (int type = 0; type < NUMBER_OF_ACTION_TYPES; ++type) {
        switch (GetActionKind(type)) {
        case ActionKind::Internal: internal += 1; break;
        case ActionKind::Sendable: sendable += 1; break;
        case ActionKind::None: none += 1; break;
        }
        prototypes += ActionTypeHasPrototype(type) ? 1 : 0;
    }
    EXPECT_EQ(24, internal);
    EXPECT_EQ(14, sendable);
    EXPECT_EQ(1, none);
    EXPECT_EQ(ActionKind::None, GetActionKind(6));
    // There are 24 + 14 + 1 = 39 types. Type 6 and LAUNCH_ALL_ACTION_TYPE have no prototype, which
    // leaves 37.
    EXPECT_EQ(37, prototypes);
    EXPECT_FALSE(ActionTypeHasPrototype(LAUNCH_ALL_ACTION_TYPE));
    EXPECT_EQ(ActionKind::Sendable, GetActionKind(LAUNCH_SHIP_ACTION_TYPE));
    // One past the end and the invalid type both answer None here, while CreateAction asserts on
    // such values.
    EXPECT_EQ(ActionKind::None, GetActionKind(NUMBER_OF_ACTION_TYPES));
    EXPECT_EQ(ActionKind::None, GetActionKind(INVALID_ACTION_TYPE));
}

TEST(ActionTest, AnActionRunsOnceOnEachUniverseAndNoMore) {
    MeleeGame game(3);
    std::unique_ptr<Action> action(
        ObjectDatabase::CreateAction(MeleeGame::INTERNAL_TYPE, TaggedInfo(MeleeGame::INTERNAL_TYPE, 1)));
    for (int u = 0; u < 3; ++u) {
        game.world().SetCurrentUniverse(u);
        action->Run(&game.Universe(u));
    }
    EXPECT_EQ(3, action->GetRunCount());
    // The run is counted before the check, so a fourth run fails as 4 <= 3.
    EXPECT_ASSERTION(action->Run(&game.Universe(0)), "runCount <= TheMultiverse().UniverseCount()");
}

TEST(ActionTest, RegistryRefusesSecondsUnknownTypesAndTypesWithoutPrototype) {
    MeleeGame game(1);
    // MeleeGame has already filled this type's slot, so a second prototype for it is refused.
    EXPECT_ASSERTION(LoggedInternalAction{MeleeGame::INTERNAL_TYPE}, "actionClasses[type] == NULL");
    const TaggedInfo info(CREATE_OBJECT_ACTION_TYPE, 0);
    EXPECT_ASSERTION(ObjectDatabase::CreateAction(6, info), "actionClasses[type] != NULL");
    EXPECT_ASSERTION(ObjectDatabase::CreateAction(LAUNCH_ALL_ACTION_TYPE, info), "actionClasses[type] != NULL");
    EXPECT_ASSERTION(ObjectDatabase::CreateAction(39, info),
                     "type > INVALID_ACTION_TYPE && type < NUMBER_OF_ACTION_TYPES");
    EXPECT_ASSERTION(ObjectDatabase::CreateAction(-1, info),
                     "type > INVALID_ACTION_TYPE && type < NUMBER_OF_ACTION_TYPES");
}

TEST(ActionTest, AnActionKeepsTheTypeOfItsRecord) {
    MeleeGame game(1);
    // The first argument only picks the prototype. The type comes from the record, so this action
    // reports -1.
    std::unique_ptr<Action> untyped(ObjectDatabase::CreateAction(MeleeGame::INTERNAL_TYPE, TaggedInfo(-1, 0)));
    EXPECT_EQ(-1, untyped->GetType());
    ActionInfo record(SHIP_EJECT_ACTION_TYPE);
    DataBuffer buffer;
    record.Write(&buffer);
    EXPECT_EQ(8u, buffer.StoredDataSize());
    EXPECT_EQ(SHIP_EJECT_ACTION_TYPE, buffer.Peek<int32_t>());
}

TEST(ActionTest, ASendableRecordBeginsWithItsSixteenBitTypeAndReadsBack) {
    MeleeGame game(1);
    DataBuffer buffer;
    LoggedSendableAction(TaggedInfo(MeleeGame::SENDABLE_TYPE, 77)).Write(&buffer);
    EXPECT_EQ(MeleeGame::SENDABLE_TYPE, buffer.Peek<uint16_t>());
    std::unique_ptr<SendableAction> back(ObjectDatabase::CreateSendableAction(MeleeGame::SENDABLE_TYPE, &buffer));
    EXPECT_EQ(77, static_cast<LoggedSendableAction&>(*back).tag);
    // Reading must consume exactly what Write produced; a leftover byte would mean the two
    // disagree on the layout.
    EXPECT_TRUE(buffer.IsReadDone());
}
