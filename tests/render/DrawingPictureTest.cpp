// Every drawing primitive of the interface side by side, and a paragraph in
// two fonts at three sizes, drawn on the software device at 640x480 with the
// sample game's fonts and compared with the picture kept in golden/.
// To take a new one after an intended change:
//   MERIDANE_UPDATE_GOLDENS=1 build/render_tests --gtest_filter='DrawingPictureTest.*'
// and look at build/golden-out/drawing_primitives.png before committing it.
#include <gtest/gtest.h>

#include <memory>

#include "app/FontManager.h"
#include "render/draw/M3DLinesDX.h"
#include "render/draw/M3DShape.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/Projector3DDX.h"
#include "render/scene/M3DRenderState.h"
#include "tests/fakes/SampleGameRenderer.h"
#include "tests/platform/RasterImage.h"
#include "tests/render/ProjectorFixture.h"
#include "tools/sampledata/SampleData.h"

namespace {

constexpr int kSans = 0;  // "Tavrin": DejaVu Sans
constexpr int kSerif = 3; // "Quelvar": DejaVu Serif

// Runs the base fixture's set-up first, since the renderer is built on its window, then puts two
// font families into the sample game and routes the interface's font lookups to them. TearDown
// undoes this in reverse.
class DrawingPictureTest : public ProjectorFixture {
protected:
    void SetUp() override {
        ProjectorFixture::SetUp();
        renderer = std::make_unique<SampleGameRenderer>(
            window.get(), false, [](sampledata::ResourcePack& pack, const std::filesystem::path& game) {
                // One font is written per family and pitch, named by joining the two, so pitch 10
                // gives "Tavrin10" and "Quelvar10".
                for (int pitch : sampledata::SampleFontPitches()) {
                    sampledata::WriteFont(pack, game / "fonts", "Tavrin" + std::to_string(pitch), "DejaVuSans.ttf",
                                          pitch);
                    sampledata::WriteFont(pack, game / "fonts", "Quelvar" + std::to_string(pitch),
                                          "DejaVuSerif.ttf", pitch);
                }
            });
        FontManager& fonts = renderer->LoadFonts();
        // The message is evaluated only when the check fails, so Problems()[0] is never read from
        // an empty list.
        ASSERT_TRUE(fonts.Problems().empty()) << fonts.Problems()[0];
        // The callback holds the manager by reference, so TearDown must clear it before it
        // destroys the renderer.
        services.fonts = [&fonts](int style, int pitch) { return fonts.GetFontInfo(style, pitch); };
    }
    void TearDown() override {
        services.fonts = nullptr;
        renderer.reset();
        ProjectorFixture::TearDown();
    }

    std::unique_ptr<SampleGameRenderer> renderer;
};

// One labelled cell of the primitives' grid: 160 x 90 pixels.
void Label(const char* text, float x, float y) { M3DLinesDX::DrawText(text, x + 6, y + 76, 200, 200, 200, 255, kSans, 10); }

// Cells are 160 x 90, four across the 640 pixels; the three rows end at y = 270, just above the
// text.
void DrawPrimitives() {
    using namespace M3DLinesDX;
    // Row 1: straight lines and fills.
    DrawLine(10, 8, 150, 68, 255, 255, 255, 255);
    DrawLine(10, 68, 150, 8, 255, 80, 80, 255);
    Label("DrawLine", 0, 0);
    DrawRect(170, 8, 310, 68, 80, 255, 80, 255);
    FillRect(180, 18, 300, 58, 40, 120, 40, 255);
    Label("DrawRect FillRect", 160, 0);
    FillRectColor(330, 8, 420, 60, 0xFF3060C0);
    // Alpha 0x80 is about half. The rectangle covers the opaque one only from x 380 to 420 and y
    // 28 to 60, so it is blended both with that and with the background.
    FillRectColor(380, 28, 470, 70, 0x80FFC000);
    Label("FillRectColor, alpha", 320, 0);
    // If culling stopped working, the white triangle below would be painted over this one and
    // change the picture.
    FillTriangle(490, 68, 560, 8, 630, 68, 200, 100, 255, 255);
    FillTriangle(490, 8, 560, 68, 630, 8, 255, 255, 255, 255); // counter-clockwise: culled
    Label("FillTriangle", 480, 0);
    // Row 2: brackets, arrows, dashes, ellipses.
    DrawCornerTopLeft(20, 98, 20, 255, 255, 0, 255);
    DrawCornerTopRight(140, 98, 20, 255, 255, 0, 255);
    DrawCornerBottomLeft(20, 158, 20, 255, 255, 0, 255);
    DrawCornerBottomRight(140, 158, 20, 255, 255, 0, 255);
    Label("DrawCorner...", 0, 90);
    DrawArrow(180, 158, 300, 98, 0.2f, 0, 255, 255, 255);
    FillArrowHead(180, 128, 300, 128, 0.15f, 255, 128, 0, 255);
    Label("DrawArrow FillArrowHead", 160, 90);
    DrawDashedLine(330, 103, 470, 103, 0.25f, 0.25f, 255, 255, 255, 255);
    DrawDashedLine(330, 128, 470, 128, 0.25f, 0.125f, 255, 255, 255, 255);
    DrawDashedLine(330, 153, 470, 153, 0.1f, 0.05f, 255, 255, 255, 255);
    Label("DrawDashedLine", 320, 90);
    DrawEllipse(560, 128, 60, 30, 255, 255, 255, 255);
    DrawEllipse(560, 128, 25, 25, 255, 100, 100, 255);
    Label("DrawEllipse", 480, 90);
    // Row 3: rounded.
    DrawArcTopLeft(20, 188, 20, 255, 255, 255, 255);
    DrawArcTopRight(140, 188, 20, 255, 255, 255, 255);
    DrawArcBottomLeft(20, 248, 20, 255, 255, 255, 255);
    DrawArcBottomRight(140, 248, 20, 255, 255, 255, 255);
    // Four quarter discs that make one disc.
    FillPieTopLeft(65, 203, 15, 0, 200, 255, 255);
    // Each quarter is placed by the outer corner of its square, not by the disc's centre: 65 + 15
    // and 95 - 15 both give x = 80, where the halves meet.
    FillPieTopRight(95, 203, 15, 0, 200, 255, 255);
    FillPieBottomLeft(65, 233, 15, 255, 0, 200, 255);
    FillPieBottomRight(95, 233, 15, 255, 0, 200, 255);
    Label("DrawArc... FillPie...", 0, 180);
    DrawRoundRect(170, 188, 310, 248, 12, 255, 255, 255, 255);
    FillRoundRect(180, 198, 300, 238, 8, 60, 60, 160, 255);
    Label("DrawRoundRect FillRoundRect", 160, 180);
    FillRoundRectColor(330, 188, 470, 248, 16, 0xFF804020);
    // Half transparent on purpose: pieces of the shape that overlapped would blend twice and show
    // as seams.
    FillRoundRectColor(350, 203, 450, 233, 6, 0x8000FF00);
    Label("FillRoundRectColor", 320, 180);
}

void DrawShapes() {
    // A star given clockwise on screen, filled and outlined, and its mirror.
    M3DShape star(ColorRGBA(255, 200, 0, 255), ColorRGBA(255, 255, 255, 255), true, true);
    star.BeginShape();
    const float c[][2] = {{0, -1}, {0.25f, -0.3f}, {1, -0.3f}, {0.4f, 0.15f}, {0.6f, 0.9f},
                          {0, 0.45f}, {-0.6f, 0.9f}, {-0.4f, 0.15f}, {-1, -0.3f}, {-0.25f, -0.3f}};
    // The differing factors cancel the 4:3 screen: 0.06 * 640 and 0.08 * 480 are both 38.4 pixels,
    // so the star is not stretched.
    for (const auto& p : c) star.AddVertex(p[0] * 0.06f, p[1] * 0.08f);
    star.EndShape();
    star.SetAnchor(0.80f, 0.455f);
    star.Draw();
    M3DShape mirrored(star);
    // The star is symmetric left to right, so only a flip from top to bottom alters its outline.
    mirrored.Mirror(2);
    mirrored.SetFillColor(ColorRGBA(0, 160, 255, 255));
    mirrored.SetAnchor(0.93f, 0.455f);
    mirrored.Draw();
    M3DLinesDX::DrawText("M3DShape, mirrored", 486, 256, 200, 200, 200, 255, kSans, 10);
}

// Mixes digits, punctuation, brackets and a line break. The bare % would be garbled if the text
// were ever taken as a printf format.
const char kParagraph[] =
    "Squadron Leader: all wings form on the carrier, ETA 0:45.\n"
    "Jump gate 62% - hold at 1,200 m; ABCXYZ abcxyz {[(!?)]}";

TEST_F(DrawingPictureTest, EveryPrimitiveAndTextInTwoFontsAtThreeSizes) {
    Projector2DDX& projector2D = *renderer->projector2D;
    Projector3DDX& projector3D = *renderer->projector3D;
    ASSERT_TRUE(projector3D.BeginScene());
    // Clears the surface first, so that nothing left from earlier drawing gets into the compared
    // picture.
    projector2D.GetBackSurface()->ColorFill(nullptr, 0);
    // As the interface's root view does: the whole screen is the viewport.
    projector3D.SetViewport(0, 0, 640, 480);
    {
        // Blending must be on for the half-transparent fills. The block ends this state before
        // EndScene.
        M3DRenderState ui(RS_NO_TEXTURES | RS_EN_ALPHA_BLENDING);
        DrawPrimitives();
        DrawShapes();
        float y = 272;
        for (int style : {kSans, kSerif})
            for (uint32_t size : {10u, 14u, 20u}) {
                M3DLinesDX::DrawText(kParagraph, 8, y, 255, 255, 255, 255, style, size);
                double w, h, lines;
                // The box below is drawn from these measurements, so a disagreement between
                // measuring and drawing shows as text that doesn't fit its frame.
                M3DLinesDX::MeasureText(&w, &h, &lines, kParagraph, style, size);
                M3DRenderState lines3(RS_NO_TEXTURES | RS_EN_ALPHA_BLENDING);
                M3DLinesDX::DrawRect(7, y - 1, 8 + float(w), y + float(h), 90, 90, 90, 255);
                // The next box starts at the new y - 1, one pixel below this one's bottom edge. A
                // change in one measured height therefore shifts every later paragraph.
                y += float(h) + 2;
            }
        // Has a fixed position, so it stays put when the measured heights change.
        M3DLinesDX::DrawTextWhite("DrawTextWhite", 530, 300, kSerif, 14);
    }
    // The scene must be finished before its surface is read back; a failure here stops the test
    // before any comparison.
    ASSERT_TRUE(projector3D.EndScene());
    ExpectMatchesKeptPicture(ReadSurface(projector2D.GetBackSurface()), "render/golden", "drawing_primitives");
}

} // namespace
