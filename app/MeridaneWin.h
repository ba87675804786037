#pragma once
// The program's only top-level window: 640 by 480, titled "Meridane", opened
// in the middle of the screen as a normal, decorated window. The renderer draws into it; its activation tells
// the application whether it has the focus; closing it asks the application
// to finish. It draws nothing itself beyond a black background. Headless it
// is a rectangle without a window on the screen.
#include <memory>

#include "platform/video/WindowEvents.h"

class MeridaneApp;
namespace plat {
class Window;
}

class MeridaneWin {
public:
    static constexpr int WIDTH = 640;
    static constexpr int HEIGHT = 480;

    // Stores itself as the application's main window.
    MeridaneWin();
    ~MeridaneWin();
    MeridaneWin(const MeridaneWin&) = delete;
    MeridaneWin& operator=(const MeridaneWin&) = delete;

    bool CreateEx(int x, int y, int width, int height);
    // Closes the window; the object deletes itself, as a frame window does.
    void Close();
    // Shows the window, which was created hidden, black.
    void ShowWindow();
    plat::Window* GetWindow() const { return window.get(); }

    // Takes the waiting window messages and dispatches them.
    void PumpMessages();

    // The message handlers.
    void OnCreate();
    void OnDestroy();
    void OnActivateApp(bool active);
    bool OnEraseBkgnd();
    void OnPaint();
    void OnClose();
    void OnWindowEvent(plat::WindowEvent event);

private:
    MeridaneApp* app;
    std::unique_ptr<plat::Window> window;
};
