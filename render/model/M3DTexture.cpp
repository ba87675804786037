/*
 * Stores and hands back the per-list, per-level entries with asserted bounds, plus a tool's file
 * names; the entries are plain pointers, so clearing them frees nothing.
 */
#include "render/model/M3DTexture.h"

#include "foundation/Assert.h"

UsedTexture* M3DTexture::GetUsedTexture(int list, uint32_t level) const {
    ASSERT(list >= 0 && list < LISTS && level < LEVELS);
    return usedTextures[list][level];
}

void M3DTexture::SetUsedTexture(int list, uint32_t level, UsedTexture* entry) {
    ASSERT(list >= 0 && list < LISTS && level < LEVELS);
    usedTextures[list][level] = entry;
}

void M3DTexture::ClearUsedTextures() {
    for (auto& list : usedTextures)
        for (UsedTexture*& entry : list) entry = nullptr;
}

M3DTexture::~M3DTexture() { ClearUsedTextures(); }

const char* M3DTexture::SetFileName(const char* name) {
    ASSERT(name);
    fileName = name;
    return fileName.c_str();
}

const char* M3DTexture::SetAlphaFileName(const char* name) {
    ASSERT(name);
    alphaFileName = name;
    return alphaFileName.c_str();
}

void LevelOneFileName(std::string& name) {
    // "hull0.bmp" has 9 characters, so index 9 - 5 = 4 is the '0' that becomes '1'.
    if (name.size() >= 5) name[name.size() - 5] = '1';
}
