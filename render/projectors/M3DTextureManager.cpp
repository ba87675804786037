/*
 * Keeps the current texture manager in a file-local pointer that the base constructor sets and the
 * destructor clears; one accessor asserts that it is set, the other passes null through.
 */
#include "render/projectors/M3DTextureManager.h"

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"

int M3DTextureManager::textureDetail = 0;

namespace {
M3DTextureManager* textureManager = nullptr;
}

M3DTextureManager::M3DTextureManager() {
    // The detail names one of a texture's four levels: other values are clamped.
    const int level = TheApplicationSettings().GetTextureLevel();
    textureDetail = level < 0 ? 0 : level > 3 ? 3 : level;
    textureManager = this;
}

M3DTextureManager::~M3DTextureManager() {
    // A manager built later may have taken the pointer over, and destroying the earlier one must
    // not clear it.
    if (textureManager == this)
        textureManager = nullptr;
}

M3DTextureManager* TheTextureManager() {
    ASSERT(textureManager);
    return textureManager;
}

M3DTextureManager* ExistingTextureManager() { return textureManager; }
