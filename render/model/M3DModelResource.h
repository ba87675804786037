#pragma once
// The one store of every model and texture the renderer draws with. The
// rendering lists address textures by their index in it.
#include <cstdint>
#include <memory>
#include <vector>

class M3DTexture;

class M3DModelResource {
public:
    M3DModelResource();
    virtual ~M3DModelResource();
    M3DModelResource(const M3DModelResource&) = delete;
    M3DModelResource& operator=(const M3DModelResource&) = delete;

    // The store takes the texture over; answers its index.
    uint32_t AddTexture(M3DTexture* texture);
    uint32_t GetTextureCount() const { return uint32_t(textures.size()); }
    M3DTexture* GetTextureByIndex(uint32_t index) const;
    // The model detail level setting as the store read it when it was made.
    int GetModelLevel() const { return modelLevel; }
    void SetModelLevel(int level) { modelLevel = level; }

private:
    std::vector<std::unique_ptr<M3DTexture>> textures;
    int modelLevel = 0;
};

// The store, or null while there is none.
M3DModelResource* ModelResource();
