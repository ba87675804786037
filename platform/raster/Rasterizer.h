#pragma once
// Scan conversion of screen-space triangles, lines and points into a locked
// render target and 16-bit z-buffer. Triangles are walked row by row with
// exact fixed-point edge functions (28.4 sub-pixel positions, top-left fill
// rule, samples at integer pixel positions); attributes step in fixed point
// along each span, and perspective-correct texture coordinates are divided
// once every 16 pixels and interpolated linearly in between. A span whose
// pixels all fail the depth test ends before any of that set-up. In the
// common states the pixels of a span go eight at a time, one 16-bit lane a
// pixel, with the very integer steps of the one-by-one path.
#include <emmintrin.h>

#include <cstdint>
#include <climits>
#include <vector>

#include "platform/raster/RasterTypes.h"

namespace plat {

// A vertex after projection: pixels, depth 0..1, 1/w, colours 0..255, fog
// factor 0..255 (255 = no fog) and texture coordinates.
struct ScreenVertex {
    float x, y, z, rhw;
    float r, g, b, a;
    float sr, sg, sb;
    float fog;
    float u, v;
};

enum class TexelFormat : uint8_t { Rgb565, Argb8888, Xrgb8888, Argb4444, Argb1555 };

// A locked texture as the sampler reads it.
struct SampledTexture {
    const uint8_t* bits = nullptr;
    int pitch = 0;
    int width = 0, height = 0;
    int widthMask = -1, heightMask = -1; // -1 when the size is not a power of two
    TexelFormat format = TexelFormat::Argb8888;
    bool hasAlpha = false;
};

// Everything a primitive needs to be drawn, resolved from the device states.
struct RasterState {
    uint8_t* color = nullptr; // the locked render target
    int colorPitch = 0;
    bool color565 = true;     // 16-bit 5-6-5, else 32-bit x-8-8-8
    uint8_t* depth = nullptr; // null: no depth buffer
    int depthPitch = 0;
    int depthBytes = 2;  // 2 or 4 bytes a depth value
    int depthShift = 16; // from 32-bit depth to the buffer's bits
    uint32_t depthMask = 0xFFFF;
    int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0; // pixels drawn: [x0, x1) x [y0, y1)

    bool zTest = false;
    bool zWrite = false;
    Compare zFunc = Compare::LessEqual;
    bool alphaTest = false;
    Compare alphaFunc = Compare::Always;
    uint32_t alphaRef = 0;
    bool blend = false;
    Blend srcBlend = Blend::One, destBlend = Blend::Zero;

    const SampledTexture* texture = nullptr;
    bool minLinear = false, magLinear = false;
    bool clampU = false, clampV = false;
    TexBlend texBlend = TexBlend::Modulate;
    bool multiplyCombine = true; // decal, modulate and modulate-alpha: texture times forced colour
    __m128i forceLanes;          // colour lanes the texture combine takes as 255 (see Rasterizer::Prepare)
    bool perspective = true;
    bool specular = false;
    bool fog = false;
    Color32 fogColor = 0;
};

// The rows [y0, y1) a worker draws of a primitive: one band of the screen.
struct RowShare {
    int y0 = INT32_MIN;
    int y1 = INT32_MAX;
    bool Mine(int y) const { return y >= y0 && y < y1; }
};

// A triangle after setup: kept so that several workers can draw it.
struct TriangleSetup {
    int64_t edgeA[3], edgeB[3], edgeC[3]; // edge functions in 28.4 units
    int bias[3];                          // 0 on top and left edges, -1 elsewhere
    int yMin, yMax;                       // rows that can hold samples
    float x0, y0;                         // reference vertex for the attribute planes
    // Attribute planes: value at (x0, y0), change per pixel in x and in y.
    enum { Z, B, G, R, A, SB, SG, SR, FOG, UW, VW, W, AttrCount }; // colours in lane order
    float base[AttrCount], dx[AttrCount], dy[AttrCount];
    bool linear;                       // the filter this triangle samples with
    bool specular, fog;                // whether any corner has specular light, or fog
    int64_t depthStep;                 // depth change per pixel in x, 32-bit fixed point
    float inverseWidth, inverseHeight; // of the texture
};

class Rasterizer {
public:
    // Completes a state once its texture and blend are known.
    static void Prepare(RasterState& state);
    // Prepares a triangle; false when it covers no area. Winding is not
    // checked here (culling happens before).
    static bool Setup(const RasterState& state, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                      TriangleSetup& out);
    // Draws the rows of `rows` of one triangle; chosen once for a state.
    using TriangleFn = void (*)(const RasterState& state, const TriangleSetup& triangle, const RowShare& rows);
    static TriangleFn TriangleDrawer(const RasterState& state);
    // The rows of `rows` of each triangle, in order.
    static void DrawTriangles(const RasterState& state, const std::vector<TriangleSetup>& triangles,
                              const RowShare& rows);
    static void DrawLine(const RasterState& state, const ScreenVertex& a, const ScreenVertex& b, const RowShare& rows);
    static void DrawPoint(const RasterState& state, const ScreenVertex& a, const RowShare& rows);
    // Spans go eight pixels at a time where the state allows it (the
    // default), or one by one: the same pixels either way. Returns the
    // previous setting; for tests and measurements.
    static bool SetEightAtATime(bool on);
};

} // namespace plat
