// The melee layout: its records read back one by one as the game start reads
// them, the keys that tie them into the command hierarchy, and the values of
// a sample of records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "command/Commanders.h"
#include "command/Formation.h"
#include "foundation/DataBuffer.h"
#include "objects/Ship.h"
#include "sim/MeleeScenario.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/GeneratedIdentity.h"
#include "world/InitialState.h"
#include "objects/DefensivePlatform.h"
#include "world/ObjectDatabase.h"

namespace {

using V = Vector3d<double>;

// The type number is kept apart from the state, so a test can compare the number read from the
// buffer with the one the state holds.
struct LayoutRecord {
    int exactType;
    std::unique_ptr<InitialState> state;
    uint32_t controlMode = 0; // platforms only
};

// A record as the game start reads it; a platform's also gives its control
// mode.
std::unique_ptr<InitialState> ReadRecord(int exactType, DataBuffer& buffer, uint32_t& controlMode) {
    // The caller has already read the type number, so the buffer stands at the record's own data.
    // The unique_ptr takes over the state returned.
    std::unique_ptr<InitialState> state(ObjectDatabase::ReadInitialState(exactType, &buffer));
    // For a record of another kind the cast gives null and controlMode keeps the value the caller
    // passed in.
    if (const auto* platform = dynamic_cast<const DefensivePlatformInitialState*>(state.get()))
        controlMode = platform->controlMode;
    return state;
}

// Writes the layout into a buffer and reads it back into records until the end mark. GoogleTest
// builds a new fixture for each test, so each one starts from a freshly written layout.
class MeleeLayout : public testing::Test {
protected:
    MeleeLayout() {
        // This must come before the write, because WriteMeleeLayout asserts that its buffer is
        // untagged.
        buffer.SetUntagged();
        WriteMeleeLayout(&buffer);
        // Puts the read position back to the first record; the loop below depends on starting
        // there.
        buffer.Rewind();
        // The layout stores no count: each record is led by its type number, and a -1 in that
        // place ends the list.
        for (;;) {
            int32_t exactType = 0;
            buffer.Read(exactType);
            if (exactType == -1)
                break;
            // controlMode is not given here, so it starts at its default of 0 and changes only
            // when ReadRecord finds a platform.
            LayoutRecord record{exactType, nullptr};
            record.state = ReadRecord(exactType, buffer, record.controlMode);
            // The record owns its state through a unique_ptr and cannot be copied, hence the move.
            records.push_back(std::move(record));
        }
    }

    // Record n, counted from 1 as the layout's tables count them.
    const LayoutRecord& Record(int n) const { return records.at(n - 1); }

    // Declared first, so it exists before the constructor's body reads any record and is destroyed
    // after the records are gone.
    GeneratedIdentity identity;
    DataBuffer buffer;
    std::vector<LayoutRecord> records;
};

} // namespace

TEST_F(MeleeLayout, ReadingBackRecordByRecordConsumesTheDataExactly) {
    // The constructor stopped at the -1, so a finished read here means that no bytes follow the
    // end mark.
    EXPECT_TRUE(buffer.IsReadDone());
    EXPECT_EQ(MELEE_LAYOUT_RECORDS, static_cast<int>(records.size()));
    int32_t last = 0;
    // An untagged buffer puts nothing between the values, so the last four bytes are the end mark
    // itself. Copying them avoids reading an int through a pointer that may not be aligned.
    std::memcpy(&last, buffer.Data() + buffer.StoredDataSize() - 4, 4);
    EXPECT_EQ(-1, last);
    for (const LayoutRecord& record : records)
        EXPECT_EQ(record.exactType, record.state->exactType);
}

TEST_F(MeleeLayout, ItBeginsWithFourFreeFormations) {
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(FORMATION_EXACT_TYPE, Record(n).exactType);
        const auto* formation = dynamic_cast<const FormationInitialState*>(Record(n).state.get());
        // Stops the test here if the record is of another kind, before the pointer is used below.
        ASSERT_NE(nullptr, formation);
        EXPECT_EQ(n, formation->objectKey);
        EXPECT_EQ(0, formation->superiorKey);
        EXPECT_EQ(FormationInitialState::DEFAULT_FORMATION_TYPE, formation->formationType);
    }
}

TEST_F(MeleeLayout, EverySuperiorComesBeforeItsSubordinatesAndEveryKeyIsUnique) {
    std::set<uint16_t> keys;
    // Counts the records that name a superior, 24 + 5 + 52 = 81 in all, so a record that lost its
    // link is noticed too.
    int placedUnder = 0;
    for (int n = 1; n <= MELEE_LAYOUT_RECORDS; ++n) {
        const InitialState& state = *Record(n).state;
        // The superior is looked up before this record's own key goes into the set, so a record
        // placed under itself, or under one that comes later, fails.
        if (state.superiorKey != 0) {
            EXPECT_TRUE(keys.count(state.superiorKey)) << "record " << n << " under " << state.superiorKey;
            ++placedUnder;
        }
        // Key 0 means that the record has no key. Many records share it, so it stays out of the
        // uniqueness check.
        if (state.objectKey != 0) {
            EXPECT_TRUE(keys.insert(state.objectKey).second) << "record " << n << " key " << state.objectKey;
        }
    }
    // Four wings, five raider fighters, and all of the hierarchy but the story.
    EXPECT_EQ(4 * 6 + 5 + 52, placedUnder);
}

TEST_F(MeleeLayout, TheRaidersHaveNoFourthCaptain) {
    std::set<uint16_t> raiderCaptains;
    for (const LayoutRecord& record : records) {
        // 21504 would be key 4 of rank 5 in faction 21: 4 + 500 + 21000. No record may carry it,
        // and none may be placed under it.
        EXPECT_NE(21504, record.state->objectKey);
        EXPECT_NE(21504, record.state->superiorKey);
        // The faction counts in thousands, so 20000 parts the captains of faction 21 (21501 and
        // up) from those of faction 11 (11504, for example).
        if (record.exactType == CAPTAIN_EXACT_TYPE && record.state->objectKey > 20000)
            raiderCaptains.insert(record.state->objectKey);
    }
    EXPECT_EQ((std::set<uint16_t>{21501, 21502, 21503, 21505, 21506}), raiderCaptains);
}

TEST_F(MeleeLayout, EveryShipIsComputerFlownAtFullScale) {
    // The count, 109 in all, keeps the loop from passing merely because the cast found no ships.
    int ships = 0;
    for (const LayoutRecord& record : records) {
        if (const auto* ship = dynamic_cast<const ShipInitialState*>(record.state.get())) {
            ++ships;
            EXPECT_EQ(COMPUTER_PILOT, ship->pilot) << record.exactType;
            EXPECT_EQ(1.0, ship->scale);
            EXPECT_EQ(0u, ship->physicalTag);
            EXPECT_EQ(1, ship->addToUniverse);
            EXPECT_TRUE(ship->objectId.IsNull());
        }
    }
    // The free part's 80 records but five formations, the station and three
    // platforms; in the hierarchy three capital ships and 23 fighters; two
    // wings after it.
    EXPECT_EQ(71 + 26 + 12, ships);
}

TEST_F(MeleeLayout, SampleRecordsHoldTheirTablesValues) {
    // The point from which the raiders' positions are given: R + V(-3000, 0, 0) is (-60545,
    // -32636, 25573).
    const V R(-57545, -32636, 25573);
    const struct Case {
        int n;
        int exactType;
        // The five-digit keys can be taken apart as MakeSuperiorKey builds them: 11401 is key 1 of
        // rank 4 in faction 11, and its superior 11503 is key 3 of rank 5.
        uint16_t key, superiorKey;
        int32_t stateWord;
        int region, race; // -2: not located
        V position;
        uint32_t squadron;
    } cases[] = {
        {1, 133, 1, 0, -1, -2, -2, {}, 0},
        {5, 14, 0, 0, -1, 54, 11, {6000, 0, 0}, 0},
        {12, 83, 0, 0, -1, 139, 18, {2500, -1500, -4000}, 601},
        {14, 87, 0, 0, -1, 139, 18, {1000, -150, -5000}, 0},
        {16, 86, 0, 1, -1, 139, 18, {-5900, -1300, 1350}, 632},
        {21, 86, 0, 1, -1, 139, 18, {-5000, -1500, 792}, 637},
        {33, 80, 0, 0, -1, 100, 17, {8000, -2000, 3000}, 0},
        {45, 70, 0, 0, -1, 148, 3, {1500, -300, -500}, 1},
        {61, 101, 0, 4, -1, 120, 11, {-5000, -1500, 792}, 437},
        {66, 133, 3900, 0, 21, -2, -2, {}, 0},
        {67, 79, 0, 3900, 17, 141, 21, {1000, 350, -3520}, 39},
        {72, 97, 0, 0, -1, 141, 21, {6000, 100, -9000}, 0},
        {78, 94, 0, 0, 22, 141, 22, {-5000, -1500, 792}, 137},
        {80, 93, 0, 0, 22, 141, 22, {0, -3000, 4000}, 130},
        {81, 141, 9999, 0, -1, -2, -2, {}, 0},
        {82, 137, 11801, 9999, 11, -2, -2, {}, 0},
        {88, 140, 11504, 11601, 11, -2, -2, {}, 0},
        {89, 28, 11401, 11503, -1, 8, 11, {1000, 500, 4000}, 0},
        {90, 14, 11402, 11504, -1, 8, 11, {6000, 0, 0}, 0},
        {94, 133, 11202, 11302, 11, -2, -2, {}, 0},
        {97, 34, 11199, 11201, 11, 54, 11, {-7500, 470, 1520}, 0},
        {102, 34, 11125, 11202, 11, 8, 11, {4000, -100, -5000}, 0},
        {103, 137, 21801, 9999, 11, -2, -2, {}, 0},
        {109, 140, 21505, 21601, 21, -2, -2, {}, 0},
        {111, 97, 21402, 21505, -1, 0, 21, R + V(-3000, 0, 0), 0},
        {112, 97, 21403, 21506, -1, 0, 21, R + V(-5000, 0, 0), 0},
        {115, 132, 21303, 21503, 21, -2, -2, {}, 0},
        {118, 133, 21203, 21303, 21, -2, -2, {}, 0},
        {119, 96, 21111, 21201, 21, 0, 21, R, 0},
        {125, 96, 21122, 21202, 21, 0, 21, R + V(-1550, 0, 150), 0},
        {133, 96, 21135, 21203, 21, 0, 21, R + V(-2100, 0, -300), 0},
        {134, 79, 0, 0, -1, 54, 21, {-21900, 600, -9650}, 532},
        {139, 79, 0, 0, -1, 54, 21, {-21000, 400, -10208}, 537},
        {140, 101, 0, 0, -1, 120, 2, {-5900, -1300, -3650}, 442},
        {145, 101, 0, 0, -1, 120, 2, {-5000, -1500, -4208}, 447},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const LayoutRecord& record = Record(c.n);
        EXPECT_EQ(c.exactType, record.exactType);
        EXPECT_EQ(c.key, record.state->objectKey);
        EXPECT_EQ(c.superiorKey, record.state->superiorKey);
        EXPECT_EQ(c.stateWord, record.state->stateWord);
        const auto* located = dynamic_cast<const LocationInitialState*>(record.state.get());
        // Checked both ways: a record marked -2 must have no location, and any other must have
        // one.
        EXPECT_EQ(c.region != -2, located != nullptr);
        if (located) {
            EXPECT_EQ(c.region, located->spaceRegionId);
            EXPECT_EQ(c.race, located->raceType);
            // Compared without a tolerance: the table's coordinates are whole numbers, which a
            // double holds exactly, the sums with R included.
            EXPECT_EQ(c.position, located->transform.Translation());
        }
        // The squadron is compared for ships alone; in the other rows the table's 0 is only a
        // filler.
        if (const auto* ship = dynamic_cast<const ShipInitialState*>(record.state.get())) {
            EXPECT_EQ(c.squadron, ship->squadronId.Word());
        }
    }
    // A record that is not a platform would still show 0, so the 2 also proves that this one was
    // read as a platform.
    EXPECT_EQ(2u, Record(33).controlMode);
    EXPECT_EQ(2u, Record(35).controlMode);
}

TEST_F(MeleeLayout, TurnsAreAboutTheThingsOwnAxesInTurn) {
    // Applies the turns in the order listed, in degrees, to a default matrix; an empty list gives
    // that matrix back unturned.
    const auto turned = [](std::initializer_list<std::pair<char, double>> turns) {
        QevDoubleMatrix m;
        // Any letter other than 'Y' turns about the Z axis.
        for (const auto& [axis, degrees] : turns)
            axis == 'Y' ? m.RotateAboutYAxis(degrees) : m.RotateAboutZAxis(degrees);
        return m;
    };
    const struct {
        int n;
        QevDoubleMatrix rotation;
    } cases[] = {
        {5, turned({{'Z', 20}})},
        {6, turned({{'Y', -130}})},
        {8, turned({})},                          // Y 0
        {12, turned({{'Y', 120}})},               // Y 90, then Y 30
        {35, turned({{'Z', 180}})},
        {16, turned({{'Y', 180}})},               // a wing
        {67, turned({})},
        {111, turned({{'Y', 90}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        // The cast is not checked at run time, so the table may name located records only; a
        // formation such as record 1 must not be added.
        const QevDoubleMatrix& transform = static_cast<const LocationInitialState&>(*Record(c.n).state).transform;
        // These three rows hold the rotation; the position is compared in the test of sample
        // values.
        for (int row = 0; row < 3; ++row) {
            // The turns go through sines and cosines, so the rows are compared within a small
            // rounding error.
            EXPECT_NEAR(c.rotation.Row(row).x, transform.Row(row).x, 1e-12) << row;
            EXPECT_NEAR(c.rotation.Row(row).y, transform.Row(row).y, 1e-12) << row;
            EXPECT_NEAR(c.rotation.Row(row).z, transform.Row(row).z, 1e-12) << row;
        }
    }
    // A turn by 0 degrees leaves the same rows as no turn, so only the count can show that none
    // was recorded.
    EXPECT_EQ(0, static_cast<const LocationInitialState&>(*Record(8).state).transform.RotationCount());
}

TEST(MakeSuperiorKey, KeyPlusRankTimesHundredPlusFactionTimesThousand) {
    // The greatest parts allowed, 99, 9 and 63, give 99 + 900 + 63000 = 63999, which still fits in
    // 16 bits.
    const struct {
        uint16_t key;
        int rank, faction;
        uint16_t value;
    } cases[] = {
        {99, 1, 11, 11199}, {1, 8, 21, 21801}, {3, 5, 11, 11503}, {0, 0, 0, 0}, {99, 9, 63, 63999}, {35, 1, 21, 21135},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, MakeSuperiorKey(c.key, c.rank, c.faction)) << c.key << " " << c.rank << " " << c.faction;
}

TEST(MakeSuperiorKey, AKeyRankOrFactionTooLargeIsReported) {
    // Each call here goes one past a limit. Key 100 of rank 1 would give 11200, the same value as
    // key 0 of rank 2, so two things could share one key.
    EXPECT_ASSERTION(MakeSuperiorKey(100, 1, 11), "key<100");
    EXPECT_ASSERTION(MakeSuperiorKey(1, 10, 11), "rankKey<10");
    EXPECT_ASSERTION(MakeSuperiorKey(1, 8, 64), "faction<64");
}

TEST(MeleeLayoutWriter, ATaggedBufferIsRefused) {
    // Left as constructed, without the SetUntagged call that the fixture makes.
    DataBuffer tagged;
    EXPECT_ASSERTION(WriteMeleeLayout(&tagged), "buffer->IsUntagged()");
}
