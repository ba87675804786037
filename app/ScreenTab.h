#pragma once
// The screen tabs: a debug overlay of small labelled value boxes at the right
// edge of the screen, 3 columns by 16 rows. Each tab is rendered into a
// surface of its own when its text or writer changes, and blitted every frame.
// No lock of its own: the screen manager holds its lock around every call.
#include "platform/surface/Geometry.h"

constexpr int TABGRIDWIDTH = 3;
constexpr int TABGRIDHEIGHT = 16;
constexpr int TABSURFWIDTH = 64;
constexpr int TABSURFHEIGHT = 24;
constexpr int LABELLENGTH = 16;
constexpr int TEXTLENGTH = 24;

enum TabsMode { TABS_OFF = 0, TABS_TRANSPARENT = 1, TABS_OPAQUE = 2 };

// The colour of a thread slot (0 render, 1 simulation, 2 input, 3 loader;
// grey for anything else): trace lines, tab frames, assertion boxes.
plat::ColorRef ThreadColour(int thread);

struct ScreenTab {
    char label[LABELLENGTH] = {};
    char text[TEXTLENGTH] = {};
    int thread = -1;
    bool dirty = true;
    unsigned short surf = 0; // 0: none yet
};

class ScreenTabManager {
public:
    ScreenTabManager();
    ~ScreenTabManager();
    ScreenTabManager(const ScreenTabManager&) = delete;
    ScreenTabManager& operator=(const ScreenTabManager&) = delete;

    void SetTab(int x, int y, const char* label, const char* str, int thread);
    void ClearTab(int x, int y);
    // Before a display-mode change: the tabs keep their texts and are
    // rendered again at their next draw.
    void ReleaseSurfaces();
    void DrawTabs(int tabsMode);
    void CreateTabSurface(ScreenTab& tab);

    // The tab of a cell, null when there is none.
    const ScreenTab* GetTab(int x, int y) const { return tabs[x][y]; }

private:
    unsigned short stupidSurf = 0; // blank and colour-keyed: what "off" blits
    ScreenTab* tabs[TABGRIDWIDTH][TABGRIDHEIGHT] = {};
};
