#include "ui/AppManager.h"

#include "app/FramePacketChunks.h"
#include "foundation/Assert.h"
#include "foundation/RiffDataBuffer.h"
#include "foundation/ThreadQueue.h"

AppManager::AppManager(ScreenManager* screenManager)
    : screenManager(screenManager), threadQueue(new ThreadQueue(THREAD_APP)) {}

AppManager::~AppManager() { delete threadQueue; }

void AppManager::ProcessPacket(RiffDataBuffer* os) {
    if (os->FindFirstChunk(CHUNK_OBSERVER)) {
        os->BeginReadChunk(CHUNK_OBSERVER);
        os->Read(observerShipId);
        os->EndReadChunk();
    }
    packetSeen = true;
    packetsProcessed += 1;
}

void AppManager::ProcessEvents() {
    while (threadQueue->HasEvents()) {
        ThreadMessageHeader* msg = threadQueue->GetEvent();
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
