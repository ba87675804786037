#pragma once
// The display object (DirectDraw-like): one per program, bound to one display
// driver of the machine. It enumerates drivers, 3D devices and display modes,
// takes the display (exclusive full screen) or shares the desktop (windowed),
// creates surfaces and clippers within the driver's video-memory budget, and
// presents what is drawn onto the primary surface.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/surface/Surface.h"
#include "platform/video/Machine.h"
#include "platform/video/Result.h"

namespace plat {

class Window;
class Presenter;

// Identifies a driver of the machine; the desktop's primary driver is
// enumerated without one (a null id).
struct DriverId {
    int index = 0;
};

struct DriverCaps {
    uint32_t zBufferDepths = 0; // DepthFlags
    bool canCalibrateGamma = false;
    size_t videoMemoryTotal = 0;
    size_t videoMemoryFree = 0;
};

enum CooperativeFlags : uint32_t {
    CoopNormal = 1u << 0,     // share the desktop
    CoopExclusive = 1u << 1,  // own the display...
    CoopFullScreen = 1u << 2, // ...full screen
};

// Clips blits onto a primary surface to a window's client area.
class Clipper {
public:
    uint32_t AddRef() { return ++refs_; }
    uint32_t Release();
    Result SetWindow(Window* window);
    Window* GetWindow() const { return window_; }
    // The client area in desktop pixels (the window's frame inside its 2-pixel border).
    Rect ClipRect() const;

private:
    friend class Display;
    Clipper() = default;
    uint32_t refs_ = 1;
    Window* window_ = nullptr;
};

class Display {
public:
    // Calls `fn` for each driver of the machine in order (the primary driver
    // with a null id) until it returns false.
    static Result EnumerateDrivers(const std::function<bool(const DriverId* id, const DriverInfo& info)>& fn);
    // Creates the display object of a driver (null: the primary driver).
    static Result Create(const DriverId* id, Display** out);

    uint32_t AddRef() { return ++refs_; }
    // At 0 the display goes, and every surface it still has goes with it.
    uint32_t Release();

    Result GetCaps(DriverCaps* hardware, DriverCaps* emulation) const;
    Result Enum3DDevices(const std::function<bool(const Device3DInfo&)>& fn) const;
    Result EnumDisplayModes(const std::function<bool(const DisplayMode&)>& fn) const;
    // Creatable surface formats (a diagnostic listing).
    Result EnumSurfaceFormats(const std::function<bool(const PixelFormat&)>& fn) const;

    Result SetCooperativeLevel(Window* window, uint32_t flags);
    bool IsExclusive() const { return (coopFlags_ & CoopExclusive) != 0; }
    Window* CooperativeWindow() const { return window_; }
    // Full screen only: switches the display to one of the driver's modes.
    Result SetDisplayMode(int width, int height, int bitsPerPixel);
    Result RestoreDisplayMode();
    // The mode in force (the desktop's while none was set).
    DisplayMode CurrentMode() const;

    Result CreateSurface(const SurfaceDesc& desc, Surface** out);
    Result CreateClipper(Clipper** out);

    // Whether presenting a frame waits for the display's refresh (with a
    // display only; headless nothing waits).
    void SetWaitForRefresh(bool wait) { waitForRefresh_ = wait; }
    bool WaitsForRefresh() const { return waitForRefresh_; }

    // Gives every lost surface its memory back (contents undefined).
    Result RestoreAllSurfaces();
    // Shows the desktop's own surface again (the first buffer of the flip chain).
    Result FlipToGDISurface();

    size_t VideoMemoryFree() const { return driver_.videoMemoryBytes - videoMemoryUsed_; }
    const DriverInfo& Driver() const { return driver_; }

    // Takes the display away: every video-memory surface loses its memory,
    // as when another program takes the screen; tests call it.
    void LoseSurfaces();

private:
    friend class Surface;
    bool ChargeVideoMemory(size_t bytes);
    void RefundVideoMemory(size_t bytes) { videoMemoryUsed_ -= bytes; }
    void Forget(Surface* surface);
    void Present(const Surface& frame, const Rect& area);

    explicit Display(const DriverInfo& driver);
    ~Display();

    DriverInfo driver_;
    uint32_t refs_ = 1;
    uint32_t coopFlags_ = 0;
    Window* window_ = nullptr;
    bool modeSet_ = false;
    bool waitForRefresh_ = false;
    DisplayMode mode_;
    size_t videoMemoryUsed_ = 0;
    std::vector<Surface*> surfaces_;
    std::unique_ptr<Presenter> presenter_;
};

} // namespace plat
