#include "platform/raster/Rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <emmintrin.h>

namespace plat {
namespace {

std::atomic<bool> eightAtATime{true};

constexpr int kSubPixel = 16;            // 28.4 fixed point positions
constexpr float kFarthest = 1e6f;        // pixels from the origin beyond which nothing is drawn
constexpr int kPerspectiveRun = 16;      // pixels between two perspective divides
constexpr double kZScale = 4294967295.0; // depth 0..1 to 32-bit fixed point
// 1 / n for the lengths of a run of pixels.
constexpr float kInverse[17] = {0,         1,         1.0f / 2,  1.0f / 3,  1.0f / 4,  1.0f / 5,
                                1.0f / 6,  1.0f / 7,  1.0f / 8,  1.0f / 9,  1.0f / 10, 1.0f / 11,
                                1.0f / 12, 1.0f / 13, 1.0f / 14, 1.0f / 15, 1.0f / 16};

inline int64_t FloorDiv(int64_t a, int64_t b) { // b > 0
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The whole number at or below v, for values well inside the int range.
inline float FloorF(float v) {
    v = std::clamp(v, -1e9f, 1e9f);
    const int32_t i = int32_t(v);
    return float(float(i) > v ? i - 1 : i);
}

// The nearest 28.4 position, halves away from zero (as llround, without the
// call). A float times 16, plus or minus a half, is exact in a double for
// every value from 2^-29 up, and smaller ones truncate to 0 either way.
inline int64_t ToSubPixel(float v) {
    const double d = double(v) * kSubPixel;
    return int64_t(d + (d < 0 ? -0.5 : 0.5));
}

inline int Wrap(int t, int size, int mask) {
    if (mask >= 0) return t & mask;
    t %= size;
    return t < 0 ? t + size : t;
}
inline int Clamp(int t, int size) { return t < 0 ? 0 : (t >= size ? size - 1 : t); }

// ARGB to four 16-bit lanes and back, so that a bilinear blend weighs all
// four channels with one multiplication per texel.
inline uint64_t Spread(uint32_t c) {
    uint64_t x = c;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    return (x | (x << 8)) & 0x00FF00FF00FF00FFull;
}
inline uint32_t Gather(uint64_t x) {
    x &= 0x00FF00FF00FF00FFull;
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFull;
    return uint32_t(x | (x >> 16));
}

// One pixel's inputs: colours and fog 0..255, texture position in 16.16 texels.
struct PixelIn {
    int32_t r, g, b, a, sr, sg, sb, fog;
    int32_t u, v;
};

enum TexMode { kNoTexture, kPointTexture, kLinearTexture };
enum BlendMode { kOpaque, kAlphaBlend, kAddBlend, kAnyBlend };

template <TexelFormat F>
inline __attribute__((always_inline)) uint32_t Texel(const SampledTexture& t, int x, int y) {
    const uint8_t* row = t.bits + ptrdiff_t(y) * t.pitch;
    if constexpr (F == TexelFormat::Argb8888) {
        return reinterpret_cast<const uint32_t*>(row)[x];
    } else if constexpr (F == TexelFormat::Xrgb8888) {
        return reinterpret_cast<const uint32_t*>(row)[x] | 0xFF000000u;
    } else {
        uint32_t p = reinterpret_cast<const uint16_t*>(row)[x];
        if constexpr (F == TexelFormat::Rgb565) {
            uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
        } else if constexpr (F == TexelFormat::Argb4444) {
            return ((p >> 12) & 15) * 0x11000000u | ((p >> 8) & 15) * 0x110000u | ((p >> 4) & 15) * 0x1100u |
                   (p & 15) * 0x11u;
        } else {
            uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
            return ((p & 0x8000) ? 0xFF000000u : 0u) | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) |
                   ((b << 3) | (b >> 2));
        }
    }
}

template <TexelFormat F>
inline __attribute__((always_inline)) uint32_t Sample(const RasterState& s, int32_t u, int32_t v, bool linear) {
    const SampledTexture& t = *s.texture;
    if (!linear) {
        int x = u >> 16, y = v >> 16;
        x = s.clampU ? Clamp(x, t.width) : Wrap(x, t.width, t.widthMask);
        y = s.clampV ? Clamp(y, t.height) : Wrap(y, t.height, t.heightMask);
        return Texel<F>(t, x, y);
    }
    u -= 0x8000;
    v -= 0x8000;
    int x0 = u >> 16, y0 = v >> 16, x1 = x0 + 1, y1 = y0 + 1;
    uint32_t fx = (uint32_t(u) >> 8) & 0xFF, fy = (uint32_t(v) >> 8) & 0xFF;
    if (s.clampU) {
        x0 = Clamp(x0, t.width);
        x1 = Clamp(x1, t.width);
    } else {
        x0 = Wrap(x0, t.width, t.widthMask);
        x1 = Wrap(x1, t.width, t.widthMask);
    }
    if (s.clampV) {
        y0 = Clamp(y0, t.height);
        y1 = Clamp(y1, t.height);
    } else {
        y0 = Wrap(y0, t.height, t.heightMask);
        y1 = Wrap(y1, t.height, t.heightMask);
    }
    if constexpr (F == TexelFormat::Rgb565) {
        // 5-6-5 texels are blended as they are: spread so that green sits
        // apart from red and blue, each field has room for 5-bit weights.
        auto spread = [&](int x, int y) {
            uint32_t p = reinterpret_cast<const uint16_t*>(t.bits + ptrdiff_t(y) * t.pitch)[x];
            return (p | (p << 16)) & 0x07E0F81Fu;
        };
        const uint32_t wx = fx >> 3, wy = fy >> 3;
        const uint32_t w11 = (wx * wy) >> 5, w10 = wx - w11, w01 = wy - w11, w00 = 32 - wx - wy + w11;
        const uint32_t sum = spread(x0, y0) * w00 + spread(x1, y0) * w10 + spread(x0, y1) * w01 + spread(x1, y1) * w11;
        // Each field now holds its channel times 32: scaled to 8 bits from there.
        const uint32_t r = (((sum >> 11) & 0x3FF) * 33) >> 7, g = (((sum >> 21) & 0x7FF) * 65) >> 9,
                       b = ((sum & 0x3FF) * 33) >> 7;
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    } else {
        uint32_t w11 = (fx * fy) >> 8, w10 = fx - w11, w01 = fy - w11, w00 = 256 - fx - fy + w11;
        uint64_t sum = Spread(Texel<F>(t, x0, y0)) * w00 + Spread(Texel<F>(t, x1, y0)) * w10 +
                       Spread(Texel<F>(t, x0, y1)) * w01 + Spread(Texel<F>(t, x1, y1)) * w11;
        return Gather(sum >> 8);
    }
}

// Depth values of 2 or 4 bytes.
template <int Bytes>
inline uint32_t LoadDepth(const uint8_t* p) {
    if constexpr (Bytes == 2)
        return *reinterpret_cast<const uint16_t*>(p);
    else
        return *reinterpret_cast<const uint32_t*>(p);
}

template <int Bytes>
inline void StoreDepth(uint8_t* p, uint32_t v) {
    if constexpr (Bytes == 2)
        *reinterpret_cast<uint16_t*>(p) = uint16_t(v);
    else
        *reinterpret_cast<uint32_t*>(p) = v;
}

// Walks the three edges down a triangle, one row at a time. Pixel x of a
// row is inside an edge when A*x + K >= 0, with A = 16 * edgeA and K
// stepping by a constant from row to row. Each edge keeps floor(K / |A|)
// and the remainder, stepped exactly without a division: the first pixel
// inside a left edge is -floor(K / A), the last inside a right edge
// floor(K / -A).
class EdgeWalker {
public:
    EdgeWalker(const TriangleSetup& t, int y) {
        for (int i = 0; i < 3; ++i) {
            const int64_t a = t.edgeA[i] * kSubPixel, k = t.edgeB[i] * int64_t(y) * kSubPixel + t.edgeC[i] + t.bias[i],
                          dk = t.edgeB[i] * kSubPixel;
            Edge& e = edges_[i];
            e.side = a > 0 ? 1 : (a < 0 ? -1 : 0);
            e.divisor = a != 0 ? (a > 0 ? a : -a) : 1;
            e.quotient = FloorDiv(k, e.divisor);
            e.remainder = k - e.quotient * e.divisor;
            e.quotientStep = FloorDiv(dk, e.divisor);
            e.remainderStep = dk - e.quotientStep * e.divisor;
        }
    }
    void NextRow() {
        for (Edge& e : edges_) {
            e.quotient += e.quotientStep;
            e.remainder += e.remainderStep;
            if (e.remainder >= e.divisor) e.remainder -= e.divisor, ++e.quotient;
        }
    }
    // The pixels [lo, hi] of the current row inside the triangle and [lo, hi].
    inline __attribute__((always_inline)) bool Bounds(int& lo, int& hi) const {
        constexpr int64_t kFar = 1000000000; // a crossing this far off lies beyond any target
        for (const Edge& e : edges_) {
            if (e.side == 0) { // K itself decides: the quotient's sign is K's
                if (e.quotient < 0) return false;
                continue;
            }
            // A crossing that far off leaves the whole row on one side of
            // the edge: inside it when the quotient is large, outside when
            // it is large and negative.
            if (e.quotient >= kFar) continue;
            if (e.quotient <= -kFar) return false;
            if (e.side > 0)
                lo = std::max(lo, int(-e.quotient));
            else
                hi = std::min(hi, int(e.quotient));
        }
        return lo <= hi;
    }

private:
    struct Edge {
        int side; // the sign of A
        int64_t divisor, quotient, remainder, quotientStep, remainderStep;
    };
    Edge edges_[3];
};

// Depth and alpha comparisons without branches: the function's code (its
// value less one) holds one bit for "less", "equal" and "greater".
inline bool Passes(uint32_t code, uint32_t a, uint32_t b) { return (code >> ((a >= b) + (a > b))) & 1; }

// Colours travel as eight 16-bit lanes: blue, green, red, alpha, specular
// blue, green, red and the fog factor, in fixed point with 7 fraction bits.
constexpr int kColorFraction = 7;

inline __m128i ColorLanes(const PixelIn& in) {
    return _mm_slli_epi16(_mm_setr_epi16(int16_t(in.b), int16_t(in.g), int16_t(in.r), int16_t(in.a), int16_t(in.sb),
                                         int16_t(in.sg), int16_t(in.sr), int16_t(in.fog)),
                          kColorFraction);
}

// Eight pixels side by side: each channel in a register of its own, one
// 16-bit lane a pixel. The integer steps are the pixel path's, so the eight
// come out as the pixel path would draw them one by one.
namespace eight {

const __m128i kIota = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);

// `count` (1..8) 16-bit values from `p`; the lanes past them are 0, or
// whatever the row holds there when `whole` says eight are in the row. A
// block reads and writes back the pixels of its row past the span (as they
// were): only the thread drawing a row touches it.
inline __m128i Load16(const void* p, int count, bool whole) {
    if (whole) return _mm_loadu_si128(static_cast<const __m128i*>(p));
    alignas(16) uint16_t part[8] = {};
    std::memcpy(part, p, size_t(count) * 2);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(part));
}
inline void Store16(void* p, __m128i v, int count, bool whole) {
    if (whole) return _mm_storeu_si128(static_cast<__m128i*>(p), v);
    alignas(16) uint16_t part[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(part), v);
    std::memcpy(p, part, size_t(count) * 2);
}
// The same for 32-bit values, in two registers of four.
inline void Load32(const void* p, int count, bool whole, __m128i& lo, __m128i& hi) {
    if (whole) {
        lo = _mm_loadu_si128(static_cast<const __m128i*>(p));
        hi = _mm_loadu_si128(static_cast<const __m128i*>(p) + 1);
        return;
    }
    alignas(16) uint32_t part[8] = {};
    std::memcpy(part, p, size_t(count) * 4);
    lo = _mm_load_si128(reinterpret_cast<const __m128i*>(part));
    hi = _mm_load_si128(reinterpret_cast<const __m128i*>(part) + 1);
}
inline void Store32(void* p, __m128i lo, __m128i hi, int count, bool whole) {
    if (whole) {
        _mm_storeu_si128(static_cast<__m128i*>(p), lo);
        _mm_storeu_si128(static_cast<__m128i*>(p) + 1, hi);
        return;
    }
    alignas(16) uint32_t part[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(part), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(part) + 1, hi);
    std::memcpy(p, part, size_t(count) * 4);
}

inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}
inline __m128i Clamp255(__m128i v) { return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255)); }
// Eight 32-bit values, all within 0..0x7FFF or sign-extended 16-bit ones, as 16-bit lanes.
inline __m128i Narrow(__m128i lo, __m128i hi) { return _mm_packs_epi32(lo, hi); }
// v, v + d, ... v + 7d in 32 bits (wrapping as the pixel path's steps),
// four in each half, moved on eight steps at a time.
struct Ramp {
    __m128i lo, hi, step;
    Ramp(uint32_t v, uint32_t d)
        : lo(_mm_setr_epi32(int(v), int(v + d), int(v + 2 * d), int(v + 3 * d))),
          hi(_mm_add_epi32(lo, _mm_set1_epi32(int(4 * d)))), step(_mm_set1_epi32(int(8 * d))) {}
    void Next() { lo = _mm_add_epi32(lo, step), hi = _mm_add_epi32(hi, step); }
};

// The depth test of one state, for eight pixels: depths less 0x8000, so that
// the signed comparisons order them as the unsigned values.
struct DepthTest {
    __m128i less, equal, greater; // all ones where the function passes on that outcome
    __m128i mask;                 // the buffer's depth bits
    __m128i shift;                // from 32-bit depth to the buffer's bits
    DepthTest() = default;
    explicit DepthTest(const RasterState& s) {
        const uint32_t code = s.zTest ? uint32_t(s.zFunc) - 1 : 7;
        less = _mm_set1_epi16(int16_t(code & 1 ? -1 : 0));
        equal = _mm_set1_epi16(int16_t(code & 2 ? -1 : 0));
        greater = _mm_set1_epi16(int16_t(code & 4 ? -1 : 0));
        mask = _mm_set1_epi16(int16_t(s.depthMask));
        shift = _mm_cvtsi32_si128(s.depthShift);
    }
    // The depths of eight pixels from z on (all within 0..2^32 - 1).
    __m128i Keys(const Ramp& z) const {
        const __m128i half = _mm_set1_epi32(0x8000);
        return Narrow(_mm_sub_epi32(_mm_srl_epi32(z.lo, shift), half), _mm_sub_epi32(_mm_srl_epi32(z.hi, shift), half));
    }
    __m128i Stored(__m128i buffer) const { return _mm_xor_si128(_mm_and_si128(buffer, mask), _mm_set1_epi16(-0x8000)); }
    __m128i Passes(__m128i keys, __m128i stored) const {
        return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_cmplt_epi16(keys, stored), less),
                                         _mm_and_si128(_mm_cmpeq_epi16(keys, stored), equal)),
                            _mm_and_si128(_mm_cmpgt_epi16(keys, stored), greater));
    }
};

// Whether the depths z .. z + (count - 1) dz all lie within 32 bits, as the
// eight-at-a-time test takes them.
inline bool DepthsFit(int64_t z, int64_t dz, int count) {
    const int64_t last = z + dz * (count - 1);
    return z >= 0 && z <= 0xFFFFFFFFll && last >= 0 && last <= 0xFFFFFFFFll;
}

// ARGB values as four channels.
struct Channels {
    __m128i b, g, r, a;
};
inline Channels Unpack8888(__m128i lo, __m128i hi) {
    const __m128i byte = _mm_set1_epi32(0xFF);
    return Channels{Narrow(_mm_and_si128(lo, byte), _mm_and_si128(hi, byte)),
                    Narrow(_mm_and_si128(_mm_srli_epi32(lo, 8), byte), _mm_and_si128(_mm_srli_epi32(hi, 8), byte)),
                    Narrow(_mm_and_si128(_mm_srli_epi32(lo, 16), byte), _mm_and_si128(_mm_srli_epi32(hi, 16), byte)),
                    Narrow(_mm_srli_epi32(lo, 24), _mm_srli_epi32(hi, 24))};
}
inline void Pack8888(const Channels& c, __m128i& lo, __m128i& hi) {
    const __m128i bg = _mm_or_si128(c.b, _mm_slli_epi16(c.g, 8)), ra = _mm_or_si128(c.r, _mm_slli_epi16(c.a, 8));
    lo = _mm_unpacklo_epi16(bg, ra);
    hi = _mm_unpackhi_epi16(bg, ra);
}
// 5-6-5 pixels widened to 8 bits a channel as the pixel path widens them.
inline Channels Unpack565(__m128i p) {
    const __m128i r = _mm_srli_epi16(p, 11), g = _mm_and_si128(_mm_srli_epi16(p, 5), _mm_set1_epi16(63)),
                  b = _mm_and_si128(p, _mm_set1_epi16(31));
    return Channels{_mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2)),
                    _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4)),
                    _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2)), _mm_set1_epi16(255)};
}
inline __m128i Pack565(const Channels& c) {
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(c.r, 3), 11), _mm_slli_epi16(_mm_srli_epi16(c.g, 2), 5)),
                        _mm_srli_epi16(c.b, 3));
}

// Bilinear samples of a texture whose size is a power of two (or clamped)
// and whose rows are addressed in 16 bits: texel positions and weights for
// eight pixels at once, the blend channel by channel. Each channel's weighted
// sum is the one the pixel path forms in its packed fields, so the results
// match bit for bit. 5-6-5 texels are blended as they are, with 5-bit
// weights; the others widened to 8 bits a channel, with 8-bit weights.
template <TexelFormat F>
struct Bilinear {
    static constexpr int kBytes = F == TexelFormat::Argb8888 || F == TexelFormat::Xrgb8888 ? 4 : 2;
    SampledTexture texture;
    __m128i rowStep;      // 1 | texels a row << 16, for _mm_madd_epi16
    __m128i maskU, maskV; // wrapping masks
    __m128i lastU, lastV; // clamping limits
    bool clampU, clampV;

    static bool Fits(const SampledTexture& t, bool clampU, bool clampV) {
        return t.format == F && t.pitch % kBytes == 0 && t.pitch / kBytes < 32768 && t.width < 32768 &&
               t.height < 32768 && (clampU || t.widthMask >= 0) && (clampV || t.heightMask >= 0);
    }
    Bilinear(const SampledTexture& t, bool cu, bool cv)
        : texture(t), rowStep(_mm_set1_epi32(1 | ((t.pitch / kBytes) << 16))),
          maskU(_mm_set1_epi16(int16_t(t.widthMask))), maskV(_mm_set1_epi16(int16_t(t.heightMask))),
          lastU(_mm_set1_epi16(int16_t(t.width - 1))), lastV(_mm_set1_epi16(int16_t(t.height - 1))), clampU(cu),
          clampV(cv) {}

    __m128i Place(__m128i p, bool clamp, __m128i mask, __m128i last) const {
        return clamp ? _mm_min_epi16(_mm_max_epi16(p, _mm_setzero_si128()), last) : _mm_and_si128(p, mask);
    }

    template <int... I>
    inline __attribute__((always_inline)) __m128i Gather(const int32_t* at, std::integer_sequence<int, I...>) const {
        const uint16_t* texels = reinterpret_cast<const uint16_t*>(texture.bits);
        __m128i p = _mm_setzero_si128();
        ((p = _mm_insert_epi16(p, texels[at[I]], I)), ...);
        return p;
    }

    // u and v: 16.16 texel positions of the eight pixels, four in each half.
    inline __attribute__((always_inline)) Channels Sample(__m128i uLo, __m128i uHi, __m128i vLo, __m128i vHi) const {
        const __m128i half = _mm_set1_epi32(0x8000);
        uLo = _mm_sub_epi32(uLo, half), uHi = _mm_sub_epi32(uHi, half);
        vLo = _mm_sub_epi32(vLo, half), vHi = _mm_sub_epi32(vHi, half);
        // Coordinates are kept within +-32000 texels, so the whole parts fit 16 bits.
        const __m128i u = Narrow(_mm_srai_epi32(uLo, 16), _mm_srai_epi32(uHi, 16));
        const __m128i v = Narrow(_mm_srai_epi32(vLo, 16), _mm_srai_epi32(vHi, 16));
        const __m128i one = _mm_set1_epi16(1);
        const __m128i x0 = Place(u, clampU, maskU, lastU), x1 = Place(_mm_add_epi16(u, one), clampU, maskU, lastU);
        const __m128i y0 = Place(v, clampV, maskV, lastV), y1 = Place(_mm_add_epi16(v, one), clampV, maskV, lastV);
        alignas(16) int32_t at[4][8];
        auto index = [&](__m128i x, __m128i y, int32_t* out) {
            _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_madd_epi16(_mm_unpacklo_epi16(x, y), rowStep));
            _mm_store_si128(reinterpret_cast<__m128i*>(out) + 1, _mm_madd_epi16(_mm_unpackhi_epi16(x, y), rowStep));
        };
        index(x0, y0, at[0]), index(x1, y0, at[1]), index(x0, y1, at[2]), index(x1, y1, at[3]);
        if constexpr (F == TexelFormat::Rgb565) {
            const __m128i five = _mm_set1_epi32(31);
            const __m128i wx =
                Narrow(_mm_and_si128(_mm_srli_epi32(uLo, 11), five), _mm_and_si128(_mm_srli_epi32(uHi, 11), five));
            const __m128i wy =
                Narrow(_mm_and_si128(_mm_srli_epi32(vLo, 11), five), _mm_and_si128(_mm_srli_epi32(vHi, 11), five));
            const __m128i w11 = _mm_srli_epi16(_mm_mullo_epi16(wx, wy), 5), w10 = _mm_sub_epi16(wx, w11),
                          w01 = _mm_sub_epi16(wy, w11),
                          w00 = _mm_add_epi16(_mm_sub_epi16(_mm_sub_epi16(_mm_set1_epi16(32), wx), wy), w11);
            const __m128i w[4] = {w00, w10, w01, w11};
            __m128i r = _mm_setzero_si128(), g = r, b = r;
            for (int k = 0; k < 4; ++k) {
                const __m128i p = Gather(at[k], std::make_integer_sequence<int, 8>());
                r = _mm_add_epi16(r, _mm_mullo_epi16(_mm_srli_epi16(p, 11), w[k]));
                g = _mm_add_epi16(g, _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(p, 5), _mm_set1_epi16(63)), w[k]));
                b = _mm_add_epi16(b, _mm_mullo_epi16(_mm_and_si128(p, _mm_set1_epi16(31)), w[k]));
            }
            // Each sum is its channel times 32: to 8 bits as (sum * 33) >> 7 and
            // (sum * 65) >> 9, as the high halves of one multiplication.
            return Channels{_mm_mulhi_epu16(b, _mm_set1_epi16(33 * 512)), _mm_mulhi_epu16(g, _mm_set1_epi16(65 * 128)),
                            _mm_mulhi_epu16(r, _mm_set1_epi16(33 * 512)), _mm_set1_epi16(255)};
        } else {
            const __m128i byte = _mm_set1_epi32(0xFF);
            const __m128i fx =
                Narrow(_mm_and_si128(_mm_srli_epi32(uLo, 8), byte), _mm_and_si128(_mm_srli_epi32(uHi, 8), byte));
            const __m128i fy =
                Narrow(_mm_and_si128(_mm_srli_epi32(vLo, 8), byte), _mm_and_si128(_mm_srli_epi32(vHi, 8), byte));
            const __m128i w11 = _mm_srli_epi16(_mm_mullo_epi16(fx, fy), 8), w10 = _mm_sub_epi16(fx, w11),
                          w01 = _mm_sub_epi16(fy, w11),
                          w00 = _mm_add_epi16(_mm_sub_epi16(_mm_sub_epi16(_mm_set1_epi16(256), fx), fy), w11);
            const __m128i w[4] = {w00, w10, w01, w11};
            Channels sum{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
            for (int k = 0; k < 4; ++k) {
                alignas(16) uint32_t texel[8];
                for (int i = 0; i < 8; ++i) texel[i] = Texel<F>(texture, at[k][i], 0);
                const Channels c = Unpack8888(_mm_load_si128(reinterpret_cast<const __m128i*>(texel)),
                                              _mm_load_si128(reinterpret_cast<const __m128i*>(texel) + 1));
                sum.b = _mm_add_epi16(sum.b, _mm_mullo_epi16(c.b, w[k]));
                sum.g = _mm_add_epi16(sum.g, _mm_mullo_epi16(c.g, w[k]));
                sum.r = _mm_add_epi16(sum.r, _mm_mullo_epi16(c.r, w[k]));
                sum.a = _mm_add_epi16(sum.a, _mm_mullo_epi16(c.a, w[k]));
            }
            return Channels{_mm_srli_epi16(sum.b, 8), _mm_srli_epi16(sum.g, 8), _mm_srli_epi16(sum.r, 8),
                            _mm_srli_epi16(sum.a, 8)};
        }
    }
};

} // namespace eight

template <bool Is565, int Tex, int Mode, TexelFormat F>
struct Shader {
    // Everything after the depth test: texture, combine, specular, fog,
    // alpha test, depth write, blend and store. `lanes` holds the colours.
    template <int DepthBytes>
    static inline __attribute__((always_inline)) void Pixel(const RasterState& s, bool linear, uint8_t* dst,
                                                            uint8_t* zp, uint32_t zi, __m128i lanes, int32_t u,
                                                            int32_t v) {
        if (zp && s.zTest && !Passes(uint32_t(s.zFunc) - 1, zi, LoadDepth<DepthBytes>(zp) & s.depthMask)) return;
        const __m128i zero = _mm_setzero_si128();
        // 0..255 in every lane, whatever rounding did at the triangle's edge.
        const __m128i c =
            _mm_min_epi16(_mm_max_epi16(_mm_srai_epi16(lanes, kColorFraction), zero), _mm_set1_epi16(255));
        __m128i out = c; // low four lanes: the colour so far
        if constexpr (Tex != kNoTexture) {
            const uint32_t texel = Sample<F>(s, u, v, Tex == kLinearTexture && linear);
            const __m128i t = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(texel)), zero);
            const __m128i alphaLane = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, 0);
            auto mul = [](__m128i x, __m128i y) { // x * y / 255 per lane
                return _mm_srli_epi16(_mm_mullo_epi16(x, _mm_add_epi16(y, _mm_srli_epi16(y, 7))), 8);
            };
            if (s.multiplyCombine) {
                // The texture times the colour with some lanes forced to 255:
                // all of them for decal, alpha for modulate with a texture
                // that has its own.
                out = mul(t, _mm_or_si128(c, s.forceLanes));
            } else if (s.texBlend == TexBlend::DecalAlpha) {
                // Vertex colour faded to the texture by its alpha; vertex alpha.
                const __m128i ta = _mm_shufflelo_epi16(t, _MM_SHUFFLE(3, 3, 3, 3));
                const __m128i mixed = _mm_add_epi16(mul(t, ta), mul(c, _mm_sub_epi16(_mm_set1_epi16(255), ta)));
                out = _mm_or_si128(_mm_andnot_si128(alphaLane, mixed), _mm_and_si128(alphaLane, c));
            } else { // add
                out = _mm_or_si128(_mm_andnot_si128(alphaLane, _mm_add_epi16(t, c)), _mm_and_si128(alphaLane, c));
            }
        }
        if (s.specular) // added to red, green and blue; the sum saturates when packed
            out = _mm_add_epi16(out, _mm_and_si128(_mm_srli_si128(c, 8), _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0)));
        if (s.fog) {
            const __m128i fogColor = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(s.fogColor & 0xFFFFFF)), zero);
            const __m128i f = _mm_shufflelo_epi16(_mm_srli_si128(c, 8), _MM_SHUFFLE(3, 3, 3, 3));
            const __m128i rgb = _mm_min_epi16(out, _mm_set1_epi16(255));
            const __m128i fogged =
                _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(rgb, f),
                                             _mm_mullo_epi16(fogColor, _mm_sub_epi16(_mm_set1_epi16(256), f))),
                               8);
            const __m128i keepAlpha = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, 0);
            out = _mm_or_si128(_mm_andnot_si128(keepAlpha, fogged), _mm_and_si128(keepAlpha, out));
        }
        const __m128i packed = _mm_packus_epi16(out, out); // bytes: the colour, saturated
        uint32_t color = uint32_t(_mm_cvtsi128_si32(packed));
        const uint32_t a = color >> 24;
        if (s.alphaTest && !Passes(uint32_t(s.alphaFunc) - 1, a, s.alphaRef)) return;
        if (zp && s.zWrite) StoreDepth<DepthBytes>(zp, zi);
        if constexpr (Mode != kOpaque) {
            uint32_t target;
            if constexpr (Is565) {
                const uint32_t p = *reinterpret_cast<uint16_t*>(dst);
                const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
                target = (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
            } else {
                target = *reinterpret_cast<uint32_t*>(dst);
            }
            const __m128i d = _mm_cvtsi32_si128(int(target));
            if constexpr (Mode == kAlphaBlend) {
                const __m128i w = _mm_set1_epi16(int16_t(a + (a >> 7)));
                const __m128i mixed = _mm_srli_epi16(
                    _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(packed, zero), w),
                                  _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(_mm_set1_epi16(256), w))),
                    8);
                color = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed)));
            } else if constexpr (Mode == kAddBlend) {
                color = uint32_t(_mm_cvtsi128_si32(_mm_adds_epu8(packed, d)));
            } else {
                uint32_t r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
                const uint32_t dr = (target >> 16) & 0xFF, dg = (target >> 8) & 0xFF, db = target & 0xFF;
                const uint32_t fs = Factor(s.srcBlend, a), fd = Factor(s.destBlend, a);
                r = std::min((r * fs + dr * fd) >> 8, 255u);
                g = std::min((g * fs + dg * fd) >> 8, 255u);
                b = std::min((b * fs + db * fd) >> 8, 255u);
                color = (r << 16) | (g << 8) | b;
            }
            color = (color & 0xFFFFFF) | (a << 24);
        }
        if constexpr (Is565)
            *reinterpret_cast<uint16_t*>(dst) =
                uint16_t(((color >> 8) & 0xF800) | ((color >> 5) & 0x07E0) | ((color >> 3) & 0x001F));
        else
            *reinterpret_cast<uint32_t*>(dst) = color;
    }

    static uint32_t Factor(Blend f, uint32_t a) {
        uint32_t w = a + (a >> 7);
        switch (f) {
        case Blend::Zero: return 0;
        case Blend::One: return 256;
        case Blend::SrcAlpha: return w;
        case Blend::InvSrcAlpha: return 256 - w;
        }
        return 0;
    }

    // What a triangle's spans need to go eight pixels at a time; taken
    // where the state has no fog, no alpha test, a multiplying texture
    // combine, an opaque, alpha or added blend and a 16-bit depth buffer (or
    // none). Every other state takes the pixel path.
    struct Eight {
        eight::DepthTest depth;
        __m128i force[4];                    // blue, green, red, alpha forced to 255 in the combine
        const eight::Bilinear<F>* bilinear; // null: texels sampled one by one
    };
    static bool EightAtATime(const RasterState& s) {
        if constexpr (Mode == kAnyBlend) {
            return false;
        } else {
            return !s.fog && !s.alphaTest && (Tex == kNoTexture || s.multiplyCombine) &&
                   (!s.depth || (s.depthBytes == 2 && s.depthShift >= 16));
        }
    }

    // `count` (1..16) pixels of a span from `dst` on: depth, colour lanes
    // and texture position at the first pixel, and their steps per pixel.
    static void Run(const RasterState& s, const Eight& e, bool linear, uint8_t* dst, uint8_t* zp, uint32_t z,
                    uint32_t dz, __m128i lanes, __m128i dLanes, uint32_t u, uint32_t du, uint32_t v, uint32_t dv,
                    int count, int room) {
        using namespace eight;
        alignas(16) int16_t at[8], step[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), lanes);
        _mm_store_si128(reinterpret_cast<__m128i*>(step), dLanes);
        Ramp depths(z, dz), us(u, du), vs(v, dv);
        for (int first = 0; first < count; first += 8) {
            const int n = std::min(8, count - first);
            const bool whole = first + 8 <= room; // eight pixels of the row from here
            __m128i pass = _mm_cmpgt_epi16(_mm_set1_epi16(int16_t(n)), kIota), keys{}, stored{};
            if (zp) {
                keys = e.depth.Keys(depths);
                stored = Load16(zp, n, whole);
                pass = _mm_and_si128(pass, e.depth.Passes(keys, e.depth.Stored(stored)));
            }
            if (_mm_movemask_epi8(pass) != 0) {
                auto lane = [&](int k) {
                    const __m128i l =
                        _mm_add_epi16(_mm_set1_epi16(at[k]), _mm_mullo_epi16(kIota, _mm_set1_epi16(step[k])));
                    return Clamp255(_mm_srai_epi16(l, kColorFraction));
                };
                Channels c{lane(0), lane(1), lane(2), lane(3)};
                if constexpr (Tex != kNoTexture) {
                    Channels t;
                    if (Tex == kLinearTexture && linear && e.bilinear) {
                        t = e.bilinear->Sample(us.lo, us.hi, vs.lo, vs.hi);
                    } else {
                        alignas(16) uint32_t texel[8] = {};
                        for (int i = 0; i < n; ++i)
                            texel[i] = Sample<F>(s, int32_t(u + uint32_t(i) * du), int32_t(v + uint32_t(i) * dv),
                                                 Tex == kLinearTexture && linear);
                        t = Unpack8888(_mm_load_si128(reinterpret_cast<const __m128i*>(texel)),
                                       _mm_load_si128(reinterpret_cast<const __m128i*>(texel) + 1));
                    }
                    auto mul = [](__m128i x, __m128i y) { // x * y / 255
                        return _mm_srli_epi16(_mm_mullo_epi16(x, _mm_add_epi16(y, _mm_srli_epi16(y, 7))), 8);
                    };
                    c = Channels{mul(t.b, _mm_or_si128(c.b, e.force[0])), mul(t.g, _mm_or_si128(c.g, e.force[1])),
                                 mul(t.r, _mm_or_si128(c.r, e.force[2])), mul(t.a, _mm_or_si128(c.a, e.force[3]))};
                }
                if (s.specular) { // the sums saturate
                    const __m128i top = _mm_set1_epi16(255);
                    c.b = _mm_min_epi16(_mm_add_epi16(c.b, lane(4)), top);
                    c.g = _mm_min_epi16(_mm_add_epi16(c.g, lane(5)), top);
                    c.r = _mm_min_epi16(_mm_add_epi16(c.r, lane(6)), top);
                }
                if (zp && s.zWrite)
                    Store16(zp, Select(pass, _mm_xor_si128(keys, _mm_set1_epi16(-0x8000)), stored), n, whole);
                if constexpr (Is565) {
                    const __m128i old = Load16(dst, n, whole);
                    if constexpr (Mode != kOpaque) c = Blend(c, Unpack565(old));
                    Store16(dst, Select(pass, Pack565(c), old), n, whole);
                } else {
                    __m128i oldLo, oldHi, lo, hi;
                    Load32(dst, n, whole, oldLo, oldHi);
                    if constexpr (Mode != kOpaque) {
                        const __m128i a = c.a;
                        c = Blend(c, Unpack8888(oldLo, oldHi));
                        c.a = a;
                    }
                    Pack8888(c, lo, hi);
                    Store32(dst, Select(_mm_unpacklo_epi16(pass, pass), lo, oldLo),
                            Select(_mm_unpackhi_epi16(pass, pass), hi, oldHi), n, whole);
                }
            }
            dst += 8 * (Is565 ? 2 : 4);
            if (zp) zp += 16;
            u += 8 * du, v += 8 * dv;
            depths.Next(), us.Next(), vs.Next();
            for (int k = 0; k < 8; ++k) at[k] = int16_t(at[k] + 8 * step[k]);
        }
    }

    // The colour over what the target holds, all within 0..255.
    static inline __attribute__((always_inline)) eight::Channels Blend(const eight::Channels& c,
                                                                      const eight::Channels& d) {
        if constexpr (Mode == kAlphaBlend) {
            const __m128i w = _mm_add_epi16(c.a, _mm_srli_epi16(c.a, 7)), rest = _mm_sub_epi16(_mm_set1_epi16(256), w);
            auto mix = [&](__m128i x, __m128i y) {
                return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, w), _mm_mullo_epi16(y, rest)), 8);
            };
            return eight::Channels{mix(c.b, d.b), mix(c.g, d.g), mix(c.r, d.r), c.a};
        } else {
            const __m128i top = _mm_set1_epi16(255);
            return eight::Channels{_mm_min_epi16(_mm_add_epi16(c.b, d.b), top),
                                   _mm_min_epi16(_mm_add_epi16(c.g, d.g), top),
                                   _mm_min_epi16(_mm_add_epi16(c.r, d.r), top), c.a};
        }
    }

    static void PixelAt(const RasterState& s, bool linear, int x, int y, uint32_t zi, const PixelIn& in) {
        uint8_t* dst = s.color + ptrdiff_t(y) * s.colorPitch + x * (Is565 ? 2 : 4);
        uint8_t* zp = s.depth ? s.depth + ptrdiff_t(y) * s.depthPitch + x * s.depthBytes : nullptr;
        if (s.depthBytes == 4)
            Pixel<4>(s, linear, dst, zp, zi, ColorLanes(in), in.u, in.v);
        else
            Pixel<2>(s, linear, dst, zp, zi, ColorLanes(in), in.u, in.v);
    }

    static void Triangle(const RasterState& state, const TriangleSetup& t, const RowShare& rows) {
        const int first = std::max(t.yMin, rows.y0), last = std::min(t.yMax, rows.y1 - 1);
        if (first > last) return;
        // Local copies: the pixel stores could otherwise alias the state, and
        // every field would be read again for every pixel.
        RasterState s = state;
        // Specular light and fog only where the triangle has some.
        s.specular = s.specular && t.specular;
        s.fog = s.fog && t.fog;
        SampledTexture texture;
        if constexpr (Tex != kNoTexture) {
            texture = *state.texture;
            s.texture = &texture;
        }
        Eight e;
        const Eight* eightfold = nullptr;
        std::optional<eight::Bilinear<F>> bilinear;
        const bool depthByEight = s.depth && s.depthBytes == 2 && s.depthShift >= 16;
        if (depthByEight || EightAtATime(s)) {
            e.depth = eight::DepthTest(s);
            const __m128i force = s.forceLanes;
            e.force[0] = _mm_shufflelo_epi16(force, _MM_SHUFFLE(0, 0, 0, 0));
            e.force[1] = _mm_shufflelo_epi16(force, _MM_SHUFFLE(1, 1, 1, 1));
            e.force[2] = _mm_shufflelo_epi16(force, _MM_SHUFFLE(2, 2, 2, 2));
            e.force[3] = _mm_shufflelo_epi16(force, _MM_SHUFFLE(3, 3, 3, 3));
            for (__m128i& f : e.force) f = _mm_unpacklo_epi64(f, f);
            e.bilinear = nullptr;
            if constexpr (Tex == kLinearTexture) {
                if (eight::Bilinear<F>::Fits(texture, s.clampU, s.clampV)) {
                    bilinear.emplace(texture, s.clampU, s.clampV);
                    e.bilinear = &*bilinear;
                }
            }
            if (EightAtATime(s) && eightAtATime.load(std::memory_order_relaxed)) eightfold = &e;
        }
        EdgeWalker edges(t, first);
        for (int y = first; y <= last; ++y, edges.NextRow()) {
            int lo = s.clipX0, hi = s.clipX1 - 1;
            if (edges.Bounds(lo, hi)) Span(s, texture, t, y, lo, hi + 1, depthByEight ? &e.depth : nullptr, eightfold);
        }
    }

    // The same for a 16-bit buffer, eight at a time, depths within 32 bits.
    static bool AnyDepthPasses(const eight::DepthTest& test, const uint8_t* zp, uint32_t z, uint32_t dz, int count,
                               int room) {
        eight::Ramp depths(z, dz);
        for (int i = 0; i < count; i += 8, zp += 16, depths.Next()) {
            const int n = std::min(8, count - i);
            const __m128i stored = eight::Load16(zp, n, i + 8 <= room);
            const __m128i pass = _mm_and_si128(_mm_cmpgt_epi16(_mm_set1_epi16(int16_t(n)), eight::kIota),
                                               test.Passes(test.Keys(depths), test.Stored(stored)));
            if (_mm_movemask_epi8(pass) != 0) return true;
        }
        return false;
    }

    // Whether any of `count` pixels from `zp` on passes the depth test.
    template <int DepthBytes>
    static bool AnyDepthPasses(const RasterState& s, const uint8_t* zp, int64_t z, int64_t dz, int count) {
        const uint32_t code = uint32_t(s.zFunc) - 1;
        for (int i = 0; i < count; ++i, z += dz, zp += DepthBytes)
            if (Passes(code, uint32_t(z >> s.depthShift), LoadDepth<DepthBytes>(zp) & s.depthMask)) return true;
        return false;
    }

    // One row of a triangle, pixels [x0, x1).
    static inline __attribute__((always_inline)) void Span(const RasterState& s, const SampledTexture& texture,
                                                           const TriangleSetup& t, int y, int x0, int x1,
                                                           const eight::DepthTest* depthByEight, const Eight* e) {
        using T = TriangleSetup;
        const bool linear = t.linear;
        const float fy = float(y) - t.y0;
        // Depth in 32-bit fixed point, 64 bits wide so that steps cannot
        // overflow; clamped ends keep it in range.
        const float fx = float(x0) - t.x0;
        const int steps = x1 - 1 - x0;
        const float zStart = t.base[T::Z] + t.dx[T::Z] * fx + t.dy[T::Z] * fy,
                    zLast = zStart + t.dx[T::Z] * float(steps);
        int64_t z, dz = t.depthStep;
        if (zStart >= 0.0f && zStart <= 1.0f && zLast >= 0.0f && zLast <= 1.0f) {
            z = int64_t(double(zStart) * kZScale);
        } else {
            const double z0 = std::clamp(double(zStart), 0.0, 1.0) * kZScale;
            z = int64_t(z0);
            dz = int64_t((std::clamp(double(zLast), 0.0, 1.0) * kZScale - z0) / std::max(steps, 1));
        }
        uint8_t* zp = s.depth ? s.depth + ptrdiff_t(y) * s.depthPitch + x0 * s.depthBytes : nullptr;
        // Most spans of a scene drawn near to far lie wholly behind what is
        // already drawn: those end here, before any other set-up.
        if (zp && s.zTest) {
            const bool any = depthByEight && eight::DepthsFit(z, dz, x1 - x0)
                                 ? AnyDepthPasses(*depthByEight, zp, uint32_t(z), uint32_t(dz), x1 - x0, s.clipX1 - x0)
                             : s.depthBytes == 4 ? AnyDepthPasses<4>(s, zp, z, dz, x1 - x0)
                                                 : AnyDepthPasses<2>(s, zp, z, dz, x1 - x0);
            if (!any) return;
        }

        // Colours: the eight planes evaluated at the start of each run, then stepped.
        const __m128 scale = _mm_set1_ps(float(1 << kColorFraction));
        const __m128 fy4 = _mm_set1_ps(fy);
        const __m128 base0 = _mm_add_ps(_mm_loadu_ps(&t.base[T::B]), _mm_mul_ps(_mm_loadu_ps(&t.dy[T::B]), fy4));
        const __m128 base1 = _mm_add_ps(_mm_loadu_ps(&t.base[T::SB]), _mm_mul_ps(_mm_loadu_ps(&t.dy[T::SB]), fy4));
        const __m128 dx0 = _mm_loadu_ps(&t.dx[T::B]), dx1 = _mm_loadu_ps(&t.dx[T::SB]);
        const __m128i dLanes =
            _mm_packs_epi32(_mm_cvtps_epi32(_mm_mul_ps(dx0, scale)), _mm_cvtps_epi32(_mm_mul_ps(dx1, scale)));
        auto lanesAt = [&](int x) {
            const __m128 X = _mm_set1_ps(float(x) - t.x0);
            return _mm_packs_epi32(_mm_cvtps_epi32(_mm_mul_ps(_mm_add_ps(base0, _mm_mul_ps(dx0, X)), scale)),
                                   _mm_cvtps_epi32(_mm_mul_ps(_mm_add_ps(base1, _mm_mul_ps(dx1, X)), scale)));
        };

        uint8_t* dst = s.color + ptrdiff_t(y) * s.colorPitch + x0 * (Is565 ? 2 : 4);

        // Texture coordinates: exact at the ends of each run of pixels,
        // linear within it. A whole number of texture repeats is taken off
        // so that the fixed-point values stay small.
        float uw = t.base[T::UW] + t.dx[T::UW] * fx + t.dy[T::UW] * fy;
        float vw = t.base[T::VW] + t.dx[T::VW] * fx + t.dy[T::VW] * fy;
        float w = t.base[T::W] + t.dx[T::W] * fx + t.dy[T::W] * fy;
        float offU = 0, offV = 0, u0 = 0, v0 = 0;
        // In 16.16 texels, kept where 32 bits hold them.
        auto fixed = [](float c) { return std::clamp(c, -32000.0f, 32000.0f) * 65536.0f; };
        if constexpr (Tex != kNoTexture) {
            float q = w != 0.0f ? 1.0f / w : 0.0f;
            u0 = uw * q, v0 = vw * q;
            if (!s.clampU) offU = FloorF(u0 * t.inverseWidth) * float(texture.width), u0 -= offU;
            if (!s.clampV) offV = FloorF(v0 * t.inverseHeight) * float(texture.height), v0 -= offV;
            u0 = fixed(u0), v0 = fixed(v0);
        }
        for (int x = x0; x < x1;) {
            const int n = std::min(kPerspectiveRun, x1 - x);
            int32_t u = 0, v = 0, du = 0, dv = 0;
            if constexpr (Tex != kNoTexture) {
                uw += t.dx[T::UW] * float(n), vw += t.dx[T::VW] * float(n), w += t.dx[T::W] * float(n);
                float q = w != 0.0f ? 1.0f / w : 0.0f;
                const float u1 = fixed(uw * q - offU), v1 = fixed(vw * q - offV);
                u = int32_t(u0), v = int32_t(v0);
                du = int32_t((u1 - u0) * kInverse[n]), dv = int32_t((v1 - v0) * kInverse[n]);
                u0 = u1, v0 = v1;
            }
            __m128i lanes = lanesAt(x);
            if (e && (!zp || eight::DepthsFit(z, dz, n))) {
                Run(s, *e, linear, dst, zp, uint32_t(z), uint32_t(dz), lanes, dLanes, uint32_t(u), uint32_t(du),
                    uint32_t(v), uint32_t(dv), n, s.clipX1 - x);
                dst += n * (Is565 ? 2 : 4);
                if (zp) zp += 2 * n;
                z += dz * n;
                x += n;
                continue;
            }
            auto run = [&]<int DepthBytes>() {
                for (int i = 0; i < n; ++i) {
                    Pixel<DepthBytes>(s, linear, dst, zp, uint32_t(z >> s.depthShift), lanes, u, v);
                    dst += Is565 ? 2 : 4;
                    if (zp) zp += DepthBytes;
                    z += dz, u += du, v += dv;
                    lanes = _mm_add_epi16(lanes, dLanes);
                }
            };
            if (s.depthBytes == 4)
                run.template operator()<4>();
            else
                run.template operator()<2>();
            x += n;
        }
    }
};

using SpanFn = void (*)(const RasterState&, const TriangleSetup&, const RowShare&);
using PixelFn = void (*)(const RasterState&, bool, int, int, uint32_t, const PixelIn&);

int ModeOf(const RasterState& s) {
    if (!s.blend) return kOpaque;
    if (s.srcBlend == Blend::SrcAlpha && s.destBlend == Blend::InvSrcAlpha) return kAlphaBlend;
    if (s.srcBlend == Blend::One && s.destBlend == Blend::One) return kAddBlend;
    return kAnyBlend;
}

template <bool Is565, int Tex, TexelFormat F>
SpanFn SpanForMode(int mode) {
    switch (mode) {
    case kOpaque: return Shader<Is565, Tex, kOpaque, F>::Triangle;
    case kAlphaBlend: return Shader<Is565, Tex, kAlphaBlend, F>::Triangle;
    case kAddBlend: return Shader<Is565, Tex, kAddBlend, F>::Triangle;
    default: return Shader<Is565, Tex, kAnyBlend, F>::Triangle;
    }
}

template <bool Is565, int Tex>
SpanFn SpanForFormat(const RasterState& s) {
    const int mode = ModeOf(s);
    if constexpr (Tex == kNoTexture) {
        return SpanForMode<Is565, Tex, TexelFormat::Argb8888>(mode);
    } else {
        switch (s.texture->format) {
        case TexelFormat::Rgb565: return SpanForMode<Is565, Tex, TexelFormat::Rgb565>(mode);
        case TexelFormat::Argb8888: return SpanForMode<Is565, Tex, TexelFormat::Argb8888>(mode);
        case TexelFormat::Xrgb8888: return SpanForMode<Is565, Tex, TexelFormat::Xrgb8888>(mode);
        case TexelFormat::Argb4444: return SpanForMode<Is565, Tex, TexelFormat::Argb4444>(mode);
        default: return SpanForMode<Is565, Tex, TexelFormat::Argb1555>(mode);
        }
    }
}

template <bool Is565>
SpanFn SpanForTexture(const RasterState& s) {
    if (!s.texture) return SpanForFormat<Is565, kNoTexture>(s);
    if (s.minLinear || s.magLinear) return SpanForFormat<Is565, kLinearTexture>(s);
    return SpanForFormat<Is565, kPointTexture>(s);
}

SpanFn ChooseSpan(const RasterState& s) { return s.color565 ? SpanForTexture<true>(s) : SpanForTexture<false>(s); }

// Lines and points are few: they go through the most general shader.
template <bool Is565>
PixelFn PixelForFormat(const RasterState& s) {
    if (!s.texture) return Shader<Is565, kNoTexture, kAnyBlend, TexelFormat::Argb8888>::PixelAt;
    switch (s.texture->format) {
    case TexelFormat::Rgb565: return Shader<Is565, kLinearTexture, kAnyBlend, TexelFormat::Rgb565>::PixelAt;
    case TexelFormat::Argb8888: return Shader<Is565, kLinearTexture, kAnyBlend, TexelFormat::Argb8888>::PixelAt;
    case TexelFormat::Xrgb8888: return Shader<Is565, kLinearTexture, kAnyBlend, TexelFormat::Xrgb8888>::PixelAt;
    case TexelFormat::Argb4444: return Shader<Is565, kLinearTexture, kAnyBlend, TexelFormat::Argb4444>::PixelAt;
    default: return Shader<Is565, kLinearTexture, kAnyBlend, TexelFormat::Argb1555>::PixelAt;
    }
}

PixelFn ChoosePixel(const RasterState& s) { return s.color565 ? PixelForFormat<true>(s) : PixelForFormat<false>(s); }

void Attributes(const RasterState& s, const ScreenVertex& v, float out[TriangleSetup::AttrCount]) {
    using T = TriangleSetup;
    float q = s.perspective ? v.rhw : 1.0f;
    float tw = s.texture ? float(s.texture->width) : 1.0f, th = s.texture ? float(s.texture->height) : 1.0f;
    out[T::Z] = v.z;
    out[T::R] = v.r, out[T::G] = v.g, out[T::B] = v.b, out[T::A] = v.a;
    out[T::SR] = v.sr, out[T::SG] = v.sg, out[T::SB] = v.sb;
    out[T::FOG] = v.fog;
    out[T::UW] = v.u * tw * q, out[T::VW] = v.v * th * q, out[T::W] = q;
}

PixelIn PixelFrom(const RasterState& s, const ScreenVertex& v) {
    float tw = s.texture ? float(s.texture->width) : 1.0f, th = s.texture ? float(s.texture->height) : 1.0f;
    auto c = [](float x) { return int32_t(std::clamp(x, 0.0f, 255.0f)); };
    auto f = [](float x) { return int32_t(std::clamp(x, -32000.0f, 32000.0f) * 65536.0f); };
    return PixelIn{c(v.r), c(v.g), c(v.b), c(v.a), c(v.sr), c(v.sg), c(v.sb), c(v.fog), f(v.u * tw), f(v.v * th)};
}

uint32_t DepthOf(const RasterState& s, float z) {
    return uint32_t(uint64_t(std::clamp(double(z), 0.0, 1.0) * kZScale) >> s.depthShift);
}

} // namespace

void Rasterizer::Prepare(RasterState& s) {
    const bool decal = s.texBlend == TexBlend::Decal;
    const bool ownAlpha = s.texBlend == TexBlend::Modulate && s.texture && s.texture->hasAlpha;
    const int16_t rgb = decal ? 255 : 0, alpha = decal || ownAlpha ? 255 : 0;
    s.forceLanes = _mm_setr_epi16(rgb, rgb, rgb, alpha, 0, 0, 0, 0);
    s.multiplyCombine = s.texBlend != TexBlend::DecalAlpha && s.texBlend != TexBlend::Add;
}

bool Rasterizer::Setup(const RasterState& s, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                       TriangleSetup& t) {
    const ScreenVertex* v[3] = {&a, &b, &c};
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        // Clipping keeps projected corners near the target; transformed
        // vertices come as given, and those far beyond any target (or not
        // numbers at all) are not drawn.
        if (!(std::fabs(v[i]->x) < kFarthest && std::fabs(v[i]->y) < kFarthest)) return false;
        X[i] = ToSubPixel(v[i]->x);
        Y[i] = ToSubPixel(v[i]->y);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0) return false;
    if (area < 0) { // make the winding positive so that inside means every edge >= 0
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        int64_t A = Y[i] - Y[j], B = X[j] - X[i];
        t.edgeA[i] = A;
        t.edgeB[i] = B;
        t.edgeC[i] = -A * X[i] - B * Y[i];
        bool topLeft = A > 0 || (A == 0 && B > 0);
        t.bias[i] = topLeft ? 0 : -1;
    }
    int64_t yLo = std::min({Y[0], Y[1], Y[2]}), yHi = std::max({Y[0], Y[1], Y[2]});
    t.yMin = int(std::max<int64_t>(-FloorDiv(-yLo, kSubPixel), s.clipY0));
    t.yMax = int(std::min<int64_t>(FloorDiv(yHi, kSubPixel), s.clipY1 - 1));
    if (t.yMin > t.yMax) return false;

    // Attribute planes from the snapped positions.
    float x0 = float(X[0]) / kSubPixel, y0 = float(Y[0]) / kSubPixel;
    float x1 = float(X[1]) / kSubPixel - x0, y1 = float(Y[1]) / kSubPixel - y0;
    float x2 = float(X[2]) / kSubPixel - x0, y2 = float(Y[2]) / kSubPixel - y0;
    float invArea = 1.0f / (x1 * y2 - x2 * y1);
    float at[3][TriangleSetup::AttrCount];
    for (int i = 0; i < 3; ++i) Attributes(s, *v[i], at[i]);
    for (int k = 0; k < TriangleSetup::AttrCount; ++k) {
        float d1 = at[1][k] - at[0][k], d2 = at[2][k] - at[0][k];
        t.base[k] = at[0][k];
        t.dx[k] = (d1 * y2 - d2 * y1) * invArea;
        t.dy[k] = (d2 * x1 - d1 * x2) * invArea;
    }
    t.x0 = x0;
    t.y0 = y0;
    t.depthStep = int64_t(double(t.dx[TriangleSetup::Z]) * kZScale);
    t.specular = t.fog = false;
    for (int i = 0; i < 3; ++i) {
        t.specular = t.specular || v[i]->sr >= 0.5f || v[i]->sg >= 0.5f || v[i]->sb >= 0.5f;
        t.fog = t.fog || !(v[i]->fog >= 254.5f);
    }
    t.inverseWidth = s.texture ? 1.0f / float(s.texture->width) : 0.0f;
    t.inverseHeight = s.texture ? 1.0f / float(s.texture->height) : 0.0f;
    // Magnified or minified: texels covered per pixel, measured on the triangle.
    t.linear = s.magLinear;
    if (s.texture) {
        auto uv = [&](int i, float& u, float& w) {
            u = v[i]->u * float(s.texture->width);
            w = v[i]->v * float(s.texture->height);
        };
        float u0, w0, u1, w1, u2, w2;
        uv(0, u0, w0), uv(1, u1, w1), uv(2, u2, w2);
        float texelArea = std::fabs((u1 - u0) * (w2 - w0) - (u2 - u0) * (w1 - w0));
        float pixelArea = float(area) / (kSubPixel * kSubPixel);
        if (texelArea > pixelArea) t.linear = s.minLinear;
    }
    return true;
}

bool Rasterizer::SetEightAtATime(bool on) { return eightAtATime.exchange(on); }

Rasterizer::TriangleFn Rasterizer::TriangleDrawer(const RasterState& s) { return ChooseSpan(s); }

void Rasterizer::DrawTriangles(const RasterState& s, const std::vector<TriangleSetup>& triangles,
                               const RowShare& rows) {
    const SpanFn draw = ChooseSpan(s);
    for (const TriangleSetup& t : triangles)
        if (t.yMax >= rows.y0 && t.yMin < rows.y1) draw(s, t, rows);
}

void Rasterizer::DrawLine(const RasterState& s, const ScreenVertex& a, const ScreenVertex& b, const RowShare& rows) {
    PixelFn pixel = ChoosePixel(s);
    for (const ScreenVertex* p : {&a, &b})
        if (!(std::fabs(p->x) < kFarthest && std::fabs(p->y) < kFarthest)) return;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const int steps = int(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
    if (steps == 0) return;
    // Only the steps that can land on the clip rectangle are walked.
    double t0 = 0, t1 = 1;
    auto within = [&](double from, double delta, double lo, double hi) {
        if (delta == 0) return from >= lo && from <= hi;
        double ta = (lo - from) / delta, tb = (hi - from) / delta;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta), t1 = std::min(t1, tb);
        return t0 <= t1;
    };
    const double top = std::max(s.clipY0, rows.y0), bottom = std::min(s.clipY1, rows.y1);
    if (!within(a.x, dx, s.clipX0 - 1.0, s.clipX1 + 1.0) || !within(a.y, dy, top - 1.0, bottom + 1.0)) return;
    const int first = std::max(0, int(std::floor(t0 * steps)) - 1),
              last = std::min(steps, int(std::ceil(t1 * steps)) + 1);
    PixelIn pa = PixelFrom(s, a), pb = PixelFrom(s, b);
    float za = std::clamp(a.z, 0.0f, 1.0f), zb = std::clamp(b.z, 0.0f, 1.0f);
    // The last pixel is left out so that connected lines do not draw their
    // shared end twice.
    for (int i = first; i < last; ++i) {
        float f = float(i) / float(steps);
        int x = int(std::floor(a.x + dx * f + 0.5f)), y = int(std::floor(a.y + dy * f + 0.5f));
        if (x < s.clipX0 || x >= s.clipX1 || y < s.clipY0 || y >= s.clipY1 || !rows.Mine(y)) continue;
        auto lerp = [f](int32_t p, int32_t q) { return int32_t(float(p) + float(q - p) * f); };
        PixelIn p{lerp(pa.r, pb.r),
                  lerp(pa.g, pb.g),
                  lerp(pa.b, pb.b),
                  lerp(pa.a, pb.a),
                  lerp(pa.sr, pb.sr),
                  lerp(pa.sg, pb.sg),
                  lerp(pa.sb, pb.sb),
                  lerp(pa.fog, pb.fog),
                  pa.u + int32_t(float(pb.u - pa.u) * f),
                  pa.v + int32_t(float(pb.v - pa.v) * f)};
        pixel(s, s.magLinear, x, y, DepthOf(s, za + (zb - za) * f), p);
    }
}

void Rasterizer::DrawPoint(const RasterState& s, const ScreenVertex& a, const RowShare& rows) {
    if (!(std::fabs(a.x) < kFarthest && std::fabs(a.y) < kFarthest)) return;
    int x = int(std::floor(a.x + 0.5f)), y = int(std::floor(a.y + 0.5f));
    if (x < s.clipX0 || x >= s.clipX1 || y < s.clipY0 || y >= s.clipY1 || !rows.Mine(y)) return;
    ChoosePixel(s)(s, s.magLinear, x, y, DepthOf(s, a.z), PixelFrom(s, a));
}

} // namespace plat
