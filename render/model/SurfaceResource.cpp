#include "render/model/SurfaceResource.h"

#include <cstring>
#include <istream>

#include "foundation/AsyncLoader.h"
#include "foundation/Assert.h"
#include "foundation/ResourceTypes.h"
#include "foundation/Trace.h"
#include "platform/surface/Surface.h"
#include "platform/video/Display.h"
#include "render/model/M3DTexture.h"
#include "render/model/M3DTextureDX.h"
#include "render/projectors/Projector3DDX.h"

namespace {
uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
} // namespace

const char* CheckSurfaceResource(const uint8_t* bytes, size_t size, SurfaceHeader* out) {
    if (size < SurfaceHeader::SIZE) return "shorter than its header";
    if (Word(bytes) != SurfaceHeader::MAGIC) return "no 0xEEEEEEEE at its start";
    SurfaceHeader h{Word(bytes + 4), Word(bytes + 8), Word(bytes + 12)};
    if (h.sizeClass > 6) return "size class beyond 6";
    if (h.width != h.height || h.width < 4 || h.width > (256u >> h.sizeClass) || (h.width & (h.width - 1)))
        return "not a square of 4 to 256 pixels";
    if (size - SurfaceHeader::SIZE < size_t(h.width / 4) * (h.height / 4) * 8) return "fewer pixels than its size";
    if (out) *out = h;
    return nullptr;
}

CompressedSurfaceResource::CompressedSurfaceResource(M3DTexture* t) : AsyncRead(TEXTURE_RES, 0), texture(t) {}

CompressedSurfaceResource::~CompressedSurfaceResource() {
    // A read still queued or running must end before the buffer goes.
    if (AsyncIO::TheAsyncIO() && !AsyncIO::TheAsyncIO()->CancelRead(this)) WaitUntilDone();
    SetDestroying();
    ReleaseData();
}

void CompressedSurfaceResource::PrepareRead(unsigned size) {
    ReleaseData();
    buffer.assign(size, 0);
}

bool CompressedSurfaceResource::Read(std::istream& is, unsigned size) {
    if (buffer.size() != size) buffer.assign(size, 0);
    is.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(size));
    if (size_t(is.gcount()) != size) {
        Trace(TRACE_RENDERER, "Texture resource %d refused: short\n", index);
        buffer.clear();
        return false;
    }
    if (const char* why = CheckSurfaceResource(buffer.data(), buffer.size(), &header)) {
        Trace(TRACE_RENDERER, "Texture resource %d refused: %s\n", index, why);
        buffer.clear();
        return false;
    }
    texture->SetSizeClass(header.sizeClass);
    return true;
}

bool CompressedSurfaceResource::WaitForData() {
    if (!IsReadRequested()) Request();
    if (!IsDone()) WaitUntilDone();
    return !HasFailed() && !buffer.empty();
}

bool CompressedSurfaceResource::MakeSurface(const plat::PixelFormat& format, bool blocks) {
    Projector3DDX* p3ddx = TheProjector3DDX();
    ASSERT(p3ddx);
    plat::Display* dd = p3ddx->GetDDraw();
    if (!WaitForData()) return false;
    plat::SurfaceDesc ddsd;
    ddsd.caps = plat::CapsTexture | plat::CapsSystemMemory;
    ddsd.width = int(header.width);
    ddsd.height = int(header.height);
    ddsd.hasPixelFormat = true;
    ddsd.pixelFormat = format;
    if (surface) surface->Release();
    surface = nullptr;
    if (dd->CreateSurface(ddsd, &surface) != plat::Result::Ok) {
        surface = nullptr;
        return false;
    }
    plat::LockedBits bits;
    if (surface->Lock(&bits) != plat::Result::Ok) return false;
    const size_t rows = blocks ? size_t(std::max(1, bits.height / 4)) : size_t(bits.height);
    const size_t bytes = rows * size_t(bits.pitch);
    const bool fits = buffer.size() - SurfaceHeader::SIZE >= bytes;
    if (fits) std::memcpy(bits.bits, buffer.data() + SurfaceHeader::SIZE, bytes);
    surface->Unlock();
    buffer.clear();
    buffer.shrink_to_fit();
    if (!fits) {
        surface->Release();
        surface = nullptr;
        Trace(TRACE_RENDERER, "Texture resource %d refused: fewer pixels than its surface\n", index);
    }
    return fits;
}

bool CompressedSurfaceResource::BuildSurface() {
    const bool alpha = texture->GetFlags() & M3DTexture::FLAG_ALPHA;
    return MakeSurface(alpha ? M3DTextureDX::GetCompressedAlphaFormat() : M3DTextureDX::GetCompressedFormat(), true);
}

bool UncompressedSurfaceResource::BuildSurface() {
    const bool alpha = texture->GetFlags() & M3DTexture::FLAG_ALPHA;
    return MakeSurface(alpha ? M3DTextureDX::GetUncompressedAlphaFormat() : M3DTextureDX::GetUncompressedFormat(),
                       false);
}

void CompressedSurfaceResource::ReleaseData() {
    buffer.clear();
    if (surface) surface->Release();
    surface = nullptr;
}
