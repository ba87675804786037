/*
 * Ties one platform window to the application: CreateEx opens it and installs the activation
 * callback, ShowWindow displays it, and PumpMessages routes close and expose events through
 * OnWindowEvent to their handlers. CreateEx must have succeeded before ShowWindow, which
 * dereferences the window.
 */
#include "app/MeridaneWin.h"

#include "app/MeridaneApp.h"
#include "foundation/Assert.h"
#include "platform/video/Window.h"

MeridaneWin::MeridaneWin() : app(TheApp()) {
    ASSERT(app);
    MeridaneApp::mainWindow = this;
}

MeridaneWin::~MeridaneWin() {
    // The pointer is cleared only while it still refers to this object, so a window registered
    // later keeps its place.
    if (MeridaneApp::mainWindow == this)
        MeridaneApp::mainWindow = nullptr;
}

bool MeridaneWin::CreateEx(int x, int y, int width, int height) {
    window = plat::Window::Create("Meridane", x, y, width, height);
    if (!window)
        return false;
    window->SetActivationHandler([this](bool active) { OnActivateApp(active); });
    OnCreate();
    return true;
}

void MeridaneWin::ShowWindow() {
    window->Show();
    OnEraseBkgnd();
}

// The application is told while the window still exists. The object must come from new, and the
// caller must not touch it afterwards.
void MeridaneWin::Close() {
    OnDestroy();
    window.reset();
    delete this;
}

void MeridaneWin::PumpMessages() {
    plat::PumpWindowEvents(window.get(), [this](plat::WindowEvent event) { OnWindowEvent(event); });
}

void MeridaneWin::OnWindowEvent(plat::WindowEvent event) {
    switch (event) {
    case plat::WindowEvent::CloseRequested:
        OnClose();
        break;
    case plat::WindowEvent::Exposed:
        OnPaint();
        break;
    }
}

void MeridaneWin::OnCreate() {
    ASSERT(app);
    app->OnMainWindowCreate();
}

void MeridaneWin::OnDestroy() {
    ASSERT(app);
    app->OnWindowDestroy();
}

void MeridaneWin::OnActivateApp(bool active) { MeridaneApp::SetActive(active); }

bool MeridaneWin::OnEraseBkgnd() {
    plat::EraseWindow(window.get());
    return true;
}

// The window system lost the window's contents: the last frame goes back.
void MeridaneWin::OnPaint() { plat::RepaintWindow(window.get()); }

// Closing the window ends the game in order, as quitting from the menus does.
void MeridaneWin::OnClose() { MeridaneApp::RequestFinish(); }
