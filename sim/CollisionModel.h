#pragma once
// The shape against which the exact collision and hit tests run, in
// normalised units (the model fits the cube [-0.5, 0.5]^3) and used at a
// scale: world units per normalised unit.
//
// Stand-in: the least the located things need. The model is the box of its
// half-extents (no triangles, grid or box tree yet); the queries answer
// whether segments and other models meet that box, with the hit point and
// normal in the model's frame and the box hit code. The collision models'
// issue replaces it with the loaded triangle models.
#include <string>

#include "foundation/Vector3d.h"
#include "world/ModelMatrix.h"

class CollisionInfo;

class CollisionModel {
public:
    // An empty model: its bounding box inverted, no tables.
    CollisionModel();
    // A box-shaped model of the given normalised half-extents.
    explicit CollisionModel(const Vector3d<double>& halfExtents);

    // Loads the model of a ".col" file (the path without its extension).
    // Stand-in: answers whether the file exists; the model stays the box of
    // the unit cube.
    bool Load(const std::string& path);

    void SetScale(double newScale);
    float GetScale() const { return scale; }
    Vector3d<double> GetExtents() const { return Vector3d<double>(extents); }
    Vector3d<double> GetScaledExtents() const { return Vector3d<double>(scaledExtents); }

    // The other model, placed by the rotation rows of placement and at
    // position (both in this model's frame), against this one. On contact
    // the record holds the hit point and normal in this model's frame and
    // the hit code of side 0.
    bool ModelHit(const ModelMatrix& placement, const Vector3d<float>& position, CollisionModel* other,
                  CollisionInfo& record, bool boxesOnly);
    // The same, taking the relative motion into account.
    bool ModelHitSampled(const ModelMatrix& placement, const Vector3d<float>& position, CollisionModel* other,
                         CollisionInfo& record, const Vector3d<float>& relativeVelocity, bool boxesOnly);
    // The segment from start to end (this model's frame) against the model;
    // on a hit the record holds the hit point, the normal and the hit code
    // of side 1.
    bool SegmentHit(const Vector3d<float>& start, const Vector3d<float>& end, CollisionInfo& record,
                    bool boxesOnly);

private:
    Vector3d<float> minCorner;
    Vector3d<float> maxCorner;
    Vector3d<float> extents;
    float scale = 0;
    float inverseScale = 0;
    Vector3d<float> scaledExtents;
    Vector3d<float> marginExtents;
};
