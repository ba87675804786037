/*
 * Builds a display object from one driver of the machine description and answers its calls from a
 * private copy of that driver. The cooperative level comes first: a display mode can be set only
 * once it is exclusive, and CreateSurface reads both to size the primary surface and allow a back
 * buffer. Surfaces are kept as raw pointers in one list, which restore, loss, flip-back and
 * teardown walk, and their video memory is counted against the driver's budget. Frames leave
 * through Present, which hands a view of the pixels to a presenter.
 */
#include "platform/video/Display.h"

#include <algorithm>

#include "platform/video/Presenter.h"
#include "platform/video/Window.h"

namespace plat {

namespace {

// Bounds both edges of a non-primary surface. At 4 bytes per pixel the widest row is 32768 bytes,
// so the int pitch arithmetic in CreateSurface cannot overflow.
constexpr int kMaxSurfaceEdge = 8192;

// Layout and caps must agree: a depth layout needs CapsZBuffer, an RGB layout must not have it,
// and the remaining layouts are accepted for textures only.
bool ValidFormat(const PixelFormat& f, uint32_t caps) {
    switch (f.layout) {
    case PixelLayout::Rgb:
        return !(caps & CapsZBuffer) && (f.bitsPerPixel == 16 || f.bitsPerPixel == 24 || f.bitsPerPixel == 32);
    case PixelLayout::Depth: return (caps & CapsZBuffer) && (f.bitsPerPixel == 16 || f.bitsPerPixel == 32);
    default: return (caps & CapsTexture) != 0;
    }
}

} // namespace

uint32_t Clipper::Release() {
    // Copied to a local because refs_ no longer exists once the object has deleted itself.
    const uint32_t left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

// A null window is refused and the earlier one stays. The pointer is only borrowed, so the window
// must live as long as ClipRect may be called.
Result Clipper::SetWindow(Window* window) {
    if (!window)
        return Result::NoWindow;
    window_ = window;
    return Result::Ok;
}

Rect Clipper::ClipRect() const { return window_ ? window_->ClientRect() : Rect{}; }

Result Display::EnumerateDrivers(const std::function<bool(const DriverId*, const DriverInfo&)>& fn) {
    // A copy, so that a callback which replaces the machine description does not disturb the loop.
    const MachineInfo machine = Machine();
    for (int i = 0; i < int(machine.drivers.size()); ++i) {
        // Lives for one pass of the loop: a callback that wants the id later must copy it, not
        // keep the pointer.
        const DriverId id{i};
        if (!fn(machine.drivers[i].primary ? nullptr : &id, machine.drivers[i]))
            break;
    }
    return Result::Ok;
}

Result Display::Create(const DriverId* id, Display** out) {
    if (!out)
        return Result::InvalidParams;
    *out = nullptr;
    const MachineInfo machine = Machine();
    // Stays -1 when no driver is primary, and the range check below then refuses it together with
    // a bad index from the caller.
    int index = -1;
    if (id) {
        index = id->index;
    } else {
        for (int i = 0; i < int(machine.drivers.size()) && index < 0; ++i)
            if (machine.drivers[i].primary)
                index = i;
    }
    if (index < 0 || index >= int(machine.drivers.size()))
        return Result::InvalidParams;
    if (!machine.drivers[index].creatable)
        return Result::Generic;
    *out = new Display(machine.drivers[index]);
    return Result::Ok;
}

Display::Display(const DriverInfo& driver) : driver_(driver) {}

Display::~Display() {
    // The surfaces end with the display, whatever references are left. First
    // undo the attachments between them; then a surface deletes its flip
    // chain's back buffer itself, so take them one at a time from the list.
    for (Surface* s : surfaces_)
        std::erase_if(s->attached_, [s](const Surface* a) { return a->parent_ != s; });
    while (!surfaces_.empty()) {
        Surface* s = surfaces_.back();
        // A back buffer is listed after its primary, so it is often found first. Climbing to the
        // root deletes the chain from its owner and avoids deleting the back buffer twice. The
        // loop relies on each deleted surface leaving surfaces_.
        while (s->parent_)
            s = s->parent_;
        delete s;
    }
}

uint32_t Display::Release() {
    const uint32_t left = --refs_;
    if (left == 0)
        delete this;
    return left;
}

// Either pointer may be null. The emulation caps are reset to their defaults, so nothing is
// reported as emulated.
Result Display::GetCaps(DriverCaps* hardware, DriverCaps* emulation) const {
    if (hardware) {
        hardware->zBufferDepths = driver_.zBufferDepths;
        hardware->canCalibrateGamma = driver_.canCalibrateGamma;
        hardware->videoMemoryTotal = driver_.videoMemoryBytes;
        hardware->videoMemoryFree = VideoMemoryFree();
    }
    if (emulation)
        *emulation = DriverCaps{};
    return Result::Ok;
}

Result Display::Enum3DDevices(const std::function<bool(const Device3DInfo&)>& fn) const {
    for (const Device3DInfo& d : driver_.devices3D)
        if (!fn(d))
            break;
    return Result::Ok;
}

Result Display::EnumDisplayModes(const std::function<bool(const DisplayMode&)>& fn) const {
    for (const DisplayMode& m : driver_.modes)
        if (!fn(m))
            break;
    return Result::Ok;
}

Result Display::EnumSurfaceFormats(const std::function<bool(const PixelFormat&)>& fn) const {
    // A fixed list, the same for every driver; depth formats are not in it.
    for (const PixelFormat& f : {Rgb565Format(), Xrgb8888Format(), Argb8888Format(), Argb4444Format(),
                                 Argb1555Format(), Dxt1Format(), Dxt3Format()})
        if (!fn(f))
            break;
    return Result::Ok;
}

Result Display::SetCooperativeLevel(Window* window, uint32_t flags) {
    const bool exclusive = (flags & CoopExclusive) != 0;
    // Two combinations pass: CoopNormal alone (1), or CoopExclusive with CoopFullScreen (6). With
    // 0, neither exclusive nor normal is set, so the second test refuses it; with 7 both are set
    // and it refuses again.
    if (exclusive != ((flags & CoopFullScreen) != 0) || exclusive == ((flags & CoopNormal) != 0))
        return Result::InvalidParams;
    if (exclusive && !window)
        return Result::NoWindow;
    coopFlags_ = flags;
    window_ = window;
    return Result::Ok;
}

// Needs an exact match in the driver's list, depth included. The mode is only recorded here;
// primaries created afterwards take their size and format from it.
Result Display::SetDisplayMode(int width, int height, int bitsPerPixel) {
    if (!IsExclusive())
        return Result::NoExclusiveMode;
    const DisplayMode wanted{width, height, bitsPerPixel};
    if (std::find(driver_.modes.begin(), driver_.modes.end(), wanted) == driver_.modes.end())
        return Result::InvalidMode;
    mode_ = wanted;
    modeSet_ = true;
    return Result::Ok;
}

Result Display::RestoreDisplayMode() {
    modeSet_ = false;
    return Result::Ok;
}

DisplayMode Display::CurrentMode() const {
    if (modeSet_)
        return mode_;
    // Read from the current machine description, not from the driver copy, so the desktop size
    // follows a later SetMachine.
    const MachineInfo& m = Machine();
    return {m.desktopWidth, m.desktopHeight, m.desktopBitsPerPixel};
}

Result Display::CreateSurface(const SurfaceDesc& wanted, Surface** out) {
    if (!out)
        return Result::InvalidParams;
    *out = nullptr;
    SurfaceDesc desc = wanted;
    const bool primary = (desc.caps & CapsPrimary) != 0;
    const DisplayMode mode = CurrentMode();
    if (primary) {
        // A back buffer needs both exclusive mode and CapsFlip; when both are missing, the missing
        // exclusive mode is what gets reported.
        if (desc.backBufferCount > 0 && (!IsExclusive() || !(desc.caps & CapsFlip)))
            return IsExclusive() ? Result::InvalidCaps : Result::NoExclusiveMode;
        if (desc.backBufferCount > 1)
            return Result::Unsupported;
        // Whatever size and format the caller gave for a primary is overwritten by the mode in
        // force.
        desc.width = mode.width;
        desc.height = mode.height;
        desc.hasPixelFormat = true;
        desc.pixelFormat = DisplayFormat(mode.bitsPerPixel);
    } else {
        if (desc.width <= 0 || desc.height <= 0 || desc.width > kMaxSurfaceEdge || desc.height > kMaxSurfaceEdge ||
            desc.backBufferCount != 0)
            return Result::InvalidParams;
        if (!desc.hasPixelFormat) {
            desc.hasPixelFormat = true;
            desc.pixelFormat = (desc.caps & CapsZBuffer) ? DepthFormat(16) : DisplayFormat(mode.bitsPerPixel);
        }
    }
    if (!ValidFormat(desc.pixelFormat, desc.caps))
        return Result::InvalidPixelFormat;
    if ((desc.caps & CapsVideoMemory) && (desc.caps & CapsSystemMemory))
        return Result::InvalidCaps;

    // Memory: the windowed primary is the desktop's own; everything else in
    // video memory is charged to the budget. Without a choice, video memory
    // is tried first.
    const int buffers = 1 + desc.backBufferCount;
    // Rows are padded to a multiple of 8 bytes. Five pixels of 2 bytes take 10, and (10 + 7) & ~7
    // gives 16. Compressed rows count 4-pixel blocks: width 10 makes 3 blocks, 24 bytes at 8 bytes
    // each.
    const int pitch = desc.pixelFormat.IsCompressed()
                          ? (((desc.width + 3) / 4) * desc.pixelFormat.BlockBytes() + 7) & ~7
                          : (desc.width * desc.pixelFormat.BytesPerPixel() + 7) & ~7;
    const int rows = desc.pixelFormat.IsCompressed() ? (desc.height + 3) / 4 : desc.height;
    const size_t bytes = size_t(pitch) * rows;
    size_t charged = 0;
    if (primary && !IsExclusive()) {
        desc.caps |= CapsVideoMemory;
    } else if (!(desc.caps & CapsSystemMemory)) {
        // The whole flip chain is charged at once, so it gets memory for both buffers or for
        // neither. Each surface is then given its own share in `charged`, not the total.
        if (ChargeVideoMemory(bytes * buffers)) {
            charged = bytes;
            desc.caps |= CapsVideoMemory | CapsLocalVideoMemory;
        } else if (desc.caps & (CapsVideoMemory | CapsPrimary)) {
            return Result::OutOfVideoMemory;
        } else {
            // Reached only when the caller left the choice open and the surface is not a primary.
            desc.caps |= CapsSystemMemory;
        }
    }

    SurfaceDesc frontDesc = desc;
    if (desc.backBufferCount > 0)
        frontDesc.caps |= CapsFrontBuffer | CapsComplex;
    Surface* surface = new Surface(this, frontDesc, charged);
    surfaces_.push_back(surface);
    if (desc.backBufferCount > 0) {
        SurfaceDesc backDesc = desc;
        backDesc.caps = (desc.caps & ~(CapsPrimary | CapsFrontBuffer | CapsComplex)) | CapsBackBuffer;
        backDesc.backBufferCount = 0;
        Surface* back = new Surface(this, backDesc, charged);
        back->parent_ = surface;
        back->refs_ = 0; // held only through its primary until someone asks for it
        surface->attached_.push_back(back);
        surfaces_.push_back(back);
    }
    *out = surface;
    return Result::Ok;
}

Result Display::CreateClipper(Clipper** out) {
    if (!out)
        return Result::InvalidParams;
    *out = new Clipper;
    return Result::Ok;
}

Result Display::RestoreAllSurfaces() {
    for (Surface* s : surfaces_)
        s->Restore();
    return Result::Ok;
}

Result Display::FlipToGDISurface() {
    // One flip is enough to bring the first buffer back, since CreateSurface allows at most one
    // back buffer.
    for (Surface* s : surfaces_)
        if ((s->Caps() & CapsPrimary) && s->flipped_)
            if (const Result r = s->Flip(FlipWait); Failed(r))
                return r;
    return Result::Ok;
}

void Display::LoseSurfaces() {
    for (Surface* s : surfaces_)
        s->Lose();
}

bool Display::ChargeVideoMemory(size_t bytes) {
    // Checking before adding keeps videoMemoryUsed_ within the budget; beyond it, the unsigned
    // subtraction in VideoMemoryFree would wrap to a huge value.
    if (bytes > VideoMemoryFree())
        return false;
    videoMemoryUsed_ += bytes;
    return true;
}

// Changes the list, so it must not be called from inside a range loop over surfaces_.
void Display::Forget(Surface* surface) {
    surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), surface), surfaces_.end());
}

void Display::Present(const Surface& frame, const Rect& area) {
    // Made at the first frame and then kept, so the window has to be set before that: a null
    // window selects the headless presenter. An SDL presenter calls the window again when
    // destroyed, so the window must outlive the display.
    if (!presenter_)
        presenter_ = Presenter::Create(window_);
    FrameView view;
    view.format = frame.Format();
    const int bpp = view.format.BytesPerPixel();
    // Points into the surface without copying. The full surface pitch goes along, so each step
    // still lands on the next row of the area.
    view.bits = frame.Row(area.top) + size_t(area.left) * bpp;
    view.pitch = frame.pitch_;
    view.width = area.Width();
    view.height = area.Height();
    presenter_->Show(view, window_, IsExclusive(), waitForRefresh_);
}

} // namespace plat
