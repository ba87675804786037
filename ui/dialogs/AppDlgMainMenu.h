#pragma once
// The front end of a full game: the main menu and three credits pages. Each
// is a whole-screen dialog whose controls come from its layout file; the
// code only turns button clicks (ids 4, 5, 6) and a few keys into layer
// changes. The menu leads to the game (the combat layer), to the control
// bindings or to the credits; the credits run forward page by page on any
// key the dialog bindings deliver (Enter, Escape, the wheel), and the last
// page ends the program.
#include "ui/dialogs/AppViewDialog.h"

// Shared by the four pages: the cursor is on while one of them is on top,
// and the page is opaque black under its controls.
class AppDlgFrontEndPage : public AppViewDialog {
public:
    AppDlgFrontEndPage(AppViewEnum ave, const char* layoutFile);
    ~AppDlgFrontEndPage() override;
    void Draw() override;
};

class AppDlgMainMenu : public AppDlgFrontEndPage {
public:
    static constexpr const char* LAYOUT_FILE = "MainMenu.dlg";
    AppDlgMainMenu();
    void OnControlEvent(uint32_t id, int code, int value, double dvalue) override;
    bool OnInputEvent(AppEvent* event) override;
    bool OnAppEvent(AppEvent* event) override;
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
