#pragma once
// The application manager: the user interface that the render loop drives.
// It reads each frame packet into its scene, takes the messages other threads
// post to it, draws a frame at an interpolation factor between simulation
// cycles, and says when the player has asked to quit.
//
// Stand-in: the least the application shell needs (the message queue, the
// frame packets' observer, counts of what it was given, and in the Combat
// mode the game that the combat layer starts). It draws nothing and never
// asks to quit; the shell's ShellAppManager adds the system layer's keys and
// the frames. The user interface's issue replaces the body.
#include <cstdint>

#include "world/ObjId.h"

class RiffDataBuffer;
class ScreenManager;
class ThreadMessageHeader;
class ThreadQueue;

class AppManager {
public:
    explicit AppManager(ScreenManager* screenManager);
    virtual ~AppManager();
    AppManager(const AppManager&) = delete;
    AppManager& operator=(const AppManager&) = delete;

    virtual void ProcessPacket(RiffDataBuffer* os);
    virtual void ProcessEvents();
    virtual void Render(double interpolation);
    virtual bool IsDone();
    // Any thread.
    void PostMessage(int type, intptr_t param1, int param2, int param3);

    int PacketsProcessed() const { return packetsProcessed; }
    int FramesRendered() const { return framesRendered; }
    int MessagesHandled() const { return messagesHandled; }

protected:
    // Each message of the queue, as ProcessEvents takes it (before it is released).
    virtual void HandleMessage(const ThreadMessageHeader&) {}
    ScreenManager* GetScreenManager() const { return screenManager; }

private:
    ScreenManager* screenManager;
    ThreadQueue* threadQueue;
    ObjId observerShipId;
    bool packetSeen = false;
    bool layersCreated = false;
    int packetsProcessed = 0;
    int framesRendered = 0;
    int messagesHandled = 0;
};
