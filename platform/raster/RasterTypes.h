#pragma once
// Plain types of the software 3D device: matrices, vertex layouts, states,
// materials and lights. The device draws into surfaces (platform/surface) and
// answers with the display layer's results.
#include <cstddef>
#include <cstdint>

#include "platform/surface/Surface.h"
#include "platform/video/Result.h"

namespace plat {

// 4x4 matrix applied to row vectors: p' = p * M.
struct Matrix4 {
    float m[4][4];
    static Matrix4 Identity();
    Matrix4 operator*(const Matrix4& o) const;
    bool operator==(const Matrix4& o) const;
};

struct Vec3f {
    float x, y, z;
};

// Colours packed as alpha << 24 | red << 16 | green << 8 | blue.
using Color32 = uint32_t;
constexpr Color32 MakeColor(unsigned r, unsigned g, unsigned b, unsigned a) {
    return (Color32(a) << 24) | (Color32(r) << 16) | (Color32(g) << 8) | Color32(b);
}

// The three vertex layouts, 32 bytes each.
enum class VertexLayout : uint8_t {
    Normal,      // model space position, normal, one texture pair: lit by the device
    Lit,         // model space position with its own colours
    Transformed, // screen position, depth and reciprocal w, with colours
};

struct NormalVertex {
    float x, y, z;
    float nx, ny, nz;
    float tu, tv;
};
struct LitVertex {
    float x, y, z;
    uint32_t reserved;
    Color32 diffuse, specular;
    float tu, tv;
};
struct TransformedVertex {
    float sx, sy, sz, rhw;
    Color32 diffuse, specular;
    float tu, tv;
};
static_assert(sizeof(NormalVertex) == 32 && sizeof(LitVertex) == 32 && sizeof(TransformedVertex) == 32);

enum class Primitive : uint8_t { PointList, LineList, LineStrip, TriangleList, TriangleStrip, TriangleFan };

enum class TransformKind : uint8_t { World, View, Projection };

enum class RenderState : uint8_t {
    ShadeMode,          // ShadeMode
    TexturePerspective, // bool
    ZEnable,            // bool
    ZWriteEnable,       // bool
    ZFunc,              // Compare
    AlphaTestEnable,    // bool
    AlphaFunc,          // Compare
    AlphaRef,           // 0..255
    CullMode,           // Cull
    SpecularEnable,     // bool
    AlphaBlendEnable,   // bool
    SrcBlend,           // Blend
    DestBlend,          // Blend
    FillMode,           // Fill
    WrapU,              // bool: interpolate u the short way round the cylinder
    WrapV,              // bool
    TextureMapBlend,    // TexBlend
    FogEnable,          // bool
    FogColor,           // Color32
    Count
};

enum class ShadeMode : uint32_t { Flat = 1, Gouraud = 2 };
enum class Compare : uint32_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class Cull : uint32_t { None = 1, Clockwise, CounterClockwise };
enum class Blend : uint32_t { Zero = 1, One, SrcAlpha = 5, InvSrcAlpha = 6 };
enum class Fill : uint32_t { Point = 1, Wireframe, Solid };
enum class TexBlend : uint32_t { Decal = 1, Modulate, DecalAlpha, ModulateAlpha, Add = 8 };

enum class StageState : uint8_t {
    MinFilter, // Filter
    MagFilter, // Filter
    AddressU,  // Address
    AddressV,  // Address
    Count
};
enum class Filter : uint32_t { Point = 1, Linear = 2 };
enum class Address : uint32_t { Wrap = 1, Clamp = 3 };

enum class LightState : uint8_t {
    Material, // material handle
    Ambient,  // Color32
    FogMode,  // FogMode
    FogStart, // float bits
    FogEnd,   // float bits
    Count
};
enum class FogMode : uint32_t { None = 0, Linear = 3 };

constexpr int kTextureStages = 2;

struct ColorF {
    float r, g, b, a;
};

struct MaterialValues {
    ColorF diffuse{}, ambient{}, specular{}, emissive{};
    float power = 0;
};

// A parallel point light shines from its position like a point light.
enum class LightKind : uint32_t { Point = 1, Spot = 2, Directional = 3, ParallelPoint = 4 };

struct LightValues {
    LightKind kind = LightKind::Point;
    ColorF color{};
    Vec3f position{}, direction{};
    float range = 0, falloff = 0;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0;
    bool active = false;
};

// The viewport rectangle in pixels and its depth range.
struct ViewportRect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0, maxZ = 1;
};

// Names for traces and test logs.
const char* Name(RenderState state);
const char* Name(StageState state);
const char* Name(LightState state);
const char* Name(TransformKind kind);
const char* Name(Primitive primitive);
const char* Name(VertexLayout layout);

} // namespace plat
