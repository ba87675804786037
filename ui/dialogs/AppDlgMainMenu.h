#pragma once
// The front end of a full game: the main menu and three credits pages. Each
// is a whole-screen dialog whose controls come from its layout file; the
// code only turns button clicks (ids 4, 5, 6) and a few keys into layer
// changes. The menu leads to the game (the combat layer), to the control
// bindings or to the credits; the credits run forward page by page on any
// key the dialog bindings deliver (Enter, Escape, the wheel), and the last
// page ends the program. On the menu the keyboard works its buttons as a
// player expects: Play has the focus from the start, Tab and the arrows move
// it among the three, Enter or Space presses the focused one. A credits page
// starts with the focus on the button that goes on (Next, or Quit on the
// last page), Tab moves it among its buttons and Enter presses it; the
// focused button shows in the menu's focus colour, so that what Enter does
// is in sight.
#include <initializer_list>
#include <vector>

#include "ui/dialogs/AppViewDialog.h"

// Shared by the four pages: the cursor is on while one of them is on top,
// and the page is opaque black under its controls.
class AppDlgFrontEndPage : public AppViewDialog {
public:
    // `buttons`: the page's buttons in Tab order; `focused`: the one that
    // has the focus from the start.
    AppDlgFrontEndPage(AppViewEnum ave, const char* layoutFile, std::initializer_list<uint32_t> buttons,
                       uint32_t focused);
    ~AppDlgFrontEndPage() override;
    void HandleEvent(AppEvent* event) override;
    void Draw() override;

protected:
    // Pops this page and pushes the next, once: a second key or click that
    // comes before the root view applies the change (in the same frame)
    // would ask a second pop of a page no longer on top.
    void MoveTo(AppViewEnum next);
    // The focus to the next (or previous) of the page's buttons, round.
    void StepFocus(int step);
    // A click of the focused button, when a button has the focus.
    bool PressFocused();
    // Enter clicks the focused button: true when it did. Without a focused
    // button (a page without its layout) Enter does what other keys do.
    bool EnterPressedFocus(AppEvent* event);

private:
    std::vector<uint32_t> buttons;
    bool leaving = false;
};

class AppDlgMainMenu : public AppDlgFrontEndPage {
public:
    static constexpr const char* LAYOUT_FILE = "MainMenu.dlg";
    static constexpr uint32_t BUTTON_PLAY = 4, BUTTON_CONTROLS = 5, BUTTON_CREDITS = 6;
    AppDlgMainMenu();
    void OnControlEvent(uint32_t id, int code, int value, double dvalue) override;
    bool OnInputEvent(AppEvent* event) override;
    bool OnChar(char ch) override;
    bool OnAppEvent(AppEvent* event) override;
};

class AppDlgCredits : public AppDlgFrontEndPage {
public:
    static constexpr const char* LAYOUT_FILE = "Credits.dlg";
    static constexpr uint32_t BUTTON_NEXT = 4;
    AppDlgCredits();
    void OnControlEvent(uint32_t id, int code, int value, double dvalue) override;
    bool OnInputEvent(AppEvent* event) override;
};

class AppDlgCredits2 : public AppDlgFrontEndPage {
public:
    static constexpr const char* LAYOUT_FILE = "Credits2.dlg";
    static constexpr uint32_t BUTTON_BACK = 4, BUTTON_NEXT = 5;
    AppDlgCredits2();
    void OnControlEvent(uint32_t id, int code, int value, double dvalue) override;
    bool OnInputEvent(AppEvent* event) override;
};

class AppDlgCredits3 : public AppDlgFrontEndPage {
public:
    static constexpr const char* LAYOUT_FILE = "Credits3.dlg";
    static constexpr uint32_t BUTTON_BACK = 4, BUTTON_QUIT = 5;
    AppDlgCredits3();
    void OnControlEvent(uint32_t id, int code, int value, double dvalue) override;
    bool OnInputEvent(AppEvent* event) override;
};
