// What the interface's drawing costs a frame on the software device at
// 1024x768: 1,000 text lines of 40 characters in the sample fonts, 2,000
// screen lines, and both together, each frame a whole scene from BeginScene
// to EndScene (when the device has drawn everything). Times are per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/FontManager.h"
#include "foundation/ApplicationSettings.h"
#include "platform/video/Window.h"
#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererServices.h"
#include "render/scene/M3DRenderState.h"
#include "tests/fakes/SampleGameRenderer.h"
#include "tools/sampledata/SampleData.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kTextLines = 1000, kLines = 2000;

// The display in the 1024x768 mode, the sample game's fonts (and, since the
// store loads them whatever else it has, its models) and a shell that hands
// the fonts out.
struct Interface : RendererServices {
    ApplicationSettings settings{std::string()};
    std::unique_ptr<plat::Window> window;
    std::unique_ptr<SampleGameRenderer> renderer;

    std::string ImageFileName(int) override { return {}; }
    void SetScreenMapping(int, int) override {}
    FontInfo* GetFontInfo(int style, int pitch) override { return renderer->fonts->GetFontInfo(style, pitch); }

    Interface() {
        setenv("MERIDANE_HEADLESS", "1", 0);
        SetRendererServices(this);
        ApplicationSettings::Install(&settings);
        window = plat::Window::Create("Meridane", 0, 0, kWidth + 4, kHeight + 4);
        TheApplicationSettings().SetString(SETTING_Resolution, "1024x768x16");
        renderer = std::make_unique<SampleGameRenderer>(
            window.get(), true, [](sampledata::ResourcePack& pack, const std::filesystem::path& game) {
                sampledata::WriteFonts(pack, game / "fonts");
            });
        renderer->LoadFonts();
    }
    ~Interface() override {
        renderer.reset();
        ApplicationSettings::Install(nullptr);
        SetRendererServices(nullptr);
    }

    // One frame as the interface layers draw theirs: the whole screen the
    // viewport, textures off and blending on around the views.
    template <class Draw>
    void Frame(Draw draw) {
        Projector3DDX* projector3D = renderer->projector3D.get();
        projector3D->BeginScene();
        projector3D->SetViewport(0, 0, kWidth, kHeight);
        {
            M3DRenderState ui(RS_NO_TEXTURES | RS_EN_ALPHA_BLENDING);
            draw();
        }
        projector3D->EndScene();
    }
};

const char kLine[] = "Wing 3 form on the carrier: ETA 0:45 ABC"; // 40 characters

void Text() {
    for (int i = 0; i < kTextLines; ++i)
        M3DLinesDX::DrawText(kLine, float((i / 48) * 40 % 700), float((i % 48) * 16), 255, 255, 255, 255, 0, 14);
}

void Lines() {
    for (int i = 0; i < kLines; ++i) {
        const float x = float(i % kWidth), y = float((i * 7) % kHeight);
        M3DLinesDX::DrawLine(x, y, float(kWidth - 1) - x, float(kHeight - 1) - y, 0, 255, 128, 255);
    }
}

template <void (*Draw)()>
void InterfaceFrame(benchmark::State& state) {
    Interface ui;
    for (auto _ : state) ui.Frame(Draw);
}

void TextAndLines() {
    Text();
    Lines();
}

} // namespace

// 1,000 text lines of 40 characters at 14 pixels.
BENCHMARK_TEMPLATE(InterfaceFrame, Text)->Unit(benchmark::kMicrosecond);
// 2,000 screen lines across the screen.
BENCHMARK_TEMPLATE(InterfaceFrame, Lines)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(InterfaceFrame, TextAndLines)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
