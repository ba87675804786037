#pragma once
// Lets the test framework show a colour as its four channels.
#include <ostream>

#include "render/scene/Color.h"

inline void PrintTo(const ColorRGBA& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
