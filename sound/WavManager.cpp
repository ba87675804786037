#include "sound/WavManager.h"

#include "foundation/ApplicationSettings.h"
#include "foundation/Trace.h"
#include "sound/WavManagerDS.h"

namespace {
WavManager* theWavManager = nullptr;
// Shared by both kinds and every instance of the program's life: a
// re-created manager goes on from the last id.
uint16_t idCounter = 0;
} // namespace

void WavManager::Create(bool forceNull) {
    if (theWavManager) {
        Trace(0, "Re-creating WavManager Singleton object\n");
        Destroy();
    }
    if (forceNull || !TheApplicationSettings().GetWavManager())
        theWavManager = new WavManagerNull;
    else
        theWavManager = new WavManagerDS;
}

void WavManager::Destroy() {
    delete theWavManager;
    theWavManager = nullptr;
}

void WavManager::Adopt(WavManager* manager) {
    Destroy();
    theWavManager = manager;
}

WavManager* WavManager::Instance() { return theWavManager; }

WavManager& TheWavManager() { return *theWavManager; }

void WavManager::NextID(WavID& id) {
    // A program that plays unattended for hours makes more than 65535 waves;
    // after the wrap 0 would be handed out, which is the null handle.
    idCounter += 1;
    if (idCounter == 0) idCounter = 1;
    id = WavID(idCounter);
}

uint16_t WavManager::IdCounter() { return idCounter; }
void WavManager::SetIdCounter(uint16_t value) { idCounter = value; }

WavID WavManagerNull::CreateWav(const std::string&, bool, bool) {
    WavID id;
    NextID(id);
    return id;
}

WavID WavManagerNull::CreateStreamingWav(const std::string&) {
    WavID id;
    NextID(id);
    return id;
}
