// Physical things in a running game of several universes: creation under
// one id everywhere, collisions answered by impulses and damage one cycle
// later in every universe, blow-apart into containers or an explosion, the
// resurrection countdown; every universe computes the same world.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "net/Messenger.h"
#include "sim/CollisionModel.h"
#include "sim/Multiverse.h"
#include "sim/ObjectActions.h"
#include "sim/PhysicalActions.h"
#include "sim/PlayerUniverse.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/MeleeGame.h"
#include "tests/world/HullWorld.h"
#include "ai/ControllerData.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"

namespace {

using V = Vector3d<double>;

constexpr int HULL_TYPE = 40;
constexpr int BREAKING_TYPE = 41;
constexpr int EXPLOSION_TYPE = 75;
constexpr int REGION = 3;

using hull_world::BoxModel;
using hull_world::DefineHull;
using hull_world::Hull;

// A melee of two universes with hulls that can be created, collide and
// break apart.
struct PhysicalGame {
    // One box model serves all three types. The database is given a bare pointer while `model`
    // keeps ownership, so the destructor clears the registrations before the members are
    // destroyed.
    PhysicalGame() : game(2), model(BoxModel()) {
        ObjectDatabaseTestAccess::SetCollisionModel(HULL_TYPE, model.get());
        ObjectDatabaseTestAccess::SetCollisionModel(BREAKING_TYPE, model.get());
        ObjectDatabaseTestAccess::SetCollisionModel(EXPLOSION_TYPE, model.get());
        for (MoveableDefinition* def : {&hull, &breaking, &explosion}) {
            DefineHull(*def);
            def->Prepare();
        }
        breaking.fallsApart = true;
        // Both chunks start as copies of this record and the second is then moved. The centres
        // (0.25, 0, 0) and (-0.25, 0.5, 0) give a box whose centre is off the origin, which the
        // container test relies on.
        FallApartChunkRecord chunk;
        chunk.centre = V(0.25, 0, 0);
        breaking.fallApartChunks = {chunk, chunk};
        breaking.fallApartChunks[1].centre = V(-0.25, 0.5, 0);
    }
    ~PhysicalGame() {
        // The universes go while the definitions their things need are here.
        game.world().DestroyUniverses();
        ObjectDatabaseTestAccess::ClearCollisionModels();
        // The makers are static settings that outlive a test, so a test that installs its own
        // lambda for either of these two needs no cleanup.
        PhysicalThing::SetContainerMaker(previousContainerMaker);
        BlowApartObjectAction::SetExplosionMaker(previousExplosionMaker);
    }

    // Makes a hull in universe `maker` and runs the creation on every universe.
    ObjId Create(int maker, int type, const V& position, const V& velocity) {
        MoveableInitialState state;
        state.exactType = type;
        state.transform.SetTranslation(position);
        state.velocity = velocity;
        state.spaceRegionId = REGION;
        // The id is drawn while the action is being made and carries the player number of the
        // universe that is current then, so the maker must be set before CreateAction.
        game.world().SetCurrentUniverse(maker);
        std::unique_ptr<Action> action(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, state));
        const ObjId id = static_cast<CreateObjectAction&>(*action).GetInitialState()->objectId;
        // The same action runs once per universe, directly and not through the messenger. The
        // thing therefore exists in both universes before any cycle has run.
        for (int u = 0; u < 2; ++u) {
            game.world().SetCurrentUniverse(u);
            action->Run(&game.Universe(u));
        }
        game.world().ClearCurrentUniverse();
        return id;
    }
    Hull* In(int u, const ObjId& id) {
        // Tests read a null result as "no such thing in this universe". A thing that is found
        // belongs to its universe, and each universe has its own copy under the same id.
        Hull* thing = nullptr;
        game.Universe(u).GetTypedPointer(id, &thing);
        return thing;
    }
    // Runs cycles and keeps each universe's checksum per completed cycle.
    void RunCycles(int cycles) {
        for (int c = 0; c < cycles; ++c) {
            // A failed ASSERT leaves only this function. The calling test goes on and has to
            // notice the missing cycles through its own checks.
            ASSERT_TRUE(game.RunCycle());
            for (int u = 0; u < 2; ++u)
                sums[u][game.Universe(u).GameCycle()] = game.world().UniverseChecksum(u);
        }
    }

    // Members are destroyed in reverse order, so the definitions and the model below go before the
    // game. That is why the destructor empties the universes by hand first.
    MeleeGame game;
    std::unique_ptr<CollisionModel> model;
    // No test uses these prototypes by name. They live as long as the fixture, while CreateAction
    // is asked for the same action types; tests of other actions declare a prototype of their own.
    Hull hullPrototype{FIGHTER_CLASS};
    CreateObjectAction createPrototype{CREATE_OBJECT_ACTION_TYPE};
    ObjectCollideAction collidePrototype{OBJECT_COLLIDE_ACTION_TYPE};
    BlowApartObjectAction blowApartPrototype{BLOW_APART_OBJECT_ACTION_TYPE};
    MoveableDefinition hull{HULL_TYPE, 1};
    MoveableDefinition breaking{BREAKING_TYPE, 2};
    MoveableDefinition explosion{EXPLOSION_TYPE, 3};
    // Indexed by universe, then keyed by completed cycle. The map's order lets two runs be
    // compared as flat lists of sums.
    std::map<int, uint32_t> sums[2];
    // The program's makers, put back at the end.
    PhysicalThing::ContainerMaker previousContainerMaker = PhysicalThing::SetContainerMaker(nullptr);
    // The setter hands back the maker it replaces, so this initialiser both saves the old one and
    // leaves none installed when the test starts.
    BlowApartObjectAction::ExplosionMaker previousExplosionMaker = BlowApartObjectAction::SetExplosionMaker(nullptr);
};

// Each TEST_F gets a fresh game through this fixture. The tests that compare whole runs use plain
// TEST and build one PhysicalGame per run instead.
class PhysicalWorldTest : public testing::Test, public PhysicalGame {};

} // namespace

TEST_F(PhysicalWorldTest, ACreationGivesEveryUniverseTheSameId) {
    const ObjId first = Create(0, HULL_TYPE, V(0, 0, 0), V(0, 0, 0));
    const ObjId second = Create(1, HULL_TYPE, V(50, 0, 0), V(0, 0, 0));
    EXPECT_EQ(0, first.GetPlayerNum());
    EXPECT_EQ(1, second.GetPlayerNum());
    for (int u = 0; u < 2; ++u) {
        ASSERT_NE(nullptr, In(u, first));
        ASSERT_NE(nullptr, In(u, second));
        EXPECT_EQ(first, In(u, first)->GetId());
    }
    // A record that names its id keeps it.
    MoveableInitialState named;
    named.exactType = HULL_TYPE;
    named.spaceRegionId = REGION;
    named.objectId = ObjId(77);
    game.world().SetCurrentUniverse(0);
    // These actions are made but not run: only the choice of the id is under test, and no thing
    // appears under it.
    std::unique_ptr<Action> action(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, named));
    EXPECT_EQ(ObjId(77), static_cast<CreateObjectAction&>(*action).GetInitialState()->objectId);
    // With no id named and useInternalId set, the id drawn must have a value of at least 32767.
    named.objectId = nullId;
    named.useInternalId = 1;
    std::unique_ptr<Action> internal(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, named));
    EXPECT_GE(static_cast<CreateObjectAction&>(*internal).GetInitialState()->objectId.Value(), 32767);
    game.world().ClearCurrentUniverse();
}

// Two programs playing the same game: the collision's impulses and damage
// reach every universe, the hulls part, and each universe's checksums are
// the same cycle by cycle in both programs.
TEST(PhysicalWorld, TwoHullsCollideAndEveryProgramComputesTheSameWorlds) {
    auto play = [](double closing) {
        PhysicalGame world;
        const ObjId a = world.Create(0, HULL_TYPE, V(0, 0, 0), V(closing, 0, 0));
        // The centres start 6 apart along x and approach at twice `closing`: 2.0 for the first
        // runs, 2.5 for the last. The offset of 0.5 in y makes the hit slightly off centre.
        const ObjId b = world.Create(1, HULL_TYPE, V(6, 0.5, 0), V(-closing, 0, 0));
        world.RunCycles(24);
        for (int u = 0; u < 2; ++u) {
            Hull* first = world.In(u, a);
            Hull* second = world.In(u, b);
            // An unhurt hull has 1000 points, so anything below that shows that the collision's
            // damage arrived in this universe.
            EXPECT_LT(first->GetDamagePoints(), 1000.0) << u;
            EXPECT_LT(second->GetDamagePoints(), 1000.0) << u;
            EXPECT_LT(first->GetLinearVelocity().x, 0.0) << "a moves back";
            EXPECT_GT(second->GetLinearVelocity().x, 0.0) << "b moves back";
        }
        // The comparison is exact on purpose: the universes must do the same arithmetic, and a
        // tolerance would hide a small drift that grows over later cycles.
        EXPECT_EQ(world.In(0, a)->GetDamagePoints(), world.In(1, a)->GetDamagePoints());
        EXPECT_TRUE(world.In(0, b)->GetLinearVelocity() == world.In(1, b)->GetLinearVelocity());
        std::vector<uint32_t> sums;
        for (int u = 0; u < 2; ++u)
            for (const auto& [cycle, sum] : world.sums[u])
                sums.push_back(sum);
        return sums;
    };
    // Each call builds and tears down a whole game, so the second run also shows that nothing left
    // over from the first changes the result.
    const std::vector<uint32_t> first = play(1.0);
    EXPECT_EQ(first, play(1.0));
    // A different closing speed has to change the sums. Without this check, a checksum that
    // ignored motion would pass the line above.
    EXPECT_NE(first, play(1.25));
}

// A thing's own universe alone runs its pilot, which may ask for the thing's
// inverse transform while it thinks; the next cycle's motion must not go by
// that inverse, or the thing moves differently where no pilot asked.
TEST(PhysicalWorld, AnInverseAskedForBetweenCyclesLeavesTheNextMotionAlone) {
    struct Motion {
        std::vector<QevDoubleMatrix> transforms;
        std::vector<V> velocities;
    };
    auto fly = [](bool asked) {
        PhysicalGame world;
        const ObjId a = world.Create(0, HULL_TYPE, V(0, 0, 0), V(0.5, 0.25, 2.0));
        // Helm and spin are set by hand and not by an action, so both universes must be given the
        // same values or their worlds would differ from the start.
        for (int u = 0; u < 2; ++u) {
            Hull* hull = world.In(u, a);
            hull->SetHelmEnabled(true);
            hull->SetHelmHold(false);
            hull->SetHelmSettings(0.5, -0.3, 0.2, 0.0);
            hull->SetAngularVelocity(V(0.05, -0.04, 0.03));
        }
        Motion motion;
        for (int c = 0; c < 12; ++c) {
            // EXPECT and not ASSERT, because the lambda returns a value and a fatal check can only
            // stand in a function returning void.
            EXPECT_TRUE(world.game.RunCycle());
            world.game.world().SetCurrentUniverse(0);
            // This call is the sole difference between the two runs. It is made in universe 0
            // alone, the one that created the hull, and its result is dropped because only a side
            // effect on later cycles matters.
            if (asked)
                (void)world.In(0, a)->GetInverseTransform();
            motion.transforms.push_back(world.In(0, a)->GetTransform());
            motion.velocities.push_back(world.In(0, a)->GetLinearVelocity());
            world.game.world().ClearCurrentUniverse();
        }
        return motion;
    };
    const Motion asked = fly(true);
    const Motion alone = fly(false);
    ASSERT_EQ(asked.transforms.size(), alone.transforms.size());
    for (size_t c = 0; c < asked.transforms.size(); ++c) {
        // Rows are compared exactly, cycle by cycle, so a failure names the first cycle at which
        // the two flights part.
        for (int row = 0; row < 4; ++row)
            EXPECT_TRUE(asked.transforms[c].Row(row) == alone.transforms[c].Row(row)) << "cycle " << c;
        EXPECT_TRUE(asked.velocities[c] == alone.velocities[c]) << "cycle " << c;
    }
    // Guards the comparison above: two hulls that stood still would agree without proving
    // anything.
    EXPECT_FALSE(asked.transforms.front().Row(3) == asked.transforms.back().Row(3)) << "the hull moved";
}

TEST_F(PhysicalWorldTest, AThingWithoutChunksAsksForAnExplosionUnderTheIdOfTheAction) {
    // Static because a lambda without captures can't reach a local variable. It is cleared at the
    // start since it keeps its contents if the test is repeated in one process.
    static std::vector<ObjId> explosions;
    explosions.clear();
    BlowApartObjectAction::SetExplosionMaker([](PhysicalThing& thing, const ObjId& id) -> LocationInitialState* {
        explosions.push_back(id);
        auto* state = new MoveableInitialState;
        state->exactType = EXPLOSION_TYPE;
        // The state must carry the id passed in. With another one, the lookup by ids[0] at the end
        // of the test would find nothing.
        state->objectId = id;
        state->transform.SetTranslation(thing.GetPosition());
        state->scale = thing.GetRadius() * 0.25;
        state->spaceRegionId = thing.GetSpaceRegionId();
        return state;
    });
    const ObjId a = Create(0, HULL_TYPE, V(0, 0, 0), V(0, 0, 0));
    game.world().SetCurrentUniverse(0);
    Action* action = ObjectDatabase::CreateAction(BLOW_APART_OBJECT_ACTION_TYPE, BlowApartObjectInfo(a, -1));
    // The ids are copied out before the action is handed to the messenger; after SendAction the
    // test no longer touches the pointer.
    const std::vector<ObjId> ids = static_cast<BlowApartObjectAction&>(*action).GetNewIds();
    TheMessenger().SendAction(action);
    game.world().ClearCurrentUniverse();
    ASSERT_EQ(1u, ids.size());
    // The blow-apart goes through the messenger, and the creation of the explosion can only follow
    // once it has run, so several cycles are needed before anything can be checked.
    RunCycles(30);
    // Posted once, by the owner's universe, and made in every universe.
    EXPECT_EQ((std::vector<ObjId>{ids[0]}), explosions);
    for (int u = 0; u < 2; ++u) {
        EXPECT_NE(nullptr, In(u, a)) << "the thing stays";
        Hull* made = In(u, ids[0]);
        ASSERT_NE(nullptr, made) << u;
        EXPECT_EQ(EXPLOSION_TYPE, made->GetExactType());
    }
}

TEST_F(PhysicalWorldTest, AThingWithChunksBreaksIntoAContainerUnderTheSameIdEverywhere) {
    static std::vector<ContainerSetup> made;
    made.clear();
    // This maker only records what it is asked for and builds no container, so the test judges the
    // setup alone.
    PhysicalThing::SetContainerMaker([](const ContainerSetup& setup, ContainerIds&) { made.push_back(setup); });
    const ObjId a = Create(0, BREAKING_TYPE, V(10, 0, 0), V(1, 0, 0));
    // Read before the action runs, because the thing is removed by it and could not be asked
    // afterwards.
    const V where = In(0, a)->GetPosition();
    game.world().SetCurrentUniverse(0);
    std::unique_ptr<Action> action(
        ObjectDatabase::CreateAction(BLOW_APART_OBJECT_ACTION_TYPE, BlowApartObjectInfo(a, 1)));
    for (int u = 0; u < 2; ++u) {
        game.world().SetCurrentUniverse(u);
        action->Run(&game.Universe(u));
        EXPECT_EQ(nullptr, In(u, a)) << "the broken thing is gone";
    }
    game.world().ClearCurrentUniverse();
    // One request per universe: the action ran twice, and each run asked for a container under the
    // same id.
    ASSERT_EQ(2u, made.size());
    EXPECT_EQ(made[0].id, made[1].id);
    EXPECT_FALSE(made[0].id.IsNull());
    const ContainerSetup& setup = made[0];
    EXPECT_EQ(BREAKING_TYPE, setup.brokenExactType);
    EXPECT_EQ(-1, setup.rule);
    EXPECT_EQ(2, setup.numChunks);
    // The box of the chunk centres starts from min (1, 1, 1) and max
    // (-1, -1, -1): x -0.25 .. 0.25, y 0 .. 0.5, z 0 .. 0; centre (0, 0.25, 0).
    const double radius = setup.scale;
    EXPECT_TRUE(setup.chunkOffsets[0] == (V(0.25, 0, 0) - V(0, 0.25, 0)) * radius);
    EXPECT_TRUE(setup.chunkOffsets[1] == (V(-0.25, 0.5, 0) - V(0, 0.25, 0)) * radius);
    // The shift by the box centre is not scaled. No cycle has run, so the thing is still at (10,
    // 0, 0) and the container is placed at (10, 0.25, 0).
    EXPECT_TRUE(setup.transform.Translation() == where + V(0, 0.25, 0));
    EXPECT_TRUE(setup.linearVelocity == V(1, 0, 0));
}

TEST_F(PhysicalWorldTest, ResurrectionRequestsANewFighterAfter48Cycles) {
    ResurectPlayerAction prototype(RESURECT_PLAYER_ACTION_TYPE);
    static int requests = 0;
    requests = 0;
    ResurectPlayerAction::SetFighterStateMaker(
        [](int, const V& position, int region, uint32_t, int) -> LocationInitialState* {
            // Counts calls over both universes, so the final value of 1 also shows that only one
            // of them asked for the fighter.
            ++requests;
            auto* state = new MoveableInitialState;
            state->exactType = HULL_TYPE;
            state->transform.SetTranslation(position);
            state->spaceRegionId = region;
            return state;
        });
    const ObjId dead = Create(0, HULL_TYPE, V(0, 0, 0), V(0, 0, 0));
    game.world().SetCurrentUniverse(0);
    TheMessenger().SendAction(ObjectDatabase::CreateAction(RESURECT_PLAYER_ACTION_TYPE, ResurectPlayerInfo(In(0, dead))));
    game.world().ClearCurrentUniverse();
    // Taken after the hull called `dead` was created. That hull is not removed here, so one new
    // fighter makes the count exactly one higher.
    const int before = game.Universe(0).GetObjectCount();
    // The request must fall in a narrow window: none after 49 cycles, exactly one after 51. By
    // then the new fighter must also exist in universe 0.
    RunCycles(49);
    EXPECT_EQ(0, requests);
    RunCycles(2);
    EXPECT_EQ(1, requests);
    EXPECT_EQ(before + 1, game.Universe(0).GetObjectCount());
    // The fixture's destructor doesn't restore this maker, so the test has to take its own lambda
    // out.
    ResurectPlayerAction::SetFighterStateMaker(nullptr);
}

namespace {
// Gives the hull in every universe a component under the same id.
ObjId AddComponentEverywhere(PhysicalWorldTest& t, const ObjId& root) {
    // The component shares the root's value and differs in the component number, 1 here; a thing
    // that stands on its own has 0.
    const ObjId componentId(root.Value(), 1);
    for (int u = 0; u < 2; ++u) {
        t.game.world().SetCurrentUniverse(u);
        MoveableInitialState state;
        state.exactType = HULL_TYPE;
        state.objectId = componentId;
        state.localTransform.SetTranslation(V(1, 0, 0));
        // The component is not added as a thing of its own. It enters the universe by being hung
        // on the root below.
        state.addToUniverse = 0;
        // A separate object for each universe, since each has its own copy of the root. The test
        // doesn't free it after AddComponent.
        auto* component = new Hull(&state);
        component->ApplyDefinition();
        t.In(u, root)->AddComponent(component);
    }
    t.game.world().ClearCurrentUniverse();
    return componentId;
}
} // namespace

TEST_F(PhysicalWorldTest, AFreedComponentTakesTheIdDrawnWhenTheActionWasMade) {
    DetatchComponentAction prototype(DETATCH_COMPONENT_ACTION_TYPE);
    const ObjId root = Create(0, HULL_TYPE, V(0, 0, 0), V(0, 0, 0));
    const ObjId componentId = AddComponentEverywhere(*this, root);
    game.world().SetCurrentUniverse(0);
    std::unique_ptr<Action> action(ObjectDatabase::CreateAction(
        DETATCH_COMPONENT_ACTION_TYPE, DetatchComponentInfo(root, componentId, false)));
    // The new id is settled before any universe runs the action. If each run drew its own, the
    // freed thing would have different ids in the two universes.
    const ObjId newId = static_cast<DetatchComponentAction&>(*action).GetNewId();
    EXPECT_NE(componentId, newId);
    EXPECT_EQ(0u, newId.ComponentId());
    for (int u = 0; u < 2; ++u) {
        game.world().SetCurrentUniverse(u);
        action->Run(&game.Universe(u));
        Hull* freed = In(u, newId);
        ASSERT_NE(nullptr, freed) << u;
        EXPECT_EQ(nullptr, freed->GetParent());
        EXPECT_EQ(nullptr, In(u, root)->GetFirstComponent());
    }
    game.world().ClearCurrentUniverse();
}

TEST_F(PhysicalWorldTest, ADestroyedComponentLeavesTheChain) {
    const ObjId root = Create(0, HULL_TYPE, V(0, 0, 0), V(0, 0, 0));
    const ObjId componentId = AddComponentEverywhere(*this, root);
    game.world().SetCurrentUniverse(0);
    // Built straight from its info, with the last argument true to destroy the component where the
    // test above frees it. No new id is needed then, so GetNewId gives the component's own.
    DetatchComponentAction action(DetatchComponentInfo(root, componentId, true));
    EXPECT_EQ(componentId, action.GetNewId());
    for (int u = 0; u < 2; ++u) {
        game.world().SetCurrentUniverse(u);
        action.Run(&game.Universe(u));
        EXPECT_EQ(nullptr, In(u, root)->GetFirstComponent());
    }
    game.world().ClearCurrentUniverse();
}

TEST_F(PhysicalWorldTest, DestroyingRemovesTheThingEvenWhenItIsDeadAlready) {
    const ObjId a = Create(0, HULL_TYPE, V(0, 0, 0), V(0, 0, 0));
    const ObjId b = Create(0, HULL_TYPE, V(30, 0, 0), V(0, 0, 0));
    game.world().SetCurrentUniverse(0);
    In(0, b)->ClearAlive();
    // Covers a living thing, one already marked dead, and an id that names nothing, which must
    // pass without harm.
    for (const ObjId& id : {a, b, ObjId(999)}) {
        DestroyObjectAction action{DestroyObjectInfo(id)};
        action.Run(&game.Universe(0));
    }
    EXPECT_EQ(nullptr, In(0, a));
    EXPECT_EQ(nullptr, In(0, b));
    game.world().ClearCurrentUniverse();
}

TEST_F(PhysicalWorldTest, ControllerRecordsAreReplacedAsTheFlagsSay) {
    const ObjId a = Create(0, HULL_TYPE, V(0, 0, 0), V(0, 0, 0));
    game.world().SetCurrentUniverse(0);
    {
        // An info with nothing filled in must run without failing; there is no result to check.
        UpdateObjectDataAction nothing{UpdateObjectDataInfo()};
        nothing.Run(&game.Universe(0));
    }
    UpdateObjectDataInfo info;
    info.objectId = a;
    // 15 sets the four lowest bits, and four pieces are filled in below: targeting, navigation,
    // dock and the reported id. Navigation and dock are handed over but not checked afterwards.
    info.flags = 15;
    info.targetingData = new ControllerTargetingData;
    info.targetingData->currentTarget = ObjId(5);
    info.targetingData->currentTargetRange = 250.0;
    info.navigationData = new ControllerNavigationData;
    info.dockData = new ControllerDockData;
    info.reportedId = ObjId(6);
    UpdateObjectDataAction action(info);
    action.Run(&game.Universe(0));
    EXPECT_EQ(ObjId(5), In(0, a)->GetCurrentTargetId());
    EXPECT_EQ(250.0, In(0, a)->GetCurrentTargetRange());
    EXPECT_EQ(ObjId(6), In(0, a)->GetReportedId());
    game.world().ClearCurrentUniverse();
}

TEST_F(PhysicalWorldTest, ForceAndCollisionOnAThingThatIsGoneDoNothing) {
    const ObjId a = Create(0, HULL_TYPE, V(0, 0, 0), V(0, 0, 0));
    game.world().SetCurrentUniverse(0);
    // Id 999 names nothing in this game. Both actions must still return true and leave the
    // universe running.
    ApplyForceAction force(ApplyForceInfo(ObjId(999), 3, V(1, 0, 0), V(0, 0, 0)));
    EXPECT_TRUE(force.Run(&game.Universe(0)));
    ObjectCollideAction collide(ObjectCollideInfo(ObjId(999), V(1, 0, 0), V(0, 0, 0), 10.0f, 1, V(0, 0, 0), 0, 9, 0,
                                                  ObjId(3)));
    EXPECT_TRUE(collide.Run(&game.Universe(0)));
    // On a thing that is there: the push and the hit.
    ApplyForceAction push(ApplyForceInfo(a, 1, V(0.5, 0, 0), V(0, 0, 0)));
    push.Run(&game.Universe(0));
    ObjectCollideAction hit(ObjectCollideInfo(a, V(0, 0, 0), V(0, 0, 0), 10.0f, 1, V(0, 0, 0), 56, 9, 0, ObjId(3)));
    hit.Run(&game.Universe(0));
    // The hull started with 1000 points, so the hit of 10 leaves 990.
    EXPECT_EQ(990.0, In(0, a)->GetDamagePoints());
    EXPECT_FALSE(hit.Info().outside);
    game.world().ClearCurrentUniverse();
}

// A thing and its components break in the walk order of the tree, each
// into a container under the next of the ids the action drew.
TEST_F(PhysicalWorldTest, EachBrokenPartOfATreeTakesTheNextId) {
    static std::vector<ContainerSetup> made;
    made.clear();
    PhysicalThing::SetContainerMaker([](const ContainerSetup& setup, ContainerIds&) { made.push_back(setup); });
    const ObjId root = Create(0, BREAKING_TYPE, V(0, 0, 0), V(0, 0, 0));
    game.world().SetCurrentUniverse(0);
    MoveableInitialState state;
    state.exactType = BREAKING_TYPE;
    state.objectId = ObjId(root.Value(), 1);
    state.addToUniverse = 0;
    auto* component = new Hull(&state);
    component->ApplyDefinition();
    In(0, root)->AddComponent(component);
    // Each part counts once, however many chunks it has: two parts of two chunks give 2
    // containers, not 4.
    EXPECT_EQ(2, In(0, root)->CountBlowApartContainers());
    // The component must be attached before this call, because the ids are drawn for the parts the
    // tree has when the action is made. It exists in universe 0 only, so the action runs only
    // there.
    std::unique_ptr<Action> action(
        ObjectDatabase::CreateAction(BLOW_APART_OBJECT_ACTION_TYPE, BlowApartObjectInfo(root, -1)));
    const std::vector<ObjId> ids = static_cast<BlowApartObjectAction&>(*action).GetNewIds();
    ASSERT_EQ(2u, ids.size());
    action->Run(&game.Universe(0));
    game.world().ClearCurrentUniverse();
    ASSERT_EQ(2u, made.size());
    EXPECT_EQ(ids[0], made[0].id);
    EXPECT_EQ(ids[1], made[1].id);
}

// The local universe plays the hit sound of its own player's things only;
// the push and the damage reach every thing.
TEST_F(PhysicalWorldTest, OnlyTheLocalPlayersHitsAreHeard) {
    static int heard = 0;
    heard = 0;
    ObjectCollideAction::SetHitSoundPlayer([](PlayerUniverse&, int sound, int region, const V&) {
        EXPECT_EQ(9, sound);
        EXPECT_EQ(REGION, region);
        ++heard;
    });
    const ObjId own = Create(0, HULL_TYPE, V(0, 0, 0), V(0, 0, 0));
    const ObjId other = Create(1, HULL_TYPE, V(40, 0, 0), V(0, 0, 0));
    // Four hits in all, two things in each of two universes. Each copy is struck once and goes
    // from 1000 to 995 points.
    for (int u = 0; u < 2; ++u) {
        game.world().SetCurrentUniverse(u);
        for (const ObjId& id : {own, other}) {
            ObjectCollideAction hit(ObjectCollideInfo(id, V(0, 0, 0), V(0, 0, 0), 5.0f, 1, V(0, 0, 0), 56, 9, 0, own));
            hit.Run(&game.Universe(u));
            EXPECT_EQ(995.0, In(u, id)->GetDamagePoints());
        }
    }
    game.world().ClearCurrentUniverse();
    EXPECT_EQ(1, heard); // the local universe (0), its own player's thing

    // A hit that names no sound, or one out of range, is silent and lands all the same.
    game.world().SetCurrentUniverse(0);
    // Starts at 995 after the hit above; the four silent hits take it to 990, 985, 980 and 975.
    double damage = In(0, own)->GetDamagePoints();
    for (int sound : {-1, -7, 19, 1000}) {
        ObjectCollideAction hit(ObjectCollideInfo(own, V(0, 0, 0), V(0, 0, 0), 5.0f, 1, V(0, 0, 0), 56, sound, 0, own));
        hit.Run(&game.Universe(0));
        damage -= 5.0;
        EXPECT_EQ(damage, In(0, own)->GetDamagePoints()) << sound;
    }
    game.world().ClearCurrentUniverse();
    EXPECT_EQ(1, heard);
    // Not restored by the fixture, so it is cleared here; otherwise later tests would call this
    // lambda with its checks on sound and region.
    ObjectCollideAction::SetHitSoundPlayer(nullptr);
}
