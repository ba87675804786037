#pragma once
// The reader of one texture level's resource: a 16-byte header (magic
// 0xEEEEEEEE, the texture's size class, width, height) and the pixels, DXT
// blocks (compressed) or rows in the texture format (uncompressed). The
// loader thread reads the bytes; the main thread builds a system-memory
// surface from them. A resource whose header or size does not fit is refused
// with a trace line, and its level is drawn untextured.
#include <cstdint>
#include <vector>

#include "foundation/M3DResource.h"
#include "platform/surface/PixelFormat.h"

namespace plat {
class Surface;
}
class M3DTexture;

struct SurfaceHeader {
    static constexpr uint32_t MAGIC = 0xEEEEEEEE;
    static constexpr uint32_t SIZE = 16;
    uint32_t sizeClass = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// Checks a resource's bytes: the header's values and at least the pixels a
// DXT1 level of that size needs. Null when they fit, else what is wrong.
const char* CheckSurfaceResource(const uint8_t* bytes, size_t size, SurfaceHeader* out);

class CompressedSurfaceResource : public M3DResource {
public:
    explicit CompressedSurfaceResource(M3DTexture* texture);
    ~CompressedSurfaceResource() override;

    bool Read(std::istream& is, unsigned size) override;
    void PrepareRead(unsigned size) override;
    // Main thread: waits for the read, then makes the surface. False when the
    // resource was refused or its pixels do not fill the surface.
    virtual bool BuildSurface();

    plat::Surface* GetSurface() const { return surface; }
    void SetSurface(plat::Surface* s) { surface = s; }
    const SurfaceHeader& GetHeader() const { return header; }
    // Frees the bytes and releases the surface.
    void ReleaseData();

protected:
    bool WaitForData();
    bool MakeSurface(const plat::PixelFormat& format, bool blocks);

    plat::Surface* surface = nullptr;
    M3DTexture* texture;
    std::vector<uint8_t> buffer;
    SurfaceHeader header;
};

class UncompressedSurfaceResource : public CompressedSurfaceResource {
public:
    using CompressedSurfaceResource::CompressedSurfaceResource;
    bool BuildSurface() override;
};
