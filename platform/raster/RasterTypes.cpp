/*
 * Supplies the 4x4 matrix arithmetic and readable names for the enums of the raster layer. Each
 * Name overload turns its enum value into an index into a table of string literals, and a shared
 * helper does the bounds check. The tables must keep the order of their enums.
 */
#include "platform/raster/RasterTypes.h"

#include <iterator>

namespace plat {

// Matrix4 r{} zeroes all elements, so just the diagonal is left to set.
Matrix4 Matrix4::Identity() {
    Matrix4 r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
}

// Element [i][j] is row i of this matrix times column j of the other, so order matters. For row
// vectors, the left matrix is applied first. The result is built apart from both operands, so a =
// a * b works.
Matrix4 Matrix4::operator*(const Matrix4& o) const {
    Matrix4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += m[i][k] * o.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// Compares exactly, without tolerance: matrices that differ by rounding are unequal.
bool Matrix4::operator==(const Matrix4& o) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != o.m[i][j]) return false;
    return true;
}

namespace {
// N is deduced from the table, so the bound follows its length. A value outside it gives "?" and
// not a null pointer.
template <size_t N>
const char* Pick(const char* const (&names)[N], size_t i) {
    return i < N ? names[i] : "?";
}
} // namespace

const char* Name(RenderState state) {
    static const char* const names[] = {"ShadeMode",
                                        "TexturePerspective",
                                        "ZEnable",
                                        "ZWriteEnable",
                                        "ZFunc",
                                        "AlphaTestEnable",
                                        "AlphaFunc",
                                        "AlphaRef",
                                        "CullMode",
                                        "SpecularEnable",
                                        "AlphaBlendEnable",
                                        "SrcBlend",
                                        "DestBlend",
                                        "FillMode",
                                        "WrapU",
                                        "WrapV",
                                        "TextureMapBlend",
                                        "FogEnable",
                                        "FogColor"};
    // Catches a missing or extra name at compile time, but not two names in the wrong order.
    static_assert(std::size(names) == size_t(RenderState::Count));
    return Pick(names, size_t(state));
}

const char* Name(StageState state) {
    static const char* const names[] = {"MinFilter", "MagFilter", "AddressU", "AddressV"};
    static_assert(std::size(names) == size_t(StageState::Count));
    return Pick(names, size_t(state));
}

const char* Name(LightState state) {
    static const char* const names[] = {"Material", "Ambient", "FogMode", "FogStart", "FogEnd"};
    static_assert(std::size(names) == size_t(LightState::Count));
    return Pick(names, size_t(state));
}

// There is no count check here: an enum value added without a name would give "?" at run time.
const char* Name(TransformKind kind) {
    static const char* const names[] = {"World", "View", "Projection"};
    return Pick(names, size_t(kind));
}

const char* Name(Primitive primitive) {
    static const char* const names[] = {"PointList",    "LineList",      "LineStrip",
                                        "TriangleList", "TriangleStrip", "TriangleFan"};
    return Pick(names, size_t(primitive));
}

// The strings are literals, so callers may keep the pointer and must not free it.
const char* Name(VertexLayout layout) {
    static const char* const names[] = {"Normal", "Lit", "Transformed"};
    return Pick(names, size_t(layout));
}

} // namespace plat
