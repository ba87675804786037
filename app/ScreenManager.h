#pragma once
// The render thread's debug display: frame statistics and the detail scale
// that follows the polygon load, the trace ring drawn on a surface over the
// scene, the screen tabs, the assertion reporter's on-screen boxes, and the
// display events (focus regained, window moved, display mode changed). One
// instance, created by the application's Run after the projectors; everyone
// reaches it through TheScreenManager.
#include <string>
#include <vector>

#include "app/FontManager.h"
#include "app/ScreenTab.h"
#include "foundation/AssertReporter.h"
#include "foundation/QevDoubleMatrix.h"
#include "foundation/StringLib.h"
#include "platform/sys/CriticalSection.h"
#include "platform/sys/MessageBox.h"

class Projector2D;
class Projector3D;
class RiffDataBuffer;

enum TraceMode { TRACEMODE_OFF = 0, TRACEMODE_TRANSPARENT = 1, TRACEMODE_OPAQUE = 2 };

class ScreenManager : public AssertDisplay {
public:
    static constexpr int FRAME_TIME_COUNT = 60;
    static constexpr int FPS_FRAMES = 30;
    static constexpr int TRACE_LINE_HEIGHT = 12;
    static constexpr int ASSERT_BOX_WIDTH = 200;
    static constexpr int ASSERT_BOX_HEIGHT = 120;
    // Box texts are cut until they are narrower than this.
    static constexpr int ASSERT_TEXT_WIDTH = 191;
    // The box's buttons lie below its line at y 98; a click takes the nearest
    // button's label whose centre is at most this far to the side.
    static constexpr int ASSERT_BUTTON_BAND = 99;
    static constexpr int ASSERT_BUTTON_REACH = 40;

    // Installs itself as the assertion reporter's display.
    ScreenManager(Projector2D* projector2D, Projector3D* projector3D);
    ~ScreenManager() override;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    FontManager* GetFontManager() { return &fontManager; }
    Projector2D* GetProjector2D() const { return projector2D; }
    Projector3D* GetProjector3D() const { return projector3D; }
    const StringLib& GetStringLib() const { return stringLib; }
    // The average frame time in ms over the last 60 frames.
    int GetInterpolationOffset() const { return int(averageFrameTime); }
    void SetTraceMode(int mode) { traceMode = mode; }
    void SetTabsMode(int mode) { tabsMode = mode; }
    int GetTraceMode() const { return traceMode; }
    int GetTabsMode() const { return tabsMode; }
    void SetObserverTransform(const QevDoubleMatrix& transform) { observerTransform = transform; }
    const QevDoubleMatrix& GetObserverTransform() const { return observerTransform; }

    // Per frame, in this order around the scene's drawing.
    void StartFrame();
    void UpdateRenderCounters();
    void UpdateFrameStats();
    void DrawTraceSurf();
    void DrawScreenTabs();
    void RestoreState(RiffDataBuffer& buffer);

    // Display events.
    void ReclaimFocus();
    void CycleWindowPosition();
    void ResetSurfaces(int mode);
    void RestoreDesktop() override;

    // The assertion reporter's boxes; false when a surface operation failed.
    bool ShowFinalTraceOutput() override;
    bool ShowAssertDialog(const char* file, int line, const char* condition, ThreadName thread,
                          const char* message) override;
    bool ShowFatalAssertDialog(const char* file, int line, const char* text, ThreadName thread) override;
    bool ShowReleaeFatalDialog(const char* text) override;
    // What the window got while a box waits (plat::TakeDrawnBoxInput), as
    // the box takes it: the first key, click or close request that answers.
    AssertBoxInput TakeBoxInput() override;
    // One event of the window as the box shown last takes it: A or Escape
    // abort, R retries, Return (either) is Ok, a click on a button is that
    // button (and nothing on a box without it), closing the window closes.
    AssertBoxInput AnswerOf(const plat::DrawnBoxInput& input) const;

    // Screen tabs, from the render and the simulation thread.
    void SetTab(int x, int y, const char* label, const char* text);
    void ClearTab(int x, int y);
    const ScreenTabManager& GetScreenTabs() const { return screenTabs; }
    // Any thread; nothing happens while no screen manager exists.
    static void SetTabInt(int x, int y, const char* label, int value);
    static void SetTabFloat(int x, int y, const char* label, float value);
    static void SetTabFloatDecimals(int x, int y, const char* label, float value, int decimals);
    static void SetTabText(int x, int y, const char* label, const char* text);
    static void RemoveTab(int x, int y);

    // Render statistics: the meshes add to the counts as they draw.
    static unsigned GetVertexCount() { return vertexCount; }
    static void SetVertexCount(unsigned n) { vertexCount = n; }
    static unsigned GetTriangleCount() { return triangleCount; }
    static void SetTriangleCount(unsigned n) { triangleCount = n; }
    static unsigned GetLastVertexCount() { return lastVertexCount; }
    static void SetLastVertexCount(unsigned n) { lastVertexCount = n; }
    static unsigned GetUpperPolygonThreshold() { return upperPolygonThreshold; }
    static unsigned GetMiddlePolygonThreshold() { return middlePolygonThreshold; }
    static unsigned GetLowerPolygonThreshold() { return lowerPolygonThreshold; }
    static void SetUpperPolygonThreshold(unsigned n) { upperPolygonThreshold = n; }
    static void SetMiddlePolygonThreshold(unsigned n) { middlePolygonThreshold = n; }
    static void SetLowerPolygonThreshold(unsigned n) { lowerPolygonThreshold = n; }
    // The factor on every level-of-detail switch distance.
    static double GetDetailScale() { return detailScale; }
    static void SetDetailScale(double scale) { detailScale = scale; }

    static ScreenManager* screenManager;

private:
    void CreateTraceSurf();
    // Draws the trace ring when it changed; false when the surface could not be drawn on.
    bool PrepareTraceSurf();
    void UpdateFPS();
    // The text cut one character at a time until it is narrower than the box allows.
    std::string FitToBox(std::string text);
    // The space nearest to the middle of a text (the first on a tie); npos when there is none.
    static size_t SplitPoint(const std::string& text);
    struct BoxText {
        std::string text;
        int x, y; // the centre of the text's top edge
        bool large = false;
    };
    // An assertion box: its surface, background and frame, then text mode with
    // the small font selected; false when a surface operation failed.
    bool BeginAssertBox(unsigned short* surf, plat::ColorRef background);
    // Draws the texts, leaves text mode and shows the box; false when it could not be shown.
    bool FinishAssertBox(unsigned short dialogSurf, const std::vector<BoxText>& texts);

    // Where the box shown last lies on the screen, and its buttons: their
    // answers and the centres of their labels, relative to the box.
    struct BoxButton {
        AssertBoxInput answer;
        int x;
    };
    int boxLeft = 0, boxTop = 0;
    std::vector<BoxButton> boxButtons;

    Projector2D* projector2D;
    Projector3D* projector3D;
    unsigned short backSurf = 0;
    int fpsFrameCount = 0;
    unsigned framesDrawn = 0;
    unsigned frameStartTime = 0;
    unsigned frameTimeSum = 0;
    unsigned frameTimes[FRAME_TIME_COUNT] = {};
    unsigned averageFrameTime = 0;
    int traceMode = TRACEMODE_OFF;
    unsigned short traceSurf = 0;
    unsigned traceSurfWidth = 0;
    unsigned traceTextWidth = 0;
    unsigned traceSurfHeight = 0;
    int lastTraceTotal = -1;
    FontManager fontManager;
    bool showScreenTabs;
    ScreenTabManager screenTabs;
    int tabsMode = TABS_OFF;
    plat::CriticalSection screenTabCriticalSection;
    StringLib stringLib;
    QevDoubleMatrix observerTransform;

    static unsigned fpsStartTime;
    static unsigned fpsPrevTime;
    static unsigned vertexCount;
    static unsigned triangleCount;
    static unsigned lastVertexCount;
    static unsigned upperPolygonThreshold;
    static unsigned middlePolygonThreshold;
    static unsigned lowerPolygonThreshold;
    static double detailScale;
};

ScreenManager* TheScreenManager();
