/*
 * Checks how long a fire lives, how it hangs on its owner and what it writes to saves and frame
 * records. The fixture loads two fire files, one of 2 seconds at offset 1 and one of no duration
 * at offset 2, and makes one owner; MakeFire then builds fires through the object database. An
 * attached fire is reached through its owner, whose Update also leads to its removal, while an
 * unattached one is held and updated by the test itself. Buffers need BeginRead between writing
 * and reading.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/DataBuffer.h"
#include "tests/fakes/AssertionCatcher.h"
#include "sim/ObjectActions.h"
#include "tests/objects/EffectWorld.h"
#include "world/ObjectDatabase.h"

namespace {

class FireTest : public EffectWorld {
protected:
    FireTest() {
        LoadFires({{"FIRa.txt", FireFile(2.0)}, {"FIRb.txt", FireFile(0.0)}});
        owner = Make(POLYGON_COLLISION, Vector3d<double>(10, 0, 0));
    }

    // An attached fire belongs to the owner's chain and must not be deleted by the test. An
    // unattached one has no such holder, so callers wrap it in a unique_ptr.
    Fire* MakeFire(int offset, bool attach = true) {
        const FireInitialState state = FireState(owner, offset, attach);
        AbstractThing* thing = ObjectDatabase::CreateClassInstance(FIRE_CLASS, &state);
        EXPECT_NE(nullptr, dynamic_cast<Fire*>(thing));
        return static_cast<Fire*>(thing);
    }
    // The clock moves first, so the update already sees the new cycle; the removal cycles counted
    // below rest on this order.
    void Cycle() {
        Universe().IncrementGameCycle();
        owner->Update();
    }

    TestMover* owner = nullptr;
};

} // namespace

TEST_F(FireTest, AnAttachedFireAsksItsOwnerToDestroyItWhenItsEntryHasPlayed) {
    // Moving the clock on first shows that the removal cycle is counted from the fire's creation
    // and is not just its duration.
    for (int i = 0; i < 5; ++i)
        Universe().IncrementGameCycle();
    const int start = Universe().GameCycle();
    Fire* fire = MakeFire(1);
    EXPECT_EQ(start + 32, fire->GetRemovalCycle()) << "2 seconds are 32 cycles";
    EXPECT_EQ(32, fire->GetDurationCycles());
    ASSERT_EQ(fire, owner->GetFirstComponent());
    EXPECT_EQ(owner, fire->GetParent());
    // The id is copied while the fire exists, and the loop looks it up by id instead of through a
    // pointer that removal would leave dangling.
    const ObjId id = fire->GetId();
    // The fire must still be found at start + 31 and be gone after the update at start + 32.
    while (Universe().GameCycle() < start + 31) {
        Cycle();
        LocationThing* found = nullptr;
        ASSERT_TRUE(owner->FindComponent(id, &found)) << "cycle " << Universe().GameCycle();
    }
    Cycle();
    EXPECT_EQ(nullptr, owner->GetFirstComponent());
}

TEST_F(FireTest, AFireOfNoDurationGoesAtItsFirstUpdateAndAnUnattachedOneStays) {
    MakeFire(2);
    std::unique_ptr<Fire> kept(MakeFire(1, false));
    EXPECT_FALSE(kept->IsAttached());
    EXPECT_EQ(nullptr, kept->GetParent()) << "an unattached fire is not in the owner's chain";
    // The clock has not moved since creation: with a duration of 0 the removal cycle is the
    // current one, and reaching it is enough.
    owner->Update();
    EXPECT_EQ(nullptr, owner->GetFirstComponent());
    // The 100 updates run well past the 32 cycles of entry 1, yet nothing takes an unattached fire
    // away.
    for (int i = 0; i < 100; ++i) {
        Universe().IncrementGameCycle();
        kept->Update();
    }
    EXPECT_FALSE(kept->IsAttached());
}

TEST_F(FireTest, AFireWhoseOffsetNamesNoEntryLastsNoTime) {
    Fire* fire = MakeFire(9);
    EXPECT_EQ(Universe().GameCycle(), fire->GetRemovalCycle());
    TheFireDatabase().ReleaseDatabase();
    EXPECT_EQ(0, fire->GetDurationCycles());
}

TEST_F(FireTest, SavedAndRestoredFiresKeepTheirRemovalCycleEntryAndAttachment) {
    Universe().IncrementGameCycle();
    std::unique_ptr<Fire> fire(MakeFire(1, false));
    DataBuffer buffer;
    fire->Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<AbstractThing> copy(ObjectDatabase::ReadClassInstance(&buffer));
    auto* restored = dynamic_cast<Fire*>(copy.get());
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(fire->GetRemovalCycle(), restored->GetRemovalCycle());
    EXPECT_EQ(1, restored->GetTableOffset());
    EXPECT_FALSE(restored->IsAttached());
    EXPECT_EQ(owner->GetId(), restored->GetOwnerId());
    // Reading has to use up exactly what Write put in, so a field added to one side only would
    // show here.
    EXPECT_TRUE(buffer.IsReadDone());

    const FireInitialState state = FireState(owner, 2, false);
    DataBuffer stateBuffer;
    state.Write(&stateBuffer);
    stateBuffer.BeginRead();
    const FireInitialState read(&stateBuffer);
    EXPECT_EQ(state.ownerId, read.ownerId);
    EXPECT_EQ(0.5, read.localPosition.x);
    EXPECT_EQ(2, read.tableOffset);
    EXPECT_FALSE(read.attachToOwner);
}

TEST_F(FireTest, TheRenderRecordCarriesTheEntryOffset) {
    std::unique_ptr<Fire> fire(MakeFire(2, false));
    DataBuffer buffer;
    unsigned char* record = fire->WriteExtraData(&buffer);
    int32_t type = 0, offset = 0;
    // memcpy reads the fields without needing the record to be aligned within the buffer.
    std::memcpy(&type, record + RenderComponentData::OFFSET_TYPE, 4);
    std::memcpy(&offset, record + Fire::RENDER_OFFSET_TABLE_OFFSET, 4);
    EXPECT_EQ(FIRE_RENDERCOMPONENT_TYPE, type);
    EXPECT_EQ(1, record[Fire::RENDER_OFFSET_FLAG]);
    EXPECT_EQ(2, offset);
    buffer.BeginRead();
    int32_t kind = 0;
    buffer.Read(kind);
    EXPECT_EQ(FIRE_RENDERCOMPONENT_TYPE, kind);
}

TEST_F(FireTest, AFireNeedsAnOwner) {
    FireInitialState state = FireState(owner, 1);
    state.ownerId = nullId;
    // The expected text is the asserted condition itself, so rewording that condition means
    // changing it here too.
    EXPECT_ASSERTION(ObjectDatabase::CreateClassInstance(FIRE_CLASS, &state), "!state.ownerId.IsNull()");
    MoveableInitialState wrong;
    EXPECT_ASSERTION(ObjectDatabase::CreateClassInstance(FIRE_CLASS, &wrong),
                     "dynamic_cast<const FireInitialState*>(info)");
}

TEST_F(FireTest, AFireRidesItsOwnersFrameRecordInTheLongForm) {
    Fire* fire = MakeFire(2);
    DataBuffer frame;
    owner->WriteState(&frame);
    frame.BeginRead();
    int32_t kind = -1;
    frame.Read(kind);
    EXPECT_EQ(PHYSICAL_RENDERCOMPONENT_TYPE, kind);
    // The owner's record has to be stepped over, as the fire's kind and its longer record follow
    // directly behind it.
    frame.ReadData(RenderComponentData::SIZE);
    frame.Read(kind);
    EXPECT_EQ(FIRE_RENDERCOMPONENT_TYPE, kind);
    const auto* record = static_cast<const unsigned char*>(frame.ReadData(RenderComponentData::LONG_SIZE));
    EXPECT_TRUE(frame.IsReadDone());
    uint32_t number = 0;
    int32_t type = 0, offset = 0;
    std::memcpy(&number, record + RenderComponentData::OFFSET_OBJECT_NUMBER, 4);
    std::memcpy(&type, record + RenderComponentData::OFFSET_TYPE, 4);
    std::memcpy(&offset, record + Fire::RENDER_OFFSET_TABLE_OFFSET, 4);
    EXPECT_EQ(uint32_t(fire->GetId().Value()), number);
    EXPECT_EQ(FIRE_RENDERCOMPONENT_TYPE, type);
    EXPECT_EQ(1, record[Fire::RENDER_OFFSET_FLAG]);
    EXPECT_EQ(2, offset);
    int32_t exactType = 0;
    std::memcpy(&exactType, record + RenderComponentData::OFFSET_EXACT_TYPE, 4);
    EXPECT_EQ(FIRE_EXACT_TYPE, exactType) << "the physical thing's fields are filled in too";
}

// A fire put out by a hit is destroyed as any thing is, by a destroy action
// under its own (component) id: its owner takes it out of its tree and stays.
TEST_F(FireTest, ADestroyActionOnAFireTakesItFromItsOwner) {
    Fire* fire = MakeFire(1);
    const ObjId id = fire->GetId();
    ASSERT_NE(0u, id.ComponentId());
    DestroyObjectAction destroy{DestroyObjectInfo(id)};
    EXPECT_TRUE(destroy.Run(&Universe()));
    EXPECT_EQ(nullptr, owner->GetFirstComponent());
    LocationThing* found = nullptr;
    EXPECT_FALSE(Universe().GetPointer(id, &found));
    // The id look-up fails for the fire but still works for the owner, so the action removed just
    // the component.
    EXPECT_TRUE(Universe().GetPointer(owner->GetId(), &found));
    DestroyObjectAction again{DestroyObjectInfo(id)};
    EXPECT_TRUE(again.Run(&Universe())) << "a second one finds nothing and stops";
}
