#pragma once
// The application manager: the interface's one object and its door to the
// rest of the program. The render loop calls it each frame (ProcessPacket
// when a frame packet waits, ProcessEvents, Render, IsDone); other threads
// reach it only by posting messages to its queue. It owns the root view with
// its layers, keeps what each frame packet brings for drawing (the scene list
// of every space region met, the observer, the cockpit values, the world-
// space art, the flight path) and the players' names and scores, and takes
// screenshots on request. Main thread only, but for PostMessage.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CockpitInfo.h"
#include "foundation/QevDoubleMatrix.h"
#include "foundation/Vector3d.h"
#include "render/scene/Color.h"
#include "render/scene/M3DCamera.h"
#include "render/space/M3DHyperSpace.h"
#include "world/InitialState.h"
#include "world/LocationThing.h"
#include "world/ObjId.h"

class AppOverlay;
struct InputBindingTable;
class AppMouseCursor;
class AppRootView;
class M3DCamera;
class M3DModel;
class M3DWorldSpaceArt;
class M3DSceneList;
class RiffDataBuffer;
class ThreadQueue;

// The observer of a region as the last packet that carried it showed it.
struct AppRegionObserverInfo {
    QevDoubleMatrix transform;
    // Zero until a packet says otherwise: no ship definition gives an eye
    // offset yet, and the cockpit camera is placed by it every frame.
    Vector3d<double> linearVelocity{0, 0, 0}, linearAcceleration{0, 0, 0};
    Vector3d<double> angularVelocity{0, 0, 0}, angularAcceleration{0, 0, 0};
    Vector3d<double> eyeOffset{0, 0, 0};
    // The ship's own radius (its model's, at its scale), without what it
    // carries: every outside camera keeps its distance in these.
    double viewDistance = 0;
};

struct AppRegionInfo {
    std::unique_ptr<M3DSceneList> sceneList; // made the first time a packet carries the region
    AppRegionObserverInfo observer;
    int16_t spectrumSums[32] = {};
    int16_t spectrumMax = 0;
    uint16_t spectrumCounts[32] = {};
};


// The last (at most) maxSteps observer transforms, oldest first; once full,
// the oldest step is reused for the newest.
class FlightPath {
public:
    struct Step {
        QevDoubleMatrix matrix;
        Step* prev = nullptr;
        Step* next = nullptr;
    };
    explicit FlightPath(int maxSteps);
    ~FlightPath();
    FlightPath(const FlightPath&) = delete;
    FlightPath& operator=(const FlightPath&) = delete;

    void AddStep(const QevDoubleMatrix& matrix);
    // Every step gone.
    void Clear();
    // The oldest step, or null; a step's `next` is the head after the newest.
    const Step* GetFirst() const { return count ? headStep->next : nullptr; }
    const Step* GetHead() const { return headStep; }
    int GetCount() const { return count; }

private:
    int count = 0;
    int maxSteps;
    Step* headStep;
};

// World-space art as a packet brings it: lines and wire spheres.
struct WorldSpaceLine {
    ColorRGBA colour;
    Vector3d<double> start, end;
};
struct WorldSpaceSphere {
    ColorRGBA colour;
    Vector3d<double> centre;
    double radius;
    int32_t detail;
};

class AppManager {
public:
    static constexpr int MAX_PLAYERS = 16;
    static constexpr int PLAYER_NAME_SIZE = 80;
    static constexpr int FLIGHT_PATH_STEPS = 15;
    // How far the chase camera keeps behind its ship, in the ship's radii,
    // however fast it flies.
    static constexpr double CHASE_DISTANCE = 5.0;
    static constexpr int RECT_STACK_SIZE = 100;
    // The outside cameras' distance for an observer whose model gives no size.
    static constexpr double DEFAULT_VIEW_DISTANCE = 10.0;

    // `overlay` may be null (nothing around the frame).
    explicit AppManager(AppOverlay* overlay);
    virtual ~AppManager();
    AppManager(const AppManager&) = delete;
    AppManager& operator=(const AppManager&) = delete;

    virtual void ProcessPacket(RiffDataBuffer* os);
    virtual void ProcessEvents();
    virtual void Render(double interpolation);
    virtual bool IsDone() { return done; }
    void SetDone() { done = true; }
    // Any thread.
    void PostMessage(int type, intptr_t param1, int param2, int param3);

    // The input thread's table, handed on through the overlay.
    virtual void PostBindings(const InputBindingTable& table);
    // The models of a heads-up table: the model store queues the reads of
    // every marked type and sub-type, so that they are in memory before the
    // game's first frame needs them. A table of another size is refused.
    virtual void PreloadModels(const void* table, int size);

    AppOverlay* GetScreenManager() const { return overlay; }
    AppRootView* GetRootView() const { return rootView; }
    CockpitInfo& GetCockpitInfo() { return cockpitInfo; }
    // The simulation's notice to the player in the last frame packet; empty
    // when it carried none.
    const std::string& GetNotice() const { return notice; }
    static constexpr uint32_t MAX_NOTICE_LENGTH = 63;
    int GetPlayerSpaceRegion() const { return playerSpaceRegionID; }
    ObjId GetObserverShipId() const { return observerShipId; }
    bool IsNewFrame() const { return newFrame; }
    M3DSceneList* GetPlayerSceneList();
    AppRegionObserverInfo& GetPlayerRegionInfo();
    const AppRegionInfo& GetRegionInfo(int region) const;
    void MarkObserverForCockpit();
    void MarkObserverForOutside();
    // The packet's lines and spheres, for `camera`, in the pass drawn now.
    void RenderWorldSpaceArt(M3DCamera* camera);
    M3DWorldSpaceArt& GetWorldSpaceArt() { return *worldArt; }
    // The unit sphere the art's spheres are drawn with.
    static constexpr const char* SPHERE_MODEL = "unitsphere.mod";
    const std::vector<WorldSpaceLine>& GetWorldSpaceLines() const { return worldLines; }
    const std::vector<WorldSpaceSphere>& GetWorldSpaceSpheres() const { return worldSpheres; }
    // The flash of hyperspace's last region header.
    HyperspaceFlashState* GetHyperspaceInfo() { return &hyperspace; }
    FlightPath* GetFlightPath() { return &flightPath; }
    // The player's ship lives again, wherever the game put it: the flight
    // path starts anew from the next packet's observer, and at once from the
    // one last read unless that packet showed no ship (the news may come
    // before or after the packet that shows it). False when the last packet
    // showed none: then the first packet that shows the ship ends the death
    // tint, so that the tint and the camera change with the same frame.
    bool PlayerAliveAgain();
    M3DCamera* GetCombatCamera();
    void AddSpectrum(const int16_t newSpectrum[32]);

    // `n` score records of `recordSize` bytes; only the first 16 players and
    // the records' first two words (deaths, then total kills) are kept.
    void SetPlayerScores(const void* records, int recordSize, int n);
    // Names longer than 79 characters are cut.
    const char* SetPlayerName(int i, const char* name);
    const char* GetPlayerName(int i) const;
    const int32_t* GetPlayerScore(int i) const;

    void SetMouseCursorVisible(bool visible) { cursorVisible = visible; }
    bool IsMouseCursorVisible() const { return cursorVisible; }
    void GetMousePosition(double* x, double* y) const { *x = mouseX, *y = mouseY; }
    void UpdateMouseCursor(int dx, int dy);
    void RequestScreenshot() { screenshotRequested = true, screenshotAfterOverlay = false; }
    void RequestScreenshotWithOverlay() { screenshotRequested = screenshotAfterOverlay = true; }
    void ToggleObserverOverride() { observerOverride = !observerOverride; }

    int PacketsProcessed() const { return packetsProcessed; }
    int FramesRendered() const { return framesRendered; }

private:
    void ReadRegions(RiffDataBuffer* os);
    // A notice longer than the simulation writes is left out.
    void ReadNotice(RiffDataBuffer* os);
    void ReadRegion(RiffDataBuffer* os);
    void ReadWorldArt(RiffDataBuffer* os);
    // The chase camera's eye for this packet and the next two, from the
    // flight path and the observer's motion.
    void UpdateCameraPath(const AppRegionObserverInfo& observer);
    // The path as steady flight at the observer's velocity would have left it.
    void StartFlightPath(const AppRegionObserverInfo& observer);

    bool packetSeen = false;
    bool newFrame = false;
    bool done = false;
    ThreadQueue* threadQueue = nullptr;
    AppRootView* rootView = nullptr;
    AppOverlay* overlay;
    int playerSpaceRegionID = INVALID_SPACE_REGION;
    ObjId observerShipId;
    std::unique_ptr<AppRegionInfo[]> info;
    HyperspaceFlashState hyperspace;
    std::vector<WorldSpaceLine> worldLines;
    std::vector<WorldSpaceSphere> worldSpheres;
    std::unique_ptr<M3DWorldSpaceArt> worldArt; // the same marks, drawn in the scene
    std::unique_ptr<M3DModel> sphereModel;
    CockpitInfo cockpitInfo;
    std::string notice;
    struct Player {
        char name[PLAYER_NAME_SIZE] = {};
        int32_t score[2] = {};
    } players[MAX_PLAYERS];
    bool screenshotRequested = false;
    bool screenshotAfterOverlay = false;
    FlightPath flightPath;
    // The ship and region the flight path was flown by and in.
    ObjId pathObserver;
    int pathRegion = INVALID_SPACE_REGION;
    bool observerGone = false; // the last packet read showed no observed ship
    bool revivalPending = false; // the ship lives again; no packet has shown it yet
    std::vector<M3DCameraPathNode> cameraPath; // the flight path as the chase camera reads it
    void RenderMouseCursor();
    std::unique_ptr<AppMouseCursor> mouseCursor; // made at its first showing
    bool cursorVisible = false;
    bool cursorInside = false;
    double mouseX = 0, mouseY = 0;
    bool observerOverride = false;
    int packetsProcessed = 0;
    int framesRendered = 0;
};

AppManager* TheAppManager();
