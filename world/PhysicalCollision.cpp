// The physical things' response to a collision, the velocity of a point of
// a rigid body, and the breaking apart of a thing into a container of its
// fall-apart chunks.
#include <algorithm>
#include <cmath>

#include "foundation/AssertAs.h"
#include "foundation/Constants.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "sim/CollisionInfo.h"
#include "sim/Multiverse.h"
#include "sim/PhysicalActions.h"
#include "sim/PlayerUniverse.h"
#include "world/MoveableThing.h"
#include "world/FallApartPlan.h"
#include "world/FallApartRules.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalDefinition.h"
#include "world/PhysicalThing.h"

PhysicalThing::ContainerMaker PhysicalThing::containerMaker = nullptr;
PhysicalThing::ChunkSetChooser PhysicalThing::chunkSetChooser = &::ChooseChunkSet;

namespace {

// The sound of two hulls meeting.
constexpr int SDE_CRASH = 9;
// Share of the impulse that reaches the hit thing's velocity.
constexpr double VELOCITY_SHARE = 0.65;
// Tangential impulse factor and impact magnitude factor.
constexpr double TANGENTIAL_FACTOR = 1.5;
constexpr double IMPACT_FACTOR = 0.008;

PhysicalThing* CollidingThing(const ObjId& id, const char* lookupText) {
    PhysicalThing* thing = nullptr;
    LocationThing* located = nullptr;
    ASSERT_AS(TheCurrentUniverse().GetPointer(id, &located), lookupText);
    thing = dynamic_cast<PhysicalThing*>(located);
    ASSERT_AS(thing, "dynamic_cast<const PhysicalThing*>(component)");
    return thing;
}

// The unit vector of v times a length; a zero vector stays zero.
Vector3d<double> Along(const Vector3d<double>& v, double length) {
    const double norm = v.Length();
    return norm == 0.0 ? Vector3d<double>(0, 0, 0) : v * (length / norm);
}

// One axis of the angular velocity change: the turn about the axis divided
// by the point's distance from it and the inertia about it. A point on the
// axis turns nothing about it.
double AngularChange(double turn, double distance, double inertia) {
    const double divisor = distance * inertia;
    return divisor == 0.0 ? 0.0 : turn / divisor;
}

} // namespace

PhysicalThing::ContainerMaker PhysicalThing::SetContainerMaker(ContainerMaker maker) {
    ContainerMaker previous = containerMaker;
    containerMaker = maker;
    return previous;
}

PhysicalThing::ChunkSetChooser PhysicalThing::SetChunkSetChooser(ChunkSetChooser chooser) {
    ChunkSetChooser previous = chunkSetChooser;
    chunkSetChooser = chooser;
    return previous;
}

// Uses only the record: the two things are those its sides name. The
// impulse stored for A's side is the one B receives (the pass hands each
// thing the record at the other's side), so it is worked out from A's
// velocity relative to B: each thing is pushed away from the other.
void PhysicalThing::HandleCollision(CollisionInfo& record) {
    PhysicalThing* a = CollidingThing(record.GetComponentId(),
                                      "TheCurrentUniverse().GetPointer(collisionInfo.GetComponentId(),&component)");
    PhysicalThing* b = CollidingThing(
        record.GetOtherComponentId(), "TheCurrentUniverse().GetPointer(collisionInfo.GetOtherComponentId(),&component)");
    const double massA = a->GetPhysicalDefinition()->mass;
    const double massB = b->GetPhysicalDefinition()->mass;
    const double m = massA < massB ? massA : massB;
    const Vector3d<double> point = record.GetPoint();
    const Vector3d<double> rel = a->GetPointVelocity(point) - b->GetPointVelocity(point);
    const Vector3d<double>& n = record.GetNormal();
    const Vector3d<double> normalPart = n * n.Dot(rel);
    const Vector3d<double> j = normalPart * m;
    const Vector3d<double> t = (rel - normalPart) * (TANGENTIAL_FACTOR * m);
    record.SetVelocity(j);
    record.SetAngularVelocity(t);
    record.SetOtherVelocity(-j);
    record.SetOtherAngularVelocity(-t);
    record.SetTime(IMPACT_FACTOR * (t + j).Length());
}

void PhysicalThing::CheckCollision(LocationThing* other, CollisionInfo& record) {
    if (!other->GetDefinitionFlag82() || !other->GetId().IsCurrentUniverse()) return;
    auto* hit = dynamic_cast<PhysicalThing*>(other);
    ASSERT_AS(hit, "dynamic_cast<const PhysicalThing*>(obj)");
    hit->TestCollision(static_cast<unsigned char>(other->GetId().GetPlayerNum()), GetId(), SDE_CRASH, record);
}

void PhysicalThing::TestCollision(unsigned char playerNumber, const ObjId& attackerId, int hitSound,
                                  CollisionInfo& record) {
    const PhysicalDefinition* def = GetPhysicalDefinition();
    const Vector3d<double> dv = record.GetLinearImpulse() * (def->inverseMass * VELOCITY_SHARE);
    Vector3d<double> r = record.GetPoint();
    TransformToLocal(r);
    Vector3d<double> l = record.GetAngularImpulse();
    TransformByInverseOrientation(l);
    const Vector3d<double>& inertia = def->inertia;
    const Vector3d<double> dw(
        AngularChange(r.y * l.z - r.z * l.y, std::sqrt(r.y * r.y + r.z * r.z), inertia.x),
        AngularChange(r.z * l.x - r.x * l.z, std::sqrt(r.x * r.x + r.z * r.z), inertia.y),
        AngularChange(r.x * l.y - r.y * l.x, std::sqrt(r.x * r.x + r.y * r.y), inertia.z));
    const ObjectCollideInfo info(GetId(), dv, dw, float(record.GetImpactMagnitude()), 1, record.GetPoint(),
                                 record.GetObjectId(), hitSound, playerNumber, attackerId);
    TheMessenger().SendAction(ObjectDatabase::CreateAction(OBJECT_COLLIDE_ACTION_TYPE, info));
}

// The turn of the thing about its own axes, at the point, in world axes.
Vector3d<double> PhysicalThing::GetPointVelocity(const Vector3d<double>& point) {
    Vector3d<double> q = point;
    TransformToLocal(q);
    const Vector3d<double>& w = GetAngularVelocity();
    Vector3d<double> u = Along(Vector3d<double>(0, -q.z, q.y), std::sqrt(q.y * q.y + q.z * q.z)) * w.x +
                         Along(Vector3d<double>(q.z, 0, -q.x), std::sqrt(q.x * q.x + q.z * q.z)) * w.y +
                         Along(Vector3d<double>(-q.y, q.x, 0), std::sqrt(q.x * q.x + q.y * q.y)) * w.z;
    u = u * DEGREES_TO_RADIANS;
    TransformByOrientation(u);
    return GetLinearVelocity() + u;
}

int PhysicalThing::ChooseChunkSet(int damagedChunk) {
    const PhysicalDefinition* def = GetPhysicalDefinition();
    return chunkSetChooser && def
               ? chunkSetChooser(def->fallApartRules, def->GetNumFallApartChunks(), damagedChunk)
               : -1;
}

int PhysicalThing::CountBlowApartContainers() const {
    const PhysicalDefinition* def = GetPhysicalDefinition();
    int count = def && def->GetNumFallApartChunks() > 0 ? 1 : 0;
    for (const MoveableThing* c = firstComponent; c; c = c->GetNextComponent())
        count += c->CountBlowApartContainers();
    return count;
}

int PhysicalThing::CountBlowApartIds(int damagedChunk) {
    const PhysicalDefinition* def = GetPhysicalDefinition();
    int count = 0;
    if (def && def->GetNumFallApartChunks() > 0) {
        const int rule = ChooseChunkSet(damagedChunk);
        bool held[MAX_FALL_APART_CHUNKS] = {};
        if (rule >= 0 && rule < int(def->fallApartRules.size()))
            for (int i = 0; i < MAX_FALL_APART_CHUNKS; ++i)
                held[i] = def->fallApartRules[size_t(rule)].ifHas[i] != 0;
        count = 1 + CountBreakApartIds(def->fallApartRules, def->GetNumFallApartChunks(), rule, held);
    }
    for (MoveableThing* c = firstComponent; c; c = c->GetNextComponent())
        count += c->CountBlowApartIds(damagedChunk);
    return count;
}

void PhysicalThing::BlowApart(int damagedChunk, ContainerIds& ids) {
    const PhysicalDefinition* def = GetPhysicalDefinition();
    if (def && def->GetNumFallApartChunks() > 0) {
        ContainerSetup setup;
        setup.brokenExactType = GetExactType();
        setup.rule = ChooseChunkSet(damagedChunk);
        const std::vector<FallApartChunkRecord>& chunks = def->fallApartChunks;
        setup.numChunks = int(chunks.size());
        Vector3d<double> low(1, 1, 1), high(-1, -1, -1);
        for (const FallApartChunkRecord& chunk : chunks) {
            low = Vector3d<double>(std::min(low.x, chunk.centre.x), std::min(low.y, chunk.centre.y),
                                   std::min(low.z, chunk.centre.z));
            high = Vector3d<double>(std::max(high.x, chunk.centre.x), std::max(high.y, chunk.centre.y),
                                    std::max(high.z, chunk.centre.z));
        }
        const Vector3d<double> centre = (low + high) / 2.0;
        const double radius = GetRadius();
        for (int i = 0; i < setup.numChunks; ++i)
            setup.chunkOffsets[i] = (chunks[size_t(i)].centre - centre) * radius;
        setup.transform = GetTransform();
        setup.transform.Translation() = setup.transform.Translation() + centre;
        setup.spaceRegionId = GetSpaceRegionId();
        setup.scale = radius;
        setup.id = ids.Take();
        PhysicalThing* root = GetRootObject();
        setup.linearVelocity = GetLinearVelocity();
        setup.angularVelocity = GetAngularVelocity();
        if (root != this) {
            setup.linearVelocity = root->GetLinearVelocity() + setup.linearVelocity;
            setup.angularVelocity = root->GetAngularVelocity() + setup.angularVelocity;
        }
        // A blow-apart made without enough ids makes no container rather
        // than one under an id the other universes do not share.
        if (setup.id.IsNull())
            Trace(TRACE_SIM, "Blow-apart of %d without a container id: no container\n", GetId().Value());
        else if (containerMaker)
            containerMaker(setup, ids);
    }
    if (firstComponent) firstComponent->BlowApart(damagedChunk, ids);
}
