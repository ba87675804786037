/*
 * Sets an owner on fire from description files written by each test, then steps it cycle by cycle
 * to check how an explosion adds fires, removes its owner and ends. ExplosionWorld supplies the
 * owner, the definitions and the collision model; Ignite loads the files and creates the
 * explosion, and Cycle samples and updates the owner's chain. Detach requests are recorded in a
 * vector and not carried out, so the explosion stays reachable afterwards. Times in the files are
 * seconds, and 16 cycles make one second. Two tests build the world directly, to run it twice or
 * with two universes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "foundation/DataBuffer.h"
#include "net/MultiMessenger.h"
#include "sim/CollisionModelWriter.h"
#include "sim/ObjectActions.h"
#include "objects/Explosion.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/objects/EffectWorld.h"
#include "tests/objects/RegionPacket.h"
#include "tests/objects/ThingRecords.h"
#include "world/ObjectDatabase.h"

namespace {

struct Detach {
    ObjId owner;
    ObjId component;
    bool deleteIt;
};
// Shared by all worlds in this program, so each ExplosionWorld clears it on construction.
std::vector<Detach> detaches;

// The detach requests the explosion sends, recorded as they are made.
class DetachRecorder : public InternalAction {
public:
    explicit DetachRecorder(ActionType type) : InternalAction(type) {}
    explicit DetachRecorder(const ActionInfo& info) : InternalAction(info) {}
    Action* Create(const ActionInfo& info) const override {
        const auto* detach = dynamic_cast<const DetatchComponentInfo*>(&info);
        // Only detach infos are expected for this action type. Anything else fails the test but is
        // not recorded, which keeps the null pointer from being read.
        EXPECT_NE(nullptr, detach);
        if (detach) detaches.push_back({detach->objectId, detach->componentId, detach->destroy != 0});
        return new DetachRecorder(info);
    }
    int GetPlayerNum() const override { return 0; }
    // The request succeeds without being carried out, so the explosion is still in its owner's
    // chain in later cycles.
    bool Execute(PlayerUniverse* /*universe*/) override { return true; }
};

// Text of an explosion file: the header with the time in seconds at which the ship goes, followed
// by any number of Layer texts joined together.
std::string ExplosionFile(const std::string& timeToRemoveShip, const std::string& layers) {
    return "appliesTo: box01\ntimeToRemoveShip: " + timeToRemoveShip + "\n" + layers;
}
// One layer's block. It always burns FIRa.txt, so a test has to load a fire under that name, as
// Ignite does.
std::string Layer(const std::string& attack, const std::string& delay, const std::string& sustain, int fires) {
    return "#\nattack: " + attack + "\ndelay: " + delay + "\nsustain: " + sustain +
           "\nnumberOfFires: " + std::to_string(fires) + "\nfireFile: FIRa.txt\n";
}

class ExplosionWorld : public EffectWorld {
public:
    explicit ExplosionWorld(int universes = 1) : EffectWorld(universes) {
        explosionDefinition.objectClass = EXPLOSION_CLASS;
        explosionDefinition.size = 4.0;
        // The owner's model has the triangles the fires are placed on.
        CollisionMesh mesh;
        mesh.AddBox(Vector3d<float>(0, 0, 0), Vector3d<float>(0.5f, 0.25f, 0.25f), 5);
        const std::vector<uint8_t> bytes = WriteCollisionModel(mesh);
        std::string error;
        EXPECT_TRUE(surface.Read(bytes.data(), bytes.size(), error)) << error;
        // The model is registered by address, so it is a member and lives as long as the world.
        ObjectDatabaseTestAccess::SetCollisionModel(TypeOf(POLYGON_COLLISION), &surface);
        detaches.clear();
    }
    // A gtest fixture is abstract until it has a body. This empty one lets tests create an
    // ExplosionWorld as an ordinary object; each TEST_F supplies its own.
    void TestBody() override {}
    uint32_t Checksum() { return Universe().Checksum(); }
    // The number universe `u` draws next for a part `root` gains.
    unsigned NextGainedNumberIn(int u, const ObjId& root) {
        // The draw is made as the chosen universe, then universe 0 is made current again, because
        // everything else in these tests works there.
        world.SetCurrent(u);
        const unsigned number = ObjectArray::NextGainedComponentIdOf(root).ComponentId();
        world.SetCurrent(0);
        return number;
    }

    // A burning owner: fires of no duration of their own (each burns 16 to
    // 48 cycles), the explosion files given.
    Explosion* Ignite(const std::string& explosionFile) {
        LoadFires({{"FIRa.txt", FireFile(0.0)}, {"EXPa.txt", explosionFile}});
        owner = Make(POLYGON_COLLISION, Vector3d<double>(10, 0, 0));
        ExplosionInitialState state;
        state.exactType = 75;
        state.objectId = ObjectArray::NextComponentIdOf(owner->GetId());
        state.ownerId = owner->GetId();
        // Explosion entries count from 1, and 0 is refused, so this is the one file loaded above.
        state.explosionIndex = 1;
        state.addToUniverse = 0;
        AbstractThing* thing = ObjectDatabase::CreateClassInstance(EXPLOSION_CLASS, &state);
        EXPECT_NE(nullptr, dynamic_cast<Explosion*>(thing));
        // The pointer is only borrowed: the explosion hangs in the owner's chain of components.
        return static_cast<Explosion*>(thing);
    }
    // One cycle of the owner's chain: sampled, then updated.
    void Cycle() {
        // The order matters: the new cycle number must be in place before the chain is sampled,
        // since fires and layers are timed by it.
        Universe().IncrementGameCycle();
        // The messenger's window follows the cycles.
        static_cast<MultiMessenger&>(TheMessenger()).CollectOutgoingActions();
        owner->Sample();
        owner->Update();
    }
    // Counts the places of one layer whose fire is burning now; Created counts those that have a
    // fire object at all. A place can be created and not active, either before its turn or after
    // it has burnt out.
    static int Active(const Explosion& e, int layer) {
        int n = 0;
        for (int j = 0; j < Explosion::MAX_FIRES; ++j)
            n += e.GetFireTracker(layer, j).active;
        return n;
    }
    static int Created(const Explosion& e, int layer) {
        int n = 0;
        for (int j = 0; j < Explosion::MAX_FIRES; ++j)
            n += e.GetFireTracker(layer, j).created;
        return n;
    }

    CollisionModel surface;
    ExplosionDefinition explosionDefinition{75, 304000};
    Explosion explosionPrototype{EXPLOSION_CLASS};
    DetachRecorder detachRecorder{DETATCH_COMPONENT_ACTION_TYPE};
    TestMover* owner = nullptr;
};

class ExplosionTest : public ExplosionWorld {};

} // namespace

TEST_F(ExplosionTest, LayersAddFiresWithinTheirCapsAndRefillWhileAdding) {
    // The ship's time of 30 s is 480 cycles, far beyond the 130 run here, so the owner's removal
    // plays no part. The third layer asks for 25 fires and gets only the 20 it has places for.
    Explosion* e = Ignite(ExplosionFile("30", Layer("6", "0", "1", 7) + Layer("6", "0.5", "1", 7) +
                                              Layer("6", "1", "1", 25)));
    ASSERT_EQ(e, owner->GetFirstComponent());
    ASSERT_EQ(3, TheFireDatabase().GetExplosion(1)->LayerCount());
    EXPECT_EQ(7, Created(*e, 0));
    EXPECT_EQ(7, Created(*e, 1));
    EXPECT_EQ(20, Created(*e, 2)) << "a layer has 20 places";
    const int caps[3] = {2, 3, 5};
    // Every burning of a place is one (place, removal cycle).
    std::set<std::pair<int, int>> burnt[3];
    // A fire seen in several cycles gives the same pair each time, so the set counts burnings and
    // not cycles. No more than the cap burn at once, so a set larger than the cap means new fires
    // started after others had ended.
    for (int cycle = 0; cycle < 130; ++cycle) {
        Cycle();
        for (int i = 0; i < 3; ++i) {
            const int active = Active(*e, i);
            EXPECT_LE(active, caps[i]) << "layer " << i << " cycle " << cycle;
            // The layer keeps its own running count, which must agree with the flags of its places
            // in every cycle.
            EXPECT_EQ(active, e->GetLayerTracker(i).numActiveFires);
            for (int j = 0; j < Explosion::MAX_FIRES; ++j)
                if (e->GetFireTracker(i, j).active)
                    burnt[i].insert({j, e->GetFireTracker(i, j).removalCycle});
        }
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(int(burnt[i].size()), caps[i]) << "layer " << i << " refills its places while it adds";
        EXPECT_EQ(0, Active(*e, i)) << "every fire has burnt out by now";
    }
    EXPECT_EQ(nullptr, e->GetFirstComponent());
}

TEST_F(ExplosionTest, TheOwnerIsDetachedThenDestroyedAndTheExplosionEnds) {
    // 2.5 s: the ship goes at cycle 40; the layers last 2 + 1 s.
    Explosion* e = Ignite(ExplosionFile("2.5", Layer("2", "0", "1", 3)));
    // Cycles are counted from the explosion's creation, whatever the game cycle was then.
    const int start = Universe().GameCycle();
    // An attack of 2 s and a sustain of 1 s make 3 s, or 48 cycles.
    EXPECT_EQ(48, TheFireDatabase().GetExplosion(1)->maxLayerCycles);
    // Stops one cycle short of 2.5 x 16 = 40, to show that nothing is requested early.
    while (Universe().GameCycle() < start + 39) {
        Cycle();
    }
    EXPECT_TRUE(detaches.empty());
    Cycle();
    ASSERT_EQ(1u, detaches.size()) << "the explosion is set free at the time to remove the ship";
    EXPECT_EQ(owner->GetId(), detaches[0].owner);
    EXPECT_EQ(e->GetId(), detaches[0].component);
    // The explosion is only set free here, not deleted, because it has to go on burning until
    // cycle 48 after its owner has gone.
    EXPECT_FALSE(detaches[0].deleteIt);
    EXPECT_TRUE(owner->IsAlive()) << "the owner goes one sample later";
    EXPECT_EQ(owner->GetId(), e->GetOwnerId());
    // The detach itself is the lifecycle action's; here the explosion stays
    // in the chain and goes on being sampled.
    Cycle();
    // Removal takes two samples: the detach request at cycle 40, then the owner's end at 41, when
    // the explosion also drops its owner's id.
    EXPECT_FALSE(owner->IsAlive());
    EXPECT_TRUE(e->GetOwnerId().IsNull());
    while (Universe().GameCycle() < start + 48)
        Cycle();
    EXPECT_TRUE(e->TestFlag4()) << "past its longest layer";
    EXPECT_EQ(1u, detaches.size()) << "a free explosion ends by its own destruction";
}

// Both events fall on cycle 48. The run goes on to 60 so that a second request, had the ending
// also asked for one, would show up in the count.
TEST_F(ExplosionTest, AnOwnerRemovedJustAsTheLayersEndIsDetachedOnce) {
    // 3 s: the ship goes at cycle 48, when the layers (2 + 1 s) end.
    Explosion* e = Ignite(ExplosionFile("3", Layer("2", "0", "1", 3)));
    const int start = Universe().GameCycle();
    while (Universe().GameCycle() < start + 60)
        Cycle();
    ASSERT_EQ(1u, detaches.size()) << "no second detach names the component the first set free";
    EXPECT_FALSE(detaches[0].deleteIt);
    EXPECT_TRUE(e->TestFlag4()) << "a free explosion ends by its own destruction";
}

// Here the layer ends first: 1 + 1 s is 32 cycles, while the ship would go only at 160. The
// explosion still belongs to a living owner, so it asks to be detached and deleted in one request
// and leaves the owner alone.
TEST_F(ExplosionTest, AnExplosionThatStillHasItsOwnerAsksToBeDetachedAndDeleted) {
    Explosion* e = Ignite(ExplosionFile("10", Layer("1", "0", "1", 2)));
    const int start = Universe().GameCycle();
    while (Universe().GameCycle() < start + 32)
        Cycle();
    ASSERT_EQ(1u, detaches.size());
    EXPECT_TRUE(detaches[0].deleteIt);
    EXPECT_TRUE(e->GetOwnerId().IsNull());
    EXPECT_TRUE(owner->IsAlive());
}

TEST_F(ExplosionTest, ACopyAndARestoredExplosionKeepTheirFires) {
    Explosion* e = Ignite(ExplosionFile("30", Layer("6", "0", "1", 7) + Layer("6", "0", "1", 25)));
    // 40 cycles is 2.5 s, well inside the attack of 6 s, so fires are burning and more are still
    // to come when the copies are taken.
    for (int cycle = 0; cycle < 40; ++cycle) {
        Cycle();
    }
    ASSERT_GT(Active(*e, 0), 0);
    const std::vector<unsigned char> bytes = Bytes(*e);

    std::unique_ptr<AbstractThing> copy(e->Clone());
    // A clone writes the very same bytes; the restored explosion is compared by size and then
    // place by place.
    EXPECT_EQ(bytes, Bytes(*copy));

    DataBuffer buffer;
    e->Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<AbstractThing> read(ObjectDatabase::ReadClassInstance(&buffer));
    auto* restored = dynamic_cast<Explosion*>(read.get());
    ASSERT_NE(nullptr, restored);
    EXPECT_TRUE(buffer.IsReadDone());
    EXPECT_EQ(bytes.size(), Bytes(*restored).size());
    EXPECT_EQ(e->GetStartCycle(), restored->GetStartCycle()) << "a restored explosion is as old as it was";
    EXPECT_EQ(e->GetOwnerId(), restored->GetOwnerId());
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < Explosion::MAX_FIRES; ++j) {
            const auto& a = e->GetFireTracker(i, j);
            const auto& b = restored->GetFireTracker(i, j);
            EXPECT_EQ(a.created, b.created);
            EXPECT_EQ(a.active, b.active);
            EXPECT_EQ(a.removalCycle, b.removalCycle);
            // Only a created place has a fire to compare. The pointer must differ and the id
            // match: the restored place refers to the fire in its own chain, not to the
            // original's.
            if (a.created) {
                EXPECT_NE(a.fire, b.fire);
                EXPECT_EQ(a.fire->GetId(), b.fire->GetId());
            }
        }
}

TEST_F(ExplosionTest, ARestoredRecordWhoseBurningFireIsMissingIsRefused) {
    Explosion* e = Ignite(ExplosionFile("30", Layer("6", "0", "1", 7)));
    for (int cycle = 0; cycle < 20; ++cycle)
        Cycle();
    ASSERT_GT(Active(*e, 0), 0);
    DataBuffer buffer;
    e->Write(&buffer);
    // Without its chain the record names fires that are not there.
    LocationThing* first = e->GetFirstComponent();
    ASSERT_NE(nullptr, first);
    // The intact record is read first and must succeed, so that the failure below can only come
    // from the missing fires.
    buffer.BeginRead();
    std::unique_ptr<AbstractThing> read(ObjectDatabase::ReadClassInstance(&buffer));
    ASSERT_NE(nullptr, read);
    // Cut the chain out of a second record: the same bytes with the first
    // component replaced by the end mark are what a broken save holds.
    Explosion bare(*e);
    // The fires stay alive, off the chain, while the record names them.
    std::vector<std::unique_ptr<MoveableThing>> offChain;
    // Each fire is unhooked in turn: its successor becomes the head of the chain, its parent is
    // cleared, and offChain takes ownership. The places in the copy still point at these fires, so
    // they have to exist while the copy is written.
    while (MoveableThing* c = bare.GetFirstComponent()) {
        bare.SetFirstComponent(c->TakeNextComponent());
        c->AttachToParent(nullptr);
        offChain.emplace_back(c);
    }
    DataBuffer broken;
    EXPECT_THROW(
        {
            bare.Write(&broken);
            broken.BeginRead();
            delete ObjectDatabase::ReadClassInstance(&broken);
        },
        DataBufferError);
}

TEST_F(ExplosionTest, AnExplosionNeedsAnOwnerAndAnEntry) {
    LoadFires({{"FIRa.txt", FireFile(0.0)}});
    ExplosionInitialState state;
    state.exactType = 75;
    state.explosionIndex = 1;
    // With no owner set, creation is refused even though the index is not 0.
    EXPECT_ASSERTION(ObjectDatabase::CreateClassInstance(EXPLOSION_CLASS, &state), "false");
    // The record still has no owner, yet a different assertion fires, so the index is checked
    // before that.
    state.explosionIndex = 0;
    EXPECT_ASSERTION(ObjectDatabase::CreateClassInstance(EXPLOSION_CLASS, &state), "explosionIndex != 0");
}

TEST_F(ExplosionTest, AnAttackOfNoCycleNeverReachesAnExplosion) {
    // The database refuses such a file, so the explosion's own check can
    // never fire on data.
    LoadFires({{"FIRa.txt", FireFile(0.0)}, {"EXPa.txt", ExplosionFile("1", Layer("0", "0", "1", 2))}});
    // The whole file is left out, not just its layer, so no explosion entry exists to be used.
    EXPECT_EQ(0, TheFireDatabase().ExplosionCount());
}

// Two runs of the same game burn alike, cycle by cycle, down to the bytes
// of the universe.
TEST(ExplosionLockStep, TwoRunsOfTheSameBurnHaveTheSameWorldChecksums) {
    // Each run builds and tears down a world of its own, so the second starts from the same state
    // as the first. The 60 cycles reach past cycle 48, where the owner is removed, so that step is
    // compared too.
    const auto run = [] {
        ExplosionWorld world;
        world.Ignite(ExplosionFile("3", Layer("2", "0", "1", 7) + Layer("2", "0.5", "1", 7) +
                                          Layer("2", "1", "1", 25)));
        std::vector<uint32_t> sums;
        for (int cycle = 0; cycle < 60; ++cycle) {
            world.Cycle();
            sums.push_back(world.Checksum());
        }
        return sums;
    };
    const std::vector<uint32_t> first = run();
    const std::vector<uint32_t> second = run();
    EXPECT_EQ(first, second);
    // Guards against a checksum that never changes, which would make the comparison above pass
    // without proving anything.
    EXPECT_NE(first.front(), first[30]);
}

// An explosion's fires are numbered under its owner, which other universes'
// shots may be setting burning in the same cycles: their fires come later,
// under numbers of those universes, and none is one of the explosion's.
TEST(ExplosionInTwoUniverses, TheFiresTakeNoNumberAnotherUniverseDrawsForTheOwner) {
    ExplosionWorld world(2);
    Explosion* e = world.Ignite(ExplosionFile("30", Layer("6", "0", "1", 7) + Layer("6", "0.5", "1", 25)));
    std::set<unsigned> numbers;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < Explosion::MAX_FIRES; ++j)
            if (e->GetFireTracker(i, j).created)
                numbers.insert(e->GetFireTracker(i, j).fire->GetId().ComponentId());
    // 7 fires in the first layer and 20 in the second, which asks for 25 but has only 20 places. A
    // set of 27 also shows that no two fires share a number.
    ASSERT_EQ(27u, numbers.size());
    // Draws 60 numbers for the same root as universe 1, more than twice as many as there are
    // fires, and none may be among those the explosion uses.
    for (int k = 0; k < 60; ++k) {
        const unsigned drawn = world.NextGainedNumberIn(1, e->GetRootObjectId());
        EXPECT_EQ(0u, numbers.count(drawn)) << "component " << drawn;
    }
}

TEST_F(ExplosionTest, AnExplosionAndItsFiresRideInTheirOwnersFramePacketRecords) {
    Explosion* e = Ignite(ExplosionFile("30", Layer("6", "0", "1", 3)));
    ASSERT_EQ(e, owner->GetFirstComponent());
    std::vector<int32_t> records = RecordsWrittenBy(*owner);
    // Starts with the records as they stand and runs until a third one appears, meaning at least
    // one fire has joined the owner and the explosion; it gives up after 20 cycles.
    for (int cycle = 0; cycle < 20 && records.size() < 3; ++cycle) {
        Cycle();
        records = RecordsWrittenBy(*owner);
    }
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(TypeOf(POLYGON_COLLISION), records[0]);
    EXPECT_EQ(75, records[1]);
    // The owner comes first and the explosion second; subtracting those two, every remaining
    // record has to be a fire.
    EXPECT_EQ(records.size() - 2, size_t(std::count(records.begin(), records.end(), FIRE_EXACT_TYPE)));
}
