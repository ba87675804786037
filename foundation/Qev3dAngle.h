#pragma once
// Three angles in degrees about the X (pitch), Y (yaw) and Z (roll) axes:
// angular velocities and orientation angles. It is a vector of doubles, so
// rates times times add up as vectors do.
#include "foundation/Vector3d.h"

class Qev3dAngle : public Vector3d<double> {
public:
    constexpr Qev3dAngle() : Vector3d<double>(0, 0, 0) {}
    constexpr Qev3dAngle(double pitch, double yaw, double roll) : Vector3d<double>(pitch, yaw, roll) {}
    constexpr explicit Qev3dAngle(const Vector3d<double>& v) : Vector3d<double>(v) {}

    // Brings the angles back towards (-360, 360): one turn off the first and
    // third, the remainder of 360 for the second. True when any changed.
    bool Normalize();
};
