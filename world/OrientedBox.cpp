/*
 * Compares, on one axis after another in A's frame, the projected distance of the box centres with
 * the sum of the projected half-extents, and returns at the first gap.
 */
#include "world/OrientedBox.h"

#include <cmath>

namespace {
double Component(const Vector3d<double>& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
} // namespace

bool OrientedBoxesOverlap(const Vector3d<double>& halfA, const Vector3d<double>& halfB,
                          const Vector3d<double> (&rotation)[3], const Vector3d<double>& t) {
    // c[i][j]: A's axis i against B's axis j.
    double c[3][3], absC[3][3], a[3] = {}, b[3] = {}, tt[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = Component(halfA, i);
        b[i] = Component(halfB, i);
        tt[i] = Component(t, i);
        for (int j = 0; j < 3; ++j) {
            c[i][j] = Component(rotation[j], i);
            absC[i][j] = std::fabs(c[i][j]);
        }
    }
    for (int i = 0; i < 3; ++i) {
        const double rb = b[0] * absC[i][0] + b[1] * absC[i][1] + b[2] * absC[i][2];
        // With aligned boxes of half-size 1, a distance of 2 gives 2 > 2, which is false, so they
        // overlap; 2.1 separates them.
        if (std::fabs(tt[i]) > a[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const double ra = a[0] * absC[0][j] + a[1] * absC[1][j] + a[2] * absC[2][j];
        const double distance = tt[0] * c[0][j] + tt[1] * c[1][j] + tt[2] * c[2][j];
        if (std::fabs(distance) > ra + b[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // The cross product is not normalised, as its length scales both sides alike. For
            // exactly parallel axes both sides are 0, and 0 > 0 separates nothing.
            const double ra = a[i1] * absC[i2][j] + a[i2] * absC[i1][j];
            const double rb = b[j1] * absC[i][j2] + b[j2] * absC[i][j1];
            if (std::fabs(tt[i2] * c[i1][j] - tt[i1] * c[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}
