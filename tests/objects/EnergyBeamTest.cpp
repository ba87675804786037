/*
 * Checks how a beam emitter turns reported collisions into a beam length, a push, damage and a
 * spark. The fixture builds an owner, a target 50 units along z, an emitter on the owner and a
 * beam 100 long belonging to that emitter. Tests hand made-up hits to CheckCollision, which keeps
 * the nearest, and then call Sample, which posts actions for it. Recording prototypes stand in for
 * those actions and store their contents in three vectors at file level, which the tests read. The
 * last tests cover saving, placement at a weapon mount and the program's own emitter definitions.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/DataBuffer.h"
#include "net/MultiMessenger.h"
#include "sim/PhysicalActions.h"
#include "objects/EnergyBeam.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/objects/EffectWorld.h"
#include "world/ObjectDatabase.h"

namespace {

// These live outside the fixture because Create is const and is called on prototypes that know
// nothing of the test. They outlast each test, so the fixture's constructor empties them.
std::vector<double> lengths;
std::vector<FireInitialState> sparks;
struct Hit {
    ObjId hit;
    ObjId attacker;
    int sound;
    float damage;
};
std::vector<Hit> hits;

// The actions the emitter posts, recorded as they are made.
class RecordingAction : public InternalAction {
public:
    // Used for the prototypes held by the fixture, one per action type; the other constructor
    // makes the action that Create returns.
    explicit RecordingAction(ActionType type) : InternalAction(type) {}
    explicit RecordingAction(const ActionInfo& info) : InternalAction(info) {}
    Action* Create(const ActionInfo& info) const override {
        // One class serves three action types, so the kind of info decides which vector receives
        // it. The info is copied by value and can be read after the action has gone.
        if (const auto* length = dynamic_cast<const BeamLengthInfo*>(&info))
            lengths.push_back(length->length);
        if (const auto* spark = dynamic_cast<const FireInitialState*>(&info))
            sparks.push_back(*spark);
        if (const auto* hit = dynamic_cast<const ObjectCollideInfo*>(&info))
            hits.push_back({hit->id, hit->attackerId, hit->hitSound, hit->damage});
        return new RecordingAction(info);
    }
    int GetPlayerNum() const override { return 0; }
    // Reports success without doing anything: a posted length, spark or hit is recorded but never
    // applied to the world. The tests therefore see what the emitter asks for, not its
    // consequences.
    bool Execute(PlayerUniverse* /*universe*/) override { return true; }
};

class EnergyBeamTest : public EffectWorld {
protected:
    // The located world's test types take 10 to 18: the beam's types here
    // are others.
    static constexpr int EMITTER_TYPE = 120;
    static constexpr int BEAM_TYPE = 121;

    EnergyBeamTest() {
        // The definitions are filled in before any object is created, because the emitter and the
        // beam made further down take their length, strength and sound from them.
        emitterDefinition.objectClass = ENERGY_BEAM_EMITTER_CLASS_TYPE;
        emitterDefinition.collisionType = NO_COLLISION;
        emitterDefinition.size = 1.0;
        emitterDefinition.hitSound = 4;
        emitterDefinition.hitStrength = 60.0;
        emitterDefinition.fullBeamLength = 100.0;
        beamDefinition.objectClass = ENERGY_BEAM_CLASS_TYPE;
        beamDefinition.isLocationThing = true;
        beamDefinition.collisionType = BEAM_COLLISION;
        beamDefinition.size = 1.0;
        lengths.clear();
        sparks.clear();
        hits.clear();
        // The only fire loaded, so it is entry 1 of the table, the one a spark refers to.
        LoadFires({{"FIRa.txt", FireFile(1.0, "default")}});

        owner = Make(POLYGON_COLLISION, Vector3d<double>(0, 0, 0));
        target = Make(POLYGON_COLLISION, Vector3d<double>(0, 0, 50));
        BeamEmitterInitialState state;
        state.exactType = EMITTER_TYPE;
        state.objectId = ObjectArray::NextComponentIdOf(owner->GetId());
        state.ownerId = owner->GetId();
        state.rootObjectId = owner->GetId();
        // The beam's id is drawn here, before the beam exists, so that the emitter and the beam
        // can both be made from the same record.
        state.beamId = Universe().GetExternalId();
        state.spaceRegionId = REGION;
        // A plain pointer, because the emitter becomes a component of the owner and is not the
        // fixture's to delete.
        emitter = dynamic_cast<BeamEmitter*>(
            ObjectDatabase::CreateClassInstance(ENERGY_BEAM_EMITTER_CLASS_TYPE, &state));
        // Built from the emitter's record, which ties the beam to that emitter. The exact type is
        // then replaced, since the copied one would be the emitter's.
        EnergyBeamInitialState beamState(state);
        beamState.exactType = BEAM_TYPE;
        beam.reset(dynamic_cast<EnergyBeam*>(ObjectDatabase::CreateClassInstance(ENERGY_BEAM_CLASS_TYPE, &beamState)));
    }
    ~EnergyBeamTest() override {
        // The beam has to leave the universe and the object array while it still exists: the
        // unique_ptr frees it right after this body, before the base class takes the world down.
        if (beam) {
            Universe().RemoveObject(beam.get());
            Universe().RemoveFromObjectArray(beam->GetId());
        }
    }

    // A hit on the target at distance d along the emitter's Z axis.
    CollisionInfo HitAt(double d, const ObjId& part) {
        CollisionInfo record;
        record.SetComponentId(0, beam->GetId());
        record.SetComponentId(1, part);
        // Side 0 is the beam and side 1 the part that was hit, matching the component ids set
        // above. The emitter is expected to turn this to side 1 in the record it keeps.
        record.SetSide(0);
        record.SetHitPoint(Vector3d<double>(0, 0, d));
        record.SetHitNormal(Vector3d<double>(0, 0, -1));
        return record;
    }
    // Runs one cycle for the emitter alone. The cycle advances and the messenger collects first,
    // so whatever the emitter posts belongs to the new cycle.
    void Sample() {
        Universe().IncrementGameCycle();
        static_cast<MultiMessenger&>(TheMessenger()).CollectOutgoingActions();
        emitter->Sample();
    }

    BeamEmitterDefinition emitterDefinition{EMITTER_TYPE, 300000};
    EnergyBeamDefinition beamDefinition{BEAM_TYPE, 300001};
    BeamEmitter emitterPrototype{ENERGY_BEAM_EMITTER_CLASS_TYPE};
    EnergyBeam beamPrototype{ENERGY_BEAM_CLASS_TYPE};
    RecordingAction lengthAction{SET_ENERGY_BEAM_LENGTH_ACTION_TYPE};
    RecordingAction createAction{CREATE_OBJECT_ACTION_TYPE};
    RecordingAction collideAction{OBJECT_COLLIDE_ACTION_TYPE};
    TestMover* owner = nullptr;
    TestMover* target = nullptr;
    BeamEmitter* emitter = nullptr;
    std::unique_ptr<EnergyBeam> beam;
};

} // namespace

TEST_F(EnergyBeamTest, TheEmitterRidesItsOwnerAndTheBeamReachesAlongIt) {
    ASSERT_NE(nullptr, emitter);
    ASSERT_NE(nullptr, beam);
    EXPECT_EQ(emitter, owner->GetFirstComponent());
    EXPECT_EQ(100.0, emitter->GetBeamLength());
    EXPECT_EQ(200.0, emitter->GetScale()) << "the model is stretched to twice the length";
    EXPECT_EQ(emitter, beam->GetBeamEmitter());
    const Vector3d<double> reach = beam->GetDisplacement();
    EXPECT_EQ(100.0, reach.z);
    EXPECT_EQ(75.0, beam->GetExtents().z);
    EXPECT_FALSE(beam->CanCollideWith(owner)) << "never the firing ship";
    EXPECT_ASSERTION(emitter->SetBeamLength(0.0), "newLength > 0.0");
    // The limits are strict at both ends: with a full length of 100, both 0 and exactly 200 are
    // refused.
    EXPECT_ASSERTION(emitter->SetBeamLength(200.0), "newLength < GetFullBeamLength()*2.0");
}

// Lengths are posted only when they change. The sequence here is 100 at the start, 33 after the
// hits and 100 again after a cycle without one, with nothing sent in between.
TEST_F(EnergyBeamTest, TheLengthFollowsTheNearestHitAndComesBackAfterAMiss) {
    Sample();
    EXPECT_EQ(std::vector<double>{100.0}, lengths) << "a new beam sends its full length once";
    Sample();
    Sample();
    EXPECT_EQ(1u, lengths.size()) << "nothing more while nothing is hit";

    // The order 40, 30, 45 tries both cases: a nearer hit replaces the kept one, and a farther hit
    // arriving later does not.
    CollisionInfo far = HitAt(40.0, target->GetId());
    CollisionInfo near = HitAt(30.0, target->GetId());
    CollisionInfo farther = HitAt(45.0, target->GetId());
    emitter->CheckCollision(target, far);
    emitter->CheckCollision(target, near);
    emitter->CheckCollision(target, farther);
    EXPECT_EQ(30.0, emitter->GetPendingLength()) << "a farther hit changes nothing";
    EXPECT_EQ(target->GetId(), emitter->GetHitObjectId());
    EXPECT_EQ(1, emitter->GetCollisionInfo().GetSide()) << "the kept record's side is the thing hit";
    Sample();
    ASSERT_EQ(2u, lengths.size());
    // The posted length goes 3 units past the hit at 30 instead of stopping on it.
    EXPECT_DOUBLE_EQ(33.0, lengths[1]);
    Sample();
    ASSERT_EQ(3u, lengths.size());
    EXPECT_EQ(100.0, lengths[2]) << "the first cycle without a hit restores the full length";
    Sample();
    EXPECT_EQ(3u, lengths.size());
}

TEST_F(EnergyBeamTest, AHitPushesDamagesAndSparksInEveryUniverse) {
    TestMover* other = Make(POLYGON_COLLISION, Vector3d<double>(0, 0, 20));
    // Both hits are given the same distance, although the target really stands at 50, to force a
    // tie.
    CollisionInfo first = HitAt(20.0, other->GetId());
    CollisionInfo second = HitAt(20.0, target->GetId());
    emitter->CheckCollision(other, first);
    emitter->CheckCollision(target, second);
    EXPECT_EQ(target->GetId(), emitter->GetHitObjectId()) << "at the same distance the later hit wins";
    Sample();
    ASSERT_EQ(1u, hits.size());
    EXPECT_EQ(target->GetId(), hits[0].hit);
    EXPECT_EQ(owner->GetId(), hits[0].attacker);
    EXPECT_EQ(4, hits[0].sound);
    EXPECT_EQ(60.0f, hits[0].damage);
    // With a strength of 60 this is 600 squared, or 360000, and it is positive because the beam
    // runs along positive z.
    EXPECT_EQ(360000.0, emitter->GetCollisionInfo().GetAngularImpulse().z) << "k = (10 x 60)^2 along the beam";
    // No local player's ship is anywhere: the spark is made all the same.
    ASSERT_EQ(1u, sparks.size());
    EXPECT_EQ(FIRE_EXACT_TYPE, sparks[0].exactType);
    EXPECT_EQ(300.0, sparks[0].scale);
    EXPECT_EQ(target->GetId(), sparks[0].ownerId);
    EXPECT_EQ(1, sparks[0].tableOffset);
    // The spark takes the normal of the hit, which points back at the emitter.
    EXPECT_EQ(-1.0, sparks[0].normal.z);
}

TEST_F(EnergyBeamTest, AHitWhoseThingHasGoneIsDropped) {
    TestMover* doomed = Make(POLYGON_COLLISION, Vector3d<double>(0, 0, 10), Vector3d<double>(0, 0, 0), -1);
    CollisionInfo record = HitAt(10.0, doomed->GetId());
    emitter->CheckCollision(doomed, record);
    // The hit was kept while its thing was still registered; by the time of the sample its id
    // leads nowhere. The emitter must notice this, post neither damage nor spark, and forget the
    // id.
    Universe().RemoveFromObjectArray(doomed->GetId());
    Sample();
    EXPECT_TRUE(hits.empty());
    EXPECT_TRUE(sparks.empty());
    EXPECT_TRUE(emitter->GetHitObjectId().IsNull());
}

// Saved between the hit and the next sample, when the pending length (30) differs from the current
// one (100). Both must survive, with the flag that marks a change still to be sent.
TEST_F(EnergyBeamTest, ASavedEmitterKeepsItsLengthBookkeeping) {
    CollisionInfo record = HitAt(30.0, target->GetId());
    emitter->CheckCollision(target, record);
    DataBuffer buffer;
    emitter->Write(&buffer);
    buffer.BeginRead();
    std::unique_ptr<AbstractThing> read(ObjectDatabase::ReadClassInstance(&buffer));
    auto* restored = dynamic_cast<BeamEmitter*>(read.get());
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(emitter->GetBeamId(), restored->GetBeamId());
    EXPECT_EQ(30.0, restored->GetPendingLength());
    EXPECT_EQ(100.0, restored->GetBeamLength());
    EXPECT_TRUE(restored->IsLengthChanged());
    EXPECT_TRUE(restored->GetHitObjectId().IsNull()) << "the hit's thing is not saved";
    EXPECT_EQ(30.0, restored->GetCollisionInfo().GetPoint().z);
    EXPECT_TRUE(buffer.IsReadDone());
}

TEST_F(EnergyBeamTest, ABeamWeaponsEmitterSitsAtTheSingleMuzzleOfItsPlace) {
    MoveableDefinition& ownerDefinition = Definition(POLYGON_COLLISION);
    // Place 2 gets one muzzle, which is accepted and gives the emitter its position. Place 3
    // claims two and is refused, because the emitter has to sit at a single point.
    ownerDefinition.weaponMounts[2].word = 1;
    ownerDefinition.weaponMounts[2].muzzles[0] = Vector3d<double>(1, 2, 3);
    ownerDefinition.weaponMounts[3].word = 2;
    const BeamEmitterInitialState state(EMITTER_TYPE, 2, *owner);
    EXPECT_EQ(EMITTER_TYPE, state.exactType);
    EXPECT_EQ(owner->GetId(), state.ownerId);
    EXPECT_EQ(owner->GetRootObjectId(), state.rootObjectId);
    // This constructor draws no beam id, unlike the fixture, which sets one itself.
    EXPECT_TRUE(state.beamId.IsNull());
    EXPECT_EQ(8, state.raceType);
    EXPECT_TRUE(state.localTransform.Translation() == Vector3d<double>(1, 2, 3));
    EXPECT_ASSERTION(BeamEmitterInitialState(EMITTER_TYPE, 3, *owner), "def->weaponPlacements[number].numOffsets == 1");
    // Puts back empty mounts, so the owner's definition does not keep the two places made for this
    // test.
    ownerDefinition.weaponMounts[2] = WeaponMount();
    ownerDefinition.weaponMounts[3] = WeaponMount();
}

// The program's own emitter definitions carry the generated values into
// the definition file.
TEST(BeamEmitterDefinitions, TheGameBeamsStrikeWith60AndReach7000) {
    // Looked up without the fixture, whose test types use numbers from 10 to 18 and so would
    // overlap 12 and 13.
    for (int type : {12, 13}) {
        const auto* def = dynamic_cast<const BeamEmitterDefinition*>(ObjectDatabase::GetObjectDefinition(type));
        ASSERT_NE(nullptr, def) << type;
        EXPECT_EQ(4, def->hitSound);
        EXPECT_EQ(60.0, def->hitStrength);
        EXPECT_EQ(7000.0, def->fullBeamLength);
        EXPECT_EQ(-1, def->fireSound) << "no generated fire sound";
        EXPECT_EQ(NO_COLLISION, def->collisionType);
    }
}
