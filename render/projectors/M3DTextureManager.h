#pragma once
// The texture manager's interface: it owns all video memory that textures
// use. One manager exists, created by the renderer factory at start-up and
// reached through TheTextureManager.

class M3DTextureManager {
public:
    // Reads the texture detail level from the `TextureLevel` setting and
    // makes this the manager TheTextureManager answers.
    M3DTextureManager();
    virtual ~M3DTextureManager();

    // Fills video memory with texture slots; false when too few fit.
    virtual bool Allocate() = 0;
    // Deletes every slot; resident texture levels go back to system memory.
    virtual void Deallocate() = 0;
    // After lost surfaces were restored: copies resident levels back.
    virtual void RestoreTextures() = 0;
    virtual void ResetStatistics() {}
    // Slots of a size class (0 is 256 pixels) taken from a texture level since
    // the last ResetStatistics, opaque and alpha; the debug overlay shows them.
    virtual unsigned GetSwapCount(unsigned sizeClass) const { return (void)sizeClass, 0; }
    virtual unsigned GetAlphaSwapCount(unsigned sizeClass) const { return (void)sizeClass, 0; }

    static int GetTextureDetail() { return textureDetail; }

protected:
    // The lowest texture level drawn, and the shift of the slot distribution.
    static int textureDetail;
};

M3DTextureManager* TheTextureManager();
// The texture manager, or null while the renderer has none.
M3DTextureManager* ExistingTextureManager();
