#pragma once
// The device's textures. A compressed texture reads DXT levels and lets the
// surface blit decompress them into system memory; an uncompressed one reads
// levels already in the texture format. A transparent texture has twelve
// resource entries, three variants of four levels, and reads the variant that
// matches the device's alpha format.
#include <memory>

#include "platform/surface/PixelFormat.h"
#include "render/model/M3DTexture.h"

namespace plat {
class Surface;
}
class CompressedSurfaceResource;
class MemorySlotEntry;

class M3DTextureDX : public M3DTexture {
public:
    M3DTextureDX(uint32_t resourceIndex, bool alpha);
    ~M3DTextureDX() override;

    bool Apply(uint32_t level) override;
    bool ApplyExact(uint32_t level) override;
    bool MoveToVideoMemory(uint32_t level) override;
    bool MoveToSystemMemory(uint32_t level) override;
    bool MoveToDisk() override;
    void LoadFromDisk(uint32_t level) override;
    void CopyToVideoMemory(uint32_t level) override;

    virtual void ReleaseSystemSurfaces();
    // False when the level's resource was refused.
    virtual bool CreateSystemSurface(uint32_t level);
    virtual void RequestLoad();

    uint32_t GetAlphaResourceOffset() const { return alphaResourceOffset; }
    plat::Surface* GetSystemSurface(uint32_t level) const { return systemSurface[level]; }
    plat::Surface* GetVideoSurface(uint32_t level) const { return videoSurface[level]; }
    // Whether the level's resource could not be used (it is drawn untextured).
    bool IsRefused(uint32_t level) const { return refused[level]; }

    static const plat::PixelFormat& GetUncompressedFormat();
    static const plat::PixelFormat& GetUncompressedAlphaFormat();
    static const plat::PixelFormat& GetCompressedFormat();
    static const plat::PixelFormat& GetCompressedAlphaFormat();
    // Forgets the formats (the device changed, or a test offers others).
    static void ResetFormats();
    // Edge of a level's square, 0 when the size class and level do not name one.
    uint32_t LevelEdge(uint32_t level) const;

protected:
    bool ReadLevelNow(uint32_t level);
    bool MakeCurrent(uint32_t level);
    bool Refuse(uint32_t level, const char* why);

    std::unique_ptr<CompressedSurfaceResource> compressed_surface[LEVELS];
    plat::Surface* systemSurface[LEVELS] = {};
    plat::Surface* videoSurface[LEVELS] = {};
    MemorySlotEntry* memorySlot[LEVELS] = {};
    bool refused[LEVELS] = {};
    uint32_t alphaResourceOffset = 0;
};

class M3DTextureDXUncompressed : public M3DTextureDX {
public:
    M3DTextureDXUncompressed(uint32_t resourceIndex, bool alpha) : M3DTextureDX(resourceIndex, alpha) {}
    ~M3DTextureDXUncompressed() override;

    void ReleaseSystemSurfaces() override;
    bool CreateSystemSurface(uint32_t level) override;
    void RequestLoad() override;
    bool MoveToDisk() override;
};
