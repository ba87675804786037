/*
 * Runs actions against a small world and checks what they do to it, or that they leave it alone. A
 * test makes things registered under their ids, builds an action naming those ids, and calls
 * Execute, which finds the things in the universe and returns whether the action took effect. A
 * last test ties together two sets of names for the turret states.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/SendableActions.h"
#include "sim/TurretFireState.h"
#include "sim/WeaponControls.h"
#include "world/ObjectDefinition.h"
#include "tests/world/LocatedWorld.h"

namespace {

// A mover that logs what the helm asks of its weapon set.
class ArmedMover : public TestMover {
public:
    using TestMover::TestMover;
    void SetPrimaryFiring(bool firing) override { log.push_back(firing ? "primary on" : "primary off"); }
    void SetSecondaryFiring(bool firing) override { log.push_back(firing ? "secondary on" : "secondary off"); }
    void NextPrimaryWeapon() override { log.push_back("next primary"); }
    void PreviousPrimaryWeapon() override { log.push_back("previous primary"); }
    void NextSecondaryWeapon() override { log.push_back("next secondary"); }
    void PreviousSecondaryWeapon() override { log.push_back("previous secondary"); }

    std::vector<std::string> log;
};

constexpr int COMMANDER_TYPE = 130;

class SendableActionsWorldTest : public LocatedWorld {
protected:
    SendableActionsWorldTest() {
        // commanderDef is already built when this body runs, since members are initialised first.
        // Its subordinate class admits the movers and keeps commanders out, which the second test
        // relies on.
        commanderDef.subordinateClass = SHIP_COMPONENT_CLASS;
        Universe().CreateRegions();
    }
    TestCommander* Commander() {
        NonLocationInitialState state;
        state.exactType = COMMANDER_TYPE;
        state.objectId = Universe().GetExternalId();
        auto* commander = new TestCommander(INVALID_CLASS_TYPE, &state);
        Universe().AddNonLocationObject(commander);
        return commander;
    }
    ArmedMover* Armed() {
        MoveableInitialState state;
        state.exactType = TypeOf(OBB_COLLISION);
        state.objectId = Universe().GetExternalId();
        state.spaceRegionId = REGION;
        auto* ship = new ArmedMover(&state);
        // The fixture keeps the ship, and the universe gets a pointer under its id, which Execute
        // needs to find it. Nothing here puts the ship on the region's lists.
        things.emplace_back(ship);
        Universe().AddLocationPointer(ship->GetId(), ship);
        return ship;
    }

    SuperiorDefinition commanderDef{COMMANDER_TYPE, 99};
};

} // namespace

TEST_F(SendableActionsWorldTest, TheHelmsSwitchesFireAndItsSelectorsChooseWeapons) {
    ArmedMover* ship = Armed();
    // Weapon choice comes before firing, and both firing calls are made even when the switches are
    // off. In the first row, an ordinary ship control, the selectors of 1 and 1 have no effect. In
    // a player's helm 1 means next for either set, while the rows step back with 2 for the primary
    // and 3 for the secondary.
    const struct {
        bool player;
        int primarySelect, secondarySelect;
        bool fire, fireSecond;
        std::vector<std::string> log;
    } cases[] = {
        {false, 1, 1, true, false, {"primary on", "secondary off"}},
        {true, 0, 0, false, true, {"primary off", "secondary on"}},
        {true, 1, 3, true, true, {"next primary", "previous secondary", "primary on", "secondary on"}},
        {true, 2, 1, false, false, {"previous primary", "next secondary", "primary off", "secondary off"}},
    };
    for (const auto& c : cases) {
        Helm helm;
        helm.SetSwitch(c.fire);
        helm.SetSecondSwitch(c.fireSecond);
        helm.SetPrimaryWeaponSelect(c.primarySelect);
        helm.SetSecondaryWeaponSelect(c.secondarySelect);
        ship->log.clear();
        if (c.player)
            EXPECT_TRUE(PlayerShipControlAction(PlayerShipControlInfo(ship->GetId(), helm)).Execute(&Universe()));
        else
            EXPECT_TRUE(ShipControlAction(ShipControlInfo(ship->GetId(), helm)).Execute(&Universe()));
        EXPECT_EQ(c.log, ship->log) << c.primarySelect << c.secondarySelect;
    }
}

TEST_F(SendableActionsWorldTest, RecordsNamingTheWrongKindOfThingDoNothing) {
    TestMover* ship = Make(OBB_COLLISION, Vector3d<double>(0, 0, 0));
    TestCommander* commander = Commander();
    TestCommander* other = Commander();

    // Nobody pilots a thing whose definition names no controller class.
    EXPECT_FALSE(ChangeShipAction(ChangeShipInfo(ship->GetId())).Execute(&Universe()));
    // Returning false is not enough: the ship must also be left without a controller.
    EXPECT_EQ(nullptr, ship->GetMyController());
    // Nor a region's list end, which has no definition at all.
    EXPECT_FALSE(ChangeShipAction(ChangeShipInfo(Region().GetHead().GetId())).Execute(&Universe()));
    // A verify or game-event record may name a commander, which has no place.
    VerifyObjectAction verify{VerifyObjectInfo(ship)};
    // The record is built from the ship and then renamed, so the commander's id is what stops it.
    verify.objectId = commander->GetId();
    EXPECT_FALSE(verify.Execute(&Universe()));
    GameEventActionInfo event(SENDABLE_GAME_EVENT_ACTION_TYPE, ship->GetId(), commander->GetId(),
                              new TargetChangeEvent(ship->GetId(), true));
    EXPECT_FALSE(SendableGameEventAction(event).Execute(&Universe()));

    // A commander may not serve under a commander of this kind.
    EXPECT_FALSE(AddSubordinateAction(AddSubordinateInfo(commander->GetId(), other->GetId())).Execute(&Universe()));
    EXPECT_EQ(0, commander->GetNumSubordinates());
    // The table keeps the thing's own id, whatever component bits the record
    // carried; moving to another commander leaves the first.
    const ObjId withComponentBits(ship->GetId().Value(), 16);
    EXPECT_TRUE(AddSubordinateAction(AddSubordinateInfo(commander->GetId(), withComponentBits)).Execute(&Universe()));
    EXPECT_EQ(ship->GetId(), commander->GetSubordinateId(0));
    // The full word is compared as well, so that component bits left over from the record would
    // show.
    EXPECT_EQ(ship->GetId().Word(), commander->GetSubordinateId(0).Word());
    EXPECT_TRUE(AddSubordinateAction(AddSubordinateInfo(other->GetId(), ship->GetId())).Execute(&Universe()));
    EXPECT_EQ(0, commander->GetNumSubordinates());
    // The move is checked from both ends: the first commander's table is empty, and the ship names
    // the second as its superior, at index 0 of that table.
    EXPECT_EQ(other->GetId(), ship->GetSuperiorId());
    EXPECT_EQ(0, ship->GetSubordinateIndex());
}

TEST(TurretFireStateTest, BothSetsOfNamesNameTheSameStates) {
    // Each pair shares a number, so a switch over the state may use just one name of a pair; both
    // would be a duplicate case. The static_asserts stop the build if a number moves.
    static_assert(TURRET_HOLD_FIRE == TURRET_TRACK_AND_FIRE && TURRET_HOLD_FIRE == 0);
    static_assert(TURRET_FIRE_AT_WILL == TURRET_TRACK_ONLY && TURRET_FIRE_AT_WILL == 1);
    static_assert(TURRET_FIRE_AT_TARGET == TURRET_STAND_DOWN && TURRET_FIRE_AT_TARGET == 2);
    EXPECT_EQ(3u, uint32_t(TURRET_IDLE));
}
