#pragma once
// The device's texture manager: at start it fills video memory with square
// texture slots in seven size classes (256 down to 4 pixels), each class with
// a list of opaque slots and a list of alpha slots, in allocation sweeps until
// the display's video-memory budget is spent or fifteen sweeps are done. A
// texture level borrows a slot of its class; a list is used round: free slots
// first, then the slot handed out longest ago, whose level goes back to
// system memory.
#include <list>
#include <memory>

#include "platform/surface/PixelFormat.h"
#include "render/projectors/M3DTextureManager.h"

namespace plat {
class Surface;
}
class M3DTexture;

class MemorySlotEntry {
public:
    MemorySlotEntry() = default;
    // Releases the surface; an occupying level goes back to system memory.
    ~MemorySlotEntry();
    MemorySlotEntry(const MemorySlotEntry&) = delete;
    MemorySlotEntry& operator=(const MemorySlotEntry&) = delete;

    void SetOwner(M3DTexture* t, uint32_t level) {
        texture = t;
        texture_level = level;
    }
    M3DTexture* GetOwner() const { return texture; }
    uint32_t GetOwnerLevel() const { return texture_level; }
    plat::Surface* GetSurface() const { return surface; }
    // The device takes textures as surfaces: the slot's texture interface is its surface.
    plat::Surface* GetTextureInterface() const { return surface; }

    plat::Surface* surface = nullptr;

private:
    M3DTexture* texture = nullptr;
    uint32_t texture_level = 0;
};

class M3DTextureManagerDX : public M3DTextureManager {
public:
    static constexpr int SIZE_CLASSES = 7;
    static constexpr int slotSizes[SIZE_CLASSES] = {256, 128, 64, 32, 16, 8, 4};
    static constexpr int opaqueSlotCounts[SIZE_CLASSES] = {2, 18, 18, 4, 2, 2, 2};
    static constexpr int alphaSlotCounts[SIZE_CLASSES] = {1, 1, 4, 1, 1, 1, 1};
    static constexpr int maxAllocationSweeps = 15;
    static constexpr int minAllocationSweeps = 2;

    M3DTextureManagerDX();
    ~M3DTextureManagerDX() override;

    bool Allocate() override;
    void Deallocate() override;
    void RestoreTextures() override;
    void ResetStatistics() override;
    unsigned GetSwapCount(unsigned sizeClass) const override;
    unsigned GetAlphaSwapCount(unsigned sizeClass) const override;

    // The slot for a texture level of the size class; bit 0 of `flags` picks
    // the alpha list. Null (traced) when the class has no slots.
    MemorySlotEntry* GetSlot(uint32_t sizeClass, uint8_t flags);
    void TouchSlot(MemorySlotEntry* slot, uint32_t sizeClass, uint8_t flags);

    size_t GetSlotCount(uint32_t sizeClass, bool alpha) const;
    const plat::PixelFormat& GetTextureFormat() const { return ddpf_texture; }
    const plat::PixelFormat& GetAlphaTextureFormat() const { return ddpf_alpha_texture; }

    // Registers this manager as the renderer factory's texture manager.
    static void Register();

private:
    using SlotList = std::list<std::unique_ptr<MemorySlotEntry>>;
    SlotList& List(uint32_t sizeClass, uint8_t flags) {
        return (flags & 1) ? AlphaMemorySlots[sizeClass] : MemorySlots[sizeClass];
    }
    bool CreateSlot(int sizeClass, bool alpha);

    unsigned swaps[SIZE_CLASSES] = {};
    unsigned alphaSwaps[SIZE_CLASSES] = {};
    SlotList MemorySlots[SIZE_CLASSES];
    SlotList AlphaMemorySlots[SIZE_CLASSES];
    plat::PixelFormat ddpf_texture, ddpf_alpha_texture, ddpf_alpha1_texture;
    // Allocation state of the sweep running now.
    bool failed = false;
    bool anyFailure = false;
    int sweeps = 0;
};

M3DTextureManagerDX* TheTextureManagerDX();
