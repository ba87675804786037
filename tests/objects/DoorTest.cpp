/*
 * Drives bay doors and the double doors built from two of them, counting updates and reading back
 * the step, the state and the position. Double doors come from the world's MakeDoubleDoor and
 * single panels from MakePanel, which can start a panel in a chosen state and at a chosen step.
 * Open and Close choose the direction; each Update then takes one step, and one further update
 * settles the state. The later tests check that copies, saved doors, creation records and
 * definition records keep the values this stepping depends on.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/DataBuffer.h"
#include "foundation/RecordImage.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/objects/CarrierWorld.h"

namespace {

class DoorTest : public CarrierWorld {
protected:
    // A single panel of the station's outer door, free (its own parent).
    std::unique_ptr<BayDoor> MakePanel(int axis, int state = DOOR_IS_CLOSED, int step = 0,
                                       int type = STATION_OUTER_DOOR_EXACT_TYPE) {
        BayDoorInitialState record{QevDoubleMatrix()};
        record.exactType = type;
        record.scale = 1.0;
        record.doorAxis = axis;
        record.doorState = state;
        record.doorStep = step;
        record.objectId = Universe().GetInternalId();
        // The returned unique_ptr owns the panel, so the record asks for it to be left out of the
        // universe.
        record.addToUniverse = 0;
        // The cast gives null if the database made something other than a BayDoor, and the caller
        // then holds an empty pointer.
        return std::unique_ptr<BayDoor>(
            dynamic_cast<BayDoor*>(ObjectDatabase::CreateMoveableInstance(BAYDOOR_CLASS, &record)));
    }
    static Vector3d<double> At(MoveableThing& thing) { return thing.GetLocalTransform().Translation(); }
};

} // namespace

// Step n is reached on update n, so after 100 updates the count is full while the state still says
// opening. The 101st update takes no step and only changes the state, which is why the count is
// still 100 at the end.
TEST_F(DoorTest, AStationDoorOpensOnItsHundredAndFirstUpdateHavingMovedSixteenUnits) {
    std::unique_ptr<DoubleDoor> door(MakeDoubleDoor());
    ASSERT_NE(nullptr, door);
    ASSERT_NE(nullptr, door->FirstHalf());
    ASSERT_NE(nullptr, door->SecondHalf());
    EXPECT_EQ(STATION_OUTER_DOOR_EXACT_TYPE, door->FirstHalf()->GetExactType());
    EXPECT_EQ(STATION_OUTER_DOOR_PARTNER_EXACT_TYPE, door->SecondHalf()->GetExactType());
    EXPECT_EQ(DOOR_IS_CLOSED, door->GetDoorState());

    door->Open();
    for (int update = 1; update <= 100; ++update) {
        door->Update();
        ASSERT_EQ(DOOR_IS_OPENING, door->GetDoorState()) << update;
    }
    door->Update();
    EXPECT_EQ(DOOR_IS_OPEN, door->GetDoorState());
    EXPECT_EQ(DOOR_IS_OPEN, door->SecondHalf()->GetDoorState());
    // The halves slide apart along y, 100 steps of 0.16 each.
    EXPECT_NEAR(16.0, At(*door->FirstHalf()).y, 1e-4);
    // The step equals the float 0.16f, slightly less than 0.16, so 100 steps come to about
    // 15.9999996. The tolerance has to cover that difference.
    EXPECT_NEAR(-16.0, At(*door->SecondHalf()).y, 1e-4);
    EXPECT_EQ(100, door->FirstHalf()->GetDoorStep());
}

// Closing walks back from the step the door had reached, not from 100: 40 updates bring the count
// from 40 to 0 with the state still closing, and the 41st makes it closed.
TEST_F(DoorTest, ADoorClosedFromStepFortyWhileOpeningIsClosedAfterFortyOneUpdates) {
    std::unique_ptr<DoubleDoor> door(MakeDoubleDoor());
    door->Open();
    for (int i = 0; i < 40; ++i) door->Update();
    ASSERT_EQ(40, door->FirstHalf()->GetDoorStep());
    door->Close();
    for (int update = 1; update <= 40; ++update) {
        door->Update();
        ASSERT_EQ(DOOR_IS_CLOSING, door->GetDoorState()) << update;
    }
    door->Update();
    EXPECT_EQ(DOOR_IS_CLOSED, door->GetDoorState());
    EXPECT_EQ(DOOR_IS_CLOSED, door->SecondHalf()->GetDoorState());
    // This can be far tighter than the tolerance for an opened door, because the same 40 steps are
    // added and then taken off, so the error in 0.16f cancels.
    EXPECT_NEAR(0.0, At(*door->FirstHalf()).y, 1e-9);
    EXPECT_NEAR(0.0, At(*door->SecondHalf()).y, 1e-9);
}

TEST_F(DoorTest, EachAxisOpensItsOwnWayAndAnOtherAxisOnlyCounts) {
    struct Case {
        int axis;
        Vector3d<double> opened;
    };
    // One step along each axis: 0 opens towards negative x, 1 towards positive y and 2 towards
    // positive z. The values 3 and -1 name no axis, so the step count still advances but the panel
    // stays where it is.
    const Case cases[] = {
        {0, {-0.16, 0, 0}}, {1, {0, 0.16, 0}}, {2, {0, 0, 0.16}}, {3, {0, 0, 0}}, {-1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<BayDoor> panel = MakePanel(c.axis);
        panel->Open();
        panel->Update();
        EXPECT_EQ(1, panel->GetDoorStep()) << c.axis;
        const Vector3d<double> p = At(*panel);
        EXPECT_NEAR(c.opened.x, p.x, 1e-6) << c.axis;
        EXPECT_NEAR(c.opened.y, p.y, 1e-6) << c.axis;
        EXPECT_NEAR(c.opened.z, p.z, 1e-6) << c.axis;
        // Reversing after a single step must undo both the count and the move, whatever the axis.
        panel->Close();
        panel->Update();
        EXPECT_EQ(0, panel->GetDoorStep()) << c.axis;
        EXPECT_NEAR(0.0, At(*panel).Length(), 1e-6) << c.axis;
    }
}

// Between them the two panels pass through all four states, and each refused call is matched by
// the text of its assertion. A refused call must leave the state alone, since the next accepted
// call starts from it.
TEST_F(DoorTest, OpeningAnOpenDoorAndClosingAClosedOneAreRefused) {
    std::unique_ptr<BayDoor> closed = MakePanel(1);
    EXPECT_ASSERTION(closed->Close(), "doorState != DOOR_IS_CLOSED");
    closed->Open();
    EXPECT_ASSERTION(closed->Open(), "doorState != DOOR_IS_OPENING");
    // Step 100 is where an opened door rests, so this panel starts as if it had already run its
    // full course.
    std::unique_ptr<BayDoor> open = MakePanel(1, DOOR_IS_OPEN, 100);
    EXPECT_ASSERTION(open->Open(), "doorState != DOOR_IS_OPEN");
    open->Close();
    EXPECT_ASSERTION(open->Close(), "doorState != DOOR_IS_CLOSING");
}

// A copied or restored double door finds its halves among its components,
// so universe copies and restored games keep working doors.
TEST_F(DoorTest, ACopiedOrRestoredDoubleDoorStillDrivesItsHalves) {
    std::unique_ptr<DoubleDoor> door(MakeDoubleDoor());
    door->Open();
    for (int i = 0; i < 30; ++i) door->Update();

    // Both are taken in mid-movement, at step 30, so that the step and the direction have to
    // survive as well as the halves.
    std::unique_ptr<DoubleDoor> copy(dynamic_cast<DoubleDoor*>(door->Clone()));
    std::unique_ptr<DoubleDoor> restored = RoundTrip(*door);
    for (DoubleDoor* other : {copy.get(), restored.get()}) {
        ASSERT_NE(nullptr, other);
        ASSERT_NE(nullptr, other->FirstHalf());
        ASSERT_NE(nullptr, other->SecondHalf());
        // A different pointer with the same id: the copy must drive its own half and not reach
        // into the original's.
        EXPECT_NE(door->FirstHalf(), other->FirstHalf());
        EXPECT_EQ(door->FirstHalf()->GetId(), other->FirstHalf()->GetId());
        EXPECT_EQ(door->SecondHalf()->GetId(), other->SecondHalf()->GetId());
        EXPECT_EQ(30, other->FirstHalf()->GetDoorStep());
        EXPECT_EQ(DOOR_IS_OPENING, other->GetDoorState());
        other->Close();
        // 30 updates to walk back from step 30, and one more to settle on closed.
        for (int i = 0; i < 31; ++i) other->Update();
        EXPECT_EQ(DOOR_IS_CLOSED, other->GetDoorState());
        EXPECT_EQ(DOOR_IS_CLOSED, other->SecondHalf()->GetDoorState());
    }
    // The original is untouched by what its copies did.
    EXPECT_EQ(DOOR_IS_OPENING, door->GetDoorState());
}

TEST_F(DoorTest, APanelAndItsCreationRecordsReadBackWithTheirFields) {
    std::unique_ptr<BayDoor> panel = MakePanel(2, DOOR_IS_CLOSING, 7);
    std::unique_ptr<BayDoor> read = RoundTrip(*panel);
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(7, read->GetDoorStep());
    EXPECT_EQ(DOOR_IS_CLOSING, read->GetDoorState());
    EXPECT_EQ(2, read->GetDoorAxis());

    DoubleDoorInitialState doubleRecord{QevDoubleMatrix()};
    // The defaults of a fresh record are checked before they are overwritten with other values, so
    // a read that merely left the defaults in place would fail below.
    EXPECT_EQ(STATION_OUTER_DOOR_EXACT_TYPE, doubleRecord.doorType);
    EXPECT_EQ(1, doubleRecord.doorAxis);
    doubleRecord.doorType = STATION_INNER_DOOR_EXACT_TYPE;
    doubleRecord.doorAxis = 2;
    doubleRecord.doorState = DOOR_IS_OPEN;
    DataBuffer buffer;
    doubleRecord.Write(&buffer);
    buffer.BeginRead();
    const DoubleDoorInitialState doubleBack(&buffer);
    // Nothing may be left over, so the reading constructor takes exactly the bytes that Write
    // produced.
    EXPECT_TRUE(buffer.IsReadDone());
    EXPECT_EQ(STATION_INNER_DOOR_EXACT_TYPE, doubleBack.doorType);
    EXPECT_EQ(2, doubleBack.doorAxis);
    EXPECT_EQ(0, doubleBack.reserved);
    EXPECT_EQ(DOOR_IS_OPEN, doubleBack.doorState);

    BayDoorInitialState panelRecord;
    EXPECT_EQ(0, panelRecord.doorAxis);
    panelRecord.doorAxis = 1;
    panelRecord.doorStep = 12;
    panelRecord.doorState = DOOR_IS_OPENING;
    DataBuffer panelBuffer;
    panelRecord.Write(&panelBuffer);
    panelBuffer.BeginRead();
    const BayDoorInitialState panelBack(&panelBuffer);
    EXPECT_EQ(1, panelBack.doorAxis);
    EXPECT_EQ(12, panelBack.doorStep);
    EXPECT_EQ(DOOR_IS_OPENING, panelBack.doorState);
}

TEST_F(DoorTest, TheDoorDefinitionsCarryTheirStepsInTheirRecords) {
    struct Case {
        BayDoorDefinition* def;
        float step;
        uint32_t steps;
        int partner;
    };
    // The partners have the same step with the opposite sign, which makes two halves on one axis
    // slide apart. Only the first door of each pair names a partner type; the partners hold -1.
    const Case cases[] = {
        {&outerDoor, 0.16f, 100, STATION_OUTER_DOOR_PARTNER_EXACT_TYPE},
        {&outerDoorPartner, -0.16f, 100, -1},
        {&innerDoor, 0.16f, 100, STATION_INNER_DOOR_PARTNER_EXACT_TYPE},
        {&innerDoorPartner, -0.16f, 100, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(8272u, c.def->GetSize());
        RecordImage image(c.def->GetSize());
        RecordWriter writer = image.Writer();
        c.def->WriteRecord(writer);
        // Kept aside because the field is about to be cleared and has no expected value in the
        // table.
        const double size = c.def->size;
        // Clearing the fields first proves that the values compared below came out of the record
        // and were not simply still there.
        c.def->stepDistance = 0;
        c.def->numSteps = 0;
        c.def->partnerDoorType = 0;
        c.def->size = 0;
        c.def->CopyFrom(image.Reader());
        EXPECT_EQ(c.step, c.def->stepDistance) << c.def->exactType;
        EXPECT_EQ(c.steps, c.def->numSteps) << c.def->exactType;
        EXPECT_EQ(c.partner, c.def->partnerDoorType) << c.def->exactType;
        EXPECT_EQ(size, c.def->size);
    }
    EXPECT_EQ(8216u, doubleDoorDefinition.GetSize());
}
