#pragma once
// Presentation backends: they put a finished frame on the screen with the
// machine's gamma ramp applied. The SDL backend shows it in the window
// (scaled to fit, full screen or windowed); the headless one keeps the last
// frame for tests.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/surface/Geometry.h"
#include "platform/surface/PixelFormat.h"

namespace plat {

class Window;

// A frame as shown: 8-bit x-R-G-B pixels after gamma, row by row.
struct PresentedFrame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint64_t count = 0; // frames presented since the program started
};

struct FrameView {
    const uint8_t* bits = nullptr; // top-left pixel of the area shown
    int pitch = 0;
    int width = 0;
    int height = 0;
    PixelFormat format;
};

class Presenter {
public:
    virtual ~Presenter() = default;
    // `waitForRefresh`: the call returns after the display's next refresh,
    // which paces a loop that presents every frame to the display's rate.
    virtual void Show(const FrameView& frame, Window* window, bool fullScreen, bool waitForRefresh) = 0;

    // SDL when a display exists and the window is an SDL window, else headless.
    static std::unique_ptr<Presenter> Create(Window* window);
};

// Converts a frame to x-R-G-B with the machine's gamma ramp applied.
void ConvertFrame(const FrameView& frame, PresentedFrame* out);
// The same into rows of `outPitch` pixels (a texture's memory).
void ConvertFrameInto(const FrameView& frame, uint32_t* out, int outPitch);

// The last frame any headless presenter showed.
const PresentedFrame& LastPresentedFrame();

} // namespace plat
