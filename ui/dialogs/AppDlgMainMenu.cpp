#include "ui/dialogs/AppDlgMainMenu.h"

#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DRenderState.h"
#include "ui/core/AppEvent.h"

namespace {

template <class Page>
AppViewLayer* Make() {
    return new Page;
}

const bool registered = (AppRootView::SetLayerMaker(APPVIEW_MAIN_MENU, &Make<AppDlgMainMenu>),
                         AppRootView::SetLayerMaker(APPVIEW_CREDITS, &Make<AppDlgCredits>),
                         AppRootView::SetLayerMaker(APPVIEW_CREDITS_2, &Make<AppDlgCredits2>),
                         AppRootView::SetLayerMaker(APPVIEW_CREDITS_3, &Make<AppDlgCredits3>), true);

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

} // namespace

AppDlgFrontEndPage::AppDlgFrontEndPage(AppViewEnum ave, const char* layoutFile)
    : AppViewDialog(ave, AppNormalizedRect(0, 0, 1, 1)) {
    (void)registered;
    SetCursorVisible(true);
    // A page without its layout still draws and still moves on by key.
    LoadLayout(layoutFile);
}

AppDlgFrontEndPage::~AppDlgFrontEndPage() { SetCursorVisible(false); }

void AppDlgFrontEndPage::Draw() {
    if (!HasProjector3D())
        return;
    M3DRenderState state(RS_EN_ALPHA_BLENDING | RS_NO_TEXTURES);
    float x1, y1, x2, y2;
    rect.GetScreenRect(&x1, &y1, &x2, &y2);
    M3DLinesDX::FillRectColor(x1, y1, x2, y2, kOpaqueBlack);
}

AppDlgMainMenu::AppDlgMainMenu() : AppDlgFrontEndPage(APPVIEW_MAIN_MENU, LAYOUT_FILE) {}

void AppDlgMainMenu::OnControlEvent(uint32_t id, int code, int, double) {
    if (code != CTRL_NOTIFY_CLICKED)
        return;
    switch (id) {
    case 4:
        RequestPopLayer(APPVIEW_MAIN_MENU);
        RequestPushLayer(APPVIEW_COMBAT);
        break;
    case 5:
        RequestPopLayer(APPVIEW_MAIN_MENU);
        RequestPushLayer(APPVIEW_CONTROL_BINDINGS);
        break;
    case 6:
        RequestPopLayer(APPVIEW_MAIN_MENU);
        RequestPushLayer(APPVIEW_CREDITS);
        break;
    default: break;
    }
}

bool AppDlgMainMenu::OnInputEvent(AppEvent* event) {
    // Leaving the menu shows the credits, whose last page ends the program.
    if (event->type == GIE_ESCAPE && event->IsPress()) {
        RequestPopLayer(APPVIEW_MAIN_MENU);
        RequestPushLayer(APPVIEW_CREDITS);
    }
    return true;
}

bool AppDlgMainMenu::OnAppEvent(AppEvent*) { return true; }

AppDlgCredits::AppDlgCredits() : AppDlgFrontEndPage(APPVIEW_CREDITS, LAYOUT_FILE) {}

void AppDlgCredits::OnControlEvent(uint32_t id, int code, int, double) {
    if (code == CTRL_NOTIFY_CLICKED && id == 4) {
        RequestPopLayer(APPVIEW_CREDITS);
        RequestPushLayer(APPVIEW_CREDITS_2);
    }
}

bool AppDlgCredits::OnInputEvent(AppEvent* event) {
    if (event->IsPress()) {
        RequestPopLayer(APPVIEW_CREDITS);
        RequestPushLayer(APPVIEW_CREDITS_2);
    }
    return true;
}

AppDlgCredits2::AppDlgCredits2() : AppDlgFrontEndPage(APPVIEW_CREDITS_2, LAYOUT_FILE) {}

void AppDlgCredits2::OnControlEvent(uint32_t id, int code, int, double) {
    if (code != CTRL_NOTIFY_CLICKED)
        return;
    if (id == 4) {
        RequestPopLayer(APPVIEW_CREDITS_2);
        RequestPushLayer(APPVIEW_CREDITS);
    } else if (id == 5) {
        RequestPopLayer(APPVIEW_CREDITS_2);
        RequestPushLayer(APPVIEW_CREDITS_3);
    }
}

bool AppDlgCredits2::OnInputEvent(AppEvent* event) {
    if (event->IsPress()) {
        RequestPopLayer(APPVIEW_CREDITS_2);
        RequestPushLayer(APPVIEW_CREDITS_3);
    }
    return true;
}

AppDlgCredits3::AppDlgCredits3() : AppDlgFrontEndPage(APPVIEW_CREDITS_3, LAYOUT_FILE) {}

void AppDlgCredits3::OnControlEvent(uint32_t id, int code, int, double) {
    if (code != CTRL_NOTIFY_CLICKED)
        return;
    if (id == 4) {
        RequestPopLayer(APPVIEW_CREDITS_3);
        RequestPushLayer(APPVIEW_CREDITS_2);
    } else if (id == 5) {
        Quit();
    }
}

bool AppDlgCredits3::OnInputEvent(AppEvent* event) {
    if (event->IsPress())
        Quit();
    return true;
}
