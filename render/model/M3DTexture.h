#pragma once
// What the rendering lists need of a texture: its flag byte (bit 0 or bit 1:
// drawn blended) and, per rendering-list number and level, the used-texture
// entry that stands for it in the list being built. Loading, levels and video
// memory belong to the device textures built on this class.
#include <cstdint>

class UsedTexture;

class M3DTexture {
public:
    static constexpr int LEVELS = 4;
    static constexpr int LISTS = 6;
    static constexpr uint8_t FLAG_ALPHA = 0x1, FLAG_ADDITIVE = 0x2;

    M3DTexture() = default;
    virtual ~M3DTexture() = default;
    M3DTexture(const M3DTexture&) = delete;
    M3DTexture& operator=(const M3DTexture&) = delete;

    // Makes the level current on texture stage 0.
    virtual bool Apply(uint32_t level) = 0;

    uint8_t& GetFlags() { return flags; }
    bool IsBlended() const { return (flags & (FLAG_ALPHA | FLAG_ADDITIVE)) != 0; }
    UsedTexture* GetUsedTexture(int list, uint32_t level) const;
    void SetUsedTexture(int list, uint32_t level, UsedTexture* entry);
    // Forgets the entries of every list and level.
    void ClearUsedTextures();

protected:
    uint8_t flags = 0;
    UsedTexture* usedTextures[LISTS][LEVELS] = {};
};
