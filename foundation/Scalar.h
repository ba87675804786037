#pragma once
// Scalar helpers shared by all math: the two tolerances and the tolerant
// comparisons written in them. The bounds are exact (strict or inclusive as
// each function says); simulation code depends on where they fall.
#include "foundation/Assert.h"

// Zero and equality tests of doubles.
inline constexpr double ZERO_DELTA_DOUBLE = 1e-10;
// Tests of negligible size: 1e-6 held in single precision, then widened.
inline constexpr double TINY_DELTA_DOUBLE = static_cast<double>(1e-6f);

inline constexpr double sqr(double x) { return x * x; }
inline constexpr bool isZero(double x) { return -ZERO_DELTA_DOUBLE < x && x < ZERO_DELTA_DOUBLE; }
inline constexpr bool isEqual(double a, double b) {
    return -ZERO_DELTA_DOUBLE <= a - b && a - b <= ZERO_DELTA_DOUBLE;
}
inline constexpr bool isNegligable(double x) { return -TINY_DELTA_DOUBLE < x && x < TINY_DELTA_DOUBLE; }
// 1.0 for x >= 0 (zero of either sign included), else -1.0.
inline constexpr double sign(double x) { return x >= 0 ? 1.0 : -1.0; }
// Three-way sign of an integer: -1, 0 or +1.
inline constexpr int Sign(int x) { return (x > 0) - (x < 0); }

inline double Clamp(double value, double _min, double _max) {
    ASSERT(_min <= _max);
    if (value > _max) return _max;
    if (value < _min) return _min;
    return value;
}
