/*
 * Turns one level's resource bytes into a system-memory surface in two stages. Read fills and
 * checks the buffer and passes the size class to the texture; BuildSurface later waits for that,
 * creates a surface and copies the pixels in. The buffer is emptied after the copy, so the pixels
 * then live only in the surface, which the reader owns until ReleaseData.
 */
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

CompressedSurfaceResource::CompressedSurfaceResource(M3DTexture* t) : M3DResource(TEXTURE_RES, 0), texture(t) {}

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
    // The header member is written only when the check passes, so a refused resource leaves it as
    // it was.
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
    // An empty buffer counts as failure too, which covers data already released or used up by an
    // earlier build.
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
    // A locked block surface has one pitch per row of 4 by 4 blocks, so a height of 64 gives 16
    // rows; plain pixels give 64.
    const size_t rows = blocks ? size_t(std::max(1, bits.height / 4)) : size_t(bits.height);
    const size_t bytes = rows * size_t(bits.pitch);
    // The header check guarantees only DXT1's amount. A 64 by 64 level passes it with 2048 bytes,
    // yet DXT3 needs 4096 and 16-bit pixels need 8192, so the real surface size is tested before
    // copying.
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
    // The alpha flag must select the same kind of format that the texture used to choose its
    // resource variant, or the bytes would be misread.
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
