#include "sound/WavManager.h"

namespace {
WavManager* theWavManager = nullptr;
}

void WavManager::Create(bool) {
    Destroy();
    theWavManager = new WavManager;
}

void WavManager::Destroy() {
    delete theWavManager;
    theWavManager = nullptr;
}

bool WavManager::Init(plat::Window*) { return true; }

void WavManager::UpdateStreams() {}

WavManager* TheWavManager() { return theWavManager; }
