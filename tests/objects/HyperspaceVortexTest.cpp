#include <gtest/gtest.h>

#include <memory>

#include "foundation/DataBuffer.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/objects/HyperspaceWorld.h"
#include "tests/objects/RegionPacket.h"
#include "world/ObjectDatabase.h"

namespace {

class HyperspaceVortexTest : public HyperspaceWorld {
protected:
    HyperspaceVortexTest() {
        gate = Universe().GetInternalId();
        origin = OpenPair(Vector3d<double>(1000, 0, 0), gate);
        twin = origin ? Find(origin->GetCloneId()) : nullptr;
    }

    // One cycle of the pair: sampling, updating, then the actions they filed.
    void Cycle() {
        SortRegions();
        for (HyperspaceVortex* v : {origin, twin}) v->Sample();
        for (HyperspaceVortex* v : {origin, twin}) v->Update();
        RunFiled();
    }
    void OpenFully() {
        for (int i = 0; i <= vortexDefinition.growCycles; ++i) Cycle();
        ASSERT_EQ(HyperspaceVortex::VORTEX_OPEN, origin->GetVortexState());
    }

    ObjId gate;
    HyperspaceVortex* origin = nullptr;
    HyperspaceVortex* twin = nullptr;
};

} // namespace

TEST_F(HyperspaceVortexTest, TheDefinitionWorksOutItsCaptureRadii) {
    EXPECT_EQ(140.625, vortexDefinition.captureRadiusStep);
    EXPECT_EQ(9500.0, vortexDefinition.maxRadius);
    EXPECT_EQ(5000.0, vortexDefinition.startRadius);
    EXPECT_EQ(9025.0, HyperspaceVortexDefinition::GetPilotRadii().capture);
    EXPECT_EQ(5000.0, HyperspaceVortexDefinition::GetPilotRadii().start);
    EXPECT_EQ(5402.5, HyperspaceVortexDefinition::GetPilotRadii().approach);
}

TEST_F(HyperspaceVortexTest, TheOriginCreatesItsTwinAtTheMirroredPlaceInHyperspace) {
    ASSERT_NE(nullptr, origin);
    ASSERT_NE(nullptr, twin);
    EXPECT_TRUE(origin->IsOrigin());
    EXPECT_FALSE(twin->IsOrigin());
    EXPECT_EQ(origin->GetId(), twin->GetCloneId());
    EXPECT_EQ(gate, twin->GetOpenerId());
    EXPECT_EQ(0, twin->GetSpaceRegionId());
    EXPECT_EQ(2u, twin->GetPhysicalTag());
    // Hyperspace position of the region plus (vortex point - position).
    EXPECT_EQ(Vector3d<double>(-50000, 0, 20000), twin->GetPosition());
    // Turned half round about its own Y axis.
    EXPECT_NEAR(-1.0, twin->TransformMatrix().ZAxis().z, 1e-12);
    EXPECT_EQ(1, origin->GetJumpers());
    EXPECT_EQ(0.2, origin->GetScale());
    EXPECT_EQ((std::vector<int>{SDE_VORTEX_OPEN, SDE_VORTEX_OPEN}), services.played);
}

TEST_F(HyperspaceVortexTest, APairGrowsOpensAndStartsItsRunSound) {
    for (int i = 1; i <= 16; ++i) {
        Cycle();
        EXPECT_NEAR(0.2 + 0.05 * i, origin->GetScale(), 1e-12) << i;
        EXPECT_EQ(HyperspaceVortex::VORTEX_OPENING, origin->GetVortexState()) << i;
    }
    Cycle();
    EXPECT_EQ(HyperspaceVortex::VORTEX_OPEN, origin->GetVortexState());
    EXPECT_EQ(HyperspaceVortex::VORTEX_OPEN, twin->GetVortexState());
    EXPECT_NEAR(1.0, origin->GetScale(), 1e-12);
    EXPECT_EQ((std::vector<int>{SDE_VORTEX_RUN, SDE_VORTEX_RUN}), services.created);
    EXPECT_EQ(2u, services.looping.size());
    // The signal of an open vortex: five bands about band 16.
    const int16_t* bands = origin->SignalStrengths();
    EXPECT_GE(bands[16], 45);
    EXPECT_LE(bands[16], 50);
    EXPECT_EQ(0, bands[13]);
    EXPECT_EQ(0, bands[19]);
}

TEST_F(HyperspaceVortexTest, TheCaptureRadiusGrowsOnlyWhileShipsAreWatched) {
    OpenFully();
    Cycle();
    EXPECT_EQ(5000.0, origin->GetCaptureRadius()); // nobody near
    TestMover* ship = Make(POLYGON_COLLISION, Vector3d<double>(1000, 0, -14000));
    origin->ShipsNearbyForTests().push_back(ship->GetId());
    SortRegions();
    for (int i = 1; i <= 40; ++i) {
        origin->Sample();
        EXPECT_EQ(std::min(5000.0 + 140.625 * i, 9500.0), origin->GetCaptureRadius()) << i;
    }
}

TEST_F(HyperspaceVortexTest, AShipInTheOpenMouthIsSentThroughToTheMirroredExit) {
    OpenFully();
    // In front of the origin (local z 3000), a little to the side.
    TestMover* ship = Make(POLYGON_COLLISION, Vector3d<double>(1300, 0, 3000), Vector3d<double>(1, 2, -30));
    origin->ShipsNearbyForTests().push_back(ship->GetId());
    SortRegions();
    origin->Sample();
    RunFiled();
    ASSERT_EQ(1u, FakeExitAction::exits.size());
    const ExitSpaceRegionInfo& exit = FakeExitAction::exits[0];
    EXPECT_EQ(ship->GetId(), exit.id);
    EXPECT_EQ(origin->GetId(), exit.vortexId);
    // Local (300, 0, 3000) mirrored: (-300, 0, 9500 + 5000 - 3000) in the
    // twin's frame, which is turned half round.
    EXPECT_NEAR(-50000 + 300, exit.exitPosition.x, 1e-6);
    EXPECT_NEAR(0, exit.exitPosition.y, 1e-6);
    EXPECT_NEAR(20000 - 11500, exit.exitPosition.z, 1e-6);
    EXPECT_NEAR(1, exit.exitVelocity.x, 1e-9);
    EXPECT_NEAR(2, exit.exitVelocity.y, 1e-9);
    EXPECT_NEAR(-30, exit.exitVelocity.z, 1e-9);
    EXPECT_TRUE(origin->ShipsNearby().empty());
    EXPECT_EQ(std::vector<ObjId>{ship->GetId()}, twin->ShipsNearby());
}

TEST_F(HyperspaceVortexTest, AShipInTheMouthOfAnOpeningVortexIsThrownBackAndDestroyed) {
    TestMover* ship = Make(POLYGON_COLLISION, Vector3d<double>(1000, 0, 100));
    Cycle();
    EXPECT_TRUE(origin->ShipsNearby().empty());
    ASSERT_EQ(1u, services.pushes.size());
    EXPECT_EQ(ship->GetId(), services.pushes[0].id);
    EXPECT_EQ(16, services.pushes[0].cycles);
    EXPECT_NEAR(HyperspaceVortex::FORCE_MAGNITUDE, services.pushes[0].force.Length(), 1e-12);
    ASSERT_EQ(1u, services.hits.size());
    EXPECT_EQ(61, services.hits[0].hitPart);
    EXPECT_EQ(SDE_EXPLOSION5, services.hits[0].hitSound);
}

TEST_F(HyperspaceVortexTest, AShipBehindTheVortexIsNeverInItsMouth) {
    for (double z : {0.0, -1.0, -100.0})
        EXPECT_FALSE(origin->IsInMouth(Vector3d<double>(1000, 0, z), 1e9)) << z;
    EXPECT_TRUE(origin->IsInMouth(Vector3d<double>(1000, 0, 10), 1e9));
    EXPECT_FALSE(origin->IsInMouth(Vector3d<double>(1000, 0, 10), 5));
}

// The opener's close marks both ends; the origin waits for the messenger's
// delay, then closes the pair; after the close delay both shrink back and
// the origin destroys both.
TEST_F(HyperspaceVortexTest, APairClosesWhenItsOpenerAsksAndEveryoneIsClear) {
    OpenFully();
    origin->Close(gate);
    EXPECT_TRUE(origin->IsCloseRequested());
    EXPECT_TRUE(twin->IsCloseRequested());
    int cycles = 0;
    while (origin->GetVortexState() == HyperspaceVortex::VORTEX_OPEN && cycles < 100) {
        Cycle();
        ++cycles;
    }
    EXPECT_EQ(TheMessenger().GetCycleDelay() + 2, cycles);
    EXPECT_EQ(HyperspaceVortex::VORTEX_CLOSING, twin->GetVortexState());
    // Counted from the request, the size holds until the close delay.
    while (origin->GetStateCycles() < vortexDefinition.closeDelay - 1) {
        Cycle();
        EXPECT_NEAR(1.0, origin->GetScale(), 1e-12);
    }
    Cycle();
    EXPECT_EQ((std::vector<PlacedSoundId>{100 + SDE_VORTEX_RUN + REGION, 100 + SDE_VORTEX_RUN}), services.stopped);
    EXPECT_EQ(services.stopped, services.destroyed);
    EXPECT_EQ(SDE_VORTEX_CLOSE, services.played.back());
    for (int i = 1; i < 16; ++i) Cycle();
    EXPECT_NEAR(0.2, origin->GetScale(), 1e-12);
    EXPECT_TRUE(origin->IsAlive());
    Cycle();
    EXPECT_FALSE(origin->IsAlive());
    EXPECT_FALSE(twin->IsAlive());
}

// A stranger's close request changes neither end (it used to mark the twin
// before the caller was checked).
TEST_F(HyperspaceVortexTest, AStrangersCloseRequestChangesNeitherEnd) {
    OpenFully();
    origin->Close(Universe().GetInternalId());
    EXPECT_FALSE(origin->IsCloseRequested());
    EXPECT_FALSE(twin->IsCloseRequested());
    
}

TEST_F(HyperspaceVortexTest, APairWaitsForItsShipsInTransitAndForgetsOnesThatDied) {
    OpenFully();
    TestMover* ship = Make(POLYGON_COLLISION, Vector3d<double>(1000, 0, -20000));
    origin->AddShipInTransit(ship->GetId());
    origin->Close(gate);
    for (int i = 0; i < 20; ++i) Cycle();
    EXPECT_EQ(HyperspaceVortex::VORTEX_OPEN, origin->GetVortexState());
    EXPECT_TRUE(origin->IsShipInTransit(ship->GetId()));
    EXPECT_TRUE(twin->IsShipInTransit(ship->GetId()));
    EXPECT_FALSE(origin->CanCollideWith(ship));
    // The ship dies in transit: its id no longer resolves.
    Universe().RemoveFromObjectArray(ship->GetId());
    Cycle();
    EXPECT_TRUE(origin->ShipsInTransit().empty());
    EXPECT_EQ(HyperspaceVortex::VORTEX_CLOSING, origin->GetVortexState());
}

// Closing past the close delay (ships stayed in transit that long) still
// stops and destroys the run sound.
TEST_F(HyperspaceVortexTest, ALateCloseStillStopsTheRunSound) {
    OpenFully();
    TestMover* ship = Make(POLYGON_COLLISION, Vector3d<double>(1000, 0, -20000));
    origin->AddShipInTransit(ship->GetId());
    origin->Close(gate);
    for (int i = 0; i < 100; ++i) Cycle();
    origin->RemoveShipInTransit(ship->GetId());
    Cycle();
    ASSERT_EQ(HyperspaceVortex::VORTEX_CLOSING, origin->GetVortexState());
    Cycle();
    EXPECT_EQ(2u, services.stopped.size());
    EXPECT_EQ(2u, services.destroyed.size());
    EXPECT_EQ(0, origin->GetRunSound());
}

// A vortex is saved with the ships in transit and the ships it watches (those
// it collected while it opened, from where they were then, and takes through
// once open), and a copy keeps both: a vortex read back or copied without the
// watched ships let a ship it was to take through fly past, and the restored
// game parted from the saved one.
TEST_F(HyperspaceVortexTest, AVortexIsSavedAndCopiedWithItsShipsInTransitAndTheShipsItWatches) {
    OpenFully();
    const ObjId inTransit = Universe().GetInternalId();
    const ObjId watched = Universe().GetInternalId();
    origin->AddShipInTransit(inTransit);
    origin->ShipsNearbyForTests().push_back(watched);
    DataBuffer buffer;
    origin->Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<AbstractThing> copy(ObjectDatabase::ReadClassInstance(&buffer));
    auto* restored = dynamic_cast<HyperspaceVortex*>(copy.get());
    ASSERT_NE(nullptr, restored);
    EXPECT_TRUE(buffer.IsReadDone());
    EXPECT_EQ(std::vector<ObjId>{inTransit}, restored->ShipsInTransit());
    EXPECT_EQ(std::vector<ObjId>{watched}, restored->ShipsNearby());
    EXPECT_EQ(origin->GetCaptureRadius(), restored->GetCaptureRadius());
    EXPECT_EQ(HyperspaceVortex::VORTEX_OPEN, restored->GetVortexState());
    // Items 11 and 12, the table size (2 at least) and the count, come
    // before the one id in transit, then the watched ships' count and id
    // (each item is its 4-byte size tag, then its bytes).
    const unsigned end = buffer.StoredDataSize();
    EXPECT_EQ(2u, buffer.PeekAt(end - 40));
    EXPECT_EQ(1u, buffer.PeekAt(end - 32));
    EXPECT_EQ(1u, buffer.PeekAt(end - 16));

    std::unique_ptr<AbstractThing> clone(origin->Clone());
    auto* cloned = dynamic_cast<HyperspaceVortex*>(clone.get());
    ASSERT_NE(nullptr, cloned);
    EXPECT_EQ(std::vector<ObjId>{inTransit}, cloned->ShipsInTransit());
    EXPECT_EQ(std::vector<ObjId>{watched}, cloned->ShipsNearby());
}

// The saved counts of ships in transit and of watched ships are checked
// against what the record holds before anything is read.
TEST_F(HyperspaceVortexTest, ASavedVortexWithMoreShipsThanItHoldsIsRefused) {
    // From the record's end: the watched count (no id follows), the last id
    // in transit, the count in transit.
    for (unsigned fromEnd : {8u, 24u})
        for (uint32_t count : {2u, 70000u, 0xFFFFFFFFu}) {
            DataBuffer buffer;
            origin->AddShipInTransit(Universe().GetInternalId());
            origin->Write(&buffer);
            origin->RemoveShipInTransit(origin->ShipsInTransit().back());
            buffer.WriteUIntAt(buffer.StoredDataSize() - fromEnd, count);
            buffer.BeginRead();
            buffer.SetChecked(true);
            EXPECT_THROW(std::unique_ptr<AbstractThing>(ObjectDatabase::ReadClassInstance(&buffer)), DataBufferError)
                << count << " at " << fromEnd;
        }
}

namespace {

// A pair opening with a ship watching it, run cycle by cycle in a world of
// its own; the world's checksum after every cycle.
class VortexRun : public HyperspaceWorld {
public:
    void TestBody() override {}

    std::vector<uint32_t> Run(int cycles) {
        const ObjId gate = Universe().GetInternalId();
        Make(POLYGON_COLLISION, Vector3d<double>(1300, 200, 9000));
        HyperspaceVortex* origin = OpenPair(Vector3d<double>(1000, 0, 0), gate);
        HyperspaceVortex* twin = Find(origin->GetCloneId());
        std::vector<uint32_t> sums;
        for (int c = 0; c < cycles; ++c) {
            SortRegions();
            for (HyperspaceVortex* v : {origin, twin}) v->Sample();
            for (HyperspaceVortex* v : {origin, twin}) v->Update();
            RunFiled();
            sums.push_back(Universe().Checksum());
        }
        return sums;
    }
};

} // namespace

// Lock-step: two runs of the same opening give the same world checksums.
TEST(HyperspaceVortexLockStep, TwoRunsOfAnOpeningGiveTheSameChecksums) {
    std::vector<uint32_t> first, second;
    { VortexRun run; first = run.Run(30); }
    { VortexRun run; second = run.Run(30); }
    EXPECT_EQ(30u, first.size());
    EXPECT_EQ(first, second);
    EXPECT_NE(first.front(), first.back());
}

// A vortex saved in the middle of its opening and read back goes on as the
// original does, update by update. (The located part of a record read back
// differs in its links and flags, so the vortex's own state is compared.)
TEST_F(HyperspaceVortexTest, AVortexRestoredMidOpeningGoesOnAsTheOriginal) {
    for (int i = 0; i < 8; ++i) Cycle();
    DataBuffer buffer;
    origin->Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<AbstractThing> copy(ObjectDatabase::ReadClassInstance(&buffer));
    auto* restored = dynamic_cast<HyperspaceVortex*>(copy.get());
    ASSERT_NE(nullptr, restored);
    for (int i = 0; i < 20; ++i) {
        origin->Update();
        restored->Update();
        EXPECT_EQ(origin->GetScale(), restored->GetScale()) << i;
        EXPECT_EQ(origin->GetStateCycles(), restored->GetStateCycles()) << i;
        EXPECT_EQ(origin->GetVortexState(), restored->GetVortexState()) << i;
        EXPECT_EQ(origin->GetCaptureRadius(), restored->GetCaptureRadius()) << i;
        EXPECT_EQ(origin->GetJumpers(), restored->GetJumpers()) << i;
        EXPECT_EQ(origin->GetRunSound(), restored->GetRunSound()) << i;
        EXPECT_EQ(origin->GetPosition(), restored->GetPosition()) << i;
    }
    EXPECT_EQ(HyperspaceVortex::VORTEX_OPEN, restored->GetVortexState());
}

// The vortex's signal grows with the distance to the local player's ship
// (d / 30000) and is kept in the band's range far away (it used to wrap);
// at distance 0 every band reads 0 and the vortex is still a source.
TEST_F(HyperspaceVortexTest, TheSignalGrowsWithDistanceAndStaysInTheBandsRange) {
    OpenFully();
    int bands[MAX_FREQUENCY_SPECTRUM_BANDS] = {};
    EXPECT_FALSE(origin->IsSignalSource(bands)); // the player has no ship
    TestMover* ship = Make(POLYGON_COLLISION, origin->GetPosition());
    Universe().GetLocalPlayer().SetAlive();
    Universe().SetPlayerShip(ship);
    ASSERT_TRUE(origin->IsSignalSource(bands));
    for (int b = 0; b < MAX_FREQUENCY_SPECTRUM_BANDS; ++b) EXPECT_EQ(0, bands[b]) << b;

    for (const double d : {30000.0, 1.0e7}) {
        ship->ResetToPosition(origin->GetPosition() + Vector3d<double>(0, d, 0));
        ASSERT_TRUE(origin->IsSignalSource(bands));
        for (int b = 14; b <= 18; ++b) {
            const int own = origin->SignalStrengths()[b];
            EXPECT_EQ(d == 30000.0 ? own : 100, bands[b]) << b << " at " << d;
        }
        EXPECT_EQ(0, bands[13]);
    }
}

TEST_F(HyperspaceVortexTest, AVortexReachesItsRegionsFramePacket) {
    ASSERT_NE(nullptr, origin);
    EXPECT_EQ(std::vector<int32_t>{HYPERSPACE_VORTEX_EXACT_TYPE}, RecordsOf(ThingsInPacket(Region()), origin->GetId()));
}
