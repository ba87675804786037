/*
 * Streams both colour records field by field as r, g, b, a; readers and writers must keep the same
 * order.
 */
#include "render/scene/Color.h"

#include "foundation/FpStream.h"

ofpstream& operator<<(ofpstream& os, const ColorRGBA& c) { return os << c.r << c.g << c.b << c.a; }

ifpstream& operator>>(ifpstream& is, ColorRGBA& c) { return is >> c.r >> c.g >> c.b >> c.a; }

ofpstream& operator<<(ofpstream& os, const ColorValue& c) { return os << c.r << c.g << c.b << c.a; }

ifpstream& operator>>(ifpstream& is, ColorValue& c) { return is >> c.r >> c.g >> c.b >> c.a; }
