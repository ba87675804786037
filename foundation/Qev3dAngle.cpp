/*
 * Takes at most one turn off pitch and roll per call, so 725 becomes 365, while yaw loses all its
 * whole turns at once: 725 becomes 5 and -725 becomes -5, because fmod keeps the sign.
 */
#include "foundation/Qev3dAngle.h"

#include <cmath>

namespace {

bool AtOrAbove(double angle, double bound) { return angle > bound || isZero(angle - bound); }
bool AtOrBelow(double angle, double bound) { return angle < bound || isZero(angle - bound); }

// One turn off an angle at or beyond a full turn either way.
bool TakeOneTurn(double& angle) {
    bool changed = false;
    if (AtOrAbove(angle, 360.0)) {
        angle -= 360.0;
        changed = true;
    }
    if (AtOrBelow(angle, -360.0)) {
        angle += 360.0;
        changed = true;
    }
    return changed;
}

} // namespace

bool Qev3dAngle::Normalize() {
    bool changed = false;
    if (AtOrAbove(y, 360.0)) {
        y = std::fmod(y, 360.0);
        changed = true;
    }
    if (AtOrBelow(y, -360.0)) {
        y = std::fmod(y, 360.0);
        changed = true;
    }
    changed |= TakeOneTurn(x);
    changed |= TakeOneTurn(z);
    return changed;
}
