#include "ui/layers/AppViewVideoModeLayer.h"

#include <cstdio>

#include "foundation/Trace.h"
#include "foundation/input/InputCodes.h"
#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector2D.h"
#include "render/projectors/Projector3D.h"
#include "ui/core/AppOverlay.h"
#include "ui/views/AppTextViews.h"

namespace {

const bool registered =
    (AppRootView::SetLayerMaker(APPVIEW_VIDEO_MODES, []() -> AppViewLayer* { return new AppViewVideoModeLayer; }),
     true);

} // namespace

AppViewVideoModeLayer::AppViewVideoModeLayer()
    : AppViewLayer(APPVIEW_VIDEO_MODES, "VideoModeLayer", "basic.cfg", AppNormalizedRect(0, 0, 1, 1),
                   ColorRGBA(0, 0, 0, 255)) {
    (void)registered;
    SetRect(AppNormalizedRect(0.25, 0.03, 0.75, 0.95));
    AddChild(new AppFrame(AppNormalizedRect(0, 0, 1, 1), ColorRGBA(244, 157, 0, 255)));
    AddChild(new AppStringView("VIDEO MODES", 0.1, 0.05, 2, ColorRGBA(0, 84, 236, 255), 0.07));
    int n = 0, active = -1;
    if (HasProjector2D()) {
        n = TheProjector2D()->GetNumDisplayModes();
        active = TheProjector2D()->GetCurrentDisplayMode();
    }
    // Rows are reserved first: the views keep pointers to their texts.
    rows.reserve(size_t(n > 0 ? n : 0));
    double y = 0.15;
    for (int i = 0; i < n && y < 1.0; ++i, y += 0.03) {
        int w = 0, h = 0, depth = 0;
        TheProjector2D()->GetDisplayModeInfo(i, &w, &h, &depth);
        char text[20];
        std::snprintf(text, sizeof text, "%d %d %d", w, h, depth);
        rows.push_back({text, nullptr});
        rows.back().view = new AppStringView(rows.back().text.c_str(), 0.25, y, 0, i == active ? HIGHLIGHTED : NORMAL, 0.04);
        AddChild(rows.back().view);
    }
    current = active;
    // The active mode may lie beyond the rows that fit: the highlight then
    // starts on the last row, and only listed modes can be chosen.
    selected = current;
    if (selected >= GetCount())
        selected = GetCount() - 1;
    if (selected >= 0 && selected != current)
        rows[size_t(selected)].view->SetColor(HIGHLIGHTED);
    for (int gie : {GIE_ENTER, GIE_ESCAPE, GIE_UP, GIE_DOWN}) TakeInput(gie);
}

void AppViewVideoModeLayer::Select(int row) {
    rows[size_t(selected)].view->SetColor(selected == current ? ACTIVE : NORMAL);
    selected = row;
    rows[size_t(selected)].view->SetColor(HIGHLIGHTED);
}

void AppViewVideoModeLayer::HandleEvent(AppEvent* event) {
    if (!event->IsGenericInput())
        return;
    const bool press = event->IsPress();
    switch (event->type) {
    case GIE_UP:
        if (press && selected > 0)
            Select(selected - 1);
        break;
    case GIE_DOWN:
        if (press && selected >= 0 && selected < GetCount() - 1)
            Select(selected + 1);
        break;
    case GIE_ENTER:
        if (press && selected >= 0 && selected != current) {
            if (AppOverlay* overlay = GetScreenManager())
                overlay->ResetSurfaces(selected);
            if (current >= 0 && current < GetCount())
                rows[size_t(current)].view->SetColor(NORMAL);
            current = HasProjector2D() ? TheProjector2D()->GetCurrentDisplayMode() : selected;
            RequestPopLayer(APPVIEW_VIDEO_MODES);
        }
        break;
    case GIE_ESCAPE:
        if (press)
            RequestPopLayer(APPVIEW_VIDEO_MODES);
        break;
    default: Trace(TRACE_ALWAYS, "VideoModeLayer: unknown GIE\n"); break;
    }
}

void AppViewVideoModeLayer::Draw() {
    if (!HasProjector3D())
        return;
    float x1, y1, x2, y2;
    rect.GetScreenRect(&x1, &y1, &x2, &y2);
    // The box is see-through: over the game the dark of space shows dimly
    // through it. Over any other page (the front end's bright titles) it
    // stands on the same dark, or the rows would sit on the page's text.
    if (!IsLayerPresent(APPVIEW_COMBAT))
        M3DLinesDX::FillRoundRectColor(x1, y1, x2, y2, CORNER_RADIUS, BACKING_COLOUR);
    M3DLinesDX::FillRoundRectColor(x1, y1, x2, y2, CORNER_RADIUS, BOX_COLOUR);
}
