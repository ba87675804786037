#pragma once
// The front end of a full game: the main menu and three credits pages. Each
// is a whole-screen dialog whose controls come from its layout file; the
// code only turns button clicks (ids 4, 5, 6) and a few keys into layer
// changes. The menu leads to the game (the combat layer), to the control
// bindings or to the credits; the credits run forward page by page on any
// key the dialog bindings deliver (Enter, Escape, the wheel), and the last
// page ends the program. On the menu the keyboard works its buttons as a
// player expects: Play has the focus from the start, Tab and the arrows move
// it among the three, Enter or Space presses the focused one.
#include "ui/dialogs/AppViewDialog.h"

// Shared by the four pages: the cursor is on while one of them is on top,
// and the page is opaque black under its controls.
class AppDlgFrontEndPage : public AppViewDialog {
public:
    AppDlgFrontEndPage(AppViewEnum ave, const char* layoutFile);
    ~AppDlgFrontEndPage() override;
    void Draw() override;

protected:
    // Pops this page and pushes the next, once: a second key or click that
    // comes before the root view applies the change (in the same frame)
    // would ask a second pop of a page no longer on top.
    void MoveTo(AppViewEnum next);

private:
    bool leaving = false;
};

class AppDlgMainMenu : public AppDlgFrontEndPage {
public:
    static constexpr const char* LAYOUT_FILE = "MainMenu.dlg";
    static constexpr uint32_t BUTTON_PLAY = 4, BUTTON_CONTROLS = 5, BUTTON_CREDITS = 6;
    AppDlgMainMenu();
    void HandleEvent(AppEvent* event) override;
    void OnControlEvent(uint32_t id, int code, int value, double dvalue) override;
    bool OnInputEvent(AppEvent* event) override;
    bool OnChar(char ch) override;
    bool OnAppEvent(AppEvent* event) override;

private:
    // The focus to the next (or previous) of the three buttons, round.
    void StepFocus(int step);
    // A click of the focused button, when a button has the focus.
    bool PressFocused();
};

class AppDlgCredits : public AppDlgFrontEndPage {
public:
    static constexpr const char* LAYOUT_FILE = "Credits.dlg";
    AppDlgCredits();
    void OnControlEvent(uint32_t id, int code, int value, double dvalue) override;
    bool OnInputEvent(AppEvent* event) override;
};

class AppDlgCredits2 : public AppDlgFrontEndPage {
public:
    static constexpr const char* LAYOUT_FILE = "Credits2.dlg";
    AppDlgCredits2();
    void OnControlEvent(uint32_t id, int code, int value, double dvalue) override;
    bool OnInputEvent(AppEvent* event) override;
};

class AppDlgCredits3 : public AppDlgFrontEndPage {
public:
    static constexpr const char* LAYOUT_FILE = "Credits3.dlg";
    AppDlgCredits3();
    void OnControlEvent(uint32_t id, int code, int value, double dvalue) override;
    bool OnInputEvent(AppEvent* event) override;
};
