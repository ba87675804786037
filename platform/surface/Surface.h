#pragma once
// Surfaces: rectangles of pixels in video or system memory, DirectDraw-like.
// A surface is reference counted (AddRef/Release); it belongs to the display
// that created it, which ends every surface still alive when it goes.
//
// Drawing code that writes pixels itself (the 3D device, the projector's
// primitives) locks the surface and works on the LockedBits it gets: the
// address of the top-left pixel, the pitch in bytes between rows, the size
// and the pixel format. The memory stays valid until Unlock.
#include <cstdint>
#include <vector>

#include "platform/surface/Geometry.h"
#include "platform/surface/PixelFormat.h"
#include "platform/video/Result.h"

namespace plat {

class Display;
class Clipper;
class TextContext;
struct GammaRamp;

// Drawing recorded against a surface and not yet done (the 3D device draws a
// scene's calls together). The surface has it finished before its pixels are
// read or written in any other way.
class PendingWork {
public:
    virtual void Finish() = 0;

protected:
    ~PendingWork() = default;
};

// What a surface is and where it lives (combinable bits).
enum SurfaceCaps : uint32_t {
    CapsPrimary = 1u << 0,       // the visible screen
    CapsFlip = 1u << 1,          // part of a flip chain
    CapsComplex = 1u << 2,       // owns attached surfaces (the back buffer)
    CapsFrontBuffer = 1u << 3,
    CapsBackBuffer = 1u << 4,
    CapsOffscreen = 1u << 5,     // a plain off-screen surface
    CapsTexture = 1u << 6,
    CapsDevice3D = 1u << 7,      // the 3D device may render into it
    CapsZBuffer = 1u << 8,
    CapsVideoMemory = 1u << 9,
    CapsLocalVideoMemory = 1u << 10,
    CapsSystemMemory = 1u << 11,
};

// What to create. A primary surface takes the display mode's size and
// format; other surfaces take the display's format unless `hasPixelFormat`.
struct SurfaceDesc {
    uint32_t caps = 0;
    int width = 0;
    int height = 0;
    bool hasPixelFormat = false;
    PixelFormat pixelFormat;
    int backBufferCount = 0; // 1 for a flipping primary surface
};

// A locked surface's memory.
struct LockedBits {
    uint8_t* bits = nullptr; // top-left pixel (compressed formats: top-left block)
    int pitch = 0;           // bytes from one row (block row) to the next
    int width = 0;           // in pixels
    int height = 0;
    PixelFormat format;
};

// Blit options.
enum BltFlags : uint32_t {
    BltSrcColorKey = 1u << 0, // skip source pixels within the source's colour key
};

// Flip options.
enum FlipFlags : uint32_t {
    FlipWait = 1u << 0,    // wait until the flip can be made
    FlipNoVSync = 1u << 1, // do not wait for the vertical blank
};

class Surface {
public:
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    uint32_t AddRef();
    // Drops one reference and returns the count left; at 0 the surface (and a
    // flip chain's back buffer with it) is gone.
    uint32_t Release();

    // The surface as it was created, with size, format and placement filled in.
    const SurfaceDesc& Desc() const { return desc_; }
    int Width() const { return desc_.width; }
    int Height() const { return desc_.height; }
    const PixelFormat& Format() const { return desc_.pixelFormat; }
    uint32_t Caps() const { return desc_.caps; }
    Display* Owner() const { return display_; }

    // Locks the whole surface. A surface is locked at most once at a time.
    Result Lock(LockedBits* out);
    Result Unlock();
    bool IsLocked() const { return locked_; }

    // Work that must be finished before the pixels are touched: every lock,
    // blit (either side), fill, flip, text context or restore finishes it
    // first, and so does the surface's end. One at a time: whoever sets
    // another finishes the present one first. Null clears it unfinished.
    void SetPendingWork(PendingWork* work) { pending_ = work; }
    PendingWork* Pending() const { return pending_; }
    void FinishPendingWork();

    // Copies `srcRect` of `src` (null: all of it) to (x, y) without clipping
    // or stretching: the destination must lie inside this surface.
    Result BltFast(int x, int y, Surface* src, const Rect* srcRect, uint32_t flags);
    // Copies `srcRect` of `src` (null: all of it) into `dstRect` of this
    // surface (null: all of it), stretching when the sizes differ. Without a
    // clipper the destination must lie inside the surface; with one, it is
    // clipped to the clipper's window. Decompresses DXT sources and converts
    // between RGB formats.
    Result Blt(const Rect* dstRect, Surface* src, const Rect* srcRect, uint32_t flags);
    // Fills `dstRect` (null: all) with a raw pixel value of this surface's format.
    Result ColorFill(const Rect* dstRect, uint32_t pixel);
    // Fills `dstRect` (null: all) of a depth buffer with a depth value.
    Result DepthFill(const Rect* dstRect, uint32_t depth);

    // Source colour key: pixels whose value lies in [low, high] are not copied
    // by keyed blits.
    Result SetColorKey(uint32_t low, uint32_t high);
    Result GetColorKey(uint32_t* low, uint32_t* high) const;

    // Flip chains: the primary surface shows what was drawn into its back
    // buffer. The surfaces keep their roles; their memory changes places.
    Result Flip(uint32_t flags);
    // The attached surface with all of `caps` (the back buffer of a flip
    // chain, a depth buffer); a new reference for the caller.
    Result GetAttachedSurface(uint32_t caps, Surface** out);
    // Attaches a depth buffer; this surface takes a reference.
    Result AddAttachedSurface(Surface* surface);

    // Video-memory surfaces lose their memory when the display is taken away.
    Result IsLost() const { return lost_ ? Result::SurfaceLost : Result::Ok; }
    Result Restore();

    // Gamma control: only a primary surface on a driver that can calibrate has one.
    Result GetGammaRamp(GammaRamp* out) const;
    Result SetGammaRamp(const GammaRamp& ramp);

    Result SetClipper(Clipper* clipper);
    Clipper* GetClipper() const { return clipper_; }

    // A text context drawing into this surface (see Text.h). While it is out
    // the surface cannot be locked or blitted.
    Result GetDC(TextContext** out);
    Result ReleaseDC(TextContext* dc);

private:
    friend class Display;
    friend class TextContext;
    Surface(Display* display, const SurfaceDesc& desc, size_t chargedBytes);
    ~Surface();

    uint8_t* Row(int y) { return pixels_.data() + size_t(y) * pitch_; }
    const uint8_t* Row(int y) const { return pixels_.data() + size_t(y) * pitch_; }
    Result CheckUsable(); // finishes pending work first
    Result CopyRect(const Rect& dst, const Surface& src, const Rect& srcRect, uint32_t flags);
    void Present(const Rect* dirty);
    void Lose();

    Display* display_;
    SurfaceDesc desc_;
    size_t chargedBytes_; // video memory held
    uint32_t refs_ = 1;
    int pitch_ = 0;
    std::vector<uint8_t> pixels_;
    bool locked_ = false;
    PendingWork* pending_ = nullptr;
    bool lost_ = false;
    bool flipped_ = false; // the chain's buffers have changed places an odd number of times
    TextContext* dc_ = nullptr;
    bool hasColorKey_ = false;
    uint32_t keyLow_ = 0;
    uint32_t keyHigh_ = 0;
    Clipper* clipper_ = nullptr;
    Surface* parent_ = nullptr;            // the primary that owns this back buffer
    std::vector<Surface*> attached_;
};

} // namespace plat
