/*
 * Each page class adds little to AppDlgFrontEndPage: its layout name, its button order and where
 * its clicks and keys lead. Events enter through HandleEvent, which keeps Tab for the button walk
 * and leaves the rest to AppViewDialog, so keys come back in OnInputEvent and characters in
 * OnChar. Button notifications arrive separately in OnControlEvent. Both routes end in MoveTo, or
 * in Quit on the last credits page. The makers registered at start-up are what create the pages.
 */
#include "ui/dialogs/AppDlgMainMenu.h"

#include "render/draw/M3DLinesDX.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DRenderState.h"
#include "ui/core/AppEvent.h"
#include "ui/dialogs/AppCtrlButtons.h"

namespace {

// One instantiation for each page gives SetLayerMaker a plain function to call; the new page goes
// to the caller and nothing here keeps it.
template <class Page>
AppViewLayer* Make() {
    return new Page;
}

// The comma operator runs the four registrations in order during static initialisation; the
// closing true is the value, whatever the calls return.
const bool registered = (AppRootView::SetLayerMaker(APPVIEW_MAIN_MENU, &Make<AppDlgMainMenu>),
                         AppRootView::SetLayerMaker(APPVIEW_CREDITS, &Make<AppDlgCredits>),
                         AppRootView::SetLayerMaker(APPVIEW_CREDITS_2, &Make<AppDlgCredits2>),
                         AppRootView::SetLayerMaker(APPVIEW_CREDITS_3, &Make<AppDlgCredits3>), true);

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

} // namespace

AppDlgFrontEndPage::AppDlgFrontEndPage(AppViewEnum ave, const char* layoutFile,
                                       std::initializer_list<uint32_t> tabOrder, uint32_t focused)
    : AppViewDialog(ave, AppNormalizedRect(0, 0, 1, 1)), buttons(tabOrder) {
    (void)registered;
    SetCursorVisible(true);
    // A page without its layout still draws and still moves on by key; it
    // has nothing to focus.
    LoadLayout(layoutFile);
    if (AppViewControl* control = FindControl(focused))
        SetFocusControl(control);
}

AppDlgFrontEndPage::~AppDlgFrontEndPage() { SetCursorVisible(false); }

void AppDlgFrontEndPage::MoveTo(AppViewEnum next) {
    if (leaving)
        return;
    // Nothing resets the flag, so one page object makes at most one move; returning to a page
    // relies on a new object from its maker.
    leaving = true;
    RequestPopLayer(GetLayerEnum());
    RequestPushLayer(next);
}

void AppDlgFrontEndPage::HandleEvent(AppEvent* event) {
    // Tab walks the page's buttons only, not the captions between them.
    if (event->IsGenericInput() && event->type == GIE_TAB) {
        // The release is consumed below without a step, so one stroke moves the focus once. The
        // base class never sees Tab here; its own walk would go through all children.
        if (event->IsPress())
            StepFocus(1);
        event->MarkConsumed();
        return;
    }
    AppViewDialog::HandleEvent(event);
}

// Works on positions in `buttons`, with `step` being 1 or -1. With three buttons and the focus on
// the first, a step of -1 gives (0 - 1 + 3) % 3 = 2, the last one.
void AppDlgFrontEndPage::StepFocus(int step) {
    const int count = int(buttons.size());
    if (count == 0)
        return;
    int at = -1;
    // The test for a focus comes first because FindControl gives null for an absent button, and
    // two nulls would otherwise match.
    for (int i = 0; i < count; ++i)
        if (GetFocusControl() && GetFocusControl() == FindControl(buttons[size_t(i)]))
            at = i;
    // From no focus, forward lands on the first button and back on the last.
    const int next = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
    // Passes over identifiers the layout did not supply. After `count` tries the loop gives up and
    // the focus stays where it was.
    for (int tried = 0, i = next; tried < count; ++tried, i = (i + step + count) % count)
        if (AppViewControl* control = FindControl(buttons[size_t(i)])) {
            SetFocusControl(control);
            return;
        }
}

// Does not look at press or release: callers test IsPress first, or a release would click again.
bool AppDlgFrontEndPage::EnterPressedFocus(AppEvent* event) {
    return event->type == GIE_ENTER && PressFocused();
}

bool AppDlgFrontEndPage::PressFocused() {
    // The cast gives null both for no focus and for a focused control that is not a button.
    auto* button = dynamic_cast<AppCtrlButton*>(GetFocusControl());
    if (!button)
        return false;
    button->Click();
    return true;
}

void AppDlgFrontEndPage::Draw() {
    if (!HasProjector3D())
        return;
    M3DRenderState state(RS_EN_ALPHA_BLENDING | RS_NO_TEXTURES);
    float x1, y1, x2, y2;
    rect.GetScreenRect(&x1, &y1, &x2, &y2);
    M3DLinesDX::FillRectColor(x1, y1, x2, y2, kOpaqueBlack);
}

AppDlgMainMenu::AppDlgMainMenu()
    // Enter plays at once.
    : AppDlgFrontEndPage(APPVIEW_MAIN_MENU, LAYOUT_FILE, {BUTTON_PLAY, BUTTON_CONTROLS, BUTTON_CREDITS}, BUTTON_PLAY) {
    // The base dialog does not claim the arrow keys, so the menu claims them itself for
    // OnInputEvent.
    TakeInput(GIE_UP);
    TakeInput(GIE_DOWN);
}

void AppDlgMainMenu::OnControlEvent(uint32_t id, int code, int, double) {
    if (code != CTRL_NOTIFY_CLICKED)
        return;
    switch (id) {
    case BUTTON_PLAY: MoveTo(APPVIEW_COMBAT); break;
    case BUTTON_CONTROLS: MoveTo(APPVIEW_CONTROL_BINDINGS); break;
    case BUTTON_CREDITS: MoveTo(APPVIEW_CREDITS); break;
    default: break;
    }
}

bool AppDlgMainMenu::OnInputEvent(AppEvent* event) {
    if (!event->IsPress())
        return true;
    switch (event->type) {
    // Leaving the menu shows the credits, whose last page ends the program.
    case GIE_ESCAPE: MoveTo(APPVIEW_CREDITS); break;
    case GIE_ENTER: PressFocused(); break;
    case GIE_DOWN: StepFocus(1); break;
    case GIE_UP: StepFocus(-1); break;
    default: break;
    }
    return true;
}

// Space reaches this as a character, not through OnInputEvent. A false answer lets the focused
// control have the character.
bool AppDlgMainMenu::OnChar(char ch) { return ch == ' ' && PressFocused(); }

bool AppDlgMainMenu::OnAppEvent(AppEvent*) { return true; }

AppDlgCredits::AppDlgCredits() : AppDlgFrontEndPage(APPVIEW_CREDITS, LAYOUT_FILE, {BUTTON_NEXT}, BUTTON_NEXT) {}

void AppDlgCredits::OnControlEvent(uint32_t id, int code, int, double) {
    if (code == CTRL_NOTIFY_CLICKED && id == BUTTON_NEXT)
        MoveTo(APPVIEW_CREDITS_2);
}

bool AppDlgCredits::OnInputEvent(AppEvent* event) {
    if (event->IsPress() && !EnterPressedFocus(event))
        MoveTo(APPVIEW_CREDITS_2);
    return true;
}

AppDlgCredits2::AppDlgCredits2()
    : AppDlgFrontEndPage(APPVIEW_CREDITS_2, LAYOUT_FILE, {BUTTON_BACK, BUTTON_NEXT}, BUTTON_NEXT) {}

void AppDlgCredits2::OnControlEvent(uint32_t id, int code, int, double) {
    if (code != CTRL_NOTIFY_CLICKED)
        return;
    if (id == BUTTON_BACK)
        MoveTo(APPVIEW_CREDITS);
    else if (id == BUTTON_NEXT)
        MoveTo(APPVIEW_CREDITS_3);
}

bool AppDlgCredits2::OnInputEvent(AppEvent* event) {
    // When Back has the focus, Enter clicks it and the page must not also go forward, hence the
    // test before MoveTo.
    if (event->IsPress() && !EnterPressedFocus(event))
        MoveTo(APPVIEW_CREDITS_3);
    return true;
}

AppDlgCredits3::AppDlgCredits3()
    : AppDlgFrontEndPage(APPVIEW_CREDITS_3, LAYOUT_FILE, {BUTTON_BACK, BUTTON_QUIT}, BUTTON_QUIT) {}

void AppDlgCredits3::OnControlEvent(uint32_t id, int code, int, double) {
    if (code != CTRL_NOTIFY_CLICKED)
        return;
    if (id == BUTTON_BACK) {
        MoveTo(APPVIEW_CREDITS_2);
    } else if (id == BUTTON_QUIT) {
        Quit();
    }
}

bool AppDlgCredits3::OnInputEvent(AppEvent* event) {
    // Here the same test keeps Enter on Back from ending the program.
    if (event->IsPress() && !EnterPressedFocus(event))
        Quit();
    return true;
}
