// The verify of a thing's place and the notice of parted worlds: a program
// compares its copy of the owner's universe only, and a failed check or
// another program's notice ends the game in order (recorded here) instead of
// stopping the program on the spot.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/DataBuffer.h"
#include "sim/LockStepCheck.h"
#include "sim/SendableActions.h"
#include "tests/world/LocatedWorld.h"

namespace {

class LockStepCheckTest : public LocatedWorld {
protected:
    LockStepCheckTest() : LocatedWorld(2, 0) { LockStepCheck::Reset(); }
    ~LockStepCheckTest() override { LockStepCheck::Reset(); }

    // A verify of the thing, its checksum off by `off`.
    static std::unique_ptr<VerifyObjectAction> Verify(TestMover* thing, uint32_t off) {
        auto verify = std::make_unique<VerifyObjectAction>(VerifyObjectInfo(thing));
        verify->checksum += off;
        return verify;
    }
};

} // namespace

TEST_F(LockStepCheckTest, OnlyTheOwnersUniverseIsComparedAndAPartingIsRecordedNotFatal) {
    TestMover* ship = Make(OBB_COLLISION, Vector3d<double>(10, 20, 30));
    ship->LocationThing::Update(); // not changed by an action this cycle
    ASSERT_FALSE(ship->IsChanged());
    ASSERT_EQ(0, ship->GetId().GetPlayerNum());
    const struct {
        int universe;
        uint32_t off;
        bool parted;
    } cases[] = {
        {0, 0, false}, // the same place in the owner's universe
        {1, 7, false}, // another universe: the owner's actions come later there
        {0, 7, true},  // the owner's universe, another place
    };
    for (const auto& c : cases) {
        LockStepCheck::Reset();
        EXPECT_TRUE(Verify(ship, c.off)->Execute(&world.Universe(c.universe))) << c.universe << " " << c.off;
        EXPECT_EQ(c.parted, LockStepCheck::Parted()) << c.universe << " " << c.off;
        EXPECT_EQ(c.parted, LockStepCheck::NoticeDue());
        EXPECT_FALSE(LockStepCheck::NoticeHeard());
    }
    EXPECT_NE(std::string::npos, LockStepCheck::Why().find("universe 0 parted"));
    // Once told, the notice is not due again; a later failure adds nothing.
    LockStepCheck::NoticeSent();
    Verify(ship, 3)->Execute(&Universe());
    EXPECT_FALSE(LockStepCheck::NoticeDue());
    EXPECT_TRUE(LockStepCheck::Parted());
}

TEST_F(LockStepCheckTest, AnotherProgramsNoticeEndsTheGameHereAndTravelsAsAVerifyOfNoObject) {
    const std::unique_ptr<Action> own(LockStepCheck::MakeNotice(0));
    const std::unique_ptr<Action> other(LockStepCheck::MakeNotice(1));
    ASSERT_EQ(VERIFY_OBJECT_ACTION_TYPE, own->GetType());
    // This program's own notice, run in its universes, is no news.
    EXPECT_TRUE(own->Execute(&Universe()));
    EXPECT_FALSE(LockStepCheck::Parted());
    EXPECT_TRUE(other->Execute(&world.Universe(1)));
    EXPECT_TRUE(LockStepCheck::Parted());
    EXPECT_TRUE(LockStepCheck::NoticeHeard());
    EXPECT_FALSE(LockStepCheck::NoticeDue()) << "nobody waits for a notice from here";
    EXPECT_NE(std::string::npos, LockStepCheck::Why().find("player 1"));

    // The record names no object, and reads back as the same notice.
    DataBuffer buffer;
    static_cast<const SendableAction&>(*other).Write(&buffer);
    buffer.Rewind();
    const VerifyObjectAction back(&buffer);
    EXPECT_EQ(VERIFY_OBJECT_ACTION_TYPE, back.GetType());
    EXPECT_TRUE(back.objectId.IsNull());
    EXPECT_EQ(1u, back.checksum);
}
