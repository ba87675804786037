// The player's way through region 54's jump gate in the sample game, as the
// simulation thread runs it and the interface reads it: from the start of
// Combat mode the target key finds the gate (the cockpit record names its
// type and distance), the jump key opens it (its answer on the screen), the
// fighter flies at full throttle into the vortex and comes out in hyperspace
// within a minute; the frame packets then name hyperspace and carry its
// header, and hyperspace is drawn with its flash as the game draws it:
//   MERIDANE_UPDATE_GOLDENS=1 build/app_tests --gtest_filter='GateJourneyTest.*'
// takes the picture again; look at golden-out/hyperspace_after_gate.png.
#include <gtest/gtest.h>

#include <string>

#include "app/Sim.h"
#include "foundation/FramePacketChunks.h"
#include "foundation/GenericInputEventId.h"
#include "foundation/RiffDataBuffer.h"
#include "objects/HyperspaceVortex.h"
#include "objects/JumpGate.h"
#include "sim/Multiverse.h"
#include "sim/PlayerNotices.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "tests/app/MeleeDisplayFixture.h"
#include "tests/fakes/WholeGame.h"
#include "tests/platform/RasterImage.h"
#include "render/projectors/Projector3D.h"
#include "render/space/M3DHyperSpace.h"
#include "render/scene/M3DSceneList.h"
#include "ui/core/AppManager.h"
#include "ui/views/AppSpaceRegionView.h"
#include "ui/views/AppViewCockpit.h"
#include "platform/sys/Clock.h"
#include "world/LocationThing.h"
#include "world/ObjectDatabase.h"

namespace {

constexpr int START_REGION = 54;
// A minute of game cycles.
constexpr int MINUTE = 960;
// A ship's way through the vortex pair: shrinking, then growing back.
constexpr int TRANSIT_CYCLES = 64;
// Hyperspace flashes at least every three seconds.
constexpr int FLASH_WAIT = TRANSIT_CYCLES + 64;

LocationThing* PlayersShip(WholeGame& game) {
    ObjId id;
    LocationThing* ship = nullptr;
    if (game.Universe(0).GetPlayer(0).GetPlayerShipId(&id))
        game.Universe(0).GetPointer(id, &ship);
    return ship;
}

LocationThing* First(WholeGame& game, int region, int exactType) {
    for (LocationThing* thing : game.Universe(0).GetSpaceRegion(region).Members())
        if (thing->GetExactType() == exactType)
            return thing;
    return nullptr;
}

// What a frame packet says: the region it shows, whether it carries the
// hyperspace header, and the notice.
struct PacketView {
    int region = -1;
    bool header = false;
    std::string notice;
};

PacketView Read(RiffDataBuffer& packet) {
    PacketView view;
    packet.ResetRead();
    if (packet.FindFirstChunk(CHUNK_REGION)) {
        packet.BeginReadChunk(CHUNK_REGION);
        if (packet.FindFirstSubChunk(CHUNK_REGION_OBJECTS)) {
            packet.BeginReadChunk(CHUNK_REGION_OBJECTS);
            packet.Read(view.region);
            packet.EndReadChunk();
        }
        view.header = packet.FindFirstSubChunk(CHUNK_REGION_HEADER);
        packet.EndReadChunk();
    }
    packet.ResetRead();
    if (packet.FindFirstChunk(CHUNK_NOTICE)) {
        packet.BeginReadChunk(CHUNK_NOTICE);
        uint32_t length = 0;
        packet.Read(length);
        view.notice.assign(static_cast<const char*>(packet.ReadData(length)), length);
        packet.EndReadChunk();
    }
    packet.ResetRead();
    return view;
}

class GateJourneyTest : public MeleeViewFixture {
protected:
    void SetUp() override {
        MeleeViewFixture::SetUp();
        PlayerNotices::Clear();
    }
    void TearDown() override {
        PlayerNotices::Clear();
        MeleeViewFixture::TearDown();
    }
};

TEST_F(GateJourneyTest, ThePlayerFindsTheGateAndFliesThroughItIntoHyperspaceWithinAMinute) {
    WholeGame game(1);
    CaughtFramePacket caught(game);
    RiffDataBuffer& packet = caught.packet;
    bool& written = caught.written;
    int cycle = 0;
    // One cycle as the program runs it: the packet, when one is written,
    // goes through the application manager.
    auto run = [&]() {
        written = false;
        const bool ran = game.RunCycle();
        clock->operator*().Advance(Sim::CYCLE_MS);
        ++cycle;
        if (written)
            manager->ProcessPacket(&packet);
        return ran;
    };
    ASSERT_TRUE(run());
    LocationThing* ship = PlayersShip(game);
    ASSERT_NE(nullptr, ship);
    ASSERT_EQ(START_REGION, ship->GetSpaceRegionId());
    LocationThing* gate = First(game, START_REGION, KORDAN_JUMPGATE1_EXACT_TYPE);
    ASSERT_NE(nullptr, gate);

    // The target key finds the gate among the region's things; the cockpit
    // record then names its type and distance, and the gate has a name. A
    // pick travels as an action, so the ship holds it once the action's cycle
    // has come; each press waits for that before the next.
    LocationThing* target = nullptr;
    auto currentTarget = [&] {
        LocationThing* held = nullptr;
        game.World().SelectLocalUniverse();
        PlayersShip(game)->GetCurrentTargetObject(&held);
        game.World().ClearCurrentUniverse();
        return held;
    };
    for (int press = 0; press < 80 && target != gate; ++press) {
        const LocationThing* before = currentTarget();
        game.Press(GIE_TARGETNEXT);
        ASSERT_TRUE(run());
        game.Press(GIE_TARGETNEXT, false);
        for (int wait = 0; wait < 16 && (target = currentTarget()) == before; ++wait)
            ASSERT_TRUE(run());
    }
    ASSERT_EQ(gate, target) << "the target key never picked the gate";
    ASSERT_TRUE(run());
    EXPECT_EQ(KORDAN_JUMPGATE1_EXACT_TYPE, manager->GetCockpitInfo().targetType);
    // The range runs to the gate's near side.
    const double centre = (gate->GetPosition() - PlayersShip(game)->GetPosition()).Length();
    EXPECT_LE(manager->GetCockpitInfo().targetDistance, centre);
    EXPECT_GT(manager->GetCockpitInfo().targetDistance, centre - 5000);
    const char* name = ObjectDatabase::FindObjectSubTypeName(KORDAN_JUMPGATE1_EXACT_TYPE, 0);
    EXPECT_STREQ("Jump Gate", name) << "the cockpit names the gate";

    // The jump key opens it from where the fighter is; the answer is on the screen.
    game.Press(GIE_OPENJUMPPOINT);
    ASSERT_TRUE(run());
    game.Press(GIE_OPENJUMPPOINT, false);
    ASSERT_TRUE(run());
    EXPECT_EQ("JumpGate activated.", Read(packet).notice);
    EXPECT_EQ("JumpGate activated.", manager->GetNotice());
    AppViewCockpit cockpit;
    cockpit.UpdateTexts();
    EXPECT_STREQ("JumpGate activated.", cockpit.GetNoticeText()) << "the cockpit shows it";

    // The way in: from the start towards +z onto the vortex's axis, which
    // runs along x through its point; there the fighter is in the mouth.
    const Vector3d<double> approach(-8500, 0, 5500);
    int region = START_REGION;
    while (cycle < MINUTE && region == START_REGION) {
        ASSERT_NE(nullptr, PlayersShip(game)) << "cycle " << cycle;
        game.SteerTowardsPoint(approach);
        ASSERT_TRUE(run());
        if (written) {
            const PacketView view = Read(packet);
            region = view.region;
            EXPECT_EQ(region == 0, view.header) << "cycle " << cycle << ": hyperspace's header, and only there";
        }
    }
    ASSERT_EQ(0, region) << "still in region 54 a minute after the start";
    EXPECT_EQ(0, PlayersShip(game)->GetSpaceRegionId());
    EXPECT_EQ(0, manager->GetPlayerSpaceRegion());

    // Through the twin, grown back, until hyperspace flashes: the picture of
    // hyperspace as the game draws it, from behind the fighter.
    bool flashed = false;
    for (int c = 0; c < FLASH_WAIT && !flashed; ++c) {
        ASSERT_TRUE(run());
        const PacketView view = Read(packet);
        EXPECT_EQ(0, view.region);
        EXPECT_TRUE(view.header);
        const HyperspaceFlashState& flash = *manager->GetHyperspaceInfo();
        const uint32_t now = plat::TimeGetTime();
        flashed = c > TRANSIT_CYCLES && now >= flash.startTime && now < flash.startTime + flash.duration;
    }
    ASSERT_TRUE(flashed) << "no flash of hyperspace";
    const RgbImage frame = Draw();
    EXPECT_TRUE(manager->GetPlayerSceneList()->GetLastError().empty());
    ExpectMatchesKeptPicture(frame, "golden", "hyperspace_after_gate");
}

} // namespace
