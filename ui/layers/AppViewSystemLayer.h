#pragma once
// The system layer (id 1), at the bottom of the stack for the program's
// whole life: the keys that work in every mode, from "system.cfg": the
// debug overlay's trace and counter displays (see-through from the start,
// or off when the DebugOverlay setting is 0), the screenshot (with the
// overlay while Shift is held), the thread dump, the display-mode list (full
// screen only), leaving the program, and the mouse motion that moves the
// cursor, which reaches it before the layer that owns the mouse.
#include "ui/core/AppViewLayer.h"

class AppViewSystemLayer : public AppViewLayer {
public:
    AppViewSystemLayer();
    void HandleEvent(AppEvent* event) override;
    void Draw() override {}

    int GetTraceMode() const { return traceMode; }
    int GetTabsMode() const { return tabsMode; }

private:
    int traceMode = 1;
    int tabsMode = 1;
};
