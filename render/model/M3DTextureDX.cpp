/*
 * Brings texture levels from their resources to the device and binds them for drawing. MakeCurrent
 * drives the path: a reader supplies the data, CreateSystemSurface makes a system-memory surface,
 * MoveToVideoMemory borrows a slot and copies into it, and SetTexture binds the result. The
 * location array records how far each level has come and decides which steps are skipped. A step
 * that fails marks its level as refused, and from then on it is bound as no texture. The
 * compressed class owns its system surfaces, while the uncompressed one borrows those of its
 * readers, which is why the two release them differently.
 */
#include "render/model/M3DTextureDX.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "platform/surface/Surface.h"
#include "platform/video/Display.h"
#include "render/model/SurfaceResource.h"
#include "render/model/TextureFormatSearch.h"
#include "render/projectors/M3DTextureManagerDX.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DRenderState.h"

namespace {
struct Formats {
    bool done = false;
    plat::PixelFormat uncompressed, uncompressedAlpha, compressed, compressedAlpha;
};

// The search result is kept in one static object until ResetFormats clears done. The getters
// return references into it, so a later search changes what earlier references show.
Formats& TheFormats() {
    static Formats f;
    if (!f.done) {
        if (!FindTextureFormat(32, true, &f.uncompressedAlpha)) {
            const bool found = FindTextureFormat(16, true, &f.uncompressedAlpha);
            ASSERT_MSG(found, "FindTextureFormat(d3d, 16, true, &uncompressed_alpha_format)");
        }
        const bool found = FindTextureFormat(16, false, &f.uncompressed);
        ASSERT_MSG(found, "FindTextureFormat(d3d, 16, false, &uncompressed_format)");
        f.compressed = plat::Dxt1Format();
        // An alpha mask of 0x8000 leaves a single alpha bit, which DXT1 can carry; wider alpha
        // takes DXT3 with its four bits per pixel.
        f.compressedAlpha = f.uncompressedAlpha.alphaMask == 0x8000 ? plat::Dxt1Format() : plat::Dxt3Format();
        f.done = true;
    }
    return f;
}
} // namespace

const plat::PixelFormat& M3DTextureDX::GetUncompressedFormat() { return TheFormats().uncompressed; }
const plat::PixelFormat& M3DTextureDX::GetUncompressedAlphaFormat() { return TheFormats().uncompressedAlpha; }
const plat::PixelFormat& M3DTextureDX::GetCompressedFormat() { return TheFormats().compressed; }
const plat::PixelFormat& M3DTextureDX::GetCompressedAlphaFormat() { return TheFormats().compressedAlpha; }
void M3DTextureDX::ResetFormats() { TheFormats().done = false; }

M3DTextureDX::M3DTextureDX(uint32_t index, bool alpha) : M3DTexture(index) {
    if (alpha) {
        flags |= FLAG_ALPHA;
        const uint32_t mask = GetUncompressedAlphaFormat().alphaMask;
        // Picks the variant by the device's alpha mask. With resourceIndex 100 and mask 0xF000,
        // level 2 is read from 100 + 4 + 2 = 106. The offset is fixed here, so a later
        // ResetFormats does not move an existing texture to another variant.
        alphaResourceOffset = mask == 0xF000 ? 4 : mask == 0x8000 ? 8 : 0;
    }
}

M3DTextureDX::~M3DTextureDX() {
    for (int i = 0; i < LEVELS; ++i) {
        // The slot outlives its borrower, so its owner is cleared before this object goes. The
        // video surface came from the slot and is not released here.
        if (memorySlot[i]) memorySlot[i]->SetOwner(nullptr, 0);
        memorySlot[i] = nullptr;
        if (systemSurface[i]) systemSurface[i]->Release();
        systemSurface[i] = nullptr;
        compressed_surface[i].reset();
    }
}

// Runs before the base destructor, whose Release loop then finds null pointers and skips them.
M3DTextureDXUncompressed::~M3DTextureDXUncompressed() {
    // The system-memory surface is the reader's: released once, by the reader.
    for (int i = 0; i < LEVELS; ++i)
        if (systemSurface[i]) systemSurface[i] = nullptr;
}

// Size class and level add up to one index, so class 1 at level 2 has the same edge as class 0 at
// level 3.
uint32_t M3DTextureDX::LevelEdge(uint32_t level) const {
    const uint32_t c = sizeClass + level;
    return c < uint32_t(M3DTextureManagerDX::SIZE_CLASSES) ? uint32_t(M3DTextureManagerDX::slotSizes[c]) : 0;
}

// Returns false so that a failing step can return the call directly. The flag also limits the
// trace to one line per level, and nothing in this class clears it.
bool M3DTextureDX::Refuse(uint32_t level, const char* why) {
    if (!refused[level])
        Trace(TRACE_RENDERER, "Texture %u level %u drawn untextured: %s\n", resourceIndex, level, why);
    refused[level] = true;
    return false;
}

// Creates the readers of all four levels but starts no read; LoadFromDisk and ReadLevelNow do that
// for the level they need. They are made together, so the callers here test only one level's
// reader to know whether any exist.
void M3DTextureDX::RequestLoad() {
    for (uint32_t level = 0; level < LEVELS; ++level) {
        systemSurface[level] = nullptr;
        compressed_surface[level] = std::make_unique<CompressedSurfaceResource>(this);
        compressed_surface[level]->SetIndex(int(resourceIndex + alphaResourceOffset + level));
    }
}

void M3DTextureDXUncompressed::RequestLoad() {
    for (uint32_t level = 0; level < LEVELS; ++level) {
        systemSurface[level] = nullptr;
        compressed_surface[level] = std::make_unique<UncompressedSurfaceResource>(this);
        compressed_surface[level]->SetIndex(int(resourceIndex + alphaResourceOffset + level));
    }
}

void M3DTextureDX::LoadFromDisk(uint32_t level) {
    ASSERT(level < LEVELS);
    ASSERT(location[level] == m3dtDisk);
    if (!compressed_surface[level]) RequestLoad();
    // Nothing waits here. A requested level skips ReadLevelNow in MakeCurrent, and BuildSurface
    // waits for the read if it is still unfinished.
    location[level] = m3dtRequested;
    if (!compressed_surface[level]->IsReadRequested()) compressed_surface[level]->Request();
}

// The blocking counterpart of LoadFromDisk: it joins a read already under way or starts one, and
// leaves the location to the later steps.
bool M3DTextureDX::ReadLevelNow(uint32_t level) {
    if (!compressed_surface[level]) RequestLoad();
    CompressedSurfaceResource* r = compressed_surface[level].get();
    if (!r->IsReadRequested() && !r->IsDone()) r->Request();
    if (!r->IsDone()) r->WaitUntilDone();
    return !r->HasFailed();
}

bool M3DTextureDX::CreateSystemSurface(uint32_t level) {
    if (systemSurface[level]) return true;
    if (!compressed_surface[level]) RequestLoad();
    CompressedSurfaceResource* r = compressed_surface[level].get();
    if (!r->BuildSurface()) return Refuse(level, "its resource does not read");
    // LevelEdge depends on the size class that the reader copied from the header into the texture,
    // so this check must come after BuildSurface.
    if (r->GetHeader().width != LevelEdge(level)) return Refuse(level, "its size is not the level's");
    Projector3DDX* p3ddx = TheProjector3DDX();
    ASSERT(p3ddx);
    plat::SurfaceDesc ddsd;
    ddsd.caps = plat::CapsTexture | plat::CapsSystemMemory;
    ddsd.width = ddsd.height = int(LevelEdge(level));
    ddsd.hasPixelFormat = true;
    ddsd.pixelFormat = (flags & FLAG_ALPHA) ? GetUncompressedAlphaFormat() : GetUncompressedFormat();
    plat::Surface* s = nullptr;
    if (p3ddx->GetDDraw()->CreateSurface(ddsd, &s) != plat::Result::Ok)
        Assert(__FILE__, __LINE__, "dd->CreateSurface(&ddsd, &pddsSystemMemorySurface[level], NULL)", nullptr, true);
    // The reader's surface holds DXT blocks and the new one plain pixels, so this blit is the
    // decompression. The new surface is this texture's own and needs its own Release.
    if (s->Blt(nullptr, r->GetSurface(), nullptr, 0) != plat::Result::Ok)
        Assert(__FILE__, __LINE__,
               "pddsSystemMemorySurface[level]->Blt(0,compressed_surface[level]->GetSurface(),0,DDBLT_WAIT,NULL)",
               nullptr, true);
    systemSurface[level] = s;
    location[level] = m3dtSystemMemory;
    return true;
}

bool M3DTextureDXUncompressed::CreateSystemSurface(uint32_t level) {
    // ReleaseSystemSurfaces in this class resets only the location and keeps the pointer, so a
    // surface found here has its location put back.
    if (systemSurface[level]) {
        location[level] = m3dtSystemMemory;
        return true;
    }
    if (!compressed_surface[level]) RequestLoad();
    CompressedSurfaceResource* r = compressed_surface[level].get();
    if (!r->BuildSurface()) return Refuse(level, "its resource does not read");
    if (r->GetHeader().width != LevelEdge(level)) return Refuse(level, "its size is not the level's");
    // Borrowed without a copy, since the pixels are already in the texture format. It stays valid
    // only until the reader releases its data.
    systemSurface[level] = r->GetSurface();
    location[level] = m3dtSystemMemory;
    return true;
}

// Needs a finished system surface, because CopyToVideoMemory asserts one. The slot is chosen by
// the same sum as LevelEdge, so its size matches the level: class 1 at level 1 asks for slot size
// 2.
bool M3DTextureDX::MoveToVideoMemory(uint32_t level) {
    ASSERT(videoSurface[level] == nullptr);
    MemorySlotEntry* slot = TheTextureManagerDX()->GetSlot(sizeClass + level, flags);
    if (!slot) return Refuse(level, "no slot of its size");
    videoSurface[level] = slot->GetSurface();
    memorySlot[level] = slot;
    CopyToVideoMemory(level);
    slot->SetOwner(this, level);
    location[level] = m3dtVideoMemory;
    return true;
}

void M3DTextureDX::CopyToVideoMemory(uint32_t level) {
    ASSERT(systemSurface[level]);
    const int edge = int(LevelEdge(level));
    const plat::Rect src{0, 0, edge, edge};
    // Blt converts when the slot's format differs from the level's (a 1-5-5-5 alpha slot).
    if (videoSurface[level]->Blt(nullptr, systemSurface[level], &src, 0) != plat::Result::Ok)
        Assert(__FILE__, __LINE__,
               "pddsVideoMemorySurface[level]->BltFast(0,0,pddsSystemMemorySurface[level],&rect,"
               "DDBLTFAST_WAIT|DDBLTFAST_NOCOLORKEY)",
               nullptr, true);
}

bool M3DTextureDX::MoveToSystemMemory(uint32_t level) {
    if (level >= LEVELS || !videoSurface[level]) return false;
    // Drawing still pending may use this level, so it is flushed before the slot is given up.
    if (Projector3DDX* p3ddx = TheProjector3DDX()) p3ddx->FlushRendering();
    videoSurface[level] = nullptr;
    if (memorySlot[level]) {
        // Only an ownership this texture still holds is cleared; a slot already passed to another
        // texture keeps its new owner.
        if (memorySlot[level]->GetOwner() == this) memorySlot[level]->SetOwner(nullptr, 0);
        memorySlot[level] = nullptr;
    }
    location[level] = m3dtSystemMemory;
    return true;
}

// Levels should have left video memory first: the video surface and slot are not touched here, and
// MoveToVideoMemory asserts that no video surface is set. The reader objects stay and lose only
// their data.
bool M3DTextureDX::MoveToDisk() {
    for (uint32_t i = 0; i < LEVELS; ++i) {
        if (systemSurface[i]) systemSurface[i]->Release();
        systemSurface[i] = nullptr;
        if (compressed_surface[i]) compressed_surface[i]->ReleaseData();
        location[i] = m3dtDisk;
    }
    return true;
}

bool M3DTextureDXUncompressed::MoveToDisk() {
    for (uint32_t i = 0; i < LEVELS; ++i) {
        systemSurface[i] = nullptr; // the reader's, released with its data
        if (compressed_surface[i]) compressed_surface[i]->ReleaseData();
        location[i] = m3dtDisk;
    }
    return true;
}

void M3DTextureDX::ReleaseSystemSurfaces() {
    for (uint32_t i = 0; i < LEVELS; ++i) {
        if (systemSurface[i]) systemSurface[i]->Release();
        systemSurface[i] = nullptr;
        location[i] = m3dtRequested;
    }
}

void M3DTextureDXUncompressed::ReleaseSystemSurfaces() {
    // The pointers stay because the surfaces belong to the readers; CreateSystemSurface picks them
    // up again.
    for (uint32_t i = 0; i < LEVELS; ++i) location[i] = m3dtRequested;
}

bool M3DTextureDX::MakeCurrent(uint32_t level) {
    Projector3DDX* p3ddx = TheProjector3DDX();
    ASSERT(p3ddx);
    plat::Device3D* pD3DDevice = p3ddx->GetD3DDevice();
    ASSERT(pD3DDevice);
    // A level already in video memory goes straight to binding. Each failing step below ends in
    // Refuse, so a failed level is not tried again on the next draw.
    if (!refused[level] && location[level] != m3dtVideoMemory) {
        bool ok = true;
        if (location[level] == m3dtDisk) ok = ReadLevelNow(level);
        if (ok) ok = CreateSystemSurface(level);
        else Refuse(level, "its resource does not read");
        if (ok) ok = MoveToVideoMemory(level);
    }
    // A refused level draws untextured rather than ending the game.
    plat::Surface* t = refused[level] ? nullptr : videoSurface[level];
    if (pD3DDevice->SetTexture(0, t) != plat::Result::Ok)
        Assert(__FILE__, __LINE__, "pD3DDevice->SetTexture(0,texture[level]) == 0", nullptr, true);
    return true;
}

bool M3DTextureDX::Apply(uint32_t level) {
    // Detail raises the level first, then the last level caps it: with detail 1, level 0 becomes 1
    // and level 7 becomes 3.
    level = std::min<uint32_t>(std::max<uint32_t>(level, uint32_t(M3DTextureManager::GetTextureDetail())), LEVELS - 1);
    MakeCurrent(level);
    M3DRenderState::ModifyTop((flags & FLAG_ADDITIVE) ? RS_EN_ADDITIVE_BLENDING : 0u, RS_EN_ADDITIVE_BLENDING);
    return true;
}

bool M3DTextureDX::ApplyExact(uint32_t level) {
    // The level is not clamped here, so the caller must pass one in range.
    ASSERT(level < LEVELS);
    return MakeCurrent(level);
}

M3DTexture* RendererAbstractFactory::CreateTexture(uint32_t resourceIndex, bool alpha) {
    M3DTexture* t = SelectedRenderer() == 1 ? new M3DTextureDX(resourceIndex, alpha) : nullptr;
    ASSERT(t);
    return t;
}

M3DTexture* RendererAbstractFactory::CreateUncompressedTexture(uint32_t resourceIndex, bool alpha) {
    M3DTexture* t = SelectedRenderer() == 1 ? new M3DTextureDXUncompressed(resourceIndex, alpha) : nullptr;
    ASSERT(t);
    return t;
}
