#pragma once
// The application object and owner of the main (render) thread. It does the
// start-up (settings dialog decision, desktop check, main window), then runs
// its own render loop: it creates the renderer, the loader, the debug screen
// manager and the application manager, starts the simulation thread, and then,
// frame after frame, takes the frame packets the simulation hands over, gives
// them to the application manager, draws with an interpolation factor between
// simulation cycles and pumps the window's messages. It is also the recovery
// point to which every assertion returns before the program shuts down in order.
#include <atomic>
#include <cstdint>

#include "app/BufferManager.h"

class AppManager;
class ScreenOverlay;
class ApplicationSettings;
class AsyncIO;
class M3DModelResource;
class M3DTextureManager;
class FramePacing;
class MeridaneWin;
class Projector2D;
class Projector3D;
class ScreenManager;
class SplashWnd;

class MeridaneApp {
public:
    // The reciprocal of the cycle length, for interpolation.
    static constexpr double CYCLE_RECIPROCAL = 1.0 / 62.0;
    // What Run answers after an assertion took the program down in order
    // (an assertion with nowhere to go ends the process with -1 instead).
    static constexpr int kExitAfterAssertion = 1;

    // One application object exists at a time; it registers the calling
    // thread as the application's thread.
    MeridaneApp();
    virtual ~MeridaneApp();
    MeridaneApp(const MeridaneApp&) = delete;
    MeridaneApp& operator=(const MeridaneApp&) = delete;

    // False ends the program before it ran.
    bool InitInstance();
    // The render loop and the ordered shutdown; returns the exit code.
    int Run();
    int ExitInstance();

    // Any thread: a message for the application manager's queue.
    static void PostMessage(int type, intptr_t param1, int param2, int param3);
    static void SetActive(bool active);
    static void SetInterpolation(bool on) { interpolationOn = on; }
    static bool IsShuttingDownAfterAssert() { return shuttingDownAfterAssert; }
    // Closing the window or a termination signal: the render loop ends at its
    // next pass and the program shuts down in order. Safe in a signal handler.
    static void RequestFinish() { finishRequested = true; }
    static bool IsFinishRequested() { return finishRequested; }

    void OnMainWindowCreate() {}
    void OnWindowDestroy();

    // One pass of the render loop; true when the loop is to end.
    bool RenderPass(FramePacing& pacing);

    static AppManager* appManager;
    static ScreenOverlay* screenOverlay;
    static ScreenManager* screenManager;
    static MeridaneWin* mainWindow;
    // The splash window while it is shown; HideSplash takes it away.
    static SplashWnd* splashWindow;
    static void HideSplash();
    static BufferManager frameBuffers;

    // What the render loop did, for its closing line and tests.
    int PacketsProcessed() const { return packetsProcessed; }
    int FramesDrawn() const { return framesDrawn; }

protected:
    // Run's steps that need the machine's devices, overridden by tests that
    // run the loop without a renderer, a loader or input devices.
    virtual void CreateRenderer();
    virtual void CreateManagers();
    virtual void StartInputThread();
    virtual void StopInputThread();
    // Whether the settings dialog ends with OK.
    virtual bool RunSettingsDialog();
    virtual bool ControlKeyHeld();

private:
    void PlayTheMeleeWithoutADisplay(ApplicationSettings& settings);
    void StartThreads();
    void RenderLoop();
    void Rest(const FramePacing& pacing);
    void Shutdown();

    Projector2D* projector2D = nullptr;
    Projector3D* projector3D = nullptr;
    AsyncIO* loader = nullptr;
    M3DTextureManager* textureManager = nullptr;
    M3DModelResource* modelResource = nullptr;
    bool fullScreen = false;
    bool inputThreadStarted = false;
    bool simThreadStarted = false;
    bool databaseLoaded = false; // released at exit once loaded
    int packetsProcessed = 0;
    int framesDrawn = 0;
    // The simulation's count of input events taken in the latest packet, the
    // number of the packet that first had it, and the count the last frame
    // reported (debug trace) showed.
    uint32_t packetInputs = 0;
    int packetLastGie = 0;
    bool packetLastPressed = false;
    int packetOfInputs = 0;
    uint32_t drawnInputs = 0;

    static bool appActive;
    static bool interpolationOn;
    static bool capFrameRate;
    static bool shuttingDownAfterAssert;
    static std::atomic<bool> finishRequested;
};

// The one application object.
MeridaneApp* TheApp();
