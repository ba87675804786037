// Bitmap-font text as the device sees it, and the extent measured for it:
// one degenerate triangle, then two triangles a visible character, sized by
// the asked size whatever the font's pitch; and the two text components.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <memory>

#include "render/draw/FontDescriptor.h"
#include "render/draw/M3DLinesDX.h"
#include "render/draw/M3DTextComponents.h"
#include "render/scene/M3DRenderState.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/render/RecordingDeviceFixture.h"
#include "tests/render/SceneBuilder.h"

namespace {

using plat::TransformedVertex;

// Counts exact applications apart from clamped ones.
class FontTexture : public SurfaceTexture {
public:
    bool ApplyExact(uint32_t level) override {
        ++exact;
        return SurfaceTexture::Apply(level);
    }
    int exact = 0;
};

constexpr int kStyle = 3;

class TextDrawTest : public RecordingDeviceFixture {
protected:
    void SetUp() override {
        RecordingDeviceFixture::SetUp();
        // A font of pitch 16 with characters 'A' to 'E' in a 256 texture:
        // 'A' 8 wide, 'B' 12, 'C' 16, 'D' 4, 'E' 32; its space 10 (aspect 10/16).
        desc = std::make_unique<FontDescriptor>(16, 10, 'A', 'E', 256);
        const int widths[] = {8, 12, 16, 4, 32};
        for (int i = 0, x = 0; i < 5; x += widths[i] + 1, ++i) desc->SetCharRect(char('A' + i), x, 32, widths[i], 16, 0);
        font = FontInfo{16, desc.get(), &texture};
        services.fonts = [this](int, int) { return &font; };
        device->calls.clear();
        device->batches.clear();
    }

    std::vector<TransformedVertex> Vertices(size_t batch = 0) const {
        const auto& bytes = device->batches.at(batch);
        std::vector<TransformedVertex> out(bytes.size() / 32);
        std::memcpy(out.data(), bytes.data(), bytes.size());
        return out;
    }
    // The first pixel of each character cell drawn (every sixth vertex after
    // the leading triangle): cells lie half a pixel up and left of their
    // pixels, so that each pixel samples the middle of a texel.
    std::vector<std::pair<float, float>> Cells(size_t skip = 3) const {
        std::vector<std::pair<float, float>> out;
        const auto v = Vertices();
        for (size_t i = skip; i + 6 <= v.size(); i += 6) out.emplace_back(v[i].sx + 0.5f, v[i].sy + 0.5f);
        return out;
    }

    std::unique_ptr<FontDescriptor> desc;
    FontTexture texture;
    FontInfo font;
};

TEST_F(TextDrawTest, EachCharacterIsTwoClockwiseTrianglesScaledToTheAskedSize) {
    M3DLinesDX::DrawText("AB", 10, 20, 255, 128, 0, 200, kStyle, 32);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{kStyle, 32}}), services.fontsAsked);
    EXPECT_EQ(1, texture.exact);
    EXPECT_EQ(std::vector<std::string>{"Begin(TriangleList,Transformed)"}, device->CallsStartingWith("Begin"));
    const auto v = Vertices();
    ASSERT_EQ(3u + 12u, v.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::make_pair(10.0f, 20.0f), std::make_pair(v[i].sx, v[i].sy));
        EXPECT_EQ(std::make_pair(0.0f, 0.0f), std::make_pair(v[i].tu, v[i].tv));
    }
    // 'A' is 8 texels of a 16-pixel pitch: 16 pixels wide at size 32, over
    // the pixels from (10, 20).
    const float x[] = {9.5f, 25.5f, 9.5f, 9.5f, 25.5f, 25.5f}, y[] = {19.5f, 19.5f, 51.5f, 51.5f, 19.5f, 51.5f};
    const float u[] = {0, 8, 0, 0, 8, 8}, t[] = {32, 32, 48, 48, 32, 48};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const TransformedVertex& a = v[3 + size_t(i)];
        EXPECT_EQ(std::make_pair(x[i], y[i]), std::make_pair(a.sx, a.sy));
        EXPECT_FLOAT_EQ(u[i] / 256, a.tu);
        EXPECT_FLOAT_EQ(t[i] / 256, a.tv);
        EXPECT_EQ(0.1f, a.sz);
        EXPECT_EQ(0.5f, a.rhw);
        EXPECT_EQ(0xC8FF8000u, a.diffuse);
    }
    // 'B' starts where 'A' ends and is 24 wide.
    EXPECT_EQ(25.5f, v[9].sx);
    EXPECT_EQ(49.5f, v[10].sx);
}

TEST_F(TextDrawTest, NewlinesSpacesAndCharactersWithoutAGlyph) {
    struct Case {
        const char* text;
        std::vector<std::pair<float, float>> cells;
    };
    // Size 16: 'A' 8, 'B' 12, a space (or a character without a glyph) 10.
    const Case cases[] = {
        {"", {}},
        {"AB\nBA", {{0, 0}, {8, 0}, {0, 16}, {12, 16}}},
        {"  A", {{20, 0}}},
        {"A A", {{0, 0}, {18, 0}}},
        {"A\tA", {{0, 0}, {18, 0}}},
        {"A\xC8" "A", {{0, 0}, {18, 0}}},
        {"AZa~B", {{0, 0}, {38, 0}}},
        {"A\r\nA", {{0, 0}, {0, 16}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        device->batches.clear();
        M3DLinesDX::DrawText(c.text, 0, 0, 1, 1, 1, 1, kStyle, 16);
        EXPECT_EQ(3u + 6 * c.cells.size(), Vertices().size());
        EXPECT_EQ(c.cells, Cells());
    }
}

TEST_F(TextDrawTest, WhiteTextSendsNoLeadingTriangle) {
    M3DLinesDX::DrawTextWhite("AB", 4, 5, kStyle, 16);
    const auto v = Vertices();
    ASSERT_EQ(12u, v.size());
    EXPECT_EQ((std::vector<std::pair<float, float>>{{4, 5}, {12, 5}}), Cells(0));
    for (const TransformedVertex& a : v) EXPECT_EQ(0xFFFFFFFFu, a.diffuse);
}

TEST_F(TextDrawTest, TextDrawsPointSampledAndBlendedAndRestoresTheCallersState) {
    plat::SurfaceDesc d;
    d.caps = plat::CapsTexture | plat::CapsSystemMemory;
    d.width = d.height = 8;
    d.hasPixelFormat = true;
    d.pixelFormat = plat::Rgb565Format();
    ASSERT_EQ(plat::Result::Ok, projector2D->GetDDraw()->CreateSurface(d, &texture.surface));
    M3DRenderState caller(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
    const int depth = M3DRenderState::GetPos();
    device->calls.clear();
    M3DLinesDX::DrawText("A", 0, 0, 1, 1, 1, 1, kStyle, 16);
    EXPECT_EQ(depth, M3DRenderState::GetPos());
    EXPECT_EQ(unsigned(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE), M3DRenderState::Top());
    // Inside the batch the device had blending on and the depth test off.
    const auto& calls = device->calls;
    const auto begin = std::find(calls.begin(), calls.end(), "Begin(TriangleList,Transformed)");
    ASSERT_NE(calls.end(), begin);
    const std::vector<std::string> before(calls.begin(), begin);
    EXPECT_NE(before.end(), std::find(before.begin(), before.end(), "SetRenderState(AlphaBlendEnable,1)"));
    EXPECT_NE(before.end(), std::find(before.begin(), before.end(), "SetRenderState(ZEnable,0)"));
    // The font's texture is bound before the state changes and stays bound.
    EXPECT_EQ("SetTexture(0,texture)", before.front());
    EXPECT_EQ(before.end(), std::find(before.begin(), before.end(), "SetTexture(0,null)"));
    device->SetTexture(0, nullptr);
    texture.surface->Release();
}

TEST_F(TextDrawTest, AFontWithoutATextureIsReported) {
    font.texture = nullptr;
    EXPECT_ASSERTION(M3DLinesDX::DrawText("A", 0, 0, 1, 1, 1, 1, kStyle, 16), "t");
    services.fonts = nullptr;
    EXPECT_ASSERTION(M3DLinesDX::DrawText("A", 0, 0, 1, 1, 1, 1, kStyle, 16), "t");
    EXPECT_TRUE(device->calls.empty());
}

TEST_F(TextDrawTest, MeasuredExtentIsTheWidestLineAndOneCellALine) {
    struct Case {
        const char* text;
        uint32_t size;
        double width, height, lines;
    };
    // From the descriptor: at size 16 'A' advances 8, 'B' 12, 'C' 16, a space 10.
    const Case cases[] = {
        {"", 16, 0, 16, 1},
        {"AB\nCC", 16, 32, 32, 2},
        {"CC\nAB", 16, 32, 32, 2},
        {"AB\n", 16, 20, 32, 2},
        {"  A", 16, 28, 16, 1},
        {"A\xC8", 16, 18, 16, 1},
        {"ABCDE", 16, 8 + 12 + 16 + 4 + 32, 16, 1},
        {"ABCDE", 20, (8 + 12 + 16 + 4 + 32) * 20.0 / 16, 20, 1},
        {"A\n\nB", 8, 6, 24, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double width = -1, height = -1, lines = -1;
        M3DLinesDX::MeasureText(&width, &height, &lines, c.text, kStyle, c.size);
        EXPECT_DOUBLE_EQ(c.width, width);
        EXPECT_DOUBLE_EQ(c.height, height);
        EXPECT_DOUBLE_EQ(c.lines, lines);
    }
    EXPECT_TRUE(device->calls.empty());
}

TEST_F(TextDrawTest, MeasuredWidthIsWhereTheDrawnTextEnds) {
    const char* text = "ABBA CAD\nEE";
    double width, height, lines;
    M3DLinesDX::MeasureText(&width, &height, &lines, text, kStyle, 24);
    M3DLinesDX::DrawText(text, 0, 0, 1, 1, 1, 1, kStyle, 24);
    float right = 0, bottom = 0;
    for (const TransformedVertex& v : Vertices()) right = std::max(right, v.sx), bottom = std::max(bottom, v.sy);
    EXPECT_FLOAT_EQ(float(width), right + 0.5f);
    EXPECT_FLOAT_EQ(float(height), bottom + 0.5f);
}

TEST_F(TextDrawTest, InterfaceTextFillsItsRectangleWithItsLines) {
    M3DTextInterfaceComponent text(3, kStyle, 16);
    EXPECT_STREQ("ABC\n123\ndef", text.GetText());
    text.SetText("A\nB");
    text.Draw(0, 0, 1, 1);
    EXPECT_DOUBLE_EQ(1.0 / 3, text.GetLineHeight());
    EXPECT_EQ(1, texture.exact);
    EXPECT_EQ(std::vector<std::string>{"Begin(TriangleList,Normal)"}, device->CallsStartingWith("Begin"));
    const auto& bytes = device->batches.at(0);
    std::vector<plat::NormalVertex> v(bytes.size() / 32);
    std::memcpy(v.data(), bytes.data(), bytes.size());
    ASSERT_EQ(12u, v.size());
    // 'B' at the left start one line below 'A'; 'A' is half a line wide.
    EXPECT_FLOAT_EQ(1.0f / 6, v[1].x);
    EXPECT_FLOAT_EQ(1.0f / 3, v[2].y);
    EXPECT_EQ(0.0f, v[6].x);
    EXPECT_FLOAT_EQ(1.0f / 3, v[6].y);
    for (const auto& a : v) EXPECT_EQ(std::make_tuple(0.0f, 0.0f, 0.0f, 1.0f), std::make_tuple(a.z, a.nx, a.ny, a.nz));

    device->batches.clear();
    device->calls.clear();
    text.SetText("");
    text.Draw(0, 0, 1, 1);
    EXPECT_EQ(std::vector<std::string>{"Begin(TriangleList,Normal)"}, device->CallsStartingWith("Begin"));
    EXPECT_EQ(1u, device->CallsStartingWith("End").size());
    EXPECT_TRUE(device->CallsStartingWith("Vertex").empty());
}

TEST_F(TextDrawTest, ScreenTextIsPlacedInFractionsOfTheScreen) {
    M3DScreenTextComponent text(0.25, 0.5, 0.5, 0.2, 2);
    EXPECT_EQ(FONTSTYLE_INVALID, text.GetFontStyle());
    EXPECT_EQ(16, text.GetPitch());
    EXPECT_STREQ("Smart Ass\nMessage", text.GetText());
    EXPECT_DOUBLE_EQ(0.1, text.GetLineHeight());
    text.SetFont(kStyle, 16);
    text.SetText("A  A");
    EXPECT_TRUE(text.Apply(nullptr));
    EXPECT_TRUE(device->calls.empty());
    text.DrawModel();
    EXPECT_NE(device->calls.end(),
              std::find(device->calls.begin(), device->calls.end(), "SetRenderState(TextureMapBlend,2)"));
    // 640 x 480: the pen starts at (160, 240); two spaces advance a whole line
    // height (0.1 of the height, 0.1 * 640 pixels across).
    const std::vector<std::pair<float, float>> cells = Cells(0);
    ASSERT_EQ(2u, cells.size());
    EXPECT_EQ(std::make_pair(160.0f, 240.0f), cells[0]);
    EXPECT_FLOAT_EQ(640 * (0.25 + 0.05 + 0.1), cells[1].first);
    for (const TransformedVertex& v : Vertices()) EXPECT_EQ(0xFFFFFFFFu, v.diffuse);
}

} // namespace
