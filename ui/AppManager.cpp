/*
 * Messages posted through PostMessage wait in the queue until ProcessEvents hands each one to the
 * virtual HandleMessage, while packets update the observer id and open the gate that lets Render
 * count frames.
 */
#include "ui/AppManager.h"

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/FramePacketChunks.h"
#include "foundation/InputReceivers.h"
#include "foundation/RiffDataBuffer.h"
#include "foundation/ThreadQueue.h"

AppManager::AppManager(ScreenManager* screenManager)
    : screenManager(screenManager), threadQueue(new ThreadQueue(THREAD_APP)) {}

AppManager::~AppManager() { delete threadQueue; }

void AppManager::ProcessPacket(RiffDataBuffer* os) {
    // A packet without this chunk keeps the previous observer id, yet still counts as seen.
    if (os->FindFirstChunk(CHUNK_OBSERVER)) {
        os->BeginReadChunk(CHUNK_OBSERVER);
        os->Read(observerShipId);
        os->EndReadChunk();
    }
    packetSeen = true;
    packetsProcessed += 1;
}

void AppManager::ProcessEvents() {
    // The layers come at the first pass; the combat layer starts a game.
    if (!layersCreated) {
        // Set whatever the mode is, so a later change to combat mode posts no game start.
        layersCreated = true;
        if (TheApplicationSettings().GetApplicationMode() == APPLICATIONMODE_COMBAT) {
            InputReceivers::PostToSim(SIM_MSG_NEW_GAME, 0, 0, 0);
            InputReceivers::PostToSim(SIM_MSG_START_GAME, 0, 0, 0);
        }
    }
    while (threadQueue->HasEvents()) {
        ThreadMessageHeader* msg = threadQueue->GetEvent();
        // The message goes back to the queue right after this call, so an override must not keep
        // the reference.
        HandleMessage(*msg);
        messagesHandled += 1;
        threadQueue->ReleaseEvent(msg);
    }
}

void AppManager::Render(double) {
    if (!packetSeen)
        return;
    framesRendered += 1;
}

bool AppManager::IsDone() { return false; }

void AppManager::PostMessage(int type, intptr_t param1, int param2, int param3) {
    ASSERT(threadQueue);
    threadQueue->PostEvent(type, param1, param2, param3);
}
