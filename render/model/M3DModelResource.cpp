#include "render/model/M3DModelResource.h"

#include "foundation/Assert.h"
#include "render/model/M3DTexture.h"

namespace {
M3DModelResource* instance = nullptr;
}

M3DModelResource::M3DModelResource() { instance = this; }

M3DModelResource::~M3DModelResource() {
    // A store that is gone is no longer handed out.
    if (instance == this) instance = nullptr;
}

uint32_t M3DModelResource::AddTexture(M3DTexture* texture) {
    ASSERT(texture);
    textures.emplace_back(texture);
    return uint32_t(textures.size() - 1);
}

M3DTexture* M3DModelResource::GetTextureByIndex(uint32_t index) const {
    ASSERT(index < textures.size());
    return textures[index].get();
}

M3DModelResource* ModelResource() { return instance; }
