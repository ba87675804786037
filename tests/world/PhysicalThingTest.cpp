/*
 * Checks how a thing in space takes damage, saves itself and answers collisions, using a bare
 * moveable subclass and two definitions: a heavy damageable hull with a two-section model and a
 * light plain thing without sections. The fixture builds things from a state, applies their
 * definition and enters them in the universe, since a contact record names its sides by id. A
 * contact runs through HandleCollision, which fills in the impulses, to CheckCollision, which
 * queues a message for the thing hit. Prototype actions local to the tests catch those messages.
 * The collision pass shares one static record, which some tests fill with leftovers beforehand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "net/Messenger.h"
#include "sim/CollisionInfo.h"
#include "sim/CollisionModel.h"
#include "sim/CollisionModelWriter.h"
#include "sim/PhysicalActions.h"
#include "sim/SpaceRegion.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/MeleeGame.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/TestWorld.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"

namespace {

using V = Vector3d<double>;

constexpr int HULL_TYPE = 40;
constexpr int PLAIN_TYPE = 41;
constexpr int REGION = 3;

// A moveable thing with nothing of its own but a count of its deaths.
class Hull : public MoveableThing {
public:
    explicit Hull(const MoveableInitialState* state) : MoveableThing(INVALID_CLASS_TYPE, state) {}
    Hull(const Hull&) = default;
    explicit Hull(DataBuffer* buffer) : MoveableThing(buffer) {}

    AbstractThing* Clone() const override { return new Hull(*this); }
    AbstractThing* CreateFromInitialState(const InitialState* state) const override {
        return new Hull(static_cast<const MoveableInitialState*>(state));
    }
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new Hull(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new MoveableInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new MoveableInitialState; }
    // Counting instead of dying leaves the thing in its universe, so that a test can hit it again
    // at zero points and see a second kill.
    void Kill(int /*how*/) override { ++kills; }

    int kills = 0;
};

// A box model with the triangles of two section types: 56 (factor 1.0) and
// 46 (factor 0.1).
std::unique_ptr<CollisionModel> TwoSectionModel() {
    CollisionMesh mesh;
    // The two boxes have the same extents, so each section type gets half of the model; the 0.5 in
    // the expected section values rests on that. Section 56 goes in first, yet the thing lists 46
    // ahead of it.
    mesh.AddBox(Vector3d<float>(-0.25f, 0, 0), Vector3d<float>(0.25f, 0.25f, 0.25f), 56);
    mesh.AddBox(Vector3d<float>(0.25f, 0, 0), Vector3d<float>(0.25f, 0.25f, 0.25f), 46);
    const auto bytes = WriteCollisionModel(mesh);
    auto model = std::make_unique<CollisionModel>();
    std::string error;
    EXPECT_TRUE(model->Read(bytes.data(), bytes.size(), error)) << error;
    return model;
}

// The definitions of a damageable hull with a model and of a plain thing
// without one.
class HullDefinitions {
public:
    HullDefinitions() : model(TwoSectionModel()) {
        // The database is given a bare pointer while this object keeps the ownership. The
        // destructor body clears the database's models before the member is destroyed, so no stale
        // pointer stays behind.
        ObjectDatabaseTestAccess::SetCollisionModel(HULL_TYPE, model.get());
        for (MoveableDefinition* def : {&hull, &plain}) {
            def->objectClass = SHIP_COMPONENT_CLASS;
            def->collisionType = OBB_COLLISION;
            def->size = 4.0;
            def->baseMaxSpeed = 100.0;
            def->baseMaxAcceleration = 10.0;
        }
        hull.hasCollisionModel = true;
        hull.damageable = true;
        hull.mass = 12.0;
        hull.damagePoints = 1000.0;
        plain.mass = 3.0;
        plain.damagePoints = 40.0;
        hull.Prepare();
        plain.Prepare();
    }
    ~HullDefinitions() { ObjectDatabaseTestAccess::ClearCollisionModels(); }

    std::unique_ptr<CollisionModel> model;
    MoveableDefinition hull{HULL_TYPE, 1};
    MoveableDefinition plain{PLAIN_TYPE, 2};
};

MoveableInitialState StateOf(int exactType, const ObjId& id, const V& position, const V& velocity = V(0, 0, 0)) {
    MoveableInitialState state;
    state.exactType = exactType;
    state.objectId = id;
    state.transform.SetTranslation(position);
    state.velocity = velocity;
    state.spaceRegionId = REGION;
    return state;
}

// One universe with the hull definitions.
class PhysicalThingTest : public testing::Test {
protected:
    PhysicalThingTest() : world(1) {
        world.SetCurrent(0);
        Universe().IncrementGameCycle();
    }
    ~PhysicalThingTest() override { things.clear(); }

    PlayerUniverse& Universe() { return world.Universe(0); }
    // The fixture owns the thing. The pointer returned stays good until the test ends, even when
    // the vector grows, because growing moves the unique_ptrs and not the things they point to.
    Hull* Make(int type, const V& position, const V& velocity = V(0, 0, 0)) {
        const MoveableInitialState state = StateOf(type, Universe().GetExternalId(), position, velocity);
        auto thing = std::make_unique<Hull>(&state);
        thing->ApplyDefinition();
        Hull* raw = thing.get();
        things.push_back(std::move(thing));
        // HandleCollision gets nothing of the other thing but its id in the record, yet needs its
        // velocity and mass, so each thing has to be entered under its id.
        Universe().AddLocationPointer(raw->GetId(), raw);
        return raw;
    }

    // Members are built in this order and destroyed in reverse: the definitions come into being
    // inside the sandbox, and the things go before the world and the definitions they were made
    // from.
    ObjectDatabaseSandbox sandbox;
    HullDefinitions defs;
    TestWorld world;
    std::vector<std::unique_ptr<Hull>> things;
};

} // namespace

// ---- Damage. ----

TEST_F(PhysicalThingTest, SectionsComeFromTheModelWithTheirShareOfThePoints) {
    Hull* hull = Make(HULL_TYPE, V(0, 0, 0));
    EXPECT_EQ(1000.0, hull->GetDamagePoints());
    const auto& sections = hull->GetDamageSections();
    ASSERT_EQ(2u, sections.size());
    // Each value is factor x damage points x share of the model: 0.1 x 1000 x 0.5 = 50 for type 46
    // and 1.0 x 1000 x 0.5 = 500 for type 56. They add up to 550, not to the thing's 1000 points.
    EXPECT_EQ(46, sections[0].sectionType);
    EXPECT_DOUBLE_EQ(0.1 * 1000.0 * 0.5, sections[0].value);
    EXPECT_EQ(56, sections[1].sectionType);
    EXPECT_DOUBLE_EQ(1.0 * 1000.0 * 0.5, sections[1].value);
    EXPECT_TRUE(Make(PLAIN_TYPE, V(0, 0, 0))->GetDamageSections().empty());
}

TEST_F(PhysicalThingTest, TheSectionFactorTable) {
    Hull* hull = Make(HULL_TYPE, V(0, 0, 0));
    // Ranges appear with their first and last number, so a boundary moved by one fails here: 45
    // still gives 0.4 and 46 already 0.1. Type 120 has a factor of its own between two ranges. The
    // factor hangs on the number alone, also for types the hull's model does not have.
    const struct {
        int type;
        double factor;
    } cases[] = {{0, 0.5},   {1, 0.9},   {15, 0.9},   {16, 0.3},  {20, 0.3},  {21, 0.8},  {30, 0.8},
                 {31, 0.4},  {45, 0.4},  {46, 0.1},   {55, 0.1},  {56, 1.0},  {60, 1.0},  {61, 0.95},
                 {80, 0.95}, {81, 0.8},  {100, 0.8},  {101, 0.7}, {119, 0.7}, {120, 0.6}, {121, 0.8},
                 {122, 0.0}, {500, 0.0}, {-1, 0.0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.factor, hull->GetDamageSectionFactor(c.type)) << c.type;
}

TEST_F(PhysicalThingTest, AHitCostsTheThingTheSectionsShareOfTheDamage) {
    Hull* hull = Make(HULL_TYPE, V(0, 0, 0));
    // The thing loses damage x factor, the section the whole damage. A hit of 10 on 46 takes 1
    // from the thing but 10 from the section's 50. The model has no section 7, so the thing pays
    // the full 10 there, although the factor table gives 0.9 for that type.
    const struct {
        int section;
        double thingLoses;
        int sectionIndex;
    } cases[] = {{56, 10.0, 1}, {46, 1.0, 0}, {7, 10.0, -1}};
    for (const auto& c : cases) {
        const double before = hull->GetDamagePoints();
        const double sectionBefore = c.sectionIndex >= 0 ? hull->GetDamageSections()[c.sectionIndex].value : 0;
        hull->ApplyHit(ObjId(9), 10.0f, 0, c.section);
        EXPECT_DOUBLE_EQ(before - c.thingLoses, hull->GetDamagePoints()) << c.section;
        if (c.sectionIndex >= 0) {
            EXPECT_DOUBLE_EQ(sectionBefore - 10.0, hull->GetDamageSections()[c.sectionIndex].value);
        }
    }
    // Without sections every hit costs the whole damage.
    Hull* plain = Make(PLAIN_TYPE, V(0, 0, 0));
    plain->ApplyHit(ObjId(9), 10.0f, 0, 56);
    EXPECT_EQ(30.0, plain->GetDamagePoints());
}

TEST_F(PhysicalThingTest, ReachingZeroKillsUnlessTheThingIsDyingAlready) {
    Hull* plain = Make(PLAIN_TYPE, V(0, 0, 0));
    plain->ApplyHit(ObjId(9), 39.0f, 0, 0);
    EXPECT_EQ(0, plain->kills);
    plain->ApplyHit(ObjId(9), 1.0f, 0, 0);
    EXPECT_EQ(0.0, plain->GetDamagePoints());
    EXPECT_EQ(1, plain->kills);
    plain->SetLocationFlag1(); // not the dying flag: a further hit kills again
    plain->ApplyHit(ObjId(9), 1.0f, 0, 0);
    EXPECT_EQ(2, plain->kills);
}

TEST_F(PhysicalThingTest, TheWeakestSectionIsTheFirstOfEqualMinima) {
    Hull* hull = Make(HULL_TYPE, V(0, 0, 0));
    EXPECT_EQ(0, hull->GetWeakestDamageSection()); // 50 against 500
    // 500 - 450 makes both sections 50, and the lower index wins the tie. One more point brings
    // section 1 down to 49, below the other.
    hull->ApplyHit(ObjId(9), 450.0f, 0, 56);
    EXPECT_EQ(0, hull->GetWeakestDamageSection()); // 50 and 50
    hull->ApplyHit(ObjId(9), 1.0f, 0, 56);
    EXPECT_EQ(1, hull->GetWeakestDamageSection());
    EXPECT_EQ(-1, Make(PLAIN_TYPE, V(0, 0, 0))->GetWeakestDamageSection());
}

// ---- Record and frame. ----

TEST_F(PhysicalThingTest, TheRecordReadsBackIntoTheSameThing) {
    Hull* hull = Make(HULL_TYPE, V(1, 2, 3), V(0.5, 0, 0));
    // The hit makes the saved values differ from those of a fresh hull: section 46 falls from 50
    // to 30 and the thing from 1000 to 998. Sections rebuilt from the model on reading would fail
    // the comparison below.
    hull->ApplyHit(ObjId(9), 20.0f, 0, 46);
    hull->SetTransitValue(-0.05);
    DataBuffer saved;
    hull->Write(&saved);
    saved.BeginRead();
    Hull restored(&saved);
    EXPECT_TRUE(saved.IsReadDone());
    EXPECT_EQ(hull->GetDamagePoints(), restored.GetDamagePoints());
    EXPECT_EQ(-0.05f, restored.GetTransitValue());
    ASSERT_EQ(2u, restored.GetDamageSections().size());
    EXPECT_EQ(hull->GetDamageSections()[0].value, restored.GetDamageSections()[0].value);
    DataBuffer again;
    restored.Write(&again);
    ASSERT_EQ(saved.StoredDataSize(), again.StoredDataSize());
    EXPECT_EQ(0, std::memcmp(saved.Data(), again.Data(), saved.StoredDataSize()));
}

TEST_F(PhysicalThingTest, TheFrameRecordHoldsTheThingAtItsOffsets) {
    Hull* hull = Make(HULL_TYPE, V(1, 2, 3), V(0.5, 0, 0));
    hull->SetPhysicalTag(2);
    hull->SetTransitValue(0.25);
    DataBuffer frame;
    // Without tags the values lie at fixed offsets, which the checks below rely on. The frame is
    // an 8-byte header, 4 more bytes and the render data, so the record starts at byte 12.
    frame.SetUntagged();
    hull->WriteUpdate(&frame);
    ASSERT_EQ(8u + 4 + RenderComponentData::SIZE, frame.StoredDataSize());
    const unsigned char* bytes = frame.Data();
    ObjectHeader header;
    std::memcpy(&header, bytes, 8);
    EXPECT_EQ(hull->GetId().Word(), header.id);
    const unsigned char* r = bytes + 12;
    // The second argument only gives the type to read. Copying with memcpy avoids misaligned
    // access: the double at offset 8 lies at byte 20 of the frame, no multiple of 8.
    auto at = [r](unsigned offset, auto value) {
        std::memcpy(&value, r + offset, sizeof value);
        return value;
    };
    EXPECT_EQ(0u, at(0, uint32_t{}));
    EXPECT_EQ(1.0, at(8, double{}));                      // first row
    // The nine doubles of the rotation take offsets 8 to 79, the translation starts at 80, and its
    // z lies at 96.
    EXPECT_EQ(3.0, at(8 + 9 * 8 + 16, double{}));          // translation z
    EXPECT_EQ(HULL_TYPE, at(112, int32_t{}));
    EXPECT_EQ(0, at(117, uint8_t{}));
    EXPECT_EQ(float(hull->GetSpeed()), at(120, float{}));
    EXPECT_EQ(0.5, at(168, double{}));
    EXPECT_EQ(hull->GetRadius(), at(264, double{}));
    EXPECT_EQ(0.25, at(272, double{}));
    EXPECT_EQ(2u, at(284, uint32_t{}));
    EXPECT_EQ(0u, at(364, uint32_t{}));
}

// ---- Collision response. ----

// The impulses of one contact: J = m N, T = 1.5 m (rel - N), 0.008 |T + J|,
// with rel the velocity of the side's thing relative to the other.
TEST_F(PhysicalThingTest, TheImpulsesOfAContact) {
    // Here m is the smaller mass, 3 and not 12, and N the part of rel along the normal. In the
    // last case rel = (0,0,0) - (2,2,0) = (-2,-2,0) and N = (-2,0,0), so J = 3 N = (-6,0,0), T =
    // 1.5 x 3 x (0,-2,0) = (0,-9,0), and the magnitude is 0.008 x sqrt(117), about 0.087.
    const struct {
        V velocityA, velocityB, normal;
        V j, t;
        double magnitude;
    } cases[] = {
        // Head on along the normal: no tangential part.
        {V(1, 0, 0), V(-1, 0, 0), V(1, 0, 0), V(6, 0, 0), V(0, 0, 0), 0.008 * 3.0 * 2.0},
        // Grazing: all of it tangential.
        {V(0, 1, 0), V(0, 0, 0), V(1, 0, 0), V(0, 0, 0), V(0, 4.5, 0), 0.008 * 4.5},
        // Both.
        {V(0, 0, 0), V(2, 2, 0), V(1, 0, 0), V(-6, 0, 0), V(0, -9, 0), 0.008 * std::sqrt(36.0 + 81.0)},
    };
    for (const auto& c : cases) {
        Hull* a = Make(HULL_TYPE, V(0, 0, 0), c.velocityA);
        Hull* b = Make(PLAIN_TYPE, V(4, 0, 0), c.velocityB); // the smaller mass, 3
        CollisionInfo record;
        record.SetComponentId(0, a->GetId());
        record.SetComponentId(1, b->GetId());
        record.SetHitPoint(V(2, 0, 0));
        record.SetHitNormal(c.normal);
        // The side selects whose impulses the getters read. One call of HandleCollision on a fills
        // in both sides, and b's impulses are the exact opposites of a's.
        record.SetSide(0);
        a->HandleCollision(record);
        EXPECT_TRUE(record.GetLinearImpulse() == c.j);
        EXPECT_TRUE(record.GetAngularImpulse() == c.t);
        EXPECT_DOUBLE_EQ(c.magnitude, record.GetImpactMagnitude());
        record.SetSide(1);
        EXPECT_TRUE(record.GetLinearImpulse() == -c.j);
        EXPECT_TRUE(record.GetAngularImpulse() == -c.t);
    }
}

TEST_F(PhysicalThingTest, ThePointVelocityOfATurningThing) {
    Hull* hull = Make(HULL_TYPE, V(10, 0, 0), V(1, 0, 0));
    hull->SetAngularVelocity(V(0, 0, 18)); // pi/10 a cycle about z
    // The point lies 2 from the centre along x. A turn of 18 degrees a cycle about z moves it
    // along y by 2 x pi/10, about 0.628, on top of the thing's own velocity of 1 along x.
    const V v = hull->GetPointVelocity(V(12, 0, 0));
    EXPECT_DOUBLE_EQ(1.0, v.x);
    EXPECT_NEAR(2.0 * 3.14159265358979 / 10, v.y, 1e-12);
    EXPECT_TRUE(hull->GetPointVelocity(V(10, 0, 0)) == V(1, 0, 0)); // on the axis
}

TEST_F(PhysicalThingTest, AHitThingIsSentItsImpulseAndDamage) {
    // Static because a member function of a local class cannot use the automatic variables of the
    // function around it. The list therefore outlives the test and has to be emptied at the start.
    static std::vector<ObjectCollideInfo> sent;
    sent.clear();
    // Nothing is handed this prototype, yet the messages pass through its Create: constructing it
    // is enough to make it the maker of actions of this type.
    class Recorder : public ObjectCollideAction {
    public:
        using ObjectCollideAction::ObjectCollideAction;
        Action* Create(const ActionInfo& info) const override {
            sent.emplace_back(static_cast<const ObjectCollideInfo&>(info));
            return ObjectCollideAction::Create(info);
        }
    } prototype(OBJECT_COLLIDE_ACTION_TYPE);
    Hull* a = Make(HULL_TYPE, V(0, 0, 0), V(1, 0, 0));
    Hull* b = Make(HULL_TYPE, V(4, 0, 0), V(-1, 0, 0));
    CollisionInfo record;
    record.SetComponentId(0, a->GetId());
    record.SetComponentId(1, b->GetId());
    record.SetCollisionType(1, 46);
    record.SetHitPoint(V(2, 0, 0)); // on b's x axis: no turn about it
    record.SetHitNormal(V(1, 0, 0));
    record.SetSide(0);
    // HandleCollision has to come first: it puts the impulses and the magnitude into the record,
    // and CheckCollision passes on what it finds there.
    a->HandleCollision(record);
    a->CheckCollision(b, record);
    ASSERT_EQ(1u, world.Pending().size());
    ASSERT_EQ(1u, sent.size());
    const ObjectCollideInfo& info = sent[0];
    EXPECT_EQ(b->GetId(), info.id);
    EXPECT_EQ(a->GetId(), info.attackerId);
    EXPECT_EQ(9, info.hitSound);
    EXPECT_EQ(1, info.impulseLength);
    // b receives the impulse of side 0: 12 x 2 along x, which pushes it on
    // away from a.
    EXPECT_TRUE(record.GetLinearImpulse() == V(24, 0, 0));
    // The impulse is divided by b's mass and cut to 0.65 of that: 24 / 12 x 0.65 = 1.3 along x.
    EXPECT_TRUE(info.linearChange == record.GetLinearImpulse() * (1.0 / 12.0 * 0.65));
    EXPECT_TRUE(info.angularChange == V(0, 0, 0));
    EXPECT_EQ(float(record.GetImpactMagnitude()), info.damage);
    EXPECT_EQ(0, info.sectionType); // side 0's section
    world.ClearPending();
}

TEST_F(PhysicalThingTest, OnlyDamageableThingsOfTheCurrentUniverseAreHandedTheContact) {
    ObjectCollideAction prototype(OBJECT_COLLIDE_ACTION_TYPE);
    Hull* hull = Make(HULL_TYPE, V(0, 0, 0));
    Hull* plain = Make(PLAIN_TYPE, V(4, 0, 0));
    CollisionInfo record;
    record.SetComponentId(0, hull->GetId());
    record.SetComponentId(1, plain->GetId());
    // The argument is the thing that would get the message, and its definition decides: plain is
    // refused here, while below the damageable hull is sent one by the same plain.
    hull->CheckCollision(plain, record); // not damageable
    EXPECT_TRUE(world.Pending().empty());
    plain->CheckCollision(hull, record);
    EXPECT_EQ(1u, world.Pending().size());
    world.ClearPending();
}

// The point on an axis gives no turn about that axis instead of 0 / 0.
TEST_F(PhysicalThingTest, AContactOnAnAxisTurnsNothingAboutIt) {
    static std::vector<ObjectCollideInfo> sent;
    sent.clear();
    class Recorder : public ObjectCollideAction {
    public:
        using ObjectCollideAction::ObjectCollideAction;
        Action* Create(const ActionInfo& info) const override {
            sent.emplace_back(static_cast<const ObjectCollideInfo&>(info));
            return ObjectCollideAction::Create(info);
        }
    } prototype(OBJECT_COLLIDE_ACTION_TYPE);
    Hull* hull = Make(HULL_TYPE, V(0, 0, 0));
    CollisionInfo record;
    record.SetComponentId(0, hull->GetId());
    record.SetHitPoint(V(0, 0, 0)); // the centre: on every axis
    // With no turn in the record the result would be zero anyway; these values make sure the zero
    // comes from how the point is handled.
    record.SetAngularVelocity(V(1, 2, 3));
    hull->TestCollision(0, ObjId(9), 9, record);
    ASSERT_EQ(1u, sent.size());
    EXPECT_TRUE(sent[0].angularChange == V(0, 0, 0));
    world.ClearPending();
}

// A one-sided pair is sent no response of its own: the record must not pass
// on the impulses and damage of the pair handled before it.
TEST_F(PhysicalThingTest, AOneSidedPairPassesOnNothingOfThePairBeforeIt) {
    static std::vector<ObjectCollideInfo> sent;
    sent.clear();
    class Recorder : public ObjectCollideAction {
    public:
        using ObjectCollideAction::ObjectCollideAction;
        Action* Create(const ActionInfo& info) const override {
            sent.emplace_back(static_cast<const ObjectCollideInfo&>(info));
            return ObjectCollideAction::Create(info);
        }
    } prototype(OBJECT_COLLIDE_ACTION_TYPE);
    defs.plain.oneSidedCollision = true;
    ObjectDatabaseTestAccess::SetCollisionModel(PLAIN_TYPE, defs.model.get());
    Hull* probe = Make(PLAIN_TYPE, V(0, 0, 0), V(0.5, 0, 0));
    Hull* hull = Make(HULL_TYPE, V(3, 0, 0));
    SpaceRegion& region = Universe().GetSpaceRegion(REGION);
    for (Hull* thing : {probe, hull}) {
        thing->Move();
        region.AddObject(thing);
    }
    CollisionInfo& shared = SpaceRegion::PassRecord();
    // Plays the part of an earlier pair: a velocity of 100 on both sides and a late time. Carried
    // over into this pair, they would show in the damage or the linear change checked below.
    shared.SetSide(0);
    shared.SetVelocity(V(100, 0, 0));
    shared.SetSide(1);
    shared.SetVelocity(V(100, 0, 0));
    shared.SetTime(99.0);
    region.Resort();
    probe->TestCollisions();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(hull->GetId(), sent[0].id);
    EXPECT_EQ(0.0f, sent[0].damage);
    EXPECT_TRUE(sent[0].linearChange == V(0, 0, 0));
    // The region was given bare pointers, so the things are taken out before the fixture destroys
    // them.
    for (Hull* thing : {probe, hull})
        region.RemoveObject(thing);
    world.ClearPending();
}

// The pass's record is shared by every pair of every universe, and each
// program meets its universes' pairs in another order: what a pair sends
// must not hang on what the record held before it (a model against a model
// names one side's section only).
TEST_F(PhysicalThingTest, APairSendsTheSameWhateverThePairBeforeItLeftInTheRecord) {
    static std::vector<ObjectCollideInfo> sent;
    class Recorder : public ObjectCollideAction {
    public:
        using ObjectCollideAction::ObjectCollideAction;
        Action* Create(const ActionInfo& info) const override {
            sent.emplace_back(static_cast<const ObjectCollideInfo&>(info));
            return ObjectCollideAction::Create(info);
        }
    } prototype(OBJECT_COLLIDE_ACTION_TYPE);
    Hull* a = Make(HULL_TYPE, V(0, 0, 0), V(1, 0, 0));
    Hull* b = Make(HULL_TYPE, V(3, 0, 0), V(-1, 0, 0));
    SpaceRegion& region = Universe().GetSpaceRegion(REGION);
    for (Hull* thing : {a, b}) {
        thing->Move();
        region.AddObject(thing);
    }
    region.Resort();
    const int32_t leftovers[] = {0, 46, 56, 77};
    std::vector<int32_t> first;
    for (int32_t leftover : leftovers) {
        SCOPED_TRACE(leftover);
        CollisionInfo& shared = SpaceRegion::PassRecord();
        shared.SetCollisionType(0, leftover);
        shared.SetCollisionType(1, leftover);
        sent.clear();
        a->TestCollisions();
        ASSERT_EQ(2u, sent.size());
        std::vector<int32_t> sections;
        for (const ObjectCollideInfo& info : sent)
            sections.push_back(info.sectionType);
        // The first round sets the pattern for the others. The order of the messages counts too,
        // since the vectors are compared element by element.
        if (first.empty())
            first = sections;
        EXPECT_EQ(first, sections);
        world.ClearPending();
    }
    for (Hull* thing : {a, b})
        region.RemoveObject(thing);
    // The record is static and outlives the test; without this, section 77 and the ids of
    // destroyed things would stay in it.
    SpaceRegion::PassRecord().Clear();
}
