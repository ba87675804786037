// Fighters in a game: the pieces an ejection leaves, the cockpit record of
// the local player's ship and the queries about it, a ship's death for its
// player and commander, and ships saved and copied with their universe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "command/Report.h"
#include "foundation/ApplicationSettings.h"
#include "foundation/CockpitInfo.h"
#include "foundation/GenericInputEvent.h"
#include "foundation/GenericInputEventId.h"
#include "foundation/Trace.h"
#include "objects/Explosion.h"
#include "objects/FireDatabase.h"
#include "tests/fakes/TempDirectory.h"
#include "sim/GameEvent.h"
#include "sim/PlayerNotices.h"
#include "sim/SendableActions.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/objects/ShipWorld.h"
#include "world/MeridanePlayer.h"
#include "world/GeneratedContent.h"
#include "world/ObjectArray.h"

namespace {

// Keeps the types of the actions the game asked for (and frees what their
// records hand over).
class NotedAction : public InternalAction {
public:
    explicit NotedAction(ActionType type) : InternalAction(type) {}
    explicit NotedAction(const ActionInfo& info) : InternalAction(info) {}
    Action* Create(const ActionInfo& info) const override {
        noted.push_back(info.type);
        if (const auto* report = dynamic_cast<const SendReportInfo*>(&info)) {
            reportedTo.push_back(report->toId);
            delete report->report;
        }
        return new NotedAction(ActionInfo(info.type));
    }
    int GetPlayerNum() const override { return 0; }
    bool Execute(PlayerUniverse*) override { return true; }
    static inline std::vector<int> noted;
    static inline std::vector<ObjId> reportedTo;
};

class FighterTest : public ShipWorld {
protected:
    FighterTest() {
        NotedAction::noted.clear();
        NotedAction::reportedTo.clear();
    }
    // Kills the ship in every universe, as damage does, by the killer.
    void KillEverywhere(const ObjId& id, const ObjId& killer) {
        for (int u = 0; u < 2; ++u) {
            game.world().SetCurrentUniverse(u);
            In(u, id)->Kill(int(killer.Word()));
        }
        game.world().ClearCurrentUniverse();
    }
    // The fighter's type as one whose pilot can eject: a pod and a base piece.
    void LetTheFighterEject() {
        fighter.ejectFlag = 1;
        fighter.podType = POD;
        fighter.baseType = BASE_PIECE;
    }
    // In both universes the ejection's pieces stand under `base` and `pod`,
    // partners, and the player flies the pod.
    void ExpectThePiecesInBoth(const ObjId& base, const ObjId& pod) {
        for (int u = 0; u < 2; ++u) {
            ASSERT_NE(nullptr, In<FighterPiece>(u, base)) << "universe " << u;
            ASSERT_NE(nullptr, In<FighterPiece>(u, pod)) << "universe " << u;
            EXPECT_EQ(pod, In<FighterPiece>(u, base)->GetPartnerId()) << "universe " << u;
            ObjId flown;
            ASSERT_TRUE(game.Universe(u).GetPlayer(0).GetPlayerShipId(&flown));
            EXPECT_EQ(pod, flown) << "universe " << u;
        }
    }
    // Runs an action in both universes, as every program does.
    void RunInBoth(Action& action) {
        for (int u = 0; u < 2; ++u) {
            game.world().SetCurrentUniverse(u);
            action.Run(&game.Universe(u));
        }
        game.world().ClearCurrentUniverse();
    }
    CockpitInfo Cockpit() {
        CockpitInfo info;
        game.world().SelectLocalUniverse();
        cockpitWritten = game.world().WritePlayerShipData(&info);
        game.world().ClearCurrentUniverse();
        return info;
    }
    void Bind(const ObjId& id) {
        game.world().SetCurrentUniverse(0);
        game.Universe(0).SetPlayerShip(In(0, id));
        game.world().ClearCurrentUniverse();
    }

    NotedAction resurrectPrototype{RESURECT_PLAYER_ACTION_TYPE};
    NotedAction reportPrototype{SEND_REPORT_ACTION_TYPE};
    bool cockpitWritten = false;
};

} // namespace

TEST_F(FighterTest, AnEjectionsPiecesIgnoreEachOtherForTheirLifetimeAndTheBasePieceThenGoes) {
    game.world().SetCurrentUniverse(0);
    auto piece = [&](int type, const ObjId& partner) {
        FighterPieceInitialState state = ShipState<FighterPieceInitialState>(type, COMPUTER_PILOT);
        state.objectId = game.Universe(0).GetExternalId();
        state.partnerId = partner;
        state.addToUniverse = 0;
        return std::unique_ptr<FighterPiece>(
            static_cast<FighterPiece*>(piecePrototype.CreateFromInitialState(&state)));
    };
    auto base = piece(BASE_PIECE, nullId);
    auto pod = piece(POD, base->GetId());
    auto stranger = piece(POD, nullId);
    EXPECT_EQ(0, base->GetAge());
    EXPECT_TRUE(pod->CanCollideWith(stranger.get())) << "anything else collides at once";
    EXPECT_FALSE(pod->CanCollideWith(base.get())) << "not with its partner while young";

    // The destructions asked for so far.
    auto destroysAsked = [&] {
        int n = 0;
        ActionIterator list = TheMessenger().GetInternalActions(0, game.Universe(0).GameCycle() + 1);
        for (list.First(); !list.IsDone(); list.Next())
            n += list.CurrentAction().GetType() == DESTROY_OBJECT_ACTION_TYPE ? 1 : 0;
        return n;
    };
    int firstDestroyAge = -1;
    for (int cycle = 0; cycle < 20; ++cycle) {
        pod->Update();
        base->Update();
        EXPECT_EQ(pod->GetAge() >= 16, pod->CanCollideWith(base.get())) << "age " << pod->GetAge();
        const int before = destroysAsked();
        pod->Sample(); // the pod stays
        EXPECT_EQ(before, destroysAsked());
        base->Sample();
        if (firstDestroyAge < 0 && destroysAsked() > before)
            firstDestroyAge = base->GetAge();
    }
    EXPECT_EQ(16, firstDestroyAge) << "the base piece asks for its end at the first sample at age 16";

    // A piece written and read back keeps its partner and its age.
    DataBuffer buffer;
    pod->Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<AbstractThing> read(ObjectDatabase::ReadClassInstance(&buffer));
    auto* back = dynamic_cast<FighterPiece*>(read.get());
    ASSERT_NE(nullptr, back);
    EXPECT_TRUE(buffer.IsReadDone());
    EXPECT_EQ(base->GetId(), back->GetPartnerId());
    EXPECT_EQ(20, back->GetAge());
    FighterPieceInitialState state;
    back->GetInitialState(&state);
    EXPECT_EQ(base->GetId(), state.partnerId);
    static_cast<MultiMessenger&>(TheMessenger()).Reset();
    game.world().ClearCurrentUniverse();
}

TEST_F(FighterTest, TheCockpitRecordOfAFlyingFighter) {
    EXPECT_FALSE(Cockpit().targetType != -1);
    EXPECT_FALSE(cockpitWritten) << "no ship yet";
    const ObjId id = MakeFighter(0, HUMAN_PILOT, V(0, 0, 0));
    const ObjId target = MakeFighter(1, COMPUTER_PILOT, V(0, 0, 300), OTHER_FIGHTER);
    Bind(id);
    Ship* ship = In(0, id);
    ship->SetDamagePoints(50.0); // of 200
    ship->SetHelmSettings(0, 0, 0, -0.25);
    ship->SetLinearVelocity(V(3, 0, 5)); // maximum speed 10, flying along Z
    CockpitInfo info = Cockpit();
    EXPECT_TRUE(cockpitWritten);
    EXPECT_DOUBLE_EQ(0.25, info.hullFraction);
    EXPECT_DOUBLE_EQ(-0.25, info.throttle);
    EXPECT_DOUBLE_EQ(0.5, info.forwardSpeed);
    EXPECT_DOUBLE_EQ(0.0, info.weaponCharge) << "no weapon set";
    EXPECT_EQ(0, info.lockWarning);
    EXPECT_EQ(-1, info.targetType);
    EXPECT_DOUBLE_EQ(0.0, info.targetDistance);

    // A target at 300 and a ship holding a lock on the player.
    ControllerTargetingData targeting;
    targeting.currentTarget = target;
    targeting.currentTargetRange = 300.0;
    ship->SetTargetingData(&targeting);
    TargetLockEvent locked(true);
    ship->GetPhysicalController()->HandleGameEvent(&locked, target);
    // Backwards, faster than the ship may fly; hull gone.
    ship->SetLinearVelocity(V(0, 0, -30));
    ship->SetDamagePoints(-5.0);
    info = Cockpit();
    EXPECT_DOUBLE_EQ(0.0, info.hullFraction);
    EXPECT_DOUBLE_EQ(-1.0, info.forwardSpeed);
    EXPECT_EQ(1, info.lockWarning);
    EXPECT_EQ(OTHER_FIGHTER, info.targetType);
    EXPECT_DOUBLE_EQ(300.0, info.targetDistance);

    // Without a controller the target fields keep the record's first values.
    while (ship->GetMyController())
        ship->DeleteController();
    info = Cockpit();
    EXPECT_EQ(0, info.lockWarning);
    EXPECT_EQ(-1, info.targetType);
    EXPECT_DOUBLE_EQ(0.0, info.targetDistance);
}

// The player's ship carries the player's controller on top of its pilot:
// a hit is remembered by the pilot below, whichever controller is asked.
TEST_F(FighterTest, AHitOnThePlayersOwnShipIsRememberedByThePilotBelowItsController) {
    const ObjId id = MakeFighter(0, HUMAN_PILOT, V(0, 0, 0));
    const ObjId attacker = MakeFighter(1, HUMAN_PILOT, V(100, 0, 0));
    game.world().SetCurrentUniverse(0);
    Ship* ship = In(0, id);
    PhysicalController* outer = ship->GetPhysicalController();
    ASSERT_EQ(HUMAN_FIGHTER_CONTROLLER_CLASS, outer->GetClassType());
    ASSERT_NE(outer, outer->Data());
    ship->ApplyHit(attacker, 5.0f, 1, 0);
    EXPECT_TRUE(outer->Data()->WasAttacked());
    EXPECT_EQ(attacker, outer->Data()->GetLastAttacker());
    EXPECT_TRUE(outer->WasAttacked());
    EXPECT_EQ(attacker, outer->GetLastAttacker());
    outer->ClearAttacked();
    EXPECT_FALSE(outer->Data()->WasAttacked());
    ObjId target = attacker;
    EXPECT_TRUE(ship->GetControllerTarget(&target));
    EXPECT_TRUE(target.IsNull());
    EXPECT_FALSE(outer->IsTargetLocked());
    EXPECT_EQ(0, outer->GetNavigationMode());
    game.world().ClearCurrentUniverse();
}

// Every program runs the ejection: the fighter goes, a base piece stays at
// its base and the pod flies on, each with the fighter's damage and motion;
// the player's own program puts the player's controller on the pod.
TEST_F(FighterTest, APilotWhoEjectsLeavesABasePieceAndFliesOnInThePod) {
    ShipEjectAction ejectPrototype(SHIP_EJECT_ACTION_TYPE);
    LetTheFighterEject();
    fighter.podOffset = V(0, 1, 0);
    fighter.baseOffset = V(0, -1, 0);
    auto onASide = ShipState(FIGHTER, HUMAN_PILOT, V(10, 0, 0));
    onASide.raceType = 2;
    const ObjId id = Create(0, onASide);
    const ObjId other = MakeFighter(1, HUMAN_PILOT, V(500, 0, 0), OTHER_FIGHTER);
    for (int u = 0; u < 2; ++u) {
        In(u, id)->SetLinearVelocity(V(0, 0, 3));
        In(u, id)->SetDamagePoints(150.0);
    }
    const auto eject = [this](const ObjId& ship) {
        // Made where the person's input is handed over: in the ship owner's universe.
        game.world().SetCurrentUniverse(ship.GetPlayerNum());
        std::unique_ptr<Action> action(ObjectDatabase::CreateAction(SHIP_EJECT_ACTION_TYPE, ShipEjectInfo(ship)));
        RunInBoth(*action);
    };
    eject(other);
    EXPECT_NE(nullptr, In(0, other)) << "its definition forbids ejection";
    eject(id);
    // The program's debug lines tell the ejection in each universe, a line
    // each, the player's own program also that the player flies the pod.
    const std::string lines = "SHIPEJECT: " + std::to_string(id.Value()) + "\nSHIPEJECT PASS: " + std::to_string(id.Value()) + "\n";
    const std::string expected = lines + "SHIPEJECT: Human Controller\n" + lines;
    const std::string trace = RecentDebugTrace();
    EXPECT_EQ(expected, trace.substr(trace.size() - std::min(trace.size(), expected.size())));

    ObjId podId;
    ASSERT_TRUE(TheLocalPlayer().GetPlayerShipId(&podId)) << "the player flies the pod";
    ASSERT_NE(id, podId) << "the player flies the pod";
    for (int u = 0; u < 2; ++u) {
        EXPECT_EQ(nullptr, In(u, id)) << "universe " << u;
        auto* pod = In<FighterPiece>(u, podId);
        ASSERT_NE(nullptr, pod) << "universe " << u;
        auto* base = In<FighterPiece>(u, pod->GetPartnerId());
        ASSERT_NE(nullptr, base) << "universe " << u;
        EXPECT_EQ(podId, base->GetPartnerId());
        EXPECT_EQ(POD, pod->GetExactType());
        EXPECT_EQ(BASE_PIECE, base->GetExactType());
        EXPECT_TRUE(pod->GetPosition() == V(10, 1, 0));
        EXPECT_TRUE(base->GetPosition() == V(10, -1, 0));
        for (FighterPiece* piece : {pod, base}) {
            EXPECT_EQ(2, piece->GetRaceType()) << "the pieces are the pilot's side's, counted in its region";
            EXPECT_DOUBLE_EQ(150.0, piece->GetDamagePoints());
            EXPECT_TRUE(piece->GetLinearVelocity() == V(0, 0, 3));
        }
        EXPECT_DOUBLE_EQ(1.0, pod->GetThrottle());
        EXPECT_DOUBLE_EQ(0.0, base->GetThrottle());
        EXPECT_DOUBLE_EQ(1.0, base->GetScale());
        EXPECT_DOUBLE_EQ(In(u, other)->GetScale(), pod->GetScale());
    }
    EXPECT_EQ((std::vector<int>{HUMAN_FIGHTER_CONTROLLER_CLASS, AI_FIGHTER_CONTROLLER_CLASS}),
              Chain(*In(0, podId)));
    // Elsewhere the pod is flown as the player's fighter was there: by the
    // stand-in that takes the player's controls, and it is the player's ship.
    EXPECT_EQ((std::vector<int>{REMOTE_FIGHTER_CONTROLLER_CLASS, AI_FIGHTER_CONTROLLER_CLASS}),
              Chain(*In(1, podId)));
    ObjId podThere;
    ASSERT_TRUE(game.Universe(1).GetPlayer(0).GetPlayerShipId(&podThere));
    EXPECT_EQ(podId, podThere);
}

// End pressed while the player's fighter burns (the screen red, the player
// dead until the fighter flies again): a killed fighter has no pilot to
// eject, in no universe; the wreck stays as it was.
TEST_F(FighterTest, AKilledFighterEjectsNothing) {
    ShipEjectAction ejectPrototype(SHIP_EJECT_ACTION_TYPE);
    LetTheFighterEject();
    const ObjId id = MakeFighter(0, HUMAN_PILOT, V(10, 0, 0));
    game.world().SetCurrentUniverse(0);
    game.Universe(0).SetPlayerShip(In(0, id));
    game.world().ClearCurrentUniverse();
    const ObjId killer = MakeFighter(1, HUMAN_PILOT, V(500, 0, 0), OTHER_FIGHTER);
    KillEverywhere(id, killer);
    ASSERT_FALSE(game.Universe(0).GetOwnerPlayer().IsAlive());
    std::vector<int> things;
    for (int u = 0; u < 2; ++u)
        things.push_back(game.Universe(u).GetObjectCount());

    game.world().SetCurrentUniverse(0);
    std::unique_ptr<Action> action(ObjectDatabase::CreateAction(SHIP_EJECT_ACTION_TYPE, ShipEjectInfo(id)));
    RunInBoth(*action);
    for (int u = 0; u < 2; ++u) {
        EXPECT_NE(nullptr, In(u, id)) << "universe " << u;
        EXPECT_EQ(things[size_t(u)], game.Universe(u).GetObjectCount()) << "no pieces in universe " << u;
    }
    ObjId flown;
    ASSERT_TRUE(game.Universe(0).GetOwnerPlayer().GetPlayerShipId(&flown));
    EXPECT_EQ(id, flown) << "the player waits for a new fighter, not in a pod";
}

// Once the player's fighter is killed (it burns on for a while, the screen
// red, until a new one flies) no key acts on it: the jump key that answered
// says nothing, End that asked for the ejection asks for none.
TEST_F(FighterTest, AKilledFightersKeysDoNothing) {
    ShipEjectAction ejectPrototype(SHIP_EJECT_ACTION_TYPE);
    const ObjId id = MakeFighter(0, HUMAN_PILOT, V(10, 0, 0));
    Bind(id);
    // What the player's program queued for the next cycle, by type.
    const auto queued = [this] {
        std::vector<int> types;
        ActionIterator it = game.messenger().GetExternalActions(0, game.messenger().GetLocalGameCycle() + 1);
        for (it.First(); !it.IsDone(); it.Next())
            types.push_back(it.CurrentAction().GetType());
        return types;
    };
    const ObjId killer = MakeFighter(1, HUMAN_PILOT, V(500, 0, 0), OTHER_FIGHTER);
    // Handed over as the simulation thread hands the player's input over.
    const auto press = [](int gie) {
        GenericInputEvent event;
        event.gie = gie;
        event.value.pressed = 1;
        MeridanePlayer& player = TheLocalPlayer();
        player.BeginUserInput();
        player.ProcessUserInput(&event);
        player.EndUserInput();
    };
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "flying");
        if (killed)
            KillEverywhere(id, killer);
        ASSERT_NE(nullptr, In(0, id));
        PlayerNotices::Clear();
        const size_t before = queued().size();
        press(GIE_OPENJUMPPOINT);
        press(GIE_EJECT);
        std::string notice;
        EXPECT_EQ(!killed, PlayerNotices::Current(game.Universe(0).GameCycle(), &notice)) << notice;
        const std::vector<int> asked = queued();
        EXPECT_EQ(killed ? 0 : 1, std::count(asked.begin() + long(before), asked.end(), int(SHIP_EJECT_ACTION_TYPE)));
    }
    PlayerNotices::Clear();
}

// Another program reads the ejection from its record: it takes the pieces'
// ids that the record names off its own free list and builds the pieces
// under them, wherever those ids stand in the list. A record naming an id
// that is not free there ejects nothing, in no universe.
TEST_F(FighterTest, AnEjectionReadFromARecordBuildsThePiecesUnderTheRecordsIds) {
    ShipEjectAction ejectPrototype(SHIP_EJECT_ACTION_TYPE);
    LetTheFighterEject();
    const ObjId id = Create(0, ShipState(FIGHTER, HUMAN_PILOT, V(10, 0, 0)));
    const ObjId busy = MakeFighter(0, COMPUTER_PILOT, V(500, 0, 0));
    const int tail = ObjectArray::LastExternalId() - 1;
    const ObjId base(tail - 4), pod(tail - 6), spare(tail - 8);
    const auto readAndRun = [this](const ShipEjectInfo& info) {
        DataBuffer record;
        ShipEjectAction(info).Write(&record);
        record.Rewind();
        std::unique_ptr<Action> action(ObjectDatabase::CreateSendableAction(SHIP_EJECT_ACTION_TYPE, &record));
        RunInBoth(*action);
    };
    readAndRun(ShipEjectInfo(id, spare, busy));
    for (int u = 0; u < 2; ++u) {
        EXPECT_NE(nullptr, In(u, id)) << "universe " << u << ": a piece's id is in use";
        EXPECT_NE(nullptr, In(u, busy)) << "universe " << u;
    }
    readAndRun(ShipEjectInfo(id, base, pod));
    for (int u = 0; u < 2; ++u)
        EXPECT_EQ(nullptr, In(u, id)) << "universe " << u;
    ASSERT_NO_FATAL_FAILURE(ExpectThePiecesInBoth(base, pod));
    EXPECT_FALSE(ObjectArray::ClaimExternalId(base)) << "taken by the ejection";
}

// The program of the player who ejects draws the pieces' ids when the action
// is made, and every program builds the pieces under those ids, whatever its
// own free list would hand out when it runs the action. Here the maker's list
// had given out an id the reader's still holds at its head: drawn by the
// first universe to run the action, the reader's pieces would take that one.
TEST_F(FighterTest, AnEjectionsPiecesTakeTheMakersIdsInAProgramWhoseFreeListDiffers) {
    ShipEjectAction ejectPrototype(SHIP_EJECT_ACTION_TYPE);
    LetTheFighterEject();
    const ObjId id = Create(0, ShipState(FIGHTER, HUMAN_PILOT, V(10, 0, 0)));
    DataBuffer readersIds;
    ObjectArray::WriteIds(&readersIds);

    game.world().SetCurrentUniverse(0);
    const ObjId drawnByTheMakerOnly = game.Universe(0).GetExternalId();
    DataBuffer record;
    ObjId base, pod;
    {
        std::unique_ptr<Action> made(ObjectDatabase::CreateAction(SHIP_EJECT_ACTION_TYPE, ShipEjectInfo(id)));
        auto& eject = static_cast<ShipEjectAction&>(*made);
        base = eject.baseId;
        pod = eject.podId;
        eject.Write(&record);
    }
    game.world().ClearCurrentUniverse();
    EXPECT_FALSE(base.IsNull() || pod.IsNull()) << "drawn when made, to travel in the record";

    // The reading program: its list as it was before the maker drew.
    readersIds.Rewind();
    ASSERT_TRUE(ObjectArray::ReadIds(&readersIds));
    record.Rewind();
    std::unique_ptr<Action> read(ObjectDatabase::CreateSendableAction(SHIP_EJECT_ACTION_TYPE, &record));
    RunInBoth(*read);
    for (int u = 0; u < 2; ++u) {
        EXPECT_EQ(nullptr, In(u, id)) << "universe " << u;
        EXPECT_EQ(nullptr, In<LocationThing>(u, drawnByTheMakerOnly))
            << "universe " << u << ": a piece under the reader's own next id";
    }
    ASSERT_NO_FATAL_FAILURE(ExpectThePiecesInBoth(base, pod));
    EXPECT_TRUE(ObjectArray::ClaimExternalId(drawnByTheMakerOnly)) << "still free in the reader";
}

// The throttle that matches the target: a ship's speed over the own ship's
// greatest, at most 1; a part of a ship is no ship.
TEST_F(FighterTest, MatchSpeedFollowsAShipTargetOnly) {
    const ObjId own = MakeFighter(0, COMPUTER_PILOT, V(0, 0, 0));
    const ObjId other = MakeFighter(0, COMPUTER_PILOT, V(100, 0, 0));
    game.world().SetCurrentUniverse(0);
    PhysicalController* pilot = In(0, own)->GetPhysicalController();
    Ship* target = In(0, other);
    MoveableThing* part = target->GetFirstComponent();
    ASSERT_NE(nullptr, part);
    const struct {
        MoveableThing* thing;
        V velocity;
        double throttle;
    } cases[] = {
        {target, V(0, 0, 5), 0.5},
        {target, V(0, 30, 0), 1.0},
        {part, V(0, 0, 5), 0.0},
    };
    for (const auto& c : cases) {
        c.thing->SetLinearVelocity(c.velocity);
        pilot->Data()->SetCurrentTarget(c.thing->GetId(), pilot);
        EXPECT_DOUBLE_EQ(c.throttle, pilot->MatchSpeed()) << c.velocity.y << " " << c.velocity.z;
    }
    pilot->Data()->SetCurrentTarget(nullId, pilot);
    game.world().ClearCurrentUniverse();
}

TEST_F(FighterTest, ThePlayerShipQueriesFallBackToTheLastShipFound) {
    int region = -7;
    QevDoubleMatrix mat;
    mat.SetTranslation(V(1, 2, 3));
    EXPECT_FALSE(game.world().GetPlayerSpaceRegion(&region));
    EXPECT_EQ(54, region);
    EXPECT_FALSE(game.world().GetPlayerTransform(&mat));
    EXPECT_TRUE(mat.Translation() == V(0, 0, 0));
    V offset(9, 9, 9);
    EXPECT_FALSE(game.world().GetPlayerOffset(&offset));
    EXPECT_TRUE(offset == V(9, 9, 9)) << "left as it was";

    fighter.offsetVector = V(0, 0.5, -1);
    const ObjId id = MakeFighter(0, HUMAN_PILOT, V(7, 0, 0));
    Bind(id);
    In(0, id)->SetLinearVelocity(V(0, 0, 4));
    EXPECT_TRUE(game.world().GetPlayerSpaceRegion(&region));
    EXPECT_EQ(REGION, region);
    EXPECT_TRUE(game.world().GetPlayerTransform(&mat));
    EXPECT_TRUE(mat.Translation() == V(7, 0, 0));
    EXPECT_TRUE(game.world().GetPlayerOffset(&offset));
    EXPECT_TRUE(offset == V(0, 0.5, -1));
    double scale = 0;
    EXPECT_TRUE(game.world().GetPlayerScale(&scale));
    EXPECT_DOUBLE_EQ(10.0, scale);
    V velocity;
    EXPECT_TRUE(game.world().GetPlayerVelocity(&velocity));
    EXPECT_TRUE(velocity == V(0, 0, 4));

    // The ship is gone (its player's controller let it go): the last values
    // stay.
    game.world().SetCurrentUniverse(0);
    In(0, id)->DeleteController();
    game.world().ClearCurrentUniverse();
    region = -7;
    EXPECT_FALSE(game.world().GetPlayerSpaceRegion(&region));
    EXPECT_EQ(REGION, region);
    EXPECT_FALSE(game.world().GetPlayerTransform(&mat));
    EXPECT_TRUE(mat.Translation() == V(7, 0, 0));
    EXPECT_FALSE(game.world().GetPlayerVelocity(&velocity));
}

TEST_F(FighterTest, APlayersShipKilledByAnotherPlayersShipDiesIsResurrectedAndScores) {
    const ObjId victim = MakeFighter(0, HUMAN_PILOT, V(0, 0, 0));
    const ObjId killer = MakeFighter(1, HUMAN_PILOT, V(100, 0, 0));
    // A kill scores when the killer is a player's ship of the game.
    game.world().SetCurrentUniverse(1);
    game.Universe(1).SetPlayerShip(In(1, killer));
    game.world().ClearCurrentUniverse();
    KillEverywhere(victim, killer);
    // Asked for once, by the victim's own universe, whichever controller
    // each universe holds.
    EXPECT_EQ(std::vector<int>{RESURECT_PLAYER_ACTION_TYPE}, NotedAction::noted);
    EXPECT_FALSE(game.Universe(0).GetOwnerPlayer().IsAlive());
    for (int u = 0; u < 2; ++u) {
        EXPECT_EQ(1, game.Universe(u).GetPlayer(1).GetKills(0)) << "universe " << u;
        EXPECT_TRUE(In(u, victim)->TestFlag2()) << "marked killed";
        EXPECT_TRUE(In(u, victim)->TestFlag1());
    }
    EXPECT_TRUE(game.Universe(1).GetOwnerPlayer().IsAlive());
}

// The explosion a killed ship asks for: once, from its own universe, on the
// ship, of the ship's radius, with the entry its type's explosions give.
TEST_F(FighterTest, AKilledShipBurnsInAnExplosionItsOwnUniverseAsksFor) {
    TempDir fires;
    fires.Write("FIRa.txt",
                "appliesTo: vft01\norganicHull: 0\nnonOrganicHull: 1\ndamageAmount: 5\n# flames\ntype: fire\n"
                "model: m\nskin: s\nsprite: 0\nsprite_model: m\nsprite_skin: s\nswitch_point: 100\nparticles: 3\n"
                "size: 1 0 0\ngrowth: 0 0 0\nallowFade: 0\nfade: 0 0 0\nxSpeed: 0 0 0\nySpeed: 0 0 0\n"
                "zSpeed: 0 0 0\nspeed_absolute_scale: 0\nxAccel: 0 0 0\nyAccel: 0 0 0\nzAccel: 0 0 0\n"
                "accel_absolute_scale: 0\nangular_velocity: 0 0 0\nlifetime: 1 0 0\nindexed: 0\nattack: 0\n"
                "sustain: 0\ndelay: 0\n");
    fires.Write("EXPa.txt", "appliesTo: vft01\ntimeToRemoveShip: 30\n#\nattack: 1\ndelay: 0\nsustain: 1\n"
                            "numberOfFires: 2\nfireFile: FIRa.txt\n");
    struct Loaded {
        ~Loaded() {
            TheFireDatabase().ReleaseDatabase();
            static_cast<MultiMessenger&>(TheMessenger()).Reset();
        }
    } loaded;
    ASSERT_TRUE(TheFireDatabase().LoadDatabase(fires.Path().string(), {{FIGHTER, "vft01"}}));
    const ObjId ship = MakeFighter(1, COMPUTER_PILOT, V(5, 6, 7));
    KillEverywhere(ship, nullId);
    std::vector<const ExplosionInitialState*> asked[2];
    for (int u = 0; u < 2; ++u) {
        ActionIterator list = TheMessenger().GetInternalActions(u, game.Universe(u).GameCycle() + 1);
        for (list.First(); !list.IsDone(); list.Next())
            if (auto* create = dynamic_cast<CreateObjectAction*>(&list.CurrentAction()))
                asked[u].push_back(dynamic_cast<const ExplosionInitialState*>(create->GetInitialState()));
    }
    EXPECT_TRUE(asked[0].empty()) << "another universe's ship";
    ASSERT_EQ(1u, asked[1].size());
    const ExplosionInitialState* state = asked[1][0];
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(Ship::EXPLOSION_EXACT_TYPE, state->exactType);
    EXPECT_EQ(ship, state->ownerId);
    EXPECT_EQ(1, state->explosionIndex);
    EXPECT_EQ(REGION, state->spaceRegionId);
    EXPECT_DOUBLE_EQ(10.0, state->scale); // the ship's radius
    EXPECT_DOUBLE_EQ(10.0, state->outerRadius);
    EXPECT_TRUE(state->position == V(5, 6, 7));
    EXPECT_EQ(0, state->addToUniverse);
    EXPECT_EQ(1, state->firstFlag);
    EXPECT_EQ(1, state->secondFlag);
    EXPECT_FALSE(state->objectId.IsNull());
}

TEST_F(FighterTest, AComputerFlownShipWithACommanderReportsItsDeathOnceAndScoresNothing) {
    const ObjId ship = MakeFighter(1, COMPUTER_PILOT, V(0, 0, 0));
    const ObjId killer = MakeFighter(0, HUMAN_PILOT, V(100, 0, 0));
    for (int u = 0; u < 2; ++u)
        In(u, ship)->SetSuperiorId(ObjId(77));
    KillEverywhere(ship, killer);
    EXPECT_EQ(std::vector<int>{SEND_REPORT_ACTION_TYPE}, NotedAction::noted);
    EXPECT_EQ(std::vector<ObjId>{ObjId(77)}, NotedAction::reportedTo);
    for (int u = 0; u < 2; ++u) {
        EXPECT_EQ(0, game.Universe(u).GetPlayer(0).GetKills(1));
        EXPECT_TRUE(game.Universe(u).GetOwnerPlayer().IsAlive());
    }
}

// Ships saved and read back, and copied, carry the same ship part: squadron,
// reserved word and gun placements. (The located and moveable parts before it
// differ only in the region's list links and a cached-transform bit, which
// the region and the first cycle set again.)
TEST_F(FighterTest, ShipsRoundTripThroughASaveAndAUniverseCopy) {
    const ObjId a = MakeFighter(0, HUMAN_PILOT, V(0, 0, 0));
    const ObjId b = MakeFighter(1, COMPUTER_PILOT, V(200, 0, 0), OTHER_FIGHTER);
    const ObjId c = Create(0, ShipState<ShipInitialState>(PLAIN_SHIP, COMPUTER_PILOT, V(0, 300, 0)));
    game.world().SetCurrentUniverse(0);
    for (int i = 0; i < 2; ++i)
        AddTurret(In(0, a), 10 + i);
    game.world().ClearCurrentUniverse();
    for (int cycle = 0; cycle < 3; ++cycle)
        ASSERT_TRUE(game.RunCycle());

    game.world().SetCurrentUniverse(0);
    // The ship part closes the record: three items (4 + 4, 4 + 4, 4 + 2
    // bytes with their tags), then 4 + 4 bytes per placement.
    auto shipPart = [](const std::vector<unsigned char>& record, int placements) {
        const size_t size = 22 + 8 * size_t(placements);
        return std::vector<unsigned char>(record.end() - std::ptrdiff_t(size), record.end());
    };
    for (const ObjId& id : {a, b, c}) {
        Ship* ship = In(0, id);
        const int n = ship->GetNumGunPlacements();
        EXPECT_EQ(id == a ? 2 : 0, n);
        const std::vector<unsigned char> first = shipPart(Bytes(*ship), n);
        DataBuffer buffer;
        ship->Write(&buffer);
        buffer.BeginRead();
        std::unique_ptr<AbstractThing> read(ObjectDatabase::ReadClassInstance(&buffer));
        EXPECT_TRUE(buffer.IsReadDone());
        auto* back = dynamic_cast<Ship*>(read.get());
        ASSERT_NE(nullptr, back);
        EXPECT_EQ(ship->GetExactType(), back->GetExactType());
        EXPECT_EQ(first, shipPart(Bytes(*back), n)) << "saved, exact type " << ship->GetExactType();
        std::unique_ptr<AbstractThing> copy(ship->Clone());
        EXPECT_EQ(first, shipPart(Bytes(*copy), n)) << "copied, exact type " << ship->GetExactType();
        EXPECT_TRUE(ship->GetLinearVelocity() == back->GetLinearVelocity());
        EXPECT_EQ(ship->GetDamagePoints(), back->GetDamagePoints());
    }
    game.world().ClearCurrentUniverse();
}

namespace {

// Whatever fighter the settings give a player, by a name they know or by one
// they do not, for any slot, is one whose pilot can eject: its generated
// definition carries the pod and the base piece, the pod ahead of the centre
// and within the fighter.
struct FighterChoice {
    const char* name;
    int slot;
};

void PrintTo(const FighterChoice& c, std::ostream* os) { *os << '"' << c.name << "\" in slot " << c.slot + 1; }

class EverySelectableFighter : public ::testing::TestWithParam<FighterChoice> {};

TEST_P(EverySelectableFighter, CarriesItsPod) {
    ApplicationSettings settings{std::string()};
    const FighterChoice choice = GetParam();
    const ApplicationSettingId slots[] = {SETTING_PlayerFighter1, SETTING_PlayerFighter2, SETTING_PlayerFighter3,
                             SETTING_PlayerFighter4};
    settings.SetString(slots[choice.slot], choice.name);
    const int type = settings.GetPlayerFighterType(choice.slot);
    const std::vector<int> selectable = ApplicationSettings::SelectablePlayerFighterTypes();
    EXPECT_NE(selectable.end(), std::find(selectable.begin(), selectable.end(), type))
        << type << " is not among the selectable fighters";

    ObjectDatabaseSandbox sandbox;
    const ExactTypeEntry& entry = ExactTypeContent(type);
    ASSERT_STREQ("FighterDefinition", entry.definitionClass) << type;
    FighterDefinition def(type, entry.definitionId);
    ApplyLocationContent(def);
    ApplyShipContent(def);
    EXPECT_EQ(1, def.ejectFlag) << type;
    EXPECT_EQ(35, def.podType) << type;
    EXPECT_EQ(36, def.baseType) << type;
    EXPECT_GT(def.size, 0) << type;
    EXPECT_GT(def.podOffset.z, 0) << type;
    EXPECT_LT(def.podOffset.z, def.size / 2) << type;
}

INSTANTIATE_TEST_SUITE_P(
    ByNameAndSlot, EverySelectableFighter,
    ::testing::Values(FighterChoice{"Skyvane", 0}, FighterChoice{"DrovanFighter", 1}, FighterChoice{"QuelvarFighter", 2},
                      FighterChoice{"Stormvane", 3}, FighterChoice{"stormvane", 0}, FighterChoice{"Nobody", 0},
                      FighterChoice{"Nobody", 1}, FighterChoice{"Nobody", 2}, FighterChoice{"", 3}),
    [](const ::testing::TestParamInfo<FighterChoice>& info) {
        std::string name = *info.param.name ? info.param.name : "Empty";
        return name + "InSlot" + std::to_string(info.param.slot + 1);
    });

} // namespace
