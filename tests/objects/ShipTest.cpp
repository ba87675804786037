// Ships and their definitions: the pilots' controllers, the components a
// fighter is built with, the record with its gun placements, the turrets'
// commands, and the definition record with its checked counts and classes.
#include <gtest/gtest.h>

#include "foundation/RecordImage.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/objects/ShipWorld.h"

namespace {

// Adds nothing to ShipWorld. It gives the tests below a suite name of their own, and googletest
// builds a fresh fixture for each TEST_F, so what one test changes in a definition or a universe
// does not reach the next.
class ShipTest : public ShipWorld {};

} // namespace

TEST_F(ShipTest, EveryShipHasItsComputerPilotAndAPlayersShipThePlayersControllerOnTop) {
    // Each row is one fighter: the program that makes it, its kind of pilot, the universe whose
    // copy is examined, and the controller classes expected, the topmost first. The computer's
    // controller closes every chain, also under a player's.
    const struct {
        int maker;
        uint32_t pilot;
        int universe;
        std::vector<int> chain;
    } cases[] = {
        // The player's own universe in the player's own program flies it.
        {0, HUMAN_PILOT, 0, {HUMAN_FIGHTER_CONTROLLER_CLASS, AI_FIGHTER_CONTROLLER_CLASS}},
        {0, HUMAN_PILOT, 1, {REMOTE_FIGHTER_CONTROLLER_CLASS, AI_FIGHTER_CONTROLLER_CLASS}},
        // Another player's ship is remote everywhere in this program.
        {1, HUMAN_PILOT, 0, {REMOTE_FIGHTER_CONTROLLER_CLASS, AI_FIGHTER_CONTROLLER_CLASS}},
        {1, HUMAN_PILOT, 1, {REMOTE_FIGHTER_CONTROLLER_CLASS, AI_FIGHTER_CONTROLLER_CLASS}},
        {0, COMPUTER_PILOT, 0, {AI_FIGHTER_CONTROLLER_CLASS}},
        {1, COMPUTER_PILOT, 1, {AI_FIGHTER_CONTROLLER_CLASS}},
    };
    // One game serves all the rows, so the fighters add up. The universe of a row only picks which
    // copy is looked at.
    for (const auto& c : cases) {
        const ObjId id = MakeFighter(c.maker, c.pilot, V(100.0 * c.maker, 0, 0));
        Ship* ship = In(c.universe, id);
        ASSERT_NE(nullptr, ship);
        EXPECT_EQ(c.chain, Chain(*ship)) << "made by " << c.maker << " in universe " << c.universe;
        // The answer hangs on the pilot alone: a player's ship made by program 1 counts as flown
        // by a player although its controller here is the remote one.
        EXPECT_EQ(c.pilot == HUMAN_PILOT, ship->IsFlownByPlayer());
    }
    // Pilot 0 is refused.
    game.world().SetCurrentUniverse(0);
    // The prototype is called directly here, so the test itself draws the object id for the record
    // from the current universe.
    FighterInitialState none = ShipState(FIGHTER, INVALID_PILOT);
    none.objectId = game.Universe(0).GetExternalId();
    // The text is the asserted condition as its source spells it, so rewording that condition
    // means changing it here too.
    EXPECT_ASSERTION(fighterPrototype.CreateFromInitialState(&none), "info->pilot != INVALID_PILOT");
    game.world().ClearCurrentUniverse();
}

TEST_F(ShipTest, AFighterBuiltFromItsRecordGetsItsComponentsInEveryUniverse) {
    const ObjId id = MakeFighter(0, COMPUTER_PILOT, V(10, 0, 0));
    for (int u = 0; u < 2; ++u) {
        game.world().SetCurrentUniverse(u);
        Fighter* f = In<Fighter>(u, id);
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(REGION, f->GetSpaceRegionId());
        EXPECT_EQ(ObjId(632), f->GetSquadronId());
        EXPECT_EQ(Ship::RESERVED_WORD, f->GetReservedWord());
        EXPECT_TRUE(f->IsHelmEnabled());
        EXPECT_TRUE(f->IsShip());
        std::vector<V> places;
        std::vector<unsigned> parts;
        // Walks the sibling chain, so the parts and places collected below also pin the order in
        // which the components were attached.
        for (MoveableThing* c = f->GetFirstComponent(); c; c = c->GetNextComponent()) {
            EXPECT_EQ(COMPONENT, c->GetExactType());
            // Value() is shared by the ship and both its components; only ComponentId() tells them
            // apart.
            EXPECT_EQ(id.Value(), c->GetId().Value());
            EXPECT_EQ(f, c->GetParent());
            parts.push_back(c->GetId().ComponentId());
            places.push_back(c->GetLocalPosition());
            // The spin, each part limited to 22.5 degrees a cycle.
            EXPECT_TRUE(c->GetAngularVelocity() == V(1, 22.5, -2));
        }
        // Both universes are held to the same literal list. Ids numbered on from one universe to
        // the next would give something like 3 and 4 in the second and fail.
        EXPECT_EQ((std::vector<unsigned>{1, 2}), parts) << "the same component ids in every universe";
        // Stops the test here when a component is lacking, since the next lines index the vector.
        ASSERT_EQ(2u, places.size());
        EXPECT_TRUE(places[0] == V(0, 1, 0));
        EXPECT_TRUE(places[1] == V(0, 0, -2));
    }
    game.world().ClearCurrentUniverse();
    // Once the cycle has placed them, the components sit at their places.
    ASSERT_TRUE(game.RunCycle());
    game.world().SetCurrentUniverse(0);
    Fighter* f = In<Fighter>(0, id);
    // Taking the ship's position away leaves the offset alone, so the check does not depend on
    // where the ship is after the cycle. The offset must equal the local place (0, 1, 0), up to
    // the rounding of the subtraction.
    const V first = f->GetFirstComponent()->GetWorldPosition().Translation() - f->GetPosition();
    EXPECT_NEAR(0.0, first.x, 1e-9);
    EXPECT_NEAR(1.0, first.y, 1e-9);
    EXPECT_NEAR(0.0, first.z, 1e-9);
    game.world().ClearCurrentUniverse();

    // A fighter whose record keeps it out of the universe (a carrier's) has
    // its components but is in no region.
    game.world().SetCurrentUniverse(0);
    FighterInitialState held = ShipState(FIGHTER, COMPUTER_PILOT, V(0, 0, 0), false);
    held.objectId = game.Universe(0).GetExternalId();
    // The base id has to be in place before the creation, because the components are built within
    // that same call.
    ObjectArray::SetBaseComponentId(held.objectId);
    // No universe holds this ship, so the test owns it and the pointer frees it.
    std::unique_ptr<AbstractThing> carried(fighterPrototype.CreateFromInitialState(&held));
    auto* fighterCarried = dynamic_cast<Fighter*>(carried.get());
    ASSERT_NE(nullptr, fighterCarried);
    EXPECT_NE(nullptr, fighterCarried->GetFirstComponent());
    // The id was handed out, but nothing is entered under it.
    EXPECT_FALSE(game.Universe(0).IsValid(held.objectId));
    game.world().ClearCurrentUniverse();
}

TEST_F(ShipTest, ApplyingTheDefinitionSetsTheExtentsFromTheScaledSize) {
    // Half size 2 at scale 1: the box reaches 2 each way.
    const ObjId id = Create(0, ShipState<ShipInitialState>(PLAIN_SHIP, COMPUTER_PILOT, V(10, 0, 0)));
    Ship* ship = In(0, id);
    ASSERT_NE(nullptr, ship);
    // The extents are corners in world coordinates, not offsets from the ship: x runs from 10 - 2
    // = 8 to 10 + 2 = 12, and y and z from -2 to 2.
    EXPECT_TRUE(ship->GetLeftExtent() == V(8, -2, -2));
    EXPECT_TRUE(ship->GetRightExtent() == V(12, 2, 2));
}

// One call gives two kinds of number, a class for the plain ship and an exact type for the
// fighter, so a caller must know which ship it holds before comparing the answer.
TEST_F(ShipTest, AShipAnswersItsDefinitionsClassTypeAndAFighterItsExactType) {
    const ObjId plain = Create(0, ShipState<ShipInitialState>(PLAIN_SHIP, COMPUTER_PILOT));
    const ObjId other = MakeFighter(0, COMPUTER_PILOT, V(50, 0, 0), OTHER_FIGHTER);
    game.world().SetCurrentUniverse(0);
    EXPECT_EQ(TRANSPORT_SHIP_CLASS, In(0, plain)->GetShipClassType());
    EXPECT_EQ(OTHER_FIGHTER, In(0, other)->GetShipClassType());
    game.world().ClearCurrentUniverse();
}

TEST_F(ShipTest, TheRecordCarriesTheGunPlacementsInListOrderAndReadsThemBack) {
    const ObjId id = MakeFighter(0, COMPUTER_PILOT);
    game.world().SetCurrentUniverse(0);
    Ship* ship = In(0, id);
    // Kept in the order of adding, which is the order expected back from the record.
    std::vector<ObjId> placed;
    for (int i = 0; i < 3; ++i)
        placed.push_back(AddTurret(ship, 10 + i)->GetId());
    EXPECT_EQ(3, ship->GetNumGunPlacements());

    DataBuffer buffer;
    ship->Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<AbstractThing> read(ObjectDatabase::ReadClassInstance(&buffer));
    // Holds only when the reader takes exactly what the writer put in, so a field added to just
    // one of the two shows up here.
    EXPECT_TRUE(buffer.IsReadDone());
    auto* back = dynamic_cast<Fighter*>(read.get());
    ASSERT_NE(nullptr, back);
    std::vector<ObjId> listed;
    Table<ObjId>& list = back->GetGunPlacementList();
    // Index 0 is the end mark of the list and never an item.
    for (uint16_t at = list.GetFirst(); at != 0; at = list.GetNext(at))
        listed.push_back(list.GetItem(at));
    EXPECT_EQ(placed, listed);
    EXPECT_EQ(ObjId(632), back->GetSquadronId());
    // A copy keeps its turrets under their ids, and the list with them.
    std::unique_ptr<AbstractThing> copy(ship->Clone());
    auto* copied = dynamic_cast<Ship*>(copy.get());
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ(3, copied->GetNumGunPlacements());
    // The ids are those of the original's turrets, looked up in the copy's own components.
    for (const ObjId& turretId : placed) {
        LocationThing* found = nullptr;
        EXPECT_TRUE(copied->FindComponent(turretId, &found));
        EXPECT_NE(nullptr, dynamic_cast<Turret*>(found));
    }
    game.world().ClearCurrentUniverse();
}

TEST_F(ShipTest, ARecordThatListsMoreThan24GunPlacementsIsRefused) {
    const ObjId id = MakeFighter(0, COMPUTER_PILOT);
    game.world().SetCurrentUniverse(0);
    Ship* ship = In(0, id);
    DataBuffer good;
    ship->Write(&good);
    // The count is the item before the end; its value is the record's
    // third-last item when the list is empty: squadron, reserved, count.
    std::vector<unsigned char> bytes(good.Data(), good.Data() + good.StoredDataSize());
    // No turret was added, so nothing follows the 16-bit count and it fills the last two bytes of
    // the record.
    const size_t countAt = bytes.size() - 2;
    // 25 is the first count past the limit. 60000 would be -5536 if taken as a signed 16-bit
    // number and would then slip under a plain "at most 24" check.
    for (uint16_t count : {uint16_t(25), uint16_t(60000)}) {
        // Each round spoils a fresh copy, so the count is the only thing wrong with it.
        std::vector<unsigned char> bad = bytes;
        std::memcpy(&bad[countAt], &count, 2);
        DataBuffer input(bad.data(), unsigned(bad.size()));
        input.BeginRead();
        try {
            std::unique_ptr<AbstractThing> read(ObjectDatabase::ReadClassInstance(&input));
            ADD_FAILURE() << count << " placements were accepted";
        } catch (const DataBufferError& error) {
            // The text matters as much as the type: no placements follow the count, so a reader
            // that believed it could also fail for want of data, and that error must not pass for
            // the refusal.
            EXPECT_NE(std::string::npos, std::string(error.what()).find("at most 24")) << error.what();
        }
    }
    game.world().ClearCurrentUniverse();
}

TEST_F(ShipTest, TurretCommandsReachEveryPlacementAndAResetDropsTheGoneOnes) {
    const ObjId id = MakeFighter(0, COMPUTER_PILOT);
    const ObjId target = MakeFighter(0, COMPUTER_PILOT, V(500, 0, 0));
    game.world().SetCurrentUniverse(0);
    Ship* ship = In(0, id);
    EXPECT_FALSE(ship->ResetTurrets()) << "no placements: nothing to reset";
    ship->SetTurretsTarget(target); // does nothing without placements
    // Unlike the reset and the target, a fire command demands at least one placement and asserts
    // on an empty list.
    EXPECT_ASSERTION(ship->TurretsTrackAndFire(), "gunPlacementList.GetSize()");

    std::vector<Turret*> turrets;
    for (int i = 0; i < 3; ++i)
        turrets.push_back(AddTurret(ship, 10 + i));
    const struct {
        void (Ship::*command)();
        uint32_t state;
    } commands[] = {
        {&Ship::TurretsTrackOnly, TURRET_TRACK_ONLY},
        {&Ship::TurretsStandDown, TURRET_STAND_DOWN},
        {&Ship::TurretsTrackAndFire, TURRET_TRACK_AND_FIRE},
        {&Ship::TurretsFireAtWill, 1}, // the commanders' names go by value
        {&Ship::TurretsFireAtTarget, 2},
        {&Ship::TurretsHoldFire, 0},
    };
    // Every command must reach all three turrets, not just the first of the list.
    for (const auto& c : commands) {
        (ship->*c.command)();
        for (Turret* t : turrets)
            EXPECT_EQ(c.state, t->GetFireState());
    }
    ship->SetTurretsTarget(target);
    for (Turret* t : turrets)
        EXPECT_EQ(target, t->GetTargetId());
    // The second turret goes; a reset drops it and still resets the third.
    const ObjId gone = turrets[1]->GetId();
    // The id was taken beforehand, and turrets[1] is not used again once its turret is destroyed;
    // the loop below names the other two.
    ASSERT_TRUE(ship->DestroyComponent(gone));
    EXPECT_TRUE(ship->ResetTurrets());
    EXPECT_EQ(2, ship->GetNumGunPlacements());
    for (Turret* t : {turrets[0], turrets[2]}) {
        // All turrets were given a target above, so a null id here is the work of the reset.
        EXPECT_TRUE(t->GetTargetId().IsNull());
        EXPECT_EQ(uint32_t(TURRET_STAND_DOWN), t->GetFireState());
    }
    game.world().ClearCurrentUniverse();
}

// ---- The definition. ----

TEST(ShipDefinition, ANewDefinitionHasTheDefaultsAndRecordSizesAreTheFilesOwn) {
    // Declared first and so destroyed last: the sandbox outlives every definition made in the
    // test.
    ObjectDatabaseSandbox sandbox;
    PlainShipDefinition def(40, 1);
    // The sizes stand as plain numbers so that a field added to or dropped from a record fails
    // here. The fighter's record, for one, is 88 bytes longer than the plain ship's 12832.
    EXPECT_EQ(12832u, def.GetSize());
    EXPECT_EQ(0, def.numGunPlacements);
    EXPECT_EQ(0, def.numComponents);
    // The counts are 0, yet the defaults must fill every slot of the tables.
    for (const GunPlacement& p : def.gunPlacements) {
        EXPECT_EQ(23, p.placementType);
        EXPECT_TRUE(p.orientation == Vector3d<double>(0, 0, 0));
    }
    for (const ComponentPlacement& c : def.components)
        EXPECT_EQ(29, c.componentType);
    for (int sound : def.cockpitSounds)
        EXPECT_EQ(-1, sound);
    ShipComponentDefinition component(29, 2);
    EXPECT_EQ(8264u, component.GetSize());
    FighterDefinition fighter(34, 3);
    EXPECT_EQ(12920u, fighter.GetSize());
    EXPECT_EQ(35, fighter.podType);
    EXPECT_EQ(36, fighter.baseType);
    FighterPieceDefinition piece(35, 4);
    EXPECT_EQ(12928u, piece.GetSize());
}

TEST(ShipDefinition, ARecordCopiesEveryPlacementWhateverTheCountsSayAndPrepareMakesAShip) {
    ObjectDatabaseSandbox sandbox;
    PlainShipDefinition written(40, 1);
    // The counts stay below the slots filled in: gun slots 0 to 23 and component slot 3 get
    // values, so a copy that stopped at the counts would lose most of them.
    written.numGunPlacements = 2;
    written.numComponents = 1;
    written.offsetVector = Vector3d<double>(1, 2, 3);
    // The values follow the index, so a slot copied to the wrong place is noticed: slot 23 holds
    // type 123 and angles (23, -23, 0.5).
    for (int i = 0; i < ShipDefinition::MAX_GUN_PLACEMENTS; ++i) {
        written.gunPlacements[i].placementType = 100 + i;
        written.gunPlacements[i].gunMinAngles = Vector3d<double>(i, -i, 0.5);
        written.gunPlacements[i].reserved = i;
    }
    written.components[3] = {124, Vector3d<double>(0, 0, 9)};
    written.cockpitSounds[0] = 7;
    written.cockpitSounds[3] = 11;
    written.mass = 3.0;
    RecordImage image(written.GetSize());
    RecordWriter writer = image.Writer();
    written.WriteRecord(writer);
    EXPECT_EQ(2, image.Reader().Get<int32_t>(ShipDefinition::OFFSET_NUM_GUN_PLACEMENTS));
    // Read straight from the image, without CopyFrom, so that an error made alike in writing and
    // reading cannot hide. A placement takes 184 bytes, which puts slot 23 at 23 * 184 = 4232
    // bytes into the table.
    EXPECT_EQ(123, image.Reader().Get<int32_t>(ShipDefinition::OFFSET_GUN_PLACEMENTS + 23 * 184));

    PlainShipDefinition read(41, 1);
    read.CopyFrom(image.Reader());
    EXPECT_EQ(2, read.numGunPlacements);
    EXPECT_EQ(123, read.gunPlacements[23].placementType) << "all 24 are copied";
    EXPECT_TRUE(read.gunPlacements[23].gunMinAngles == Vector3d<double>(23, -23, 0.5));
    EXPECT_EQ(23, read.gunPlacements[23].reserved);
    EXPECT_EQ(124, read.components[3].componentType);
    EXPECT_TRUE(read.offsetVector == Vector3d<double>(1, 2, 3));
    // The named sounds are indices into cockpitSounds: slot 0 was given 7 and slot 3 was given 11.
    EXPECT_EQ(7, read.GetCockpitSound(ShipDefinition::COCKPIT_SOUND));
    EXPECT_EQ(11, read.GetCockpitSound(ShipDefinition::TARGET_WARNING_SOUND));
    // Cleared first, so that the true found below can only come from Prepare.
    read.isShip = false;
    read.damagePoints = 1.0;
    read.Prepare();
    EXPECT_TRUE(read.isShip) << "a ship is a ship whatever the file says";
}

TEST(ShipDefinition, CountsBeyondTheirTablesStopTheStartNamingTheType) {
    const struct {
        unsigned offset;
        int32_t count;
        const char* says;
    } cases[] = {
        {ShipDefinition::OFFSET_NUM_GUN_PLACEMENTS, 25, "exact type 40 lists 25 gun placements, at most 24"},
        {ShipDefinition::OFFSET_NUM_GUN_PLACEMENTS, -1, "lists -1 gun placements"},
        {ShipDefinition::OFFSET_NUM_COMPONENTS, 5, "exact type 42 lists 5 components, at most 4"},
    };
    ObjectDatabaseSandbox sandbox;
    // The type goes up by one per row, 40, 41, 42, and the messages expected above name it; moving
    // or adding a row shifts those numbers.
    int type = 40;
    for (const auto& c : cases) {
        PlainShipDefinition def(type++, 1);
        RecordImage image(def.GetSize());
        RecordWriter writer = image.Writer();
        def.WriteRecord(writer);
        // Overwrites one count in an otherwise valid record, so the message can only be about that
        // count.
        writer.Put<int32_t>(c.offset, c.count);
        EXPECT_FATAL(def.CopyFrom(image.Reader()), c.says);
    }
}

TEST_F(ShipTest, ADefinitionOfTheWrongClassIsRefusedWithTheTypeNamed) {
    EXPECT_FATAL(ShipDefinitionOf(NOT_A_COMPONENT), "The definition of exact type 57 is not a ShipDefinition");
    EXPECT_FATAL(ShipDefinitionOf(141), "exact type 141 is not a ShipDefinition"); // no definition at all
    // A negative type must end in the same message, sign included, and not be used as an index.
    EXPECT_FATAL(ShipDefinitionOf(-3), "exact type -3 is not a ShipDefinition");
    // A fighter whose definition lists a component of another class.
    fighter.components[1].componentType = NOT_A_COMPONENT;
    game.world().SetCurrentUniverse(0);
    FighterInitialState state = ShipState(FIGHTER, COMPUTER_PILOT);
    state.objectId = game.Universe(0).GetExternalId();
    state.addToUniverse = 0;
    // The creation is expected to fail before it returns; the delete frees the ship should it come
    // back after all.
    EXPECT_FATAL(delete fighterPrototype.CreateFromInitialState(&state),
                 "exact type 57 is not a ShipComponentDefinition");
    // A fighter record of a type whose definition is no fighter's.
    state.exactType = PLAIN_SHIP;
    // The component spoiled above is still listed in the fighter's definition, but the type now
    // leads to the plain ship's definition, whose class is what gets refused.
    EXPECT_FATAL(delete fighterPrototype.CreateFromInitialState(&state),
                 "exact type 40 is not a FighterDefinition");
    game.world().ClearCurrentUniverse();
}
