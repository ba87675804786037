/*
 * Keeps a rectangle of pixels in process memory and carries out locks, blits, fills, flips and
 * text contexts on it. Operations on the pixels pass through CheckUsable, which finishes deferred
 * drawing and then turns away a surface that is lost, locked or held by a text context. Blt and
 * BltFast settle the rectangles and share CopyRect, which either moves raw pixels or converts them
 * through ARGB. Unlocks, blits, colour fills, flips and released text contexts end in Present,
 * which passes a primary surface to its display and does nothing for others. Attached surfaces are
 * deleted or released with the surface that holds them.
 */
#include "platform/surface/Surface.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/surface/Text.h"
#include "platform/video/Display.h"
#include "platform/video/Machine.h"

namespace plat {

namespace {

// For compressed formats this is the size of a row of 4x4 blocks, with a partial block counted
// whole. A width of 5 takes (5 + 3) / 4 = 2 blocks; at 2 bytes a pixel uncompressed it takes 10
// bytes, rounded up to 16.
int PitchFor(const PixelFormat& f, int width) {
    const int bytes = f.IsCompressed() ? ((width + 3) / 4) * f.BlockBytes() : width * f.BytesPerPixel();
    return (bytes + 7) & ~7; // rows start on 8-byte boundaries
}

// Counts the rows that PitchFor measures: block rows for compressed formats, so a height of 5
// needs 2.
int RowsFor(const PixelFormat& f, int height) { return f.IsCompressed() ? (height + 3) / 4 : height; }

// The bits of a pixel that carry meaning. Colour key tests mask with this first, so stray values
// in unused bits cannot stop a pixel from matching.
uint32_t FormatBits(const PixelFormat& f) {
    return f.layout == PixelLayout::Depth ? f.depthMask : (f.redMask | f.greenMask | f.blueMask | f.alphaMask);
}

// Copies same-format rows, skipping keyed pixels when asked.
// Pitches may be negative: rows are then copied from the bottom up.
template <typename T>
void CopySameFormat(uint8_t* dst, ptrdiff_t dstPitch, const uint8_t* src, ptrdiff_t srcPitch, int width, int height,
                    bool keyed, uint32_t mask, uint32_t low, uint32_t high) {
    for (int y = 0; y < height; ++y) {
        T* d = reinterpret_cast<T*>(dst + y * dstPitch);
        const T* s = reinterpret_cast<const T*>(src + y * srcPitch);
        if (!keyed) {
            // Source and destination may be the same row of one surface, shifted sideways, so the
            // ranges can overlap and memcpy would not do.
            std::memmove(d, s, size_t(width) * sizeof(T));
            continue;
        }
        // Without branches: keyed pixels are frequent and scattered.
        for (int x = 0; x < width; ++x) {
            // The masked value serves for the comparison; a pixel that is copied keeps its unused
            // bits as well.
            const uint32_t v = s[x] & mask;
            const bool keep = v >= low && v <= high;
            d[x] = keep ? d[x] : s[x];
        }
    }
}

// Fills the first row, then copies it down.
template <typename T>
void FillRows(uint8_t* dst, int pitch, int width, int height, uint32_t pixel) {
    T* first = reinterpret_cast<T*>(dst);
    std::fill(first, first + width, T(pixel));
    for (int y = 1; y < height; ++y)
        std::memcpy(dst + size_t(y) * pitch, first, size_t(width) * sizeof(T));
}

// Fills with whole-row copies for 2 and 4 bytes a pixel and pixel by pixel for other sizes. An
// empty or negative size writes nothing, which DepthFill relies on because it does not test for an
// empty rectangle itself.
void FillPixels(uint8_t* dst, int pitch, int bpp, int width, int height, uint32_t pixel) {
    if (width <= 0 || height <= 0)
        return;
    switch (bpp) {
    case 2: FillRows<uint16_t>(dst, pitch, width, height, pixel); break;
    case 4: FillRows<uint32_t>(dst, pitch, width, height, pixel); break;
    default:
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                WritePixel(dst + size_t(y) * pitch + size_t(x) * bpp, bpp, pixel);
    }
}

} // namespace

Surface::Surface(Display* display, const SurfaceDesc& desc, size_t chargedBytes)
    : display_(display), desc_(desc), chargedBytes_(chargedBytes) {
    pitch_ = PitchFor(desc_.pixelFormat, desc_.width);
    // The pitch must be known before this allocation. The memory starts zeroed.
    pixels_.assign(size_t(pitch_) * RowsFor(desc_.pixelFormat, desc_.height), 0);
}

Surface::~Surface() {
    // Deferred drawing may still target these pixels, so it is finished before anything is torn
    // down.
    FinishPendingWork();
    for (Surface* s : attached_) {
        // A back buffer whose parent is this surface is deleted whatever its count, so references
        // taken on it do not keep it alive past its primary. Other attachments, such as those from
        // AddAttachedSurface, just lose the reference held here.
        if (s->parent_ == this)
            delete s;
        else
            s->Release();
    }
    if (clipper_)
        clipper_->Release();
    delete dc_;
    if (display_) {
        display_->RefundVideoMemory(chargedBytes_);
        display_->Forget(this);
    }
}

uint32_t Surface::AddRef() { return ++refs_; }

uint32_t Surface::Release() {
    // A back buffer can sit at 0 references while its primary lives; a further Release must not
    // wrap the unsigned count.
    if (refs_ == 0)
        return 0;
    const uint32_t left = --refs_;
    if (left == 0 && parent_ == nullptr)
        delete this; // a flip chain's back buffer lives as long as its primary
    return left;
}

void Surface::FinishPendingWork() {
    // The pointer is cleared before Finish runs, so a call back into this surface from there finds
    // nothing pending and does not start the same work again.
    if (PendingWork* work = std::exchange(pending_, nullptr))
        work->Finish();
}

// Work is finished before the state is tested, so it is done even when the call then fails with
// SurfaceLost or SurfaceBusy. Loss is reported ahead of a lock or text context.
Result Surface::CheckUsable() {
    FinishPendingWork();
    if (lost_)
        return Result::SurfaceLost;
    if (locked_ || dc_)
        return Result::SurfaceBusy;
    return Result::Ok;
}

Result Surface::Lock(LockedBits* out) {
    if (!out)
        return Result::InvalidParams;
    if (const Result r = CheckUsable(); Failed(r))
        return r;
    locked_ = true;
    out->bits = pixels_.data();
    out->pitch = pitch_;
    out->width = desc_.width;
    out->height = desc_.height;
    out->format = desc_.pixelFormat;
    return Result::Ok;
}

Result Surface::Unlock() {
    if (!locked_)
        return Result::NotLocked;
    locked_ = false;
    // The caller wrote through a raw pointer, so which pixels changed is unknown and no dirty
    // rectangle can be given.
    Present(nullptr);
    return Result::Ok;
}

Result Surface::BltFast(int x, int y, Surface* src, const Rect* srcRect, uint32_t flags) {
    if (!src)
        return Result::InvalidParams;
    const Rect bounds{0, 0, src->Width(), src->Height()};
    const Rect s = srcRect ? *srcRect : bounds;
    const Rect d{x, y, x + s.Width(), y + s.Height()};
    // CopyRect does no bounds checks of its own, so both rectangles have to be proved inside their
    // surfaces here.
    if (s.IsEmpty() || !bounds.Contains(s) || !Rect{0, 0, Width(), Height()}.Contains(d))
        return Result::InvalidRect;
    if (const Result r = CheckUsable(); Failed(r))
        return r;
    if (src != this)
        if (const Result r = src->CheckUsable(); Failed(r))
            return r;
    const Result r = CopyRect(d, *src, s, flags);
    if (!Failed(r))
        Present(&d);
    return r;
}

Result Surface::Blt(const Rect* dstRect, Surface* src, const Rect* srcRect, uint32_t flags) {
    if (!src)
        return Result::InvalidParams;
    const Rect bounds{0, 0, Width(), Height()};
    const Rect srcBounds{0, 0, src->Width(), src->Height()};
    const Rect d = dstRect ? *dstRect : bounds;
    const Rect s = srcRect ? *srcRect : srcBounds;
    if (d.IsEmpty() || s.IsEmpty() || !srcBounds.Contains(s))
        return Result::InvalidRect;
    // With a clipper the destination may hang over the edges and is cut to the visible part;
    // without one it must fit entirely. The source rectangle must fit in both cases.
    Rect visible = d.Intersect(bounds);
    if (clipper_)
        visible = visible.Intersect(clipper_->ClipRect());
    else if (!bounds.Contains(d))
        return Result::InvalidRect;
    if (const Result r = CheckUsable(); Failed(r))
        return r;
    if (src != this)
        if (const Result r = src->CheckUsable(); Failed(r))
            return r;
    // This comes after the usability checks, so a fully clipped blit still reports a lost or busy
    // surface.
    if (visible.IsEmpty())
        return Result::Ok;
    Result r;
    if (d.Width() == s.Width() && d.Height() == s.Height()) {
        // Shifts the source by as much as clipping took off the destination. With d.left = 10,
        // s.left = 0 and visible.left = 15, the copy starts at source column 0 + 15 - 10 = 5.
        const Rect part{s.left + visible.left - d.left, s.top + visible.top - d.top,
                        s.left + visible.right - d.left, s.top + visible.bottom - d.top};
        r = CopyRect(visible, *src, part, flags);
    } else {
        // Stretch: every visible destination pixel takes its nearest source pixel.
        if (src->Format() != Format() || Format().IsCompressed())
            return Result::Unsupported;
        const int bpp = Format().BytesPerPixel();
        const uint32_t mask = FormatBits(src->Format());
        const bool keyed = (flags & BltSrcColorKey) && src->hasColorKey_;
        for (int y = visible.top; y < visible.bottom; ++y) {
            // Positions are scaled from the unclipped d, so clipping does not shift the picture.
            // Stretching 10 rows to 20, destination row 7 reads source row 7 * 10 / 20 = 3. The
            // product is taken in 64 bits so that large sizes cannot overflow.
            const int sy = s.top + int(int64_t(y - d.top) * s.Height() / d.Height());
            uint8_t* drow = Row(y);
            const uint8_t* srow = src->Row(sy);
            for (int x = visible.left; x < visible.right; ++x) {
                const int sx = s.left + int(int64_t(x - d.left) * s.Width() / d.Width());
                const uint32_t v = ReadPixel(srow + size_t(sx) * bpp, bpp);
                if (keyed && (v & mask) >= src->keyLow_ && (v & mask) <= src->keyHigh_)
                    continue;
                WritePixel(drow + size_t(x) * bpp, bpp, v);
            }
        }
        r = Result::Ok;
    }
    if (!Failed(r))
        Present(&visible);
    return r;
}

// Expects rectangles of equal size that already lie inside their surfaces, and surfaces that have
// passed CheckUsable. It does not present; the callers do that with the rectangle they changed.
Result Surface::CopyRect(const Rect& d, const Surface& src, const Rect& s, uint32_t flags) {
    const PixelFormat& sf = src.Format();
    const PixelFormat& df = Format();
    // Nothing is ever compressed here, so a compressed destination is refused. Otherwise the
    // layouts must agree, unless the source is compressed and gets decoded.
    if (df.IsCompressed() || (df.layout != sf.layout && !sf.IsCompressed()))
        return Result::InvalidPixelFormat;
    // A source without a key has no pixel to leave out.
    const bool keyed = (flags & BltSrcColorKey) && src.hasColorKey_;
    const int w = s.Width(), h = s.Height();

    if (sf == df) {
        const int bpp = df.BytesPerPixel();
        uint8_t* dst = Row(d.top) + size_t(d.left) * bpp;
        const uint8_t* from = src.Row(s.top) + size_t(s.left) * bpp;
        ptrdiff_t dstPitch = pitch_, srcPitch = src.pitch_;
        if (&src == this && d.top > s.top) {
            // Within one surface, moving down: start at the bottom so that no
            // row is overwritten before it is read.
            dst += (h - 1) * dstPitch;
            from += (h - 1) * srcPitch;
            dstPitch = -dstPitch;
            srcPitch = -srcPitch;
        }
        const uint32_t mask = FormatBits(sf);
        switch (bpp) {
        case 2: CopySameFormat<uint16_t>(dst, dstPitch, from, srcPitch, w, h, keyed, mask, src.keyLow_, src.keyHigh_); break;
        case 4: CopySameFormat<uint32_t>(dst, dstPitch, from, srcPitch, w, h, keyed, mask, src.keyLow_, src.keyHigh_); break;
        default:
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t v = ReadPixel(from + size_t(y) * src.pitch_ + size_t(x) * bpp, bpp);
                    if (!keyed || (v & mask) < src.keyLow_ || (v & mask) > src.keyHigh_)
                        WritePixel(dst + size_t(y) * pitch_ + size_t(x) * bpp, bpp, v);
                }
        }
        return Result::Ok;
    }

    // Different formats: through 8-bit ARGB. Compressed sources are decoded
    // block by block; their pixels have no raw value, so no key applies.
    const int dbpp = df.BytesPerPixel();
    for (int y = 0; y < h; ++y) {
        const int sy = s.top + y;
        uint8_t* drow = Row(d.top + y) + size_t(d.left) * dbpp;
        for (int x = 0; x < w; ++x) {
            const int sx = s.left + x;
            uint32_t argb;
            if (sf.IsCompressed()) {
                uint32_t block[16];
                // Row steps by the pitch, which for a compressed source spans one block row, hence
                // sy / 4. Pixel (6, 5) lies in block column 1 of block row 1, at index 1 * 4 + 2 =
                // 6 of the decoded 16.
                const uint8_t* b = src.Row(sy / 4) + size_t(sx / 4) * sf.BlockBytes();
                (sf.layout == PixelLayout::Dxt1 ? DecodeDxt1Block : DecodeDxt3Block)(b, block);
                argb = block[(sy % 4) * 4 + sx % 4];
            } else {
                const int sbpp = sf.BytesPerPixel();
                const uint32_t v = ReadPixel(src.Row(sy) + size_t(sx) * sbpp, sbpp);
                // The key is compared with the raw source value, before conversion, because its
                // bounds are given in the source's format.
                const uint32_t k = v & FormatBits(sf);
                if (keyed && k >= src.keyLow_ && k <= src.keyHigh_)
                    continue;
                argb = UnpackArgb(sf, v);
            }
            WritePixel(drow + size_t(x) * dbpp, dbpp, PackArgb(df, argb));
        }
    }
    return Result::Ok;
}

Result Surface::ColorFill(const Rect* dstRect, uint32_t pixel) {
    const Rect bounds{0, 0, Width(), Height()};
    Rect d = dstRect ? *dstRect : bounds;
    // A clipper trims the fill, possibly to nothing, which still counts as success further down.
    // Without one, a rectangle that reaches outside is an error.
    if (clipper_)
        d = d.Intersect(bounds).Intersect(clipper_->ClipRect());
    else if (!bounds.Contains(d))
        return Result::InvalidRect;
    if (Format().layout != PixelLayout::Rgb)
        return Result::InvalidPixelFormat;
    if (const Result r = CheckUsable(); Failed(r))
        return r;
    if (d.IsEmpty())
        return Result::Ok;
    const int bpp = Format().BytesPerPixel();
    FillPixels(Row(d.top) + size_t(d.left) * bpp, pitch_, bpp, d.Width(), d.Height(), pixel);
    Present(&d);
    return Result::Ok;
}

// Unlike ColorFill this ignores the clipper, and it presents nothing.
Result Surface::DepthFill(const Rect* dstRect, uint32_t depth) {
    const Rect bounds{0, 0, Width(), Height()};
    const Rect d = dstRect ? *dstRect : bounds;
    if (!bounds.Contains(d))
        return Result::InvalidRect;
    if (Format().layout != PixelLayout::Depth)
        return Result::InvalidPixelFormat;
    if (const Result r = CheckUsable(); Failed(r))
        return r;
    const int bpp = Format().BytesPerPixel();
    // Bits outside the depth mask are dropped from the value, so whole pixels are written with
    // those bits zero.
    const uint32_t value = depth & Format().depthMask;
    FillPixels(Row(d.top) + size_t(d.left) * bpp, pitch_, bpp, d.Width(), d.Height(), value);
    return Result::Ok;
}

// Both bounds are inclusive raw values; equal bounds key out a single value, and low above high
// matches no pixel. The key acts when this surface is the source of a blit that passes
// BltSrcColorKey.
Result Surface::SetColorKey(uint32_t low, uint32_t high) {
    if (Format().IsCompressed())
        return Result::InvalidPixelFormat;
    hasColorKey_ = true;
    keyLow_ = low;
    keyHigh_ = high;
    return Result::Ok;
}

Result Surface::GetColorKey(uint32_t* low, uint32_t* high) const {
    if (!hasColorKey_)
        return Result::ColorKeyNotSet;
    *low = keyLow_;
    *high = keyHigh_;
    return Result::Ok;
}

Result Surface::Flip(uint32_t) {
    Surface* back = nullptr;
    // If several attached surfaces are back buffers, the last one is used.
    for (Surface* s : attached_)
        if (s->Caps() & CapsBackBuffer)
            back = s;
    if (!(Caps() & CapsFlip) || !back)
        return Result::NotFlippable;
    if (const Result r = CheckUsable(); Failed(r))
        return r;
    // Both sides must be free: a locked surface has handed out the address of its pixels, and the
    // swap would leave that address belonging to the other surface.
    if (const Result r = back->CheckUsable(); Failed(r))
        return r;
    // Exchanges the storage without copying pixels. Size, format and pitch stay with each surface,
    // so the two buffers must match in all three.
    pixels_.swap(back->pixels_);
    flipped_ = !flipped_;
    Present(nullptr);
    return Result::Ok;
}

// A surface matches when it has all the requested bits, and the first match in order of attachment
// wins. The caller must Release what it gets; on failure the output is null.
Result Surface::GetAttachedSurface(uint32_t caps, Surface** out) {
    for (Surface* s : attached_)
        if ((s->Caps() & caps) == caps) {
            s->AddRef();
            *out = s;
            return Result::Ok;
        }
    *out = nullptr;
    return Result::NotFound;
}

// The parent is not set here, so the destructor releases this surface rather than deleting it.
// Attaching the same surface twice takes two references, and both are given back.
Result Surface::AddAttachedSurface(Surface* surface) {
    if (!surface || surface == this || surface->Owner() != Owner())
        return Result::InvalidParams;
    surface->AddRef();
    attached_.push_back(surface);
    return Result::Ok;
}

Result Surface::Restore() {
    // Finishing first keeps old deferred drawing from landing on the cleared pixels.
    FinishPendingWork();
    if (lost_) {
        // The contents come back as zeros, so the caller has to draw them again. A surface that
        // was not lost keeps its pixels.
        std::fill(pixels_.begin(), pixels_.end(), uint8_t(0));
        lost_ = false;
    }
    return Result::Ok;
}

// Just marks the loss; the memory stays allocated until Restore clears it. Surfaces that are
// neither primary nor in video memory are unaffected.
void Surface::Lose() {
    if (Caps() & (CapsVideoMemory | CapsPrimary))
        lost_ = true;
}

Result Surface::GetGammaRamp(GammaRamp* out) const {
    if (!(Caps() & CapsPrimary) || !display_ || !display_->Driver().canCalibrateGamma)
        return Result::NoGammaControl;
    *out = MachineGammaRamp();
    return Result::Ok;
}

Result Surface::SetGammaRamp(const GammaRamp& ramp) {
    if (!(Caps() & CapsPrimary) || !display_ || !display_->Driver().canCalibrateGamma)
        return Result::NoGammaControl;
    // The ramp belongs to the machine rather than to this surface, so setting it affects more than
    // these pixels.
    SetMachineGammaRamp(ramp);
    return Result::Ok;
}

Result Surface::SetClipper(Clipper* clipper) {
    // The new reference is taken before the old one is dropped, so setting the current clipper
    // again cannot destroy it in between. Null removes the clipper.
    if (clipper)
        clipper->AddRef();
    if (clipper_)
        clipper_->Release();
    clipper_ = clipper;
    return Result::Ok;
}

Result Surface::GetDC(TextContext** out) {
    if (!out)
        return Result::InvalidParams;
    // Tested ahead of CheckUsable, which would report the same state as a plain SurfaceBusy.
    if (dc_)
        return Result::DcAlreadyCreated;
    if (const Result r = CheckUsable(); Failed(r))
        return r;
    if (Format().layout != PixelLayout::Rgb)
        return Result::InvalidPixelFormat;
    // The surface owns the context: ReleaseDC deletes it, or the destructor does if it is still
    // out.
    dc_ = new TextContext(this);
    *out = dc_;
    return Result::Ok;
}

Result Surface::ReleaseDC(TextContext* dc) {
    if (!dc_ || dc != dc_)
        return Result::NoDc;
    delete dc_;
    dc_ = nullptr;
    // Text is written straight into the rows without presenting, so it reaches the screen here.
    Present(nullptr);
    return Result::Ok;
}

// The dirty rectangle merely decides whether to present at all; what is passed on is the whole
// surface, or in windowed mode the whole clip area. With a clip area of columns 0 to 100, a change
// in columns 200 to 300 is not presented.
void Surface::Present(const Rect* dirty) {
    if (!display_ || !(Caps() & CapsPrimary))
        return;
    Rect area{0, 0, Width(), Height()};
    if (!display_->IsExclusive()) {
        // The desktop shows only what lies in the window.
        if (!clipper_)
            return;
        area = area.Intersect(clipper_->ClipRect());
        if (area.IsEmpty() || (dirty && dirty->Intersect(area).IsEmpty()))
            return;
    }
    display_->Present(*this, area);
}

} // namespace plat
