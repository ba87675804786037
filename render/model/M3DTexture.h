#pragma once
// A texture: one square image in four levels of detail (0 the largest). Each
// level moves on its own between the disk, a request for its data, a
// system-memory surface and a video-memory slot lent by the texture manager;
// drawing code only calls Apply with the level it wants.
//
// The rendering lists keep, per list number and level, the used-texture entry
// that stands for the texture in the list being built.
#include <cstdint>
#include <string>

class UsedTexture;

enum M3DTextureLocation : uint32_t {
    m3dtVideoMemory = 0,
    m3dtSystemMemory = 1,
    m3dtRequested = 2,
    m3dtDisk = 3,
};

class M3DTexture {
public:
    static constexpr int LEVELS = 4;
    static constexpr int LISTS = 6;
    static constexpr uint8_t FLAG_ALPHA = 0x1, FLAG_ADDITIVE = 0x2;

    explicit M3DTexture(uint32_t resourceIndex = 0) : resourceIndex(resourceIndex) {}
    virtual ~M3DTexture();
    M3DTexture(const M3DTexture&) = delete;
    M3DTexture& operator=(const M3DTexture&) = delete;

    // Makes the level (raised to the texture detail) current on stage 0 and
    // sets the additive bit of the render state.
    virtual bool Apply(uint32_t level) = 0;
    // The level itself, the render state untouched.
    virtual bool ApplyExact(uint32_t level) { return Apply(level); }
    virtual bool MoveToVideoMemory(uint32_t) { return true; }
    virtual bool MoveToSystemMemory(uint32_t) { return false; }
    virtual bool MoveToDisk() { return true; }
    // Starts reading a level that is on disk.
    virtual void LoadFromDisk(uint32_t) {}
    virtual void CopyToVideoMemory(uint32_t) {}

    uint8_t& GetFlags() { return flags; }
    uint8_t GetFlags() const { return flags; }
    bool IsBlended() const { return (flags & (FLAG_ALPHA | FLAG_ADDITIVE)) != 0; }
    // Where a level is; levels outside 0..3 are on disk.
    M3DTextureLocation GetLocation(uint32_t level) const {
        return level < LEVELS ? location[level] : m3dtDisk;
    }
    uint32_t GetSizeClass() const { return sizeClass; }
    void SetSizeClass(uint32_t c) { sizeClass = c; }
    uint32_t GetResourceIndex() const { return resourceIndex; }

    // Names a tool may keep with a texture; the game keeps none.
    const char* SetFileName(const char* name);
    const char* SetAlphaFileName(const char* name);
    const std::string& GetFileName() const { return fileName; }
    const std::string& GetAlphaFileName() const { return alphaFileName; }

    UsedTexture* GetUsedTexture(int list, uint32_t level) const;
    void SetUsedTexture(int list, uint32_t level, UsedTexture* entry);
    // Forgets the entries of every list and level.
    void ClearUsedTextures();

protected:
    uint32_t sizeClass = 0;
    M3DTextureLocation location[LEVELS] = {m3dtDisk, m3dtDisk, m3dtDisk, m3dtDisk};
    UsedTexture* usedTextures[LISTS][LEVELS] = {};
    uint32_t resourceIndex = 0;
    uint8_t flags = 0;
    std::string fileName, alphaFileName;
};

// Turns a texture's file name into its level-one name: the last character
// before a four-character extension becomes '1' ("hull0.bmp" -> "hull1.bmp").
// A name too short to have one is left as it is.
void LevelOneFileName(std::string& name);
