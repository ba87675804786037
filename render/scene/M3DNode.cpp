/*
 * Grows a node's sphere to cover another and leaves the visibility test to the camera.
 */
#include "render/scene/M3DNode.h"

#include <cmath>

#include "render/scene/M3DCamera.h"

void BoundingSphere::Include(const BoundingSphere& other) {
    const double d = (other.centre - centre).Length();
    const double e = radius - other.radius;
    // A negative e is tested apart because squaring hides its sign; radii 5 and 2 with centres 4
    // apart give 6.
    if (e < 0 || e * e < d * d) radius = d + other.radius;
}

bool M3DNode::IsVisible(M3DCamera& camera) {
    return camera.IsSphereVisible(sphere.centre, sphere.radius, nullptr, nullptr);
}
