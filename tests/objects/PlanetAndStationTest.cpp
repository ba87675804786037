/*
 * Planets, stations and station rings are built through the object database and checked for what
 * they take from elsewhere: a planet its scale, spin and angles from its region's record, a
 * station its ring and extents from definitions and models. The region's record has to be set
 * before the planet is made, because it is read at creation. The region table outlives a single
 * test, so the fixture saves the two entries it changes and puts them back. Stations with rings
 * are also written, read back and looked up in their region's packet.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "objects/OrbitalStation.h"
#include "objects/Planet.h"
#include "sim/CollisionModel.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/objects/RegionPacket.h"
#include "tests/world/LocatedWorld.h"
#include "world/ObjectDatabase.h"
#include "world/SpaceRegionTables.h"

namespace {

class PlanetAndStationTest : public LocatedWorld {
protected:
    static constexpr int OTHER_REGION = 2;

    PlanetAndStationTest() {
        for (int r : {int(REGION), OTHER_REGION}) saved.push_back(SpaceRegionDef(r));
        Define(planetDefinition, PLANET_CLASS, 1.0);
        // Models measured at size 1: their extents are the boxes' own.
        Define(stationDefinition, ORBITAL_STATION_CLASS, 1.0);
        Define(bareStationDefinition, ORBITAL_STATION_CLASS, 1.0);
        Define(ringDefinition, STATION_RING_CLASS, 1.0);
        Define(fastRingDefinition, STATION_RING_CLASS, 1.0);
        stationModel = std::make_unique<CollisionModel>(Vector3d<double>(10, 2, 2));
        ringModel = std::make_unique<CollisionModel>(Vector3d<double>(4, 4, 6));
        ObjectDatabaseTestAccess::SetCollisionModel(44, stationModel.get());
        ObjectDatabaseTestAccess::SetCollisionModel(63, stationModel.get());
        ObjectDatabaseTestAccess::SetCollisionModel(45, ringModel.get());
        // The list's type is spelled out because the pointers are of two different definition
        // types, from which none could be deduced. The fast ring gets neither a model nor this
        // flag.
        for (PhysicalDefinition* def : std::initializer_list<PhysicalDefinition*>{
                 &stationDefinition, &bareStationDefinition, &ringDefinition})
            def->hasCollisionModel = true;
    }
    ~PlanetAndStationTest() override {
        // Called here and not left to the base class, whose destructor runs only after the
        // prototypes, definitions and models of this class are gone.
        EndWorld();
        // Index 0 is REGION and index 1 the other region, the order in which the constructor saved
        // them.
        for (size_t i = 0; i < saved.size(); ++i) SpaceRegionDef(i == 0 ? int(REGION) : OTHER_REGION) = saved[i];
    }

    template <class D>
    static void Define(D& def, int objectClass, double size) {
        def.objectClass = objectClass;
        def.size = size;
        def.mass = def.damagePoints = 1.0;
        def.Prepare();
    }

    // With add false the planet stays out of the universe, and the caller has to delete it.
    Planet* MakePlanet(int region, bool add = true) {
        PlanetInitialState state;
        state.exactType = PLANET_EXACT_TYPE;
        state.scale = 1.0;
        state.objectId = Universe().GetInternalId();
        state.spaceRegionId = region;
        state.addToUniverse = add;
        return dynamic_cast<Planet*>(ObjectDatabase::CreateClassInstance(PLANET_CLASS, &state));
    }
    OrbitalStation* MakeStation(int type, double turn = 0.0) {
        OrbitalStationInitialState state;
        state.exactType = type;
        state.scale = 2.0;
        state.objectId = Universe().GetInternalId();
        // The base for component ids is set before the creation, because that also makes the ring,
        // which is a component of the station.
        ObjectArray::SetBaseComponentId(state.objectId);
        state.spaceRegionId = REGION;
        state.transform.RotateAboutZAxis(turn);
        state.transform.SetTranslation(Vector3d<double>(100, 200, 300));
        state.addToUniverse = 1;
        return dynamic_cast<OrbitalStation*>(ObjectDatabase::CreateClassInstance(ORBITAL_STATION_CLASS, &state));
    }
    static void SetPlanet(int region, double scale, double spin, const Vector3d<double>& angles = {0, 0, 0}) {
        SpaceRegionDefinition& def = SpaceRegionDef(region);
        // Starts from a fresh record, so nothing from an earlier call stays; a record left like
        // that counts as no planet.
        def.planets[0] = SpaceRegionPlanet();
        def.planets[0].subType = 0;
        // The planet's scale is this radius divided by the definition's size, so with size 1.0 a
        // radius of 2.0 gives scale 2.0.
        def.planets[0].radius = scale;
        def.planets[0].spinRate = spin;
        def.planets[0].orientation = angles;
    }

    std::vector<SpaceRegionDefinition> saved;
    Planet planetPrototype{PLANET_CLASS};
    PlanetDefinition planetDefinition{PLANET_EXACT_TYPE, PLANET_DEFINITION_ID};
    OrbitalStation stationPrototype{ORBITAL_STATION_CLASS};
    StationRotatingRing ringPrototype{STATION_RING_CLASS};
    // The third number is the exact type of the ring to carry, 45; the bare station below gives
    // none.
    OrbitalStationDefinition stationDefinition{44, 103001, 45};
    OrbitalStationDefinition bareStationDefinition{63, 103004};
    StationRotatingRingDefinition ringDefinition{45, 103100, 1.5, Vector3d<double>(0, 0, 25)};
    StationRotatingRingDefinition fastRingDefinition{43, 103101, 40.0};
    std::unique_ptr<CollisionModel> stationModel, ringModel;
};

} // namespace

TEST_F(PlanetAndStationTest, APlanetTakesItsScaleAndLimitedSpinFromItsRegion) {
    SetPlanet(REGION, 2.0, 0.5);
    SetPlanet(OTHER_REGION, 4.0, 30.0);
    Planet* near = MakePlanet(REGION);
    Planet* far = MakePlanet(OTHER_REGION);
    ASSERT_NE(nullptr, near);
    ASSERT_NE(nullptr, far);
    EXPECT_DOUBLE_EQ(2.0, near->GetScale());
    EXPECT_DOUBLE_EQ(4.0, far->GetScale());
    EXPECT_DOUBLE_EQ(0.5, near->GetAngularVelocity().y);
    // The spin of 30.0 is cut to the limit of 22.5, while the 0.5 above passes unchanged.
    EXPECT_DOUBLE_EQ(22.5, far->GetAngularVelocity().y);
    AbstractThing* found = nullptr;
    EXPECT_TRUE(Universe().GetPointer(near->GetId(), &found));
}

TEST_F(PlanetAndStationTest, APlanetTurnsByItsRegionsAngles) {
    SetPlanet(REGION, 1.0, 0.0, Vector3d<double>(0, 90, 0));
    Planet* planet = MakePlanet(REGION);
    // Turned a quarter about y: its x axis now lies along z (either way).
    EXPECT_NEAR(1.0, std::fabs(planet->GetTransform().XAxis().z), 1e-9);
}

// A region outside the table, or one without a planet record, and a model of
// no size leave the planet as it is instead of reading or dividing by nothing.
TEST_F(PlanetAndStationTest, APlanetWithoutARegionRecordOrAModelSizeKeepsItsOwnValues) {
    SpaceRegionDef(REGION).planets[0] = SpaceRegionPlanet();
    Planet* none = MakePlanet(REGION);
    EXPECT_DOUBLE_EQ(1.0, none->GetScale());
    // Region -1 lies outside the table. This planet is not added to the universe, so the test owns
    // it.
    Planet* outside = MakePlanet(-1, false);
    std::unique_ptr<Planet> owned(outside);
    EXPECT_DOUBLE_EQ(1.0, outside->GetScale());
    SetPlanet(REGION, 3.0, 0.0);
    // Changed after the definition was prepared: a radius of 3.0 over a size of 0 must not reach
    // the scale, which stays 1.0.
    planetDefinition.size = 0.0;
    Planet* sizeless = MakePlanet(REGION);
    EXPECT_DOUBLE_EQ(1.0, sizeless->GetScale());
    EXPECT_TRUE(std::isfinite(sizeless->GetScale()));
    planetDefinition.size = 1.0;
}

TEST_F(PlanetAndStationTest, ThingsMarkedToPassThroughNeverCollideWithAPlanet) {
    SetPlanet(REGION, 1.0, 0.0);
    Planet* planet = MakePlanet(REGION);
    TestMover* solid = Make(POLYGON_COLLISION, Vector3d<double>(0, 0, 0));
    EXPECT_TRUE(planet->CanCollideWith(solid));
    // The flag belongs to the definition and not to the mover, so the answer changes for a mover
    // that already exists.
    Definition(POLYGON_COLLISION).oneSidedCollision = true;
    EXPECT_FALSE(planet->CanCollideWith(solid));
    Definition(POLYGON_COLLISION).oneSidedCollision = false;
}

TEST_F(PlanetAndStationTest, TheirCreationRecordsDoNotTravel) {
    DataBuffer buffer;
    PlanetInitialState().Write(&buffer);
    OrbitalStationInitialState().Write(&buffer);
    EXPECT_EQ(0u, buffer.StoredDataSize());
    std::unique_ptr<InitialState> back(planetPrototype.CreateInitialStateFromBuffer(&buffer));
    EXPECT_NE(nullptr, dynamic_cast<PlanetInitialState*>(back.get()));
}

TEST_F(PlanetAndStationTest, AStationWithoutARingHasNoComponentsAndItsOwnExtents) {
    OrbitalStation* station = MakeStation(63);
    ASSERT_NE(nullptr, station);
    EXPECT_EQ(nullptr, station->GetFirstComponent());
    // The station stands at (100, 200, 300) and its model reaches 10, 2 and 2 each way, so x runs
    // from 90 to 110.
    EXPECT_EQ(Vector3d<double>(90, 198, 298), station->GetLeftExtent());
    EXPECT_EQ(Vector3d<double>(110, 202, 302), station->GetRightExtent());
}

TEST_F(PlanetAndStationTest, AStationCarriesItsRingAtTheRingsOffsetAndItsExtentsTakeTheRingIn) {
    OrbitalStation* station = MakeStation(44, 90.0);
    MoveableThing* ring = station->GetFirstComponent();
    ASSERT_NE(nullptr, ring);
    EXPECT_NE(nullptr, dynamic_cast<StationRotatingRing*>(ring));
    EXPECT_EQ(45, ring->GetExactType());
    EXPECT_DOUBLE_EQ(2.0, ring->GetScale());
    EXPECT_EQ(Vector3d<double>(0, 0, 25), ring->GetLocalPosition());
    // Station (10, 2, 2) and ring (4, 4, 6): (10, 4, 6), turned 90 degrees
    // about z: (4, 10, 6).
    const Vector3d<double> half = (station->GetRightExtent() - station->GetLeftExtent()) * 0.5;
    // Before the turn each axis takes the larger reach, such as 6 over 2 on z; the ring's offset
    // of 25 is not added. The quarter turn then swaps x and y.
    EXPECT_NEAR(4.0, half.x, 1e-9);
    EXPECT_NEAR(10.0, half.y, 1e-9);
    EXPECT_NEAR(6.0, half.z, 1e-9);
}

TEST_F(PlanetAndStationTest, ARingTurnsByItsSpinEachCycleWithinTheLimit) {
    OrbitalStation* station = MakeStation(44);
    auto* ring = static_cast<MoveableThing*>(station->GetFirstComponent());
    EXPECT_DOUBLE_EQ(1.5, ring->GetAngularVelocity().z);
    const Vector3d<double> before = ring->GetLocalTransform().XAxis();
    station->Update();
    const Vector3d<double> after = ring->GetLocalTransform().XAxis();
    // Local axes are compared, so a turn of the station itself would not count; the fabs below
    // leaves the ring's direction open.
    const double turned = std::atan2(after.y, after.x) - std::atan2(before.y, before.x);
    EXPECT_NEAR(1.5, std::fabs(turned) * 180.0 / M_PI, 1e-6);

    StationRotatingRingInitialState fast;
    fast.exactType = 43;
    fast.scale = 1.0;
    // Counts on from the base that MakeStation set. This ring rides on no station, so the test
    // owns it.
    fast.objectId = ObjectArray::NextComponentId();
    std::unique_ptr<AbstractThing> limited(ObjectDatabase::CreateClassInstance(STATION_RING_CLASS, &fast));
    EXPECT_DOUBLE_EQ(22.5, static_cast<MoveableThing*>(limited.get())->GetAngularVelocity().z);
}

TEST_F(PlanetAndStationTest, AStationAndItsRingReadBackEqual) {
    OrbitalStation* station = MakeStation(44);
    DataBuffer buffer;
    station->Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<AbstractThing> read(ObjectDatabase::ReadClassInstance(&buffer));
    EXPECT_TRUE(buffer.IsReadDone());
    auto* back = dynamic_cast<OrbitalStation*>(read.get());
    ASSERT_NE(nullptr, back);
    ASSERT_NE(nullptr, dynamic_cast<StationRotatingRing*>(back->GetFirstComponent()));
    // (A thing read back leaves its region links behind: its own record
    // and the ring's are what must come back whole, read after read.)
    DataBuffer again;
    back->Write(&again);
    again.BeginRead();
    std::unique_ptr<AbstractThing> second(ObjectDatabase::ReadClassInstance(&again));
    DataBuffer third;
    second->Write(&third);
    // Must hold before the bytes are compared, or the comparison could run past the end of the
    // shorter record.
    ASSERT_EQ(again.StoredDataSize(), third.StoredDataSize());
    EXPECT_EQ(0, std::memcmp(again.Data(), third.Data(), again.StoredDataSize()));
    // The first record is compared by size alone, because the region links are not kept by the
    // thing read back.
    EXPECT_EQ(buffer.StoredDataSize(), again.StoredDataSize());
}

TEST_F(PlanetAndStationTest, APlanetAndAStationWithItsRingReachTheRegionsFramePacket) {
    Planet* planet = MakePlanet(REGION);
    OrbitalStation* station = MakeStation(44);
    ASSERT_NE(nullptr, planet);
    ASSERT_NE(nullptr, station);
    const std::vector<PacketThing> things = ThingsInPacket(Region());
    EXPECT_EQ(std::vector<int32_t>{PLANET_EXACT_TYPE}, RecordsOf(things, planet->GetId()));
    // Both records come under the station's id, its own first and then the ring's.
    EXPECT_EQ((std::vector<int32_t>{44, 45}), RecordsOf(things, station->GetId())) << "the ring rides on the station";
}
