// Broken things in a running game of two universes: a thing that falls
// apart becomes a container of its chunks that breaks by its rule at once,
// chunks fly off, groups become containers of their own that break 320
// cycles later, and every universe makes the same things under the same
// ids; the chunks collide by their own models.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "objects/ContainerObject.h"
#include "objects/FallApartChunk.h"
#include "sim/CollisionModel.h"
#include "sim/Multiverse.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/MeleeGame.h"
#include "tests/objects/ThingRecords.h"
#include "tests/world/HullWorld.h"
#include "world/FallApartPlan.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"

namespace {

using V = Vector3d<double>;

// The hull's definition, the state in CreateHull and the sourceType of the containers and chunks
// built by hand share this type number; it is how a container or chunk finds the rules and chunk
// records of what it came from.
constexpr int BROKEN_TYPE = 40;
constexpr int REGION = 3;
constexpr int NUM_CHUNKS = 8;
// Taken from the initial state's own constant, so the expected break cycles below follow it when
// it changes; the 320 in test names and comments does not.
constexpr int GROUP_DELAY = ContainerObjectInitialState::GROUP_BREAK_DELAY;

using hull_world::Hull;

// Builds one rule. Only the flags listed in has are set to 1, and a rule applies to a group whose
// flags match exactly. The sets keep their order, and that order decides which of the new ids goes
// to which chunk or container.
FallApartRule Rule(std::initializer_list<int> has, bool canBreak, std::vector<std::vector<int>> sets) {
    FallApartRule rule;
    rule.canBreakApart = canBreak;
    rule.ignoreDamaged = true;
    for (int k : has) rule.ifHas[k] = 1;
    for (const auto& set : sets) rule.lists.push_back(FallApartRuleList{std::vector<int32_t>(set.begin(), set.end())});
    return rule;
}

// All eight chunks: 3 flies off, {0, 1} and {5, 6, 7} become containers,
// 2 and 4 go with the broken container. {0, 1} sets both free; {5, 6, 7}
// sets 5 free and keeps {6, 7} together, which can never break.
std::vector<FallApartRule> Rules() {
    // Tests refer to these rules by position, so the order must stay. Rule 4 repeats the flags of
    // rule 1 but forbids breaking: a search that took the last match instead of the first would
    // give the pair {0, 1} a rule under which it never breaks.
    return {Rule({0, 1, 2, 3, 4, 5, 6, 7}, true, {{3}, {0, 1}, {5, 6, 7}}),
            Rule({0, 1}, true, {{0}, {1}}),
            Rule({5, 6, 7}, true, {{5}, {6, 7}}),
            Rule({6, 7}, false, {}),
            Rule({0, 1}, false, {})};
}

// A melee of two universes whose hulls fall apart into eight chunks.
struct BreakingGame {
    // The models are registered before the chunk records are filled, because each record stores
    // the index its model was given. The hull's size of 4 and the chunks' scale of 0.25 give
    // chunks of size 1, which the extents test counts on.
    BreakingGame() : game(2) {
        for (int k = 0; k < NUM_CHUNKS; ++k) {
            models.push_back(std::make_unique<CollisionModel>(V(0.5, 0.5, 0.5)));
            // The database gets a bare pointer while the models vector keeps ownership. The index
            // it answers is stored, since it need not equal k.
            pieceIndex[k] = ObjectDatabaseTestAccess::AddFallApartCollisionModel(models.back().get());
        }
        broken.objectClass = FIGHTER_CLASS;
        broken.collisionType = OBB_COLLISION;
        broken.size = 4.0;
        broken.baseMaxSpeed = 100.0;
        broken.baseMaxAcceleration = 10.0;
        broken.mass = 12.0;
        broken.damagePoints = 1000.0;
        broken.Prepare();
        broken.fallsApart = true;
        for (int k = 0; k < NUM_CHUNKS; ++k) {
            FallApartChunkRecord chunk;
            chunk.scale = 0.25;
            // Lays the chunks out in two rows of four around the origin: chunk 3 lies at (0.375,
            // -0.25), chunk 5 at (1 * 0.25 - 0.375, 1 * 0.5 - 0.25) = (-0.125, 0.25). The mean of
            // all eight is (0, 0), so offsets from the common centre equal these coordinates.
            chunk.centre = V((k % 4) * 0.25 - 0.375, (k / 4) * 0.5 - 0.25, 0.0);
            chunk.fallApartIndex = pieceIndex[k];
            broken.fallApartChunks.push_back(chunk);
        }
        broken.fallApartRules = Rules();
        containerDefinition.objectClass = CONTAINER_OBJECT_CLASS;
        containerDefinition.collisionType = BOUNDING_SPHERE_COLLISION;
        containerDefinition.size = 1.0;
        containerDefinition.mass = containerDefinition.damagePoints = FLT_MAX;
        containerDefinition.Prepare();
        chunkDefinition.objectClass = FALL_APART_CHUNK_CLASS;
        chunkDefinition.collisionType = OBB_COLLISION;
        chunkDefinition.size = 1.0;
        // The 50 points are what a chunk made on its own must end up with in the collision test.
        chunkDefinition.mass = chunkDefinition.damagePoints = 50.0;
        chunkDefinition.baseMaxSpeed = 100.0;
        chunkDefinition.baseMaxAcceleration = 10.0;
        chunkDefinition.Prepare();
    }
    // Runs before any member is destroyed, so the universes give up their things while the
    // definitions, prototypes and models still exist. The registered model pointers are cleared
    // next, before the models vector frees what they point to.
    ~BreakingGame() {
        game.world().DestroyUniverses();
        ObjectDatabaseTestAccess::ClearCollisionModels();
    }

    // A hull made in universe 0 and created in both.
    ObjId CreateHull(const V& position, const V& velocity) {
        // Drawing the id and making the hull are separate steps. The action is made once with
        // universe 0 current, and its state then carries the id; running that same action in both
        // universes gives the two hulls one id. The id is therefore read from the action's state
        // and not from this local one.
        MoveableInitialState state;
        state.exactType = BROKEN_TYPE;
        state.transform.SetTranslation(position);
        state.velocity = velocity;
        state.spaceRegionId = REGION;
        game.world().SetCurrentUniverse(0);
        std::unique_ptr<Action> action(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, state));
        const ObjId id = static_cast<CreateObjectAction&>(*action).GetInitialState()->objectId;
        RunEverywhere(*action);
        return id;
    }
    // Blows a thing apart from universe 0 in both; answers the ids drawn.
    std::vector<ObjId> BlowApart(const ObjId& id) {
        // The ids are drawn when the action is made, before anything breaks, and are copied out
        // before it runs. The first belongs to the container that replaces the thing; the others
        // follow the order of the rule's sets, so with rule 0 they are chunk 3, the container of
        // {0, 1} and the container of {5, 6, 7}.
        game.world().SetCurrentUniverse(0);
        std::unique_ptr<Action> action(
            ObjectDatabase::CreateAction(BLOW_APART_OBJECT_ACTION_TYPE, BlowApartObjectInfo(id, -1)));
        const std::vector<ObjId> ids = static_cast<BlowApartObjectAction&>(*action).GetNewIds();
        RunEverywhere(*action);
        return ids;
    }
    // Runs one and the same action in each universe with that universe set as current. It leaves
    // no current universe behind, so a test that goes on to build, write or collide things must
    // set one again.
    void RunEverywhere(Action& action) {
        for (int u = 0; u < 2; ++u) {
            game.world().SetCurrentUniverse(u);
            action.Run(&game.Universe(u));
        }
        game.world().ClearCurrentUniverse();
    }
    template <class T>
    T* In(int u, const ObjId& id) {
        // Starts as null so that an id that is gone answers null; the tests use this to check that
        // a thing has disappeared from one universe while the other still has it.
        T* thing = nullptr;
        game.Universe(u).GetTypedPointer(id, &thing);
        return thing;
    }
    // The free chunks of a universe by their index, with their ids.
    std::map<int, ObjId> FreeChunks(int u) {
        // The map sorts by chunk index, so two universes can be compared whatever the order of
        // their region's members. Two free chunks with the same index would share one entry, the
        // later member winning.
        std::map<int, ObjId> chunks;
        for (LocationThing* thing : game.Universe(u).GetSpaceRegion(REGION).Members())
            if (auto* chunk = dynamic_cast<FallApartChunk*>(thing)) chunks[chunk->GetChunkIndex()] = chunk->GetId();
        return chunks;
    }
    static size_t FirstDiff(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        return i;
    }

    // Declared first, so it is built before the prototypes and definitions below and destroyed
    // after them.
    MeleeGame game;
    std::vector<std::unique_ptr<CollisionModel>> models;
    int pieceIndex[NUM_CHUNKS] = {};
    Hull hullPrototype{FIGHTER_CLASS};
    ContainerObject containerPrototype{CONTAINER_OBJECT_CLASS};
    FallApartChunk chunkPrototype{FALL_APART_CHUNK_CLASS};
    CreateObjectAction createPrototype{CREATE_OBJECT_ACTION_TYPE};
    BlowApartObjectAction blowApartPrototype{BLOW_APART_OBJECT_ACTION_TYPE};
    MoveableDefinition broken{BROKEN_TYPE, 2};
    ContainerObjectDefinition containerDefinition{CONTAINER_OBJECT_EXACT_TYPE, CONTAINER_OBJECT_DEFINITION_ID};
    FallApartChunkDefinition chunkDefinition{FALL_APART_CHUNK_EXACT_TYPE, FALL_APART_CHUNK_DEFINITION_ID};
};

// BreakingGame does not derive from the test class, which lets the lock step test build a fresh
// one for each play instead of sharing a fixture.
class ContainerObjectTest : public testing::Test, public BreakingGame {};

} // namespace

TEST(FallApartPlan, TheIdsOfABreakAreCountedAsTheBreakHandsThemOut) {
    const std::vector<FallApartRule> rules = Rules();
    // Flags beyond the eight chunks are false by aggregate initialisation, here and in the arrays
    // below.
    bool all[MAX_FALL_APART_CHUNKS] = {true, true, true, true, true, true, true, true};
    // {3} one chunk, {0, 1} and {5, 6, 7} one container each.
    EXPECT_EQ(3, CountBreakApartIds(rules, NUM_CHUNKS, 0, all));
    bool group[MAX_FALL_APART_CHUNKS] = {};
    // The group {5, 6, 7} falls under rule 2: chunk 5 is alone in its set and takes one id, {6, 7}
    // takes one id for its container and none for its two chunks, since those are numbered as
    // components.
    group[5] = group[6] = group[7] = true;
    EXPECT_EQ(2, CountBreakApartIds(rules, NUM_CHUNKS, 2, group)) << "chunk 5 and the container of {6, 7}";
    EXPECT_EQ(0, CountBreakApartIds(rules, NUM_CHUNKS, 3, group)) << "a rule that forbids breaking";
    EXPECT_EQ(0, CountBreakApartIds(rules, NUM_CHUNKS, -1, all));
    // A group no rule names sets every chunk still held free; the sets
    // after it find none.
    std::vector<FallApartRule> orphan = {Rule({0, 1, 2, 3}, true, {{0, 2}, {1}, {3}})};
    // No rule has the flags {0, 2}, so the first set frees all four chunks and takes four ids.
    // Counting one id for each set would give 3, and an action that drew too few would run short
    // during the break.
    bool four[MAX_FALL_APART_CHUNKS] = {true, true, true, true};
    EXPECT_EQ(4, CountBreakApartIds(orphan, 4, 0, four));
    bool mask[MAX_FALL_APART_CHUNKS] = {true, true};
    EXPECT_EQ(1, FindFallApartRule(rules, NUM_CHUNKS, mask)) << "the first of two rules with the same flags";
}

TEST_F(ContainerObjectTest, ABrokenThingBreaksByItsRuleIntoTheSameThingsInEveryUniverse) {
    // Place and velocity are both nonzero, so a chunk that lost either of them on the way through
    // the container would show up below.
    const ObjId hull = CreateHull(V(100, 0, 0), V(1, 0, 0));
    const std::vector<ObjId> ids = BlowApart(hull);
    // The container, then chunk 3 and the containers of {0, 1} and {5, 6, 7}.
    ASSERT_EQ(4u, ids.size());
    for (int u = 0; u < 2; ++u) {
        EXPECT_EQ(nullptr, In<Hull>(u, hull)) << "the broken thing is gone";
        // A broken container can still be looked up by its id right after the break, so the test
        // asks whether it is alive and not whether it is gone.
        ContainerObject* first = In<ContainerObject>(u, ids[0]);
        ASSERT_NE(nullptr, first) << u;
        EXPECT_FALSE(first->IsAlive()) << "broken at once";

        auto* chunk = In<FallApartChunk>(u, ids[1]);
        ASSERT_NE(nullptr, chunk) << u;
        EXPECT_EQ(3, chunk->GetChunkIndex());
        EXPECT_EQ(nullptr, chunk->GetParent());
        EXPECT_TRUE(chunk->GetLinearVelocity() == V(1, 0, 0)) << "it flies off with the thing's velocity";
        // Chunk 3 sits at (0.375, -0.25) of the thing, the chunks' centre at
        // (0, 0): its offset is scaled by the thing's radius, 4.
        EXPECT_NEAR(101.5, chunk->GetPosition().x, 1e-9);
        // The y offset is scaled the same way: 0 + (-0.25) * 4 = -1.
        EXPECT_NEAR(-1.0, chunk->GetPosition().y, 1e-9);

        auto* pair = In<ContainerObject>(u, ids[2]);
        auto* triple = In<ContainerObject>(u, ids[3]);
        ASSERT_NE(nullptr, pair);
        ASSERT_NE(nullptr, triple);
        EXPECT_EQ(1, pair->GetRuleToFollow()) << "the first rule whose flags are exactly {0, 1}";
        EXPECT_EQ(2, triple->GetRuleToFollow());
        EXPECT_EQ(2, pair->CountPieces());
        EXPECT_TRUE(pair->HoldsPiece(0) && pair->HoldsPiece(1));
        EXPECT_EQ(3, triple->CountPieces());
        // No cycle has run since the break, so the universe's present cycle is still the one in
        // which the groups were made.
        EXPECT_EQ(uint32_t(game.Universe(u).GameCycle() + GROUP_DELAY), pair->GetBreakApartCycle());
        EXPECT_EQ(ObjId(ids[2].Value(), 1), pair->GetPieceId(0)) << "chunks are numbered from their container";
        // Chunks 0 and 1 lie at x = -0.375 and -0.125, so their centre is at -0.25; times the
        // hull's size of 4 this is -1, which puts the pair at x = 99.
        EXPECT_NEAR(100.0 - 0.25 * 4, pair->GetPosition().x, 1e-9) << "placed at its chunks' centre";
    }
    // The same things in both universes.
    for (int k : {2, 3})
        for (int i = 0; i < ContainerObject::MAX_PIECES; ++i)
            EXPECT_EQ(In<ContainerObject>(0, ids[size_t(k)])->GetPieceId(i),
                      In<ContainerObject>(1, ids[size_t(k)])->GetPieceId(i));
    EXPECT_TRUE(In<FallApartChunk>(0, ids[1])->GetPosition() == In<FallApartChunk>(1, ids[1])->GetPosition());
}

TEST_F(ContainerObjectTest, AChunkCollidesByItsOwnModelButNeverWithChunksOrContainers) {
    const ObjId hull = CreateHull(V(0, 0, 0), V(0, 0, 0));
    const std::vector<ObjId> ids = BlowApart(hull);
    ASSERT_EQ(4u, ids.size());
    auto* chunk = In<FallApartChunk>(0, ids[1]);
    auto* container = In<ContainerObject>(0, ids[2]);
    ASSERT_NE(nullptr, chunk);
    ASSERT_NE(nullptr, container);
    EXPECT_EQ(pieceIndex[3], chunk->GetPieceIndex());
    EXPECT_EQ(models[3].get(), chunk->GetCollisionModel());
    EXPECT_TRUE(chunk->GetExtents() == chunkDefinition.extents * 1.0) << "the thing's size times the chunk's scale";
    // CreateHull ends with no current universe, so universe 0 is set again on the next line before
    // the collision questions are asked.
    const ObjId other = CreateHull(V(5, 0, 0), V(0, 0, 0));
    game.world().SetCurrentUniverse(0);
    EXPECT_TRUE(chunk->CanCollideWith(In<Hull>(0, other)));
    EXPECT_FALSE(chunk->CanCollideWith(container));
    EXPECT_FALSE(container->CanCollideWith(chunk));
    LocationThing* held = nullptr;
    // The pair still holds its chunks as components, so they are found through the container. This
    // one checks a free chunk against a held one, after the checks against the container itself.
    ASSERT_TRUE(container->FindComponent(container->GetPieceId(0), &held));
    EXPECT_FALSE(chunk->CanCollideWith(held));

    // A chunk made on its own takes its model's extents about its place.
    FallApartChunkInitialState state;
    state.exactType = FALL_APART_CHUNK_EXACT_TYPE;
    state.objectId = ObjId(900);
    state.sourceType = BROKEN_TYPE;
    state.chunkIndex = 5;
    state.scale = 2.0;
    state.transform.SetTranslation(V(10, 0, 0));
    // Built straight from a state, with no action and no container behind it. The test owns the
    // result, which is deleted at the end of the test, before the definitions and models it uses.
    std::unique_ptr<AbstractThing> made(ObjectDatabase::CreateClassInstance(FALL_APART_CHUNK_CLASS, &state));
    auto* alone = dynamic_cast<FallApartChunk*>(made.get());
    ASSERT_NE(nullptr, alone);
    EXPECT_EQ(models[5].get(), alone->GetCollisionModel());
    // The model was built with 0.5 on each axis; times the scale of 2 that is 1 to each side of
    // the place (10, 0, 0), so x runs from 9 to 11 and y and z from -1 to 1.
    EXPECT_TRUE(alone->GetLeftExtent() == V(9, -1, -1));
    EXPECT_TRUE(alone->GetRightExtent() == V(11, 1, 1));
    EXPECT_EQ(50.0, alone->GetDamagePoints()) << "the definition's points replace the first ones";

    // Its frame record: the long form, its piece behind the type.
    DataBuffer frame;
    // The frame is read back in the order it was written: the header, the component type as an
    // item of its own, then the long record as one block, which holds the type a second time.
    chunk->WriteUpdate(&frame);
    frame.BeginRead();
    ObjectHeader header{};
    frame.Read(header);
    int32_t kind = 0;
    frame.Read(kind);
    EXPECT_EQ(FALLAPART_RENDERCOMPONENT_TYPE, kind);
    const auto* record = static_cast<const unsigned char*>(frame.ReadData(RenderComponentData::LONG_SIZE));
    int32_t type = 0, piece = 0;
    // Copied out byte by byte, since the block carries no promise about the alignment of its
    // words.
    std::memcpy(&type, record + RenderComponentData::OFFSET_TYPE, 4);
    std::memcpy(&piece, record + RenderComponentData::OFFSET_EXTRA_WORD, 4);
    EXPECT_EQ(FALLAPART_RENDERCOMPONENT_TYPE, type);
    EXPECT_EQ(pieceIndex[3], piece);
    game.world().ClearCurrentUniverse();
}

TEST_F(ContainerObjectTest, SavedContainersAndChunksReadBackWholeAndBadRecordsAreRefused) {
    const std::vector<ObjId> ids = BlowApart(CreateHull(V(0, 0, 0), V(0, 0, 0)));
    ASSERT_EQ(4u, ids.size());
    game.world().SetCurrentUniverse(0);
    // The first id is left out: it names the container that broke at once. The three others cover
    // a free chunk and two containers that still hold theirs.
    for (const ObjId& id : {ids[1], ids[2], ids[3]}) {
        AbstractThing* thing = nullptr;
        ASSERT_TRUE(game.Universe(0).GetPointer(id, &thing));
        DataBuffer buffer;
        thing->Write(&buffer);
        buffer.BeginRead();
        std::unique_ptr<AbstractThing> read(ObjectDatabase::ReadClassInstance(&buffer));
        ASSERT_NE(nullptr, read);
        // Proves that reading takes exactly what writing put in; a field missing on either side
        // would leave bytes over or run past the end.
        EXPECT_TRUE(buffer.IsReadDone());
        // Only the lengths are compared here; the fields that matter are compared one by one
        // below.
        EXPECT_EQ(Bytes(*thing).size(), Bytes(*read).size());
        if (auto* chunk = dynamic_cast<FallApartChunk*>(thing)) {
            auto* back = dynamic_cast<FallApartChunk*>(read.get());
            ASSERT_NE(nullptr, back);
            EXPECT_EQ(chunk->GetParentType(), back->GetParentType());
            EXPECT_EQ(chunk->GetChunkIndex(), back->GetChunkIndex());
            EXPECT_EQ(chunk->GetCycleNumber(), back->GetCycleNumber());
            EXPECT_TRUE(chunk->GetExtents() == back->GetExtents());
        } else {
            auto* container = dynamic_cast<ContainerObject*>(thing);
            auto* back = dynamic_cast<ContainerObject*>(read.get());
            ASSERT_NE(nullptr, back);
            EXPECT_EQ(container->GetSourceType(), back->GetSourceType());
            EXPECT_EQ(container->GetRuleToFollow(), back->GetRuleToFollow());
            EXPECT_EQ(container->GetBreakApartCycle(), back->GetBreakApartCycle());
            for (int i = 0; i < ContainerObject::MAX_PIECES; ++i) {
                EXPECT_EQ(container->HoldsPiece(i), back->HoldsPiece(i));
                EXPECT_EQ(container->GetPieceId(i), back->GetPieceId(i));
            }
            for (int i = 0; i < ContainerObject::MAX_PIECES; ++i) {
                LocationThing* held = nullptr;
                if (container->HoldsPiece(i)) {
                    // The held chunks are written inside their container's record, so the
                    // container read back must find each one under its old id, without help from a
                    // universe.
                    EXPECT_TRUE(back->FindComponent(container->GetPieceId(i), &held)) << "with its chunks";
                }
            }
        }
    }
    auto* pair = In<ContainerObject>(0, ids[2]);
    std::unique_ptr<ContainerObject> copy(static_cast<ContainerObject*>(pair->Clone()));
    for (int i = 0; i < ContainerObject::MAX_PIECES; ++i) {
        LocationThing* held = nullptr;
        // Covers all slots: a held chunk must be found in the copy, and the id of an empty slot
        // must find nothing.
        EXPECT_EQ(pair->HoldsPiece(i), copy->FindComponent(pair->GetPieceId(i), &held));
    }

    // A record whose rule the broken type does not have.
    DataBuffer bad;
    pair->Write(&bad);
    std::vector<unsigned char> bytes(bad.Data(), bad.Data() + bad.StoredDataSize());
    // The rule is the second of the three words after the moveable record:
    // found from the end (3 words, then 10 pieces of 1 + 4 bytes; every
    // item has its 4-byte size in front).
    const size_t tail = 3 * 8 + 10 * (5 + 8);
    // From the start of the tail, 8 skips the first word with its size and 4 skips the size in
    // front of the second.
    const size_t rule = bytes.size() - tail + 8 + 4;
    // Guards the offset: the pair follows rule 1, so if the record's layout changes this is likely
    // to stop the test before an unrelated byte is altered.
    ASSERT_EQ(1, bytes[rule]);
    // The broken type has five rules, 0 to 4, so 9 names none. Only the low byte changes; the
    // other three are already zero.
    bytes[rule] = 9;
    DataBuffer broken(bytes.data(), unsigned(bytes.size()));
    broken.BeginRead();
    // The delete matters only if the read wrongly succeeds: it then frees the result, and the test
    // fails because nothing was thrown.
    EXPECT_THROW(delete ObjectDatabase::ReadClassInstance(&broken), DataBufferError);
    game.world().ClearCurrentUniverse();
}

TEST_F(ContainerObjectTest, AContainerTakesTheSameComponentIdsInEveryUniverse) {
    // The index's count was left behind by an earlier thing under it: each
    // universe still numbers the chunks from 1.
    ContainerObjectInitialState state;
    state.exactType = CONTAINER_OBJECT_EXACT_TYPE;
    state.sourceType = BROKEN_TYPE;
    state.ruleToFollow = 1;
    state.spaceRegionId = REGION;
    game.world().SetCurrentUniverse(0);
    // Drawn once and used in both universes, as an action would do; drawing it inside the loop
    // would give the two containers different ids.
    state.objectId = game.Universe(0).GetInternalId();
    const ObjId id = state.objectId;
    std::vector<ObjId> pieces[2];
    for (int u = 0; u < 2; ++u) {
        game.world().SetCurrentUniverse(u);
        ObjectArray::SetBaseComponentId(ObjId(650));
        // Takes one component number under the container's index, after the base was moved
        // elsewhere. A container that merely went on counting would number its chunks from 2, or
        // under index 650.
        ObjectArray::NextComponentIdOf(id);
        auto* made = dynamic_cast<ContainerObject*>(ObjectDatabase::CreateClassInstance(CONTAINER_OBJECT_CLASS, &state));
        ASSERT_NE(nullptr, made);
        for (int i = 0; i < ContainerObject::MAX_PIECES; ++i)
            if (made->HoldsPiece(i)) pieces[u].push_back(made->GetPieceId(i));
    }
    game.world().ClearCurrentUniverse();
    // Rule 1 holds chunks 0 and 1, so the ids gathered in slot order are components 1 and 2 of the
    // container's own index.
    EXPECT_EQ((std::vector<ObjId>{ObjId(id.Value(), 1), ObjId(id.Value(), 2)}), pieces[0]);
    EXPECT_EQ(pieces[0], pieces[1]);
}

// Two programs play the same break: the groups break 320 cycles after they
// were made, in the owner's universe first and in the other a cycle delay
// later, every universe ends with the same chunks under the same ids, a
// group that cannot break stays, and each universe's checksums are the same
// cycle by cycle in both programs. A universe saved midway reads back whole.
TEST(ContainerLockStep, GroupsBreakAfter320CyclesAlikeInEveryUniverseAndProgram) {
    // Plays one whole game and answers its checksums. The check flag adds only looking and one
    // save, so equal sums from both plays also show that saving a universe midway leaves the game
    // undisturbed. The lambda returns a value, which rules out ASSERT macros: it uses EXPECT and
    // steps around nulls by hand.
    auto play = [](bool check) {
        BreakingGame world;
        const ObjId hull = world.CreateHull(V(0, 0, 0), V(0.5, 0, 0));
        const std::vector<ObjId> ids = world.BlowApart(hull);
        EXPECT_EQ(4u, ids.size());
        // Falls back to the null id, so that a break with too few ids fails the check above
        // instead of reading past the end of the vector.
        const ObjId pair = ids.size() > 2 ? ids[2] : nullId;
        const ObjId triple = ids.size() > 3 ? ids[3] : nullId;
        const int made = world.game.Universe(0).GameCycle();
        const int delay = TheMessenger().GetCycleDelay();
        std::vector<uint32_t> sums;
        // The other universe starts its cycles a delay late and runs the
        // owner's actions a delay after the owner.
        for (int c = 1; c <= GROUP_DELAY + 2 * delay + 4; ++c) {
            EXPECT_TRUE(world.game.RunCycle());
            // Two sums are added in each cycle, universe 0 first. A mismatch at index 81 therefore
            // points to universe 1 in cycle c = 41.
            for (int u = 0; u < 2; ++u) sums.push_back(world.game.world().UniverseChecksum(u));
            if (!check) continue;
            const int now = world.game.Universe(0).GameCycle();
            // The break cycle is made + 320. At made + 321 the pair is still whole, at made + 322
            // its flag is set, and at made + 323 it is gone from the owner's universe but not yet
            // from the other.
            if (now == made + GROUP_DELAY + 1) {
                ContainerObject* whole = world.In<ContainerObject>(0, pair);
                EXPECT_TRUE(whole && !whole->TestFlag2()) << "not before its cycle has passed";
            }
            if (now == made + GROUP_DELAY + 2) {
                ContainerObject* ending = world.In<ContainerObject>(0, pair);
                EXPECT_TRUE(ending && ending->TestFlag2()) << "its first sample after the cycle ends it";
            }
            if (now == made + GROUP_DELAY + 3) {
                EXPECT_EQ(nullptr, world.In<ContainerObject>(0, pair)) << "broken in its owner's universe";
                EXPECT_NE(nullptr, world.In<ContainerObject>(1, pair)) << "the other runs it a delay later";
            }
            if (c == 40) {
                // A universe saved midway comes back with its containers
                // and chunks as they were.
                world.game.world().SetCurrentUniverse(0);
                DataBuffer saved;
                world.game.Universe(0).Write(&saved);
                saved.BeginRead();
                // The copy is read into an object array of its own, so it does not replace the
                // things of the running game. The array is declared before the universe that uses
                // it and so outlives it.
                ObjectArray array(0);
                PlayerUniverse restored(&array);
                restored.Read(&saved);
                EXPECT_TRUE(saved.IsReadDone());
                int compared = 0;
                for (LocationThing* thing : world.game.Universe(0).GetSpaceRegion(REGION).Members()) {
                    LocationThing* back = nullptr;
                    EXPECT_TRUE(restored.GetPointer(thing->GetId(), &back));
                    // The failed lookup is already recorded; the loop goes on to the next member
                    // because the test cannot be ended from here.
                    if (back == nullptr) continue;
                    EXPECT_EQ(thing->GetExactType(), back->GetExactType());
                    EXPECT_TRUE(thing->GetPosition() == back->GetPosition());
                    if (auto* container = dynamic_cast<ContainerObject*>(thing)) {
                        auto* other = dynamic_cast<ContainerObject*>(back);
                        EXPECT_NE(nullptr, other);
                        if (other == nullptr) continue;
                        EXPECT_EQ(container->GetBreakApartCycle(), other->GetBreakApartCycle());
                        for (int i = 0; i < ContainerObject::MAX_PIECES; ++i)
                            EXPECT_EQ(container->GetPieceId(i), other->GetPieceId(i));
                        // Counted so that the loop cannot pass by meeting no containers. The first
                        // container broke at once but is still a member of the region in cycle 40,
                        // which makes the count 3.
                        compared += 1;
                    }
                }
                EXPECT_EQ(3, compared) << "the broken thing's container and the two groups";
                // Returns to having no current universe, as it was before the save, so the
                // following cycles run as in the play without checks.
                world.game.world().ClearCurrentUniverse();
            }
        }
        if (check) {
            // Chunk 3 flew off at the first break, 0 and 1 came from the pair and 5 from the
            // triple. Chunks 2 and 4 went with the first container, and 6 and 7 are still held, so
            // none of those four is free.
            const std::map<int, ObjId> chunks = world.FreeChunks(0);
            EXPECT_EQ((std::vector<int>{0, 1, 3, 5}), [&] {
                std::vector<int> k;
                for (const auto& [index, id] : chunks) k.push_back(index);
                return k;
            }());
            // Compares the ids as well as the indexes, so a chunk present in both universes under
            // different ids would fail.
            EXPECT_EQ(chunks, world.FreeChunks(1));
            for (int u = 0; u < 2; ++u) {
                EXPECT_EQ(nullptr, world.In<ContainerObject>(u, pair)) << u;
                EXPECT_EQ(nullptr, world.In<ContainerObject>(u, triple)) << u;
            }
            // {6, 7} became a container that can never break: it stays with
            // both chunks.
            int kept = 0;
            // Looks in universe 1, the later of the two, so the last break must have arrived there
            // too. Containers that are no longer alive are passed over.
            for (LocationThing* thing : world.game.Universe(1).GetSpaceRegion(REGION).Members())
                if (auto* c = dynamic_cast<ContainerObject*>(thing); c && c->IsAlive()) {
                    EXPECT_EQ(3, c->GetRuleToFollow());
                    EXPECT_EQ(2, c->CountPieces());
                    kept += 1;
                }
            EXPECT_EQ(1, kept);
        }
        return sums;
    };
    // The two programs are two games played one after the other in this process; the first is
    // destroyed before the second is built, so nothing registered by one serves the other.
    const std::vector<uint32_t> first = play(true);
    EXPECT_EQ(first, play(false));
}
