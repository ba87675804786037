// Spans drawn eight pixels at a time come out byte for byte as drawn one
// pixel at a time, in every state the eight-at-a-time path takes and in some
// it leaves to the pixel path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/raster/Rasterizer.h"
#include "tests/platform/RasterFixture.h"

using namespace plat;

namespace {

// Each value stands for a texture format and size together with a filter and address mode; Draw
// takes them apart again. A value without its own case label there, as Linear565, gets a 16 texel
// 565 texture with linear filtering.
enum class Tex { None, Linear565, Point565, Clamped565, Linear4444, Clamped4444, Linear1555, Linear8888, Odd565 };

struct Case {
    const char* name;
    bool target565;
    Tex texture;
    // Draw uses this as an index into its two factor tables, so it must stay within 0 to 3.
    int blend; // 0 none, 1 alpha, 2 added, 3 other
    Compare zFunc;
    bool zWrite, specular;
};

// Printed, as CTest shows it, by its name: its raw bytes hold an address.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Each channel mixes x and y with its own factors and wraps at 8 bits, so neighbouring texels
// differ in colour and a wrongly picked texel shows. For x = 1, y = 2 the four arguments are 59,
// 139, 87 and 87.
uint32_t Pattern(int x, int y) {
    return MakeColor(unsigned(x * 37 + y * 11) & 0xFF, unsigned(x * 5 + y * 67) & 0xFF, unsigned((x ^ y) * 29) & 0xFF,
                     unsigned(x * 13 + y * 7 + 60) & 0xFF);
}

class RasterEightTest : public RasterFixture, public ::testing::WithParamInterface<Case> {
protected:
    // Left empty because Draw opens and closes the device itself, twice per test and in the target
    // format of the case.
    void SetUp() override {}

    // Bytes of the target and of the depth buffer after drawing the case.
    std::vector<uint8_t> Draw(const Case& c, bool eight) {
        // The switch belongs to the class and outlives this call, so the former setting is kept
        // and put back at the end.
        const bool was = Rasterizer::SetEightAtATime(eight);
        // 67 is 8 * 8 + 3, so even a span across the full width does not divide into whole groups
        // of eight.
        Open(67, 53, c.target565 ? Rgb565Format() : Xrgb8888Format());
        Surface* texture = nullptr;
        switch (c.texture) {
        case Tex::None: break;
        case Tex::Linear4444:
        case Tex::Clamped4444: texture = MakeTexture(16, Argb4444Format(), Pattern); break;
        case Tex::Linear1555: texture = MakeTexture(16, Argb1555Format(), Pattern); break;
        case Tex::Linear8888: texture = MakeTexture(16, Argb8888Format(), Pattern); break;
        // 12 is no power of two, unlike the 16 of the others, so wrapping a coordinate cannot be
        // done by masking bits.
        case Tex::Odd565: texture = MakeTexture(12, Rgb565Format(), Pattern); break;
        default: texture = MakeTexture(16, Rgb565Format(), Pattern); break;
        }
        if (texture) {
            EXPECT_EQ(Result::Ok, device->SetTexture(0, texture));
            const Filter filter = c.texture == Tex::Point565 ? Filter::Point : Filter::Linear;
            device->SetTextureStageState(0, StageState::MinFilter, uint32_t(filter));
            device->SetTextureStageState(0, StageState::MagFilter, uint32_t(filter));
            if (c.texture == Tex::Clamped565 || c.texture == Tex::Clamped4444) {
                device->SetTextureStageState(0, StageState::AddressU, uint32_t(Address::Clamp));
                device->SetTextureStageState(0, StageState::AddressV, uint32_t(Address::Clamp));
            }
        }
        SetState(RenderState::ZFunc, uint32_t(c.zFunc));
        SetState(RenderState::ZWriteEnable, c.zWrite);
        SetState(RenderState::SpecularEnable, c.specular);
        if (c.blend) {
            SetState(RenderState::AlphaBlendEnable, 1);
            // Source and destination factors pair up by index: blend 1 gives SrcAlpha with
            // InvSrcAlpha, 3 gives SrcAlpha with One. Entry 0 is not read, as blend 0 skips this
            // block; it keeps the indices aligned.
            const Blend src[] = {Blend::One, Blend::SrcAlpha, Blend::One, Blend::SrcAlpha};
            const Blend dst[] = {Blend::Zero, Blend::InvSrcAlpha, Blend::One, Blend::One};
            SetState(RenderState::SrcBlend, uint32_t(src[c.blend]));
            SetState(RenderState::DestBlend, uint32_t(dst[c.blend]));
        }
        Clear(0xFF203040u);
        // Depths half way, so that every comparison passes for some pixels and fails for others.
        EXPECT_EQ(Result::Ok, depth->DepthFill(nullptr, 0x8000));
        // The seed starts afresh in each call, so both runs of a case draw the same triangles.
        uint32_t seed = 99;
        auto next = [&seed](float lo, float hi) {
            seed = seed * 1103515245u + 12345u;
            // Takes the 16 bits above the lowest 8, since the low bits of such a generator repeat
            // soonest. Both ends can be reached: 0 gives lo and 0xFFFF gives hi, while 0x8000
            // between 0 and 255 gives about 127.5.
            return lo + (hi - lo) * float((seed >> 8) & 0xFFFF) / 65535.0f;
        };
        Scene([&] {
            // The triangles overlap, so later ones are blended with and depth tested against what
            // earlier ones left behind.
            for (int i = 0; i < 24; ++i) {
                TransformedVertex v[3];
                // Positions reach up to 10 pixels past the sides and 8 past the top and bottom, so
                // edges get clipped too. Texture coordinates run outside 0 to 1, which makes
                // wrapping and clamping matter.
                for (TransformedVertex& p : v) {
                    const uint32_t color = MakeColor(unsigned(next(0, 255)), unsigned(next(0, 255)),
                                                     unsigned(next(0, 255)), unsigned(next(0, 255)));
                    const uint32_t specular = MakeColor(unsigned(next(0, 120)), unsigned(next(0, 120)),
                                                        unsigned(next(0, 120)), 255);
                    // Depths reach a little past both ends, where they are clamped.
                    p = TransformedVertex{next(-10, 77), next(-8, 61), next(-0.05f, 1.05f), next(0.2f, 2),
                                          color,         specular,     next(-1.5f, 2.5f),   next(-1.5f, 2.5f)};
                }
                // ASSERT_EQ returns from the lambda only, so after a failure Draw still goes on to
                // its cleanup. Draw itself returns a value and must use EXPECT_EQ.
                ASSERT_EQ(Result::Ok,
                          device->DrawPrimitive(Primitive::TriangleList, VertexLayout::Transformed, v, 3, 0));
            }
        });
        std::vector<uint8_t> bytes;
        for (Surface* s : {target, depth}) {
            LockedBits bits;
            EXPECT_EQ(Result::Ok, s->Lock(&bits));
            // Only the bytes of the pixels are compared, 134 per row for a 565 target; whatever
            // the pitch adds after them is left out.
            const int row = bits.width * bits.format.BytesPerPixel();
            for (int y = 0; y < bits.height; ++y)
                bytes.insert(bytes.end(), bits.bits + ptrdiff_t(y) * bits.pitch,
                             bits.bits + ptrdiff_t(y) * bits.pitch + row);
            s->Unlock();
        }
        if (texture) {
            // Unbound before this function gives up its reference, and before Close, as the device
            // is still needed here.
            device->SetTexture(0, nullptr);
            texture->Release();
        }
        Close();
        Rasterizer::SetEightAtATime(was);
        return bytes;
    }
};

TEST_P(RasterEightTest, EightAtATimeDrawsWhatOneAtATimeDraws) {
    const Case& c = GetParam();
    // The two runs are compared with each other and not with stored bytes, so a change that alters
    // both paths alike still passes.
    const std::vector<uint8_t> one = Draw(c, false), eight = Draw(c, true);
    // Must stop the test on a mismatch, because the loop below indexes both vectors by the size of
    // the first.
    ASSERT_EQ(one.size(), eight.size());
    size_t differ = 0;
    for (size_t i = 0; i < one.size(); ++i) differ += one[i] != eight[i];
    EXPECT_EQ(0u, differ) << c.name;
}

// Together the cases use every Tex value, all four blends and both target formats. The names
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
const Case kCases[] = {
    {"opaque_565_bilinear", true, Tex::Linear565, 0, Compare::LessEqual, true, true},
    {"alpha_565_bilinear_nowrite", true, Tex::Linear565, 1, Compare::LessEqual, false, true},
    {"added_565_bilinear", true, Tex::Linear565, 2, Compare::Less, true, false},
    {"other_blend_565", true, Tex::Linear565, 3, Compare::LessEqual, true, false},
    {"opaque_565_point", true, Tex::Point565, 0, Compare::Greater, true, true},
    {"opaque_565_clamped", true, Tex::Clamped565, 0, Compare::NotEqual, true, false},
    {"opaque_565_odd_size", true, Tex::Odd565, 0, Compare::LessEqual, true, true},
    {"alpha_565_4444", true, Tex::Linear4444, 1, Compare::GreaterEqual, true, false},
    {"alpha_565_4444_clamped", true, Tex::Clamped4444, 1, Compare::Less, false, true},
    {"added_565_1555", true, Tex::Linear1555, 2, Compare::LessEqual, true, false},
    {"opaque_565_untextured", true, Tex::None, 0, Compare::Always, true, true},
    {"alpha_565_untextured", true, Tex::None, 1, Compare::Less, false, false},
    {"opaque_565_equal", true, Tex::Linear565, 0, Compare::Equal, true, false},
    {"opaque_8888_bilinear", false, Tex::Linear565, 0, Compare::LessEqual, true, true},
    {"alpha_8888_8888", false, Tex::Linear8888, 1, Compare::LessEqual, false, true},
    {"added_8888_4444", false, Tex::Linear4444, 2, Compare::Less, true, true},
    {"opaque_8888_untextured", false, Tex::None, 0, Compare::Never, true, false},
};

INSTANTIATE_TEST_SUITE_P(States, RasterEightTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
