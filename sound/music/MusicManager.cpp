#include "sound/music/MusicManager.h"

namespace {
MusicManager* theMusicManager = nullptr;
MusicAI* theMusicAI = nullptr;
}

void MusicManager::Create() {
    Destroy();
    theMusicManager = new MusicManager;
}

void MusicManager::Destroy() {
    delete theMusicManager;
    theMusicManager = nullptr;
}

void MusicAI::Create() {
    Destroy();
    theMusicAI = new MusicAI;
}

void MusicAI::Destroy() {
    delete theMusicAI;
    theMusicAI = nullptr;
}

MusicManager* TheMusicManager() { return theMusicManager; }
MusicAI* TheMusicAI() { return theMusicAI; }
