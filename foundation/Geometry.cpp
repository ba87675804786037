/*
 * Picks a seed axis for perpendiculars and turns three corner points into a right-angled frame
 * with two leg lengths, which the stream operators store as fourteen doubles.
 */
#include "foundation/Geometry.h"

#include <cmath>

#include "foundation/Scalar.h"

Vector3d<double> LeastAlignedAxis(const Vector3d<double>& v) {
    const double ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    Vector3d<double> axis(1, 0, 0);
    double least = ax;
    if (ay < least) {
        axis = {0, 1, 0};
        least = ay;
    }
    if (az < least) axis = {0, 0, 1};
    return axis;
}

TrianglePlane::TrianglePlane(const Vector3d<double>& a, const Vector3d<double>& b, const Vector3d<double>& c) {
    // Unit edges make each dot product a cosine, so the test for a right angle does not depend on
    // the triangle's size.
    const Vector3d<double> e1 = (b - a).Normalized(), e2 = (c - a).Normalized(), e3 = (b - c).Normalized();
    Vector3d<double> u = b - a, v = c - a, corner = a;
    if (!isNegligable(e1.Dot(e2))) {
        if (isNegligable(e2.Dot(e3))) {
            u = b - c, v = a - c, corner = c;
        } else if (isNegligable(e3.Dot(e1))) {
            u = c - b, v = a - b, corner = b;
        }
    }
    // Lengths are taken before normalising: corners (0,0,0), (3,0,0), (0,4,0) give width 3, height
    // 4.
    width = u.Length();
    height = v.Length();
    u.Normalize();
    v.Normalize();
    Vector3d<double> n = u ^ v;
    n.Normalize();
    // Makes v square to u even when no right angle was found; height keeps the original leg's
    // length.
    v = n ^ u;
    v.Normalize();
    frame[0] = u;
    frame[1] = -v;
    frame[2] = n;
    frame[3] = corner;
}

ofpstream& operator<<(ofpstream& os, const TrianglePlane& plane) {
    os << plane.width << plane.height;
    for (int i = 0; i < 4; ++i) os << plane.frame[i].x << plane.frame[i].y << plane.frame[i].z;
    return os;
}

ifpstream& operator>>(ifpstream& is, TrianglePlane& plane) {
    double values[14];
    for (double& value : values) is >> value;
    if (!is) return is;
    plane.width = values[0];
    plane.height = values[1];
    for (int i = 0; i < 4; ++i) plane.frame[i] = {values[2 + 3 * i], values[3 + 3 * i], values[4 + 3 * i]};
    return is;
}
