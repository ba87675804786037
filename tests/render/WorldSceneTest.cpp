// The world's things on screen: frame records through the scene list into
// components, the component kinds the factory chooses, detail levels,
// behaviours and engine jets.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DBehaviour.h"
#include "render/scene/M3DBehaviours.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DEffects.h"
#include "render/scene/M3DLight.h"
#include "platform/sys/Clock.h"
#include "render/scene/M3DRenderableKinds.h"
#include "render/scene/M3DSceneList.h"
#include "render/scene/ObjectRenderRecord.h"
#include "render/scene/RenderTypeInfo.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/render/SceneBuilder.h"

namespace {

// Feeds frame packets and single records through the scene code and checks the component tree that
// results. Packets go through M3DSceneList::ProcessBuffer, which matches ships and components with
// those of the frame before; other tests build components and behaviours directly and apply
// records or cameras to them. FakeTypes supplies the type data throughout, and Packet writes the
// byte layout the reader expects. The type source, the behaviour makers and the render controls
// are shared by the whole process, so the fixture restores them after each test.
constexpr int HULL = 10, TURRET = 11, MOVING = 12, BUSY = 13, SOLID = 14;

// Answers for a handful of types and returns false for the rest, which is how a type without a
// definition is produced. Out is reset first, so the types that only return true carry the default
// values.
bool FakeTypes(int exactType, RenderTypeInfo& out) {
    out = RenderTypeInfo{};
    switch (exactType) {
    case PLASMA_EXACT_TYPE:
    case PLANET_EXACT_TYPE:
    case HULL:
    case TURRET:
        return true;
    case MOVING:
        out.isMoveable = true;
        out.jetBehaviour = 1;
        // Bits 1 and 4 ask for the jets and the beam. Jet 0 sits at z = -1 and is the one that
        // burns under positive thrust in the jet test; jet 1 sits opposite at z = 1 and stays
        // hidden there.
        out.behaviourMask = 1 | 4;
        out.jets[0] = {HULL, 0x02, {0, 0, -1}, {1, 1, 2}};
        out.jets[1] = {HULL, 0x01, {0, 0, 1}, {1, 1, 2}};
        return true;
    case BUSY: // asks for all seven behaviours
        out.isMoveable = true;
        out.jetBehaviour = 1;
        out.behaviourMask = 0x7F;
        return true;
    case SOLID:
        out.modelFlag = true;
        out.extents = {2, 3, 4};
        return true;
    default:
        return false;
    }
}

// A region's part of a frame packet, written as the simulation writes it.
struct Packet {
    DataBuffer buffer;

    Packet& Object(ObjId id, int32_t race = 0) {
        const uint32_t header[2] = {id.Word(), uint32_t(race)};
        buffer.WriteData(header, sizeof header);
        return *this;
    }
    Packet& Record(const ObjectRenderRecordWriter& w) {
        // The writer supplies both the kind and the size, so the two always agree here. The test
        // for a record cut short has to write its bytes by hand to make them disagree.
        const uint32_t kind = w.GetKind();
        buffer.Write(kind, 4);
        buffer.WriteData(w.Bytes(), w.GetSize());
        return *this;
    }
    // A header with a default id closes the list of objects. It has the full two words, like any
    // other header.
    Packet& End() { return Object(ObjId()); }
};

// Builds one node of a tree written parent first. A record with children is followed at once by
// its first child, and next promises a sibling after that whole subtree. With neither flag set,
// the record ends its branch.
ObjectRenderRecordWriter Rec(int type, uint32_t id, bool next = false, bool children = false) {
    ObjectRenderRecordWriter w;
    w.SetExactType(type).SetId(id).SetHasNextSibling(next).SetHasChildren(children);
    return w;
}

class WorldSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = SetRenderTypeSource(FakeTypes);
        for (int i = 0; i < 7; ++i) {
            // SetBehaviourMaker returns the maker it replaces, and that is the way the current one
            // is read here. Each kind is therefore empty for a moment until the next line puts its
            // maker back.
            makers[i] = RendererAbstractFactory::SetBehaviourMaker(1u << i, nullptr);
            RendererAbstractFactory::SetBehaviourMaker(1u << i, makers[i]);
        }
    }
    // The controls are static and the detail test changes the load factor, so they are reset here,
    // as are the makers another test replaces. Otherwise results would depend on the order of the
    // tests.
    void TearDown() override {
        SetRenderTypeSource(previous);
        for (int i = 0; i < 7; ++i) RendererAbstractFactory::SetBehaviourMaker(1u << i, makers[i]);
        M3DRenderableComponent::Controls() = {};
    }
    RendererAbstractFactory::BehaviourMaker makers[7] = {};

    // The child is cast with a check, so a child that is not a component gives null rather than a
    // wrong pointer.
    M3DRenderableComponent* Top(M3DShip* ship, uint32_t i = 0) {
        return dynamic_cast<M3DRenderableComponent*>(ship->GetChild(i));
    }

    RenderTypeSource previous = nullptr;
    M3DSceneList scene;
};

TEST_F(WorldSceneTest, ObjectsAreMatchedInPacketOrder) {
    const ObjId a(1), b(2), c(3);
    Packet first;
    // Object a is followed by c, leaving a gap in the ids into which the second packet puts b.
    first.Object(a).Record(Rec(HULL, 0)).Object(c).Record(Rec(HULL, 0)).End();
    ASSERT_TRUE(scene.ProcessBuffer(&first.buffer, a));
    ASSERT_EQ(2u, scene.GetChildCount());
    M3DShip* shipA = static_cast<M3DShip*>(scene.GetChild(0));
    M3DRenderableComponent* hullA = Top(shipA);
    EXPECT_EQ(shipA, scene.GetObserver());

    Packet second;
    // The new ship has to land between the two known ones, so that the children stay in packet
    // order and a and c are not made again.
    second.Object(a).Record(Rec(HULL, 0)).Object(b, 5).Record(Rec(HULL, 0)).Object(c).Record(Rec(HULL, 0)).End();
    ASSERT_TRUE(scene.ProcessBuffer(&second.buffer, b));
    ASSERT_EQ(3u, scene.GetChildCount());
    EXPECT_EQ(shipA, scene.GetChild(0));
    EXPECT_EQ(hullA, Top(shipA)); // reused
    auto* shipB = static_cast<M3DShip*>(scene.GetChild(1));
    EXPECT_EQ(b, shipB->GetId());
    EXPECT_EQ(5, shipB->GetRaceType());
    EXPECT_EQ(shipB, scene.GetObserver());
    EXPECT_EQ(c, static_cast<M3DShip*>(scene.GetChild(2))->GetId());

    Packet empty;
    empty.End();
    // The observer asked for is not in the packet, so it ends up null instead of pointing at a
    // ship that was dropped.
    ASSERT_TRUE(scene.ProcessBuffer(&empty.buffer, a));
    EXPECT_EQ(0u, scene.GetChildCount());
    EXPECT_EQ(nullptr, scene.GetObserver());
}

TEST_F(WorldSceneTest, ComponentsAreReusedByTypeAndIdAndTheRestDropped) {
    const ObjId a(1);
    // Hull with two turrets (ids 1 and 2), the second with a turret of its own.
    Packet first;
    // Read parent first: turret 1 announces a sibling, turret 2 follows as that sibling and
    // announces a child, and turret 3 is that child. Since turrets 2 and 3 have no further
    // siblings, both levels close there.
    first.Object(a)
        .Record(Rec(HULL, 0, false, true))
        .Record(Rec(TURRET, 1, true))
        .Record(Rec(TURRET, 2, false, true))
        .Record(Rec(TURRET, 3))
        .End();
    ASSERT_TRUE(scene.ProcessBuffer(&first.buffer, ObjId()));
    M3DRenderableComponent* hull = Top(static_cast<M3DShip*>(scene.GetChild(0)));
    ASSERT_EQ(2u, hull->GetChildCount());
    auto* second = dynamic_cast<M3DRenderableComponent*>(hull->GetChild(1));
    ASSERT_EQ(1u, second->GetChildCount());

    // Turret 1 is gone: it is dropped and turret 2 reused, now without children.
    Packet next;
    next.Object(a).Record(Rec(HULL, 0, false, true)).Record(Rec(TURRET, 2)).End();
    ASSERT_TRUE(scene.ProcessBuffer(&next.buffer, ObjId()));
    ASSERT_EQ(1u, hull->GetChildCount());
    // The same object has moved from index 1 to 0, so components are found by type and id and not
    // by their place among the children.
    EXPECT_EQ(second, hull->GetChild(0));
    EXPECT_EQ(0u, second->GetChildCount());

    // A record of another type at the same place replaces it.
    Packet other;
    // The id is still 2 but the type differs, and both have to match for reuse. The pointer second
    // must not be used after this packet.
    other.Object(a).Record(Rec(HULL, 0, false, true)).Record(Rec(HULL, 2)).End();
    ASSERT_TRUE(scene.ProcessBuffer(&other.buffer, ObjId()));
    ASSERT_EQ(1u, hull->GetChildCount());
    EXPECT_EQ(HULL, dynamic_cast<M3DRenderableComponent*>(hull->GetChild(0))->GetType());
}

TEST_F(WorldSceneTest, AComponentAskingForFullExtrapolationOverridesTheObserver) {
    const ObjId a(1), b(2);
    Packet p;
    p.Object(a).Record(Rec(HULL, 0)).Object(b).Record(Rec(HULL, 0).SetFlags(ObjectRenderRecord::FLAG_STATE_5)).End();
    ASSERT_TRUE(scene.ProcessBuffer(&p.buffer, a));
    M3DShip* shipA = scene.FindShip(a);
    EXPECT_EQ(shipA, scene.GetObserver());
    // Reading the packet leaves the observer as asked for. The override takes effect only with
    // this call.
    scene.UseObserverOverride();
    EXPECT_EQ(scene.FindShip(b), scene.GetObserver());

    // This packet contains no component with the flag, so the request from the previous frame must
    // not linger. A remembered one would also refer to ship b, which this packet drops.
    Packet quiet;
    quiet.Object(a).Record(Rec(HULL, 0)).End();
    ASSERT_TRUE(scene.ProcessBuffer(&quiet.buffer, a));
    scene.UseObserverOverride();
    EXPECT_EQ(scene.FindShip(a), scene.GetObserver());
}

TEST_F(WorldSceneTest, ShortOrUnknownPacketsDropTheFrame) {
    const ObjId a(1);
    // The record promises a child that never comes.
    Packet shortPacket;
    // The child flag is set and the buffer ends there, so the reader must stop at the end of the
    // data and not read on.
    shortPacket.Object(a).Record(Rec(HULL, 0, false, true));
    EXPECT_FALSE(scene.ProcessBuffer(&shortPacket.buffer, a));
    EXPECT_FALSE(scene.GetLastError().empty());
    // A record of a type without a physical definition.
    Packet unknown;
    // The packet itself is well formed. It fails only because FakeTypes returns false for type 99.
    unknown.Object(a).Record(Rec(99, 0)).End();
    EXPECT_FALSE(scene.ProcessBuffer(&unknown.buffer, a));
    // A record cut short.
    Packet cut;
    cut.Object(a);
    const uint32_t kind = 0;
    cut.buffer.Write(kind, 4);
    // These 100 bytes are fewer than a record of kind 0 needs.
    const unsigned char half[100] = {};
    cut.buffer.WriteData(half, sizeof half);
    EXPECT_FALSE(scene.ProcessBuffer(&cut.buffer, a));
    // The next good packet is read as usual.
    Packet good;
    good.Object(a).Record(Rec(HULL, 0)).End();
    EXPECT_TRUE(scene.ProcessBuffer(&good.buffer, a));
    // A successful read clears the message left by the failures, and the scene holds just the one
    // ship of this packet.
    EXPECT_TRUE(scene.GetLastError().empty());
    EXPECT_EQ(1u, scene.GetChildCount());
}

TEST_F(WorldSceneTest, TheRecordDrivesTheComponent) {
    QevDoubleMatrix at = Placed(1, 2, 3, 30);
    ObjectRenderRecordWriter w = Rec(HULL, 7);
    // Hidden in a record means RC_NO_MODEL on the component, not RC_HIDDEN.
    w.SetTransform(at).SetLinearVelocity({1, 0, 0}).SetBaseScale(2.5).SetSkin(3).SetHidden(true);
    M3DRenderableComponent c(RenderTypeOf(HULL));
    EXPECT_TRUE(c.ApplyState(w.View()));
    EXPECT_EQ(7u, c.GetId());
    EXPECT_EQ(HULL, c.GetType());
    EXPECT_EQ(3u, c.GetSkin());
    EXPECT_DOUBLE_EQ(2.5, c.GetScale());
    EXPECT_EQ(at.Translation(), c.GetObjectToOwner().Translation());
    EXPECT_TRUE(c.GetStateFlags() & M3DRenderableComponent::RC_NO_MODEL);
    c.ExtrapolatePosition(2);
    // Two units of time at speed 1 take x from 1 to 3. The velocity is not turned by the
    // component's own 30 degrees, or y or z would change too.
    EXPECT_EQ(Vector3d<double>(3, 2, 3), c.GetObjectToOwner().Translation());
    w.SetHidden(false);
    c.ApplyState(w.View());
    // The flag is derived anew from each record, so it also goes away again and does not merely
    // accumulate.
    EXPECT_FALSE(c.GetStateFlags() & M3DRenderableComponent::RC_NO_MODEL);
}

TEST_F(WorldSceneTest, TheFactoryChoosesTheKindByTypeThenRecord) {
    struct Case {
        int type;
        int renderType;
        uint32_t flags;
        bool (*is)(M3DRenderableComponent*);
    };
    // The rows are in order of precedence. A planet stays a planet even when its record asks for
    // fire; after that the record's render type decides, then the manual animation flag, and a
    // plain component is what remains.
    const Case cases[] = {
        {PLANET_EXACT_TYPE, ObjectRenderRecord::FIRE_RENDERCOMPONENT_TYPE, 0,
         [](M3DRenderableComponent* c) { return dynamic_cast<M3DRenderablePlanet*>(c) != nullptr; }},
        {HULL, ObjectRenderRecord::FALLAPART_RENDERCOMPONENT_TYPE, 0,
         [](M3DRenderableComponent* c) { return dynamic_cast<M3DRenderableFallApartChunk*>(c) != nullptr; }},
        {HULL, ObjectRenderRecord::FIRE_RENDERCOMPONENT_TYPE, 0,
         [](M3DRenderableComponent* c) { return dynamic_cast<M3DRenderableFire*>(c) != nullptr; }},
        {HULL, 0, ObjectRenderRecord::FLAG_MANUAL_ANIMATION,
         [](M3DRenderableComponent* c) { return dynamic_cast<M3DManualAnimationComponent*>(c) != nullptr; }},
        {HULL, 0, 0, [](M3DRenderableComponent* c) { return typeid(*c) == typeid(M3DRenderableComponent); }},
    };
    for (const Case& k : cases) {
        // The long form of the record is needed because the extra word is written too. Fall-apart
        // chunks take their number from it, hence the 4 expected below.
        ObjectRenderRecordWriter w(ObjectRenderRecord::LONG_SIZE);
        w.SetExactType(k.type).SetType(k.renderType).SetFlags(k.flags).Set(ObjectRenderRecord::OFFSET_EXTRA_WORD, 4u);
        std::unique_ptr<M3DRenderableComponent> c(
            RendererAbstractFactory::CreateRenderableComponent(RenderTypeOf(k.type), w.View()));
        EXPECT_TRUE(k.is(c.get())) << "type " << k.type << " render type " << k.renderType;
        if (auto* chunk = dynamic_cast<M3DRenderableFallApartChunk*>(c.get())) {
            EXPECT_EQ(4u, chunk->GetChunkNumber());
        }
        if (auto* fire = dynamic_cast<M3DRenderableFire*>(c.get())) {
            EXPECT_TRUE(fire->GetStateFlags() & M3DRenderableComponent::RC_NO_MODEL);
        } else if (k.type == HULL) {
            // HULL sets no extents, so its box keeps the default half unit on the low side. Fire
            // is left out of this check, as it draws no model.
            EXPECT_FLOAT_EQ(-0.5f, c->GetBox().minZ);
        }
    }
    std::unique_ptr<M3DRenderableComponent> solid(
        RendererAbstractFactory::CreateRenderableComponent(RenderTypeOf(SOLID), Rec(SOLID, 0).View()));
    // With modelFlag set, the extents 2, 3 and 4 are distances from the centre: x starts at -2 and
    // z ends at 4.
    EXPECT_FLOAT_EQ(4.0f, solid->GetBox().maxZ);
    EXPECT_FLOAT_EQ(-2.0f, solid->GetBox().minX);
}

// Adds nothing to the base class. It can stand in for any kind, so the test below depends only on
// how many behaviours are kept. Make ignores the type it is given.
struct CountingBehaviour : M3DBehaviour {
    static M3DBehaviour* Make(const RenderTypeInfo*) { return new CountingBehaviour; }
};

TEST_F(WorldSceneTest, BehavioursComeFromTheMaskAndNoMoreThanFiveAreKept) {
    // A kind must be a single bit of the seven. 3 is two bits and 128 is the eighth, and both give
    // null rather than a nearest match.
    EXPECT_EQ(nullptr, RendererAbstractFactory::CreateBehaviour(3, RenderTypeOf(MOVING)));
    EXPECT_EQ(nullptr, RendererAbstractFactory::CreateBehaviour(128, RenderTypeOf(MOVING)));
    // HULL asks for no behaviours in FakeTypes, yet these two are made: CreateBehaviour goes by
    // the kind it is passed, and the type's mask does not limit it.
    std::unique_ptr<M3DBehaviour> beam(RendererAbstractFactory::CreateBehaviour(4, RenderTypeOf(HULL)));
    EXPECT_NE(nullptr, dynamic_cast<M3DBeamBehavior*>(beam.get()));
    std::unique_ptr<M3DBehaviour> sprite(RendererAbstractFactory::CreateBehaviour(64, RenderTypeOf(HULL)));
    EXPECT_NE(nullptr, dynamic_cast<M3DSpriteBehavior*>(sprite.get()));

    M3DRenderableComponent moving(RenderTypeOf(MOVING));
    EXPECT_EQ(2u, moving.GetBehaviourCount());
    // Behaviours are added from the lowest bit upwards, so the jets (1) come before the beam (4).
    EXPECT_NE(nullptr, dynamic_cast<M3DJetBehaviour*>(moving.GetBehaviour(0)));
    EXPECT_NE(nullptr, dynamic_cast<M3DBeamBehavior*>(moving.GetBehaviour(1)));
    EXPECT_EQ(&moving, moving.GetBehaviour(0)->GetComponent());

    // Replaces all seven makers for the rest of the test; TearDown puts the real ones back.
    for (unsigned kind = 1; kind <= 64; kind <<= 1)
        RendererAbstractFactory::SetBehaviourMaker(kind, CountingBehaviour::Make);
    M3DRenderableComponent busy(RenderTypeOf(BUSY)); // seven asked for: five kept, no overrun
    EXPECT_EQ(5u, busy.GetBehaviourCount());
    // The limit also holds for a behaviour added by hand, not only for those from the mask.
    busy.AddBehaviour(new CountingBehaviour);
    EXPECT_EQ(5u, busy.GetBehaviourCount());
}

TEST_F(WorldSceneTest, DetailBecomesCoarserAtOnceAndFinerEveryThirtySecondChoice) {
    RenderTypeInfo def;
    const float points[5] = {0.5f, 0.17f, 0.06f, 0.01f, 0.005f};
    std::copy(std::begin(points), std::end(points), def.modelSwitchPoints);
    M3DRenderableComponent c(&def);
    c.SetBaseScale(1.0);
    M3DCamera camera;
    AimCamera(camera, 0);
    // Each call is one choice and moves the component's count on by one. Adding or removing a call
    // shifts the 32nd choice and breaks the checks below.
    auto selectAt = [&](double z) {
        c.SetObjectToWorld(Placed(0, 0, z));
        c.SelectDetailLevel(camera);
        return c.GetModelLevel();
    };
    EXPECT_EQ(4u, selectAt(100)); // 1st choice: coarser at once
    // Choices 2 to 31 see the object ten times nearer, yet they keep level 4. The 32nd then goes
    // to level 2 in one go, not by way of level 3.
    for (int i = 2; i < 32; ++i) ASSERT_EQ(4u, selectAt(10)) << "choice " << i;
    EXPECT_EQ(2u, selectAt(10)); // the 32nd
    EXPECT_EQ(4u, selectAt(100));
    // Smaller than every switch point: too small to be drawn.
    EXPECT_EQ(M3DRenderableComponent::TOO_SMALL_LEVEL, selectAt(1000));
    // More than one and a half view widths across, in front: never coarser than 2.
    c.SetBaseScale(10.0);
    // This is the 35th choice, not a 32nd, so a very large object does not wait for its turn to
    // become finer.
    EXPECT_LE(selectAt(5), 2u);
    // The load factor makes every component coarser; the unbiased choice still draws it.
    M3DRenderableComponent::Controls().lodFactor = 100;
    c.SetBaseScale(1.0);
    EXPECT_EQ(4u, selectAt(10));
}

TEST_F(WorldSceneTest, APlanetBeyondTheFarPlaneIsDrawnOnItAtTheSameApparentSize) {
    M3DCamera camera;
    AimCamera(camera, 0, 1, 1, 1, 100000);
    M3DRenderablePlanet planet;
    planet.SetBaseScale(1000);
    planet.SetObjectToWorld(Placed(0, 0, 200000));
    planet.PlaceInsideFarPlane(camera);
    EXPECT_NEAR(100000, planet.GetObjectToWorld().Translation().z, 1e-6);
    // The planet is twice as far away as the far plane at 100000. Halving both distance and scale,
    // 200000 to 100000 and 1000 to 500, keeps its apparent size.
    EXPECT_NEAR(500, planet.GetScale(), 1e-9);
    // Placing the planet overwrote both its scale and its position, so both are set afresh before
    // the next case. At 50000 it is inside the far plane and must come back exactly unchanged.
    planet.SetBaseScale(1000);
    planet.SetObjectToWorld(Placed(0, 0, 50000));
    planet.PlaceInsideFarPlane(camera);
    EXPECT_EQ(50000, planet.GetObjectToWorld().Translation().z);
    EXPECT_EQ(1000, planet.GetScale());
}

TEST_F(WorldSceneTest, AnInterfaceComponentChecksItsRectangle) {
    M3DRenderableInterfaceComponent c;
    c.SetRect(0.0, 0.0, 1.0, 1.0);
    // Equal edges are refused too, as the comparison is strict. The expected string is the text of
    // the asserted condition, so renaming a parameter of SetRect breaks this test.
    EXPECT_ASSERTION(c.SetRect(0.5, 0.0, 0.5, 1.0), "_left < _right");
    EXPECT_ASSERTION(c.SetRect(0.0, 0.0, 1.2, 1.0), "_right >= 0.0 && _right <= 1.0");
    c.DrawModel(); // without an interface: nothing
}

TEST_F(WorldSceneTest, JetsAverageFiveRecordsAndBurnByTheirStyle) {
    M3DJetBehaviour jets(RenderTypeOf(MOVING));
    ObjectRenderRecordWriter w = Rec(MOVING, 0);
    w.Set(M3DJetBehaviour::OFFSET_THRUST, 1.0f);
    // Five equal records fill the average completely. The sixth, with thrust 0, pushes out the
    // oldest, leaving (4 x 1 + 0) / 5 = 0.8.
    for (int i = 0; i < 5; ++i) jets.ApplyState(w.View());
    EXPECT_FLOAT_EQ(1.0f, jets.GetAverageThrust());
    w.Set(M3DJetBehaviour::OFFSET_THRUST, 0.0f);
    jets.ApplyState(w.View());
    EXPECT_FLOAT_EQ(0.8f, jets.GetAverageThrust());

    M3DCamera camera;
    AimCamera(camera, -50);
    jets.PlaceJets(QevDoubleMatrix(), camera); // style 1, thrust 0.8: forward jets burn
    EXPECT_FALSE(jets.GetJet(0)->GetStateFlags() & M3DRenderableComponent::RC_HIDDEN);
    EXPECT_TRUE(jets.GetJet(1)->GetStateFlags() & M3DRenderableComponent::RC_HIDDEN);
    // The jet's length follows the average thrust: 2 x 0.8 = 1.6. Its position is not scaled and
    // stays at z = -1.
    EXPECT_NEAR(2 * 0.8, jets.GetJet(0)->GetObjectToWorld().Row(2).z, 1e-6);
    EXPECT_EQ(-1.0, jets.GetJet(0)->GetObjectToWorld().Translation().z);

    // A style outside the table of five places nothing.
    EXPECT_EQ(nullptr, M3DJetBehaviour::GetStyleOperation(5));
    EXPECT_EQ(nullptr, M3DJetBehaviour::GetStyleOperation(0xFFFFFFFF));
    RenderTypeInfo odd = *RenderTypeOf(MOVING);
    odd.jetBehaviour = 9;
    M3DJetBehaviour strange(&odd);
    // There is nothing to compare: the test passes if an unknown style is put up with and the call
    // returns.
    strange.PlaceJets(QevDoubleMatrix(), camera);
}

TEST_F(WorldSceneTest, ABeamTurnsItsFlatSideToTheCamera) {
    RenderTypeInfo def;
    def.size = 2;
    M3DRenderableComponent c;
    // The component takes the behaviour over, and beam remains only as a way to call Face
    // directly, outside a rendering pass.
    auto* beam = new M3DBeamBehavior(&def);
    c.AddBehaviour(beam);
    c.SetBaseScale(300);
    c.SetObjectToWorld(Placed(0, 0, 0, 90)); // along x
    M3DCamera camera;
    AimCamera(camera, -50);
    beam->Face(camera);
    const QevDoubleMatrix& m = c.GetObjectToWorld();
    // The rows of the matrix carry the sizes themselves: 300 along the axis and 1 across.
    // RC_UNSCALED, checked last, goes with this, since a further scaling would stretch the beam
    // twice.
    EXPECT_NEAR(300, m.Row(2).Length(), 1e-9);
    EXPECT_NEAR(1, m.Row(0).Length(), 1e-9);
    // The beam lies in the plane of its width and axis, which faces the camera.
    EXPECT_NEAR(0, m.Row(0).z, 1e-9);
    EXPECT_NEAR(0, m.Row(2).z, 1e-9);
    EXPECT_NEAR(1, std::fabs(m.Row(1).z), 1e-9);
    EXPECT_TRUE(c.GetStateFlags() & M3DRenderableComponent::RC_UNSCALED);
}

TEST_F(WorldSceneTest, ASpriteLightRidesOnItsOwnerAndBlinksOnTheEffectClock) {
    plat::ScopedManualClock clock(1000);
    RenderSpriteLight r;
    r.colourIndex = -1; // a sprite alone (a device light needs the 3D projector)
    r.range = 50;
    r.position = {0, 0, 2};
    r.riseTime = 100, r.holdTime = 200, r.fallTime = 300, r.offTime = 400;
    r.size = 4;
    r.minimumBrightness = 0.5f, r.maximumBrightness = 1.0f;
    M3DSpriteLightComponent light(r, plat::TimeGetTime());
    // The period is the sum of the four times: 100 + 200 + 300 + 400.
    EXPECT_EQ(1000u, light.GetPeriod());
    EXPECT_EQ(21, light.GetType());
    EXPECT_EQ(nullptr, light.GetLight());
    light.Update(plat::TimeGetTime()); // no owner yet: nothing, no fault
    M3DRenderableComponent owner;
    owner.SetObjectToWorld(Placed(10, 0, 0, 90));
    light.SetOwner(&owner, plat::TimeGetTime());
    // The offset of 2 along the owner's z axis points along world x after the quarter turn: 10 + 2
    // = 12.
    EXPECT_NEAR(12, light.GetObjectToWorld().Translation().x, 1e-9); // turned with its owner
    EXPECT_NEAR(0.5 * 4, light.GetScale(), 1e-6);                  // t = 0: minimum
    struct Step {
        uint32_t at;
        double scale;
    };
    // The hold is shorter than the fall: the fall starts part-way down.
    const Step steps[] = {{50, 3.0}, {100, 4.0}, {250, 4.0}, {301, 4 * (1 - 0.5 * 201 / 300.0)}, {400, 2.0},
                          {700, 0},  {1000, 2.0}, {1100, 4.0}};
    for (const Step& s : steps) {
        clock->Set(1000 + s.at);
        light.Update(plat::TimeGetTime());
        EXPECT_NEAR(s.scale, light.GetScale(), 1e-5) << "at " << s.at;
    }
    // A phase moves the start back.
    r.startPhase = 2;
    M3DSpriteLightComponent late(r, 5000);
    EXPECT_EQ(5000u - 400u, late.GetStartTime());
    r.priority = 1000; // above the setting: no device light
    r.colourIndex = 1;
    M3DSpriteLightComponent dim(r, 0);
    EXPECT_EQ(19, dim.GetType());
    EXPECT_EQ(nullptr, dim.GetLight());
    // An index beyond the known colours is treated like -1 and gives type 21, whereas colour 1
    // above gave 19.
    r.colourIndex = 7;
    EXPECT_EQ(21, M3DSpriteLightComponent(r, 0).GetType());
}

TEST_F(WorldSceneTest, PlasmaBallsRideOnTheProjectile) {
    RenderTypeInfo def;
    def.isProjectile = true;
    def.plasmaBalls[0].offset = {0, 0, 1};
    def.plasmaBalls[1].offset = {0, 0, -1};
    M3DRenderableComponent projectile;
    auto* plasma = new M3DPlasmaBehavior(&def);
    projectile.AddBehaviour(plasma);
    projectile.SetObjectToWorld(Placed(5, 0, 0, 90));
    // The balls are placed by this call, so it has to follow the projectile's move. Offsets of 1
    // and -1 along the projectile's axis become x = 6 and x = 4 once that axis is turned onto
    // world x.
    plasma->PlaceBalls();
    EXPECT_NEAR(6, plasma->GetBall(0)->GetObjectToWorld().Translation().x, 1e-9);
    EXPECT_NEAR(4, plasma->GetBall(1)->GetObjectToWorld().Translation().x, 1e-9);
    EXPECT_TRUE(plasma->GetBall(0)->GetStateFlags() & M3DRenderableComponent::RC_BILLBOARD);
}

} // namespace
