#pragma once
// Header constants every source file sees. They are constant-initialised, so
// they hold even in other units' static constructors.
#include "foundation/QevDoubleMatrix.h"
#include "foundation/Scalar.h"
#include "foundation/Vector3d.h"

inline constexpr double PI = 3.141592653589793;

// Seconds per simulation cycle.
inline constexpr float GAME_CYCLE_TIME_FLOAT = 1.0f / 16.0f;
inline constexpr float HALF_GAME_CYCLE_TIME_FLOAT = GAME_CYCLE_TIME_FLOAT / 2.0f;
inline constexpr double GAME_CYCLE_TIME = 1.0 / 16.0;
inline constexpr double GAME_CYCLES_PER_SECOND_INVERSE = GAME_CYCLE_TIME;
// Cycles per millisecond as the game counts them.
inline constexpr double GAME_CYCLES_PER_MILLISECOND = 0.016;

inline constexpr double RADIANS_TO_DEGREES = 180.0 / PI;
inline constexpr double DEGREES_TO_RADIANS = PI / 180.0;
inline constexpr double DEGREES_PER_RADIAN = RADIANS_TO_DEGREES;
inline constexpr double RADIANS_PER_DEGREE = DEGREES_TO_RADIANS;
// Radians to signed degrees, indexed 0 for a positive and 1 for a negative sign.
inline constexpr double SIGNED_RADIANS_TO_DEGREES[2] = {RADIANS_TO_DEGREES, -RADIANS_TO_DEGREES};
inline constexpr const double (&signsFloat)[2] = SIGNED_RADIANS_TO_DEGREES;

inline constexpr QevDoubleMatrix identityMatrix{};
// Spacing of start positions and of the bounds built around them.
inline constexpr Vector3d<double> DEFAULT_VECTOR{5, 8, 5};

inline constexpr int CYCLES_IN_2_SECONDS = static_cast<int>(2.0 * 16.0);
// Amounts per second turned into the amount of one cycle (20 truncates to 1).
inline constexpr int PER_CYCLE_20 = static_cast<int>(20.0 * GAME_CYCLE_TIME);
inline constexpr double PER_CYCLE_360 = 360.0 * GAME_CYCLE_TIME;

static_assert(CYCLES_IN_2_SECONDS == 32 && PER_CYCLE_20 == 1 && PER_CYCLE_360 == 22.5);
