#include "platform/video/Presenter.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>

#include "platform/video/Machine.h"
#include "platform/video/UnmanagedScreen.h"
#include "platform/video/Window.h"

namespace plat {

namespace {

std::mutex& FrameMutex() {
    static std::mutex m;
    return m;
}

PresentedFrame& LastFrame() {
    static PresentedFrame frame;
    return frame;
}

// Keeps the last frame in memory.
class HeadlessPresenter : public Presenter {
public:
    void Show(const FrameView& frame, Window*, bool, bool) override {
        std::lock_guard<std::mutex> lock(FrameMutex());
        PresentedFrame& last = LastFrame();
        const uint64_t count = last.count + 1;
        ConvertFrame(frame, &last);
        last.count = count;
    }
};

// Shows the frame in the SDL window, scaled to fit with its aspect kept,
// through the renderer the window was made with.
class SdlPresenter : public Presenter {
public:
    explicit SdlPresenter(Window* window)
        : owner_(window), window_(window->SdlWindow()), renderer_(window->SdlRenderer()) {
        owner_->SetRepainter([this] { return ShowAgain(); });
    }
    ~SdlPresenter() override {
        owner_->SetRepainter(nullptr);
        if (texture_)
            SDL_DestroyTexture(texture_);
    }

    // The last frame, once more, as it was shown.
    bool ShowAgain() {
        if (!renderer_ || !texture_)
            return false;
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        return true;
    }

    void Show(const FrameView& frame, Window*, bool fullScreen, bool waitForRefresh) override {
        if (!renderer_)
            return;
        // Where the driver cannot wait for the refresh, SDL waits the
        // refresh period itself.
        if (waitForRefresh != waitForRefresh_ && SDL_RenderSetVSync(renderer_, waitForRefresh ? 1 : 0) == 0)
            waitForRefresh_ = waitForRefresh;
        const bool resized = !texture_ || frame.width != width_ || frame.height != height_;
        if (resized) {
            if (texture_)
                SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         frame.width, frame.height);
            width_ = frame.width;
            height_ = frame.height;
            SDL_RenderSetLogicalSize(renderer_, width_, height_);
        }
        if (fullScreen && (resized || !fullScreen_))
            EnterFullScreen();
        else if (!fullScreen && fullScreen_)
            LeaveFullScreen();
        if (!fullScreen && resized)
            SDL_SetWindowSize(window_, width_, height_);
        fullScreen_ = fullScreen;
        // Converted straight into the texture's memory: one copy of the
        // frame fewer than converting aside and updating from there.
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
            ConvertFrameInto(frame, static_cast<uint32_t*>(pixels), pitch / 4);
            SDL_UnlockTexture(texture_);
        } else {
            ConvertFrame(frame, &converted_);
            SDL_UpdateTexture(texture_, nullptr, converted_.pixels.data(), width_ * 4);
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

private:
    // The frame's own mode when the display has it, else the desktop's mode
    // with the frame scaled to fit.
    // Should nobody act on the full-screen request, SDL draws a screen-sized
    // picture into the window as it was (the windowed size), which shows
    // only that window's corner of the frame. So the window is first made to
    // cover the screen itself.
    // On X, a window manager that keeps no full-screen state (twm) would
    // leave the window framed and moved down by its title bar, and without
    // a manager nobody acts on the request at all: there the window is taken
    // from any manager and laid over the display at the desktop's mode
    // instead, the frame scaled to fit.
    void EnterFullScreen() {
        // Covering the desktop already, the window shows any frame size scaled.
        if (unmanaged_)
            return;
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
        if (NeedsUnmanagedFullScreen(window_)) {
            SDL_Rect desktop{0, 0, width_, height_};
            SDL_GetDisplayBounds(display, &desktop);
            unmanaged_ = CoverUnmanaged(window_, desktop.x, desktop.y, desktop.w, desktop.h);
            if (unmanaged_)
                return;
        }
        SDL_DisplayMode wanted{0, width_, height_, 0, nullptr}, closest;
        const bool ownMode = SDL_GetClosestDisplayMode(display, &wanted, &closest) && closest.w == width_ &&
                             closest.h == height_ && SDL_SetWindowDisplayMode(window_, &closest) == 0;
        SDL_Rect bounds{0, 0, width_, height_};
        SDL_GetDisplayBounds(display, &bounds);
        if (ownMode) {
            bounds.w = width_;
            bounds.h = height_;
        }
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        if (ownMode && SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0)
            return;
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    void LeaveFullScreen() {
        if (unmanaged_)
            ReturnToWindowManager(window_, width_, height_);
        else
            SDL_SetWindowFullscreen(window_, 0);
        unmanaged_ = false;
    }

    Window* owner_;
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    bool waitForRefresh_ = false;
    int width_ = 0;
    int height_ = 0;
    bool fullScreen_ = false;
    bool unmanaged_ = false; // full screen as a window no manager frames
    PresentedFrame converted_;
};

// 16-bit pixels to x-R-G-B through a gamma ramp: one table, rebuilt only when
// the ramp changes.
const uint32_t* Table565(const GammaRamp& ramp, const uint8_t* red, const uint8_t* green, const uint8_t* blue) {
    static std::mutex mutex;
    static GammaRamp built = GammaRamp::Identity();
    static std::vector<uint32_t> table;
    std::lock_guard<std::mutex> lock(mutex);
    if (table.empty() || !(built == ramp)) {
        table.resize(65536);
        for (uint32_t v = 0; v < 65536; ++v) {
            const uint32_t r5 = v >> 11, g6 = (v >> 5) & 63, b5 = v & 31;
            table[v] = (uint32_t(red[(r5 << 3) | (r5 >> 2)]) << 16) | (uint32_t(green[(g6 << 2) | (g6 >> 4)]) << 8) |
                       blue[(b5 << 3) | (b5 >> 2)];
        }
        built = ramp;
    }
    return table.data();
}

} // namespace

std::unique_ptr<Presenter> Presenter::Create(Window* window) {
    if (!IsHeadless() && window && window->SdlRenderer())
        return std::make_unique<SdlPresenter>(window);
    return std::make_unique<HeadlessPresenter>();
}

void ConvertFrame(const FrameView& frame, PresentedFrame* out) {
    out->width = frame.width;
    out->height = frame.height;
    out->pixels.resize(size_t(frame.width) * frame.height);
    ConvertFrameInto(frame, out->pixels.data(), frame.width);
}

void ConvertFrameInto(const FrameView& frame, uint32_t* out, int outPitch) {
    const GammaRamp& ramp = MachineGammaRamp();
    const PixelFormat& f = frame.format;
    const int bpp = f.BytesPerPixel();
    if (f == Xrgb8888Format() && ramp.IsIdentity()) {
        // A window shows the frame as drawn: only the unused byte goes.
        for (int y = 0; y < frame.height; ++y) {
            const uint32_t* p = reinterpret_cast<const uint32_t*>(frame.bits + size_t(y) * frame.pitch);
            uint32_t* dst = out + size_t(y) * outPitch;
            for (int x = 0; x < frame.width; ++x)
                dst[x] = p[x] & 0xFFFFFFu;
        }
        return;
    }
    uint8_t red[256], green[256], blue[256];
    for (int i = 0; i < 256; ++i) {
        red[i] = uint8_t(ramp.red[i] >> 8);
        green[i] = uint8_t(ramp.green[i] >> 8);
        blue[i] = uint8_t(ramp.blue[i] >> 8);
    }
    const uint32_t* table565 = f == Rgb565Format() ? Table565(ramp, red, green, blue) : nullptr;
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* row = frame.bits + size_t(y) * frame.pitch;
        uint32_t* dst = out + size_t(y) * outPitch;
        if (table565) {
            const uint16_t* p = reinterpret_cast<const uint16_t*>(row);
            for (int x = 0; x < frame.width; ++x)
                *dst++ = table565[p[x]];
        } else if (f == Xrgb8888Format()) {
            const uint32_t* p = reinterpret_cast<const uint32_t*>(row);
            for (int x = 0; x < frame.width; ++x) {
                const uint32_t v = p[x];
                *dst++ = (uint32_t(red[(v >> 16) & 0xFF]) << 16) | (uint32_t(green[(v >> 8) & 0xFF]) << 8) |
                         blue[v & 0xFF];
            }
        } else {
            for (int x = 0; x < frame.width; ++x) {
                const uint32_t v = UnpackArgb(f, ReadPixel(row + size_t(x) * bpp, bpp));
                *dst++ = (uint32_t(red[(v >> 16) & 0xFF]) << 16) | (uint32_t(green[(v >> 8) & 0xFF]) << 8) |
                         blue[v & 0xFF];
            }
        }
    }
}

const PresentedFrame& LastPresentedFrame() { return LastFrame(); }

} // namespace plat
