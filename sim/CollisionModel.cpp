#include "sim/CollisionModel.h"

#include <cmath>

#include "foundation/Trace.h"
#include "platform/sys/Files.h"
#include "sim/CollisionInfo.h"
#include "world/LocationThing.h"
#include "world/OrientedBox.h"

CollisionModel::CollisionModel()
    : minCorner(100, 100, 100), maxCorner(-100, -100, -100), extents(0, 0, 0), scaledExtents(0, 0, 0),
      marginExtents(0, 0, 0) {}

CollisionModel::CollisionModel(const Vector3d<double>& halfExtents)
    : minCorner(-halfExtents), maxCorner(halfExtents), extents(halfExtents), scaledExtents(0, 0, 0),
      marginExtents(0, 0, 0) {}

bool CollisionModel::Load(const std::string& path) {
    if (!plat::FileExists(plat::ResolvePath(path + ".col")))
        return false;
    *this = CollisionModel(Vector3d<double>(0.5, 0.5, 0.5));
    return true;
}

void CollisionModel::SetScale(double newScale) {
    const float narrowed = static_cast<float>(newScale);
    if (narrowed == scale) return;
    scale = narrowed;
    inverseScale = 1.0f / scale;
    scaledExtents = Vector3d<float>(Vector3d<double>(extents) * scale);
    marginExtents = Vector3d<float>(Vector3d<double>(scaledExtents) * 1.1);
}

namespace {

// The point of the box nearest to p, and the unit normal of the face nearest
// to it (the axis on which p lies farthest out relative to the box).
void BoxContact(const Vector3d<double>& half, const Vector3d<double>& p, CollisionInfo& record) {
    const Vector3d<double> q(std::fmax(-half.x, std::fmin(half.x, p.x)), std::fmax(-half.y, std::fmin(half.y, p.y)),
                             std::fmax(-half.z, std::fmin(half.z, p.z)));
    const double rx = half.x > 0 ? std::fabs(q.x) / half.x : 0;
    const double ry = half.y > 0 ? std::fabs(q.y) / half.y : 0;
    const double rz = half.z > 0 ? std::fabs(q.z) / half.z : 0;
    Vector3d<double> n(0, 0, 0);
    if (rx >= ry && rx >= rz) n.x = sign(q.x);
    else if (ry >= rz) n.y = sign(q.y);
    else n.z = sign(q.z);
    record.SetHitPoint(q);
    record.SetHitNormal(n);
}

} // namespace

bool CollisionModel::ModelHit(const ModelMatrix& placement, const Vector3d<float>& position, CollisionModel* other,
                              CollisionInfo& record, bool boxesOnly) {
    const Vector3d<double> rotation[3] = {Vector3d<double>(placement.rows[0]), Vector3d<double>(placement.rows[1]),
                                          Vector3d<double>(placement.rows[2])};
    const Vector3d<double> centre(position);
    if (!OrientedBoxesOverlap(GetScaledExtents(), other->GetScaledExtents(), rotation, centre)) return false;
    BoxContact(GetScaledExtents(), centre, record);
    record.SetCollisionType(0, CollisionInfo::BOX_HIT_CODE);
    Trace(0, boxesOnly ? "OBBox -  OBBox hit\n" : "Model -  Model hit\n");
    return true;
}

bool CollisionModel::ModelHitSampled(const ModelMatrix& placement, const Vector3d<float>& position,
                                     CollisionModel* other, CollisionInfo& record,
                                     const Vector3d<float>& /*relativeVelocity*/, bool boxesOnly) {
    return ModelHit(placement, position, other, record, boxesOnly);
}

bool CollisionModel::SegmentHit(const Vector3d<float>& start, const Vector3d<float>& end, CollisionInfo& record,
                                bool /*boxesOnly*/) {
    const Vector3d<double> p(start);
    Vector3d<double> q;
    if (!LocationThing::SegmentHitsBox(p, Vector3d<double>(end) - p, GetScaledExtents(), &q)) return false;
    BoxContact(GetScaledExtents(), q, record);
    record.SetCollisionType(1, CollisionInfo::BOX_HIT_CODE);
    return true;
}
