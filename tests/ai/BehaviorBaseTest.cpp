// The behaviour base: lifetimes and the time-out, the saved form, the
// records a task hands over, and what a prototype refuses.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/AIConstants.h"
#include "tests/ai/BehaviorWorld.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

using BehaviorBaseTest = BehaviorWorld;

// A lifetime of n runs n + 1 cycles and times out in the next; the
// unlimited lifetime (the records' -1) never does.
TEST_F(BehaviorBaseTest, ABehaviourRunsOneCycleMoreThanItsLifetime) {
    struct Case {
        int32_t lifetime;
        // The loop below stops at 50, so an expected 50 means the behaviour had not timed out by
        // then, which is all that can be checked of the largest lifetime and of -1.
        int runs;
    } cases[] = {{1, 2}, {3, 4}, {0x7FFFFFFF, 50}, {-1, 50}};
    for (const Case& c : cases) {
        auto probe = MakeProbe(0.7, c.lifetime);
        int ran = 0;
        // TimedOut both asks and counts: each call that answers false uses up one cycle. With
        // lifetime 1 it answers false twice and true on the third call, which leaves ran at 2.
        while (ran < 50 && !probe->TimedOut())
            ++ran;
        EXPECT_EQ(c.runs, ran) << c.lifetime;
        if (c.runs < 50) {
            EXPECT_TRUE(probe->TimedOut()) << "a timed-out behaviour stays timed out";
            // A call that answers true no longer counts. For lifetime 3 the count stays at 4 after
            // both the loop's last call and the one just above.
            EXPECT_EQ(uint32_t(c.runs), probe->ElapsedCycles());
        }
    }
}

TEST_F(BehaviorBaseTest, ALifetimeEndsTheExecutionsWithCompletion) {
    Ship* ship = MakeShip();
    auto probe = MakeProbe(0.7, 3);
    std::vector<int> statuses;
    for (int i = 0; i < 5; ++i)
        statuses.push_back(probe->Execute(PilotOf(ship)));
    // Execute uses up the lifetime itself, so nothing here calls TimedOut. Lifetime 3 gives four
    // running cycles, and the fifth call reports completion.
    EXPECT_EQ((std::vector<int>{BEHAVIOR_RUNNING, BEHAVIOR_RUNNING, BEHAVIOR_RUNNING, BEHAVIOR_RUNNING,
                                BEHAVIOR_COMPLETE}),
              statuses);
}

// The base part is seven items (4, 4, 4, 4, 12, 4, 4 bytes), then the helm
// (6) and the class's own; reading gives back every field, the selection's
// padding bytes as they were stored.
TEST_F(BehaviorBaseTest, AWrittenBehaviourReadsBackWhole) {
    auto probe = MakeProbe(0.65, 9);
    // Two calls bring the elapsed count to 2, so that the value read back below differs from a
    // fresh behaviour's 0.
    probe->TimedOut();
    probe->TimedOut();
    probe->MyHelm().SetYaw(-0.5);
    DataBuffer buffer;
    probe->Write(&buffer);
    // Each of the nine items has a 4-byte tag before its data: 36 bytes of tags, 36 of base data,
    // 6 of helm and 8 of throttle make 86.
    EXPECT_EQ(9u * 4 + (4 * 4 + 12 + 4 + 4) + 6 + 8, buffer.StoredDataSize());
    // The selection's padding, as a save from elsewhere may hold it.
    const unsigned paddingAt = 4 * 8 + 4 + 9;
    // Four tagged 4-byte items take 32 bytes and the selection's own tag 4 more. The padding is
    // the last 3 of the selection's 12 bytes, so it starts 9 further on, at 45.
    std::memset(const_cast<unsigned char*>(buffer.Data()) + paddingAt, 0xAB, 3);
    std::unique_ptr<AIBehavior> read(AIBehaviorDatabase::CreateFromBuffer(ProbeBehavior::TYPE, &buffer));
    auto* back = dynamic_cast<ProbeBehavior*>(read.get());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(ProbeBehavior::TYPE, back->GetType());
    EXPECT_EQ(AI_TEST_BEHAVIOR_CATEGORY, back->GetCategory());
    EXPECT_EQ(SHIP_TYPE, back->GetObjectType());
    EXPECT_EQ(SHIP_TYPE, back->GetSelection().objectType);
    // The probe is the only variety registered in its category, so the selection can only have
    // picked node 0.
    EXPECT_EQ(0, back->GetSelection().node);
    EXPECT_EQ(0xAB, back->GetSelection().padding[2]);
    EXPECT_EQ(2u, back->ElapsedCycles());
    EXPECT_EQ(9u, back->Lifetime());
    EXPECT_EQ(probe->MyHelm(), back->MyHelm());
    EXPECT_EQ(0.65, back->desiredThrottle);
    DataBuffer again;
    back->Write(&again);
    // The sizes must agree first, since the comparison below reads that many bytes from both
    // buffers.
    ASSERT_EQ(buffer.StoredDataSize(), again.StoredDataSize());
    EXPECT_EQ(0, std::memcmp(buffer.Data(), again.Data(), again.StoredDataSize()));
}

TEST_F(BehaviorBaseTest, APrototypeIsNeitherClonedNorRead) {
    EXPECT_EQ(0u, probePrototype.Lifetime());
    EXPECT_EQ(-1, probePrototype.GetSelection().objectType);
    EXPECT_ASSERTION(probePrototype.Clone(), "lifetime");
}

TEST_F(BehaviorBaseTest, ASavedBehaviourWithLifetimeZeroIsRefusedNotRun) {
    DataBuffer buffer;
    // A prototype's record, as no save writes one.
    probePrototype.AIBehaviorBaseNav::Write(&buffer);
    // The qualified call above writes only the part up to the helm. Adding the 8-byte throttle by
    // hand gives the record its full length, so that the lifetime is what gets refused.
    buffer.WriteData(&probePrototype.desiredThrottle, 8);
    buffer.SetChecked(true);
    EXPECT_THROW(AIBehaviorDatabase::CreateFromBuffer(ProbeBehavior::TYPE, &buffer), DataBufferError);
    // The same bytes are read again from the start. A checked buffer reports the zero lifetime as
    // an exception, an unchecked one as an assertion.
    buffer.Rewind();
    buffer.SetChecked(false);
    EXPECT_ASSERTION(AIBehaviorDatabase::CreateFromBuffer(ProbeBehavior::TYPE, &buffer), "lifetime");
    DataBuffer unknown;
    unknown.SetChecked(true);
    // Type 7 has no prototype in this sandbox, and 21 lies just past the last behaviour type.
    EXPECT_THROW(AIBehaviorDatabase::CreateFromBuffer(7, &unknown), DataBufferError);
    EXPECT_THROW(AIBehaviorDatabase::CreateFromBuffer(21, &unknown), DataBufferError);
}

TEST_F(BehaviorBaseTest, TheRecordsCarryTheirCategoriesAndDefaults) {
    const AIFtr4DOFFtrAttackBehaviorData attack(1.0, nullptr);
    EXPECT_EQ(FTR_FTR_ATTACK_BEHAVIOR_CATEGORY, attack.category);
    EXPECT_EQ(-1, attack.lifetime);
    EXPECT_EQ(AIBehavior::UNLIMITED_LIFETIME, LifetimeFromRecord(attack.lifetime));
    EXPECT_EQ(8.0f, attack.optimalTargetRangeRadiiMin);
    EXPECT_EQ(15.0f, attack.optimalTargetRangeRadiiMax);
    const AIDemoSimpleAttackBehaviorData simple(1.0, nullptr);
    EXPECT_EQ(SIMPLE_ATTACK_BEHAVIOR_CATEGORY, simple.category);
    EXPECT_EQ(6.0f, simple.optimalTargetRangeRadiiMin);
    EXPECT_EQ(13.0f, simple.optimalTargetRangeRadiiMax);
    const AITestBehaviorData test(0.7, nullptr);
    EXPECT_EQ(AI_TEST_BEHAVIOR_CATEGORY, test.category);
    const AIBehaviorDestinationData destination(V(1, 2, 3), 54, nullptr);
    EXPECT_EQ(FLY_TO_LOCATION_BEHAVIOR_CATEGORY, destination.category);
    EXPECT_EQ(54, destination.destinationSpaceRegion);
    // This distance and the next are the constants' defaults, so a test that changes aiConstants
    // has to put them back.
    EXPECT_EQ(250.0, destination.arrivalProximityTolerance);
    EXPECT_EQ(500.0, destination.arrivalSwitchDistance);
    EXPECT_FALSE(destination.stopAtDestination);
    EXPECT_EQ(0.7, destination.desiredThrottleSetting);
    const AIBehaviorCapShipDestinationData capital(V(1, 2, 3), nullptr);
    EXPECT_EQ(CAP_SHIP_TO_LOCATION_BEHAVIOR_CATEGORY, capital.category);
    EXPECT_EQ(0.7, capital.desiredThrottleSetting);
    EXPECT_EQ(JITTERBUG_NAV_BEHAVIOR_CATEGORY, AIJitterbugNavBehaviorData(nullptr).category);
    const AIDoNothingBehaviorData nothing;
    EXPECT_EQ(DO_NOTHING_BEHAVIOR_CATEGORY, nothing.category);
    EXPECT_EQ(nullptr, nothing.controller);
}

// The records take the arrival distances from the AI constants in force
// when they are made; the throttle stays 0.7 whatever the constants say.
TEST_F(BehaviorBaseTest, ADestinationRecordTakesTheConstantsInForce) {
    // aiConstants is global to the test program, so the whole struct is kept here and restored
    // before the checks.
    const AIConstants saved = aiConstants;
    aiConstants.defaultArrivalSwitchDistance = 800.0;
    aiConstants.defaultNavigationalThrottleSetting = 0.3;
    const AIBehaviorDestinationData destination(V(1, 2, 3), 54, nullptr);
    const AIBehaviorCapShipDestinationData capital(V(1, 2, 3), nullptr);
    aiConstants = saved;
    // The records hold their own copies: restoring the constants leaves the 800 they were made
    // with.
    EXPECT_EQ(800.0, destination.arrivalSwitchDistance);
    EXPECT_EQ(800.0, capital.arrivalSwitchDistance);
    EXPECT_EQ(0.7, destination.desiredThrottleSetting);
    EXPECT_EQ(0.7, capital.desiredThrottleSetting);
}

} // namespace
