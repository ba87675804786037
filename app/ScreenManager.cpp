#include "app/ScreenManager.h"

#include "app/FramePacketChunks.h"
#include "foundation/Assert.h"
#include "foundation/RiffDataBuffer.h"

ScreenManager* ScreenManager::screenManager = nullptr;

ScreenManager::ScreenManager(Projector2D* projector2D, Projector3D* projector3D)
    : projector2D(projector2D), projector3D(projector3D) {
    screenManager = this;
}

ScreenManager::~ScreenManager() {
    if (screenManager == this)
        screenManager = nullptr;
}

void ScreenManager::ReclaimFocus() {}

// The overlay keeps no state in the frame packets; no writer produces its chunk.
void ScreenManager::RestoreState(RiffDataBuffer& data) { data.FindFirstChunk(CHUNK_SCREEN_STATE); }

void ScreenManager::SetTabInt(int, int, const char*, int) {}

void ScreenManager::SetTabFloat(int, int, const char*, float) {}

ScreenManager* TheScreenManager() {
    ASSERT(ScreenManager::screenManager);
    return ScreenManager::screenManager;
}
