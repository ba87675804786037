// The model viewer as Viewer mode starts it, drawn on the software device at
// 640x480 with the sample game's definitions, models and fonts: the model is
// lit by the viewer's own lights without the nebula, and the info column's
// lines lie on the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/FontManager.h"
#include "app/GameModelCatalogue.h"
#include "foundation/ApplicationSettings.h"
#include "foundation/input/InputCodes.h"
#include "platform/sys/Clock.h"
#include "render/model/M3DModelResource.h"
#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector2DDX.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/scene/RenderTypeInfo.h"
#include "tests/fakes/SampleGameRenderer.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/fakes/WholeGame.h"
#include "tests/platform/RasterImage.h"
#include "tests/render/ProjectorFixture.h"
#include "tests/ui/RectStackShell.h"
#include "tools/sampledata/ModelData.h"
#include "tools/sampledata/SampleData.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppRootView.h"
#include "ui/layers/AppViewViewerLayer.h"
#include "ui/views/AppTextViews.h"
#include "ui/views/AppViewModelViewer.h"

namespace {

// The models, the nebulae and the fonts, written once for the suite.
TempDir* gameFiles = nullptr;

class ViewerPictureTest : public ProjectorFixture {
protected:
    static void SetUpTestSuite() {
        gameFiles = new TempDir;
        sampledata::ResourcePack pack({"data/models.rsc"});
        sampledata::WriteModels(pack);
        sampledata::WriteSpaceArt(pack);
        sampledata::WriteFonts(pack, gameFiles->Path() / "fonts");
        pack.Write(gameFiles->Path());
    }
    static void TearDownTestSuite() {
        delete gameFiles;
        gameFiles = nullptr;
    }

    void SetUp() override {
        ProjectorFixture::SetUp();
        clock = std::make_unique<plat::ScopedManualClock>(10000);
        folder = std::make_unique<GameFolder>(); // the definitions, the settings, the working directory
        previousTypes = SetRenderTypeSource(nullptr);
        renderer = std::make_unique<SampleGameRenderer>(window.get(), gameFiles->Path(), &GameModelCatalogue);
        FontManager& fonts = renderer->LoadFonts();
        shell.fonts = [&fonts](int style, int pitch) { return fonts.GetFontInfo(style, pitch); };
        SetRendererServices(&shell);
        TheApplicationSettings().SetApplicationMode(APPLICATIONMODE_VIEWER);
        TheApplicationSettings().SetBool(SETTING_WriteSwitchPoints, false);
        std::filesystem::copy_file(MERIDANE_SOURCE_DIR "/gamedata/viewer.cfg",
                                   std::filesystem::current_path() / "viewer.cfg",
                                   std::filesystem::copy_options::overwrite_existing);
        manager = std::make_unique<AppManager>(nullptr);
        manager->ProcessEvents();
    }
    void TearDown() override {
        manager.reset();
        M3DRenderableComponent::Controls() = M3DRenderableComponent::DetailControls();
        SetRendererServices(&services);
        renderer.reset();
        SetRenderTypeSource(previousTypes);
        folder.reset();
        clock.reset();
        ProjectorFixture::TearDown();
    }

    AppViewViewerLayer& Viewer() {
        auto* v = dynamic_cast<AppViewViewerLayer*>(manager->GetRootView()->FindLayer(APPVIEW_VIEWER));
        EXPECT_NE(nullptr, v);
        return *v;
    }
    void Press(int gie) {
        AppEvent e(gie, APPEVENT_TO_OWNER, uint8_t(1));
        e.kind = APPEVENT_KIND_GENERIC_INPUT;
        Viewer().HandleEvent(&e);
    }
    RgbImage Frame() {
        renderer->projector2D->GetBackSurface()->ColorFill(nullptr, 0);
        manager->Render(0);
        return ReadSurface(renderer->projector2D->GetBackSurface());
    }

    RectStackShell shell;
    std::unique_ptr<plat::ScopedManualClock> clock;
    std::unique_ptr<GameFolder> folder;
    RenderTypeSource previousTypes = nullptr;
    std::unique_ptr<SampleGameRenderer> renderer;
    std::unique_ptr<AppManager> manager;
};

struct Brightness {
    int pixels = 0;
    double mean = 0; // 0..1
};

// The pixels of the model pane that are not black, and their mean brightness.
Brightness LitPixels(const RgbImage& image) {
    Brightness b;
    double sum = 0;
    for (int y = 0; y < image.height * 8 / 10; ++y)
        for (int x = image.width / 5; x < image.width; ++x) {
            const uint32_t c = image.At(x, y);
            const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), bl = int(c & 0xFF);
            if (r + g + bl == 0)
                continue;
            ++b.pixels;
            sum += (r + g + bl) / (3.0 * 255.0);
        }
    b.mean = b.pixels ? sum / b.pixels : 0;
    return b;
}

// Without the nebula's lights the camera's light shows the model: the side
// that faces the camera is lit (a model drawn inside out shows its far
// walls from within, turned away from that light, nearly black), and it
// is the camera's light that lights it.
TEST_F(ViewerPictureTest, TheCameraLightShowsTheModelWithoutTheNebula) {
    ASSERT_FALSE(Viewer().GetModelViewer()->IsNebulaDrawn());
    ASSERT_TRUE(Viewer().GetModelViewer()->IsCameraLightOn());
    const Brightness lit = LitPixels(Frame());
    EXPECT_GT(lit.pixels, 20000) << "the station fills a good part of the pane";
    EXPECT_GT(lit.mean, 0.3);
    Press(GIE_VIEWER_CAMERALIGHT);
    const Brightness dark = LitPixels(Frame());
    EXPECT_LT(dark.mean, lit.mean / 2) << "the camera's light is what lit it";
}

// Every line of the info column and of the name panel lies inside its panel
// and on the screen, at the panels' own pitch in the game's font, with the
// longest texts the lines take.
TEST_F(ViewerPictureTest, ThePanelsLinesFitOnA640By480Screen) {
    AppViewViewerLayer& v = Viewer();
    // The widest states: the overrides on, the camera light off, the
    // secondary light on.
    Press(GIE_VIEWER_OVERRIDESWITCH);
    Press(GIE_VIEWER_SECONDARYLIGHT);
    Press(GIE_VIEWER_HIDE_OBJECT);
    Frame();
    const double pitch = AppNormalizedRect::NormalizedToScreenHeight(AppViewViewerLayer::PANEL_LINE_HEIGHT);
    ASSERT_EQ(640.0, AppNormalizedRect::GetScreenWidth());
    ASSERT_EQ(480.0, AppNormalizedRect::GetScreenHeight());
    const struct {
        AppTextView* panel;
        int lines;
        const char* (AppViewViewerLayer::*line)(int) const;
    } panels[] = {{v.GetInfoPanel(), AppViewViewerLayer::INFO_LINES, &AppViewViewerLayer::GetInfoLine},
                  {v.GetNamePanel(), AppViewViewerLayer::NAME_LINES, &AppViewViewerLayer::GetNameLine}};
    for (const auto& p : panels) {
        ASSERT_NE(nullptr, p.panel);
        float l, t, r, b;
        p.panel->GetRect().GetScreenRect(&l, &t, &r, &b);
        EXPECT_LE(r, 640.0f);
        EXPECT_LE(b, 480.0f);
        for (int i = 0; i < p.lines; ++i) {
            const char* text = (v.*p.line)(i);
            SCOPED_TRACE(text);
            double width = 0, height = 0, count = 0;
            M3DLinesDX::MeasureText(&width, &height, &count, text, 0, uint32_t(pitch));
            const double top = t + i * pitch;
            EXPECT_LE(l + width, double(r)) << "inside its panel";
            EXPECT_LE(top + height, double(b)) << "inside its panel";
        }
    }
}

} // namespace
