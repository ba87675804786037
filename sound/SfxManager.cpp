#include "sound/SfxManager.h"

namespace {
Sfx2DManager* theSfx2DManager = nullptr;
}

void Sfx2DManager::Create() {
    Destroy();
    theSfx2DManager = new Sfx2DManager;
}

void Sfx2DManager::Destroy() {
    delete theSfx2DManager;
    theSfx2DManager = nullptr;
}

void Sfx2DManager::Adopt(Sfx2DManager* manager) {
    Destroy();
    theSfx2DManager = manager;
}

Sfx2DManager* GetSfx2DManager() { return theSfx2DManager; }
