/*
 * Keeps a grid of small labelled boxes and draws them over the back buffer. SetTab only stores
 * text and marks a tab dirty; DrawTabs, which runs with the render side, redraws a tab's surface
 * when it is dirty or absent and then copies it to the screen. There is no locking here, so
 * callers on several threads must serialize their calls.
 */
#include "app/ScreenTab.h"

#include <cstring>

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "platform/surface/Text.h"
#include "render/projectors/Projector2D.h"

// Colours the tab frames, the trace lines and the assertion box backgrounds alike, so one thread
// looks the same in each; unlisted slots are grey.
plat::ColorRef ThreadColour(int thread) {
    switch (thread) {
    case 0: return plat::Rgb(100, 150, 255);
    case 1: return plat::Rgb(21, 201, 29);
    case 2: return plat::Rgb(216, 168, 0);
    case 3: return plat::Rgb(234, 70, 234);
    default: return plat::Rgb(128, 128, 128);
    }
}

ScreenTabManager::ScreenTabManager() {
    Projector2D* p2d = TheProjector2D();
    ASSERT(p2d->CreateQevSurf( &stupidSurf, TABSURFWIDTH, TABSURFHEIGHT, "screen tab" ));
    ASSERT(p2d->SetColorKey( stupidSurf, 0, 0, 0 ));
    ASSERT(p2d->ClearSurf( stupidSurf, 0, 0, 0 ));
}

ScreenTabManager::~ScreenTabManager() {
    for (auto& column : tabs)
        for (ScreenTab*& tab : column) {
            delete tab;
            tab = nullptr;
        }
}

// A slot belongs to its first label until ClearTab frees it. Label and text must be non-empty and
// leave room for the terminator, since they are copied with strcpy into fixed arrays.
void ScreenTabManager::SetTab(int x, int y, const char* label, const char* str, int thread) {
    ASSERT(x >= 0);
    ASSERT(x < TABGRIDWIDTH);
    ASSERT(y >= 0);
    ASSERT(y < TABGRIDHEIGHT);
    ASSERT(label && *label);
    ASSERT(str && *str);
    ASSERT(strlen(label) < LABELLENGTH);
    ASSERT(strlen(str) < TEXTLENGTH);
    ScreenTab* tab = tabs[x][y];
    if (!tab) {
        tab = new ScreenTab;
        std::strcpy(tab->label, label);
        std::strcpy(tab->text, str);
        tab->thread = thread;
        tabs[x][y] = tab;
        return;
    }
    ASSERT(strcmp(tab->label, label)==0);
    // Unchanged text leaves the tab clean, so a value set each frame costs a redraw only when it
    // differs.
    if (std::strcmp(tab->text, str) != 0) {
        std::strcpy(tab->text, str);
        tab->dirty = true;
    }
    if (tab->thread != thread) {
        tab->thread = thread;
        tab->dirty = true;
    }
}

void ScreenTabManager::ClearTab(int x, int y) {
    ASSERT(x >= 0);
    ASSERT(x < TABGRIDWIDTH);
    ASSERT(y >= 0);
    ASSERT(y < TABGRIDHEIGHT);
    ScreenTab* tab = tabs[x][y];
    if (!tab)
        return;
    // The surface goes first, because its handle is lost with the tab.
    if (tab->surf)
        TheProjector2D()->ReleaseQevSurf(tab->surf);
    delete tab;
    tabs[x][y] = nullptr;
}

void ScreenTabManager::ReleaseSurfaces() {
    for (auto& column : tabs)
        for (ScreenTab* tab : column)
            if (tab && tab->surf) {
                TheProjector2D()->ReleaseQevSurf(tab->surf);
                // Zero marks the surface as absent, so the next DrawTabs creates a new one.
                tab->surf = 0;
                tab->dirty = true;
            }
}

void ScreenTabManager::DrawTabs(int tabsMode) {
    if (tabsMode == TABS_OFF) {
        // The surface is all black and black is its colour key, so this copy changes nothing
        // visible.
        ASSERT(TheProjector2D()->BltSurfToBackSurf( stupidSurf, 0, 0, true ));
        return;
    }
    int screenWidth = 0, screenHeight = 0;
    TheProjector2D()->GetScreenSize(&screenWidth, &screenHeight);
    for (int x = 0; x < TABGRIDWIDTH; ++x)
        for (int y = 0; y < TABGRIDHEIGHT; ++y) {
            if (!tabs[x][y])
                continue;
            ScreenTab& tab = *tabs[x][y];
            if (tab.dirty || !tab.surf)
                CreateTabSurface(tab);
            // Columns run from the right edge to the left and rows from the top down, one pixel
            // apart: column 1 lies TABSURFWIDTH + 1 pixels left of column 0, and row 0 starts at y
            // 1.
            ASSERT(TheProjector2D()->BltSurfToBackSurf( tab.surf, (screenWidth-1)-(x+1)*(TABSURFWIDTH+1), y*(TABSURFHEIGHT+1)+1, tabsMode==TABS_TRANSPARENT ));
        }
}

void ScreenTabManager::CreateTabSurface(ScreenTab& tab) {
    Projector2D* p2d = TheProjector2D();
    // An existing surface is reused, so a change of text needs only a clear and a redraw.
    if (!tab.surf) {
        ASSERT(p2d->CreateQevSurf( &tab.surf, TABSURFWIDTH, TABSURFHEIGHT, "screen tab" ));
        ASSERT(p2d->SetColorKey( tab.surf, 0, 0, 0 ));
    }
    ASSERT_AS(p2d->ClearSurf(tab.surf, 0, 0, 0), "p2d->ClearSurf( tab.surf, 0 )");
    p2d->DrawSurfBorder(tab.surf, ThreadColour(tab.thread));
    ASSERT(p2d->StartTextDraw( tab.surf ));
    p2d->SetTextAlign(plat::AlignCenter);
    p2d->SetTextColorRGB(255, 255, 255);
    // A label wider than the box inside its frame is drawn in the very small
    // font, a line lower, so that it is not cut at both ends.
    const int labelLength = int(std::strlen(tab.label));
    int width = 0, height = 0;
    p2d->SelectSmallFont();
    p2d->GetTextExtent(tab.label, labelLength, &width, &height);
    if (width > TABSURFWIDTH - 2) {
        p2d->SelectVerySmallFont();
        p2d->TextOut(tab.surf, TABSURFWIDTH / 2, 1, tab.label, labelLength);
        // The text below is measured next and must start from the small font again.
        p2d->SelectSmallFont();
    } else {
        p2d->TextOut(tab.surf, TABSURFWIDTH / 2, 0, tab.label, labelLength);
    }
    const int length = int(std::strlen(tab.text));
    p2d->GetTextExtent(tab.text, length, &width, &height);
    if (width > TABSURFWIDTH) {
        p2d->SelectVerySmallFont();
        p2d->TextOut(tab.surf, TABSURFWIDTH / 2, 13, tab.text, length);
    } else {
        p2d->TextOut(tab.surf, TABSURFWIDTH / 2, 11, tab.text, length);
    }
    ASSERT(p2d->StopTextDraw( tab.surf ));
    tab.dirty = false;
}
