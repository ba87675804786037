#pragma once
// The splash window: a borderless, topmost window showing a picture chosen by
// the desktop's width while the program starts. The application shows it
// before it loads its data and hides it when the render loop starts (or when
// an assertion is reported). Headless nothing is shown.
//
// A splash with a duration closes itself instead: Show starts its timer on
// the platform clock, and once the time has passed the main thread's next
// look at the timers (DeliverTimers, made on every pass of the render loop
// as a window's timer message would be dispatched by its message loop)
// hides and deletes it. Such a splash owns itself from Show on, shown or not
// (headless its picture loads but no window is made, and it still goes at
// its time); when Show cannot load the picture no timer runs and its
// creator deletes it.
#include <cstdint>
#include <string>

#include "render/projectors/BmpFile.h"

struct SDL_Window;

class SplashWnd {
public:
    SplashWnd();
    // A splash that closes itself `duration` ms after it was shown (0: stays until hidden).
    SplashWnd(int bitmapId, int duration);
    ~SplashWnd();
    SplashWnd(const SplashWnd&) = delete;
    SplashWnd& operator=(const SplashWnd&) = delete;

    // The picture for a desktop width: "pre alpha splash <width>.bmp", the width at most 1600.
    static std::string FileName(int screenWidth);
    // Loads the picture for the desktop's width and shows it centred; false
    // when no window was made (no picture, or no display).
    bool Show(int screenWidth, int screenHeight);
    // Reads a 24-bit bitmap file; false when it cannot be read.
    static bool LoadBitmapFile(const char* fileName, BmpImage* bitmap);
    // A bitmap built into the program under its resource id. The program
    // carries no pictures of its own (they are files of the game directory),
    // so every id is refused with a trace line and the bitmap is left as it
    // was.
    static bool LoadBitmapResource(int resourceId, BmpImage* bitmap);
    // Copies the picture into the window.
    void OnPaint();
    // The self-closing splash's timer message: it goes and deletes itself.
    void OnTimer(unsigned timerId);
    // Main thread: every self-closing splash whose time has passed gets its
    // timer message (and goes).
    static void DeliverTimers();
    // The self-closing splashes whose time has not come yet.
    static int WaitingTimedSplashes();
    // The program's end: the self-closing splashes still waiting go at once.
    static void CloseTimedSplashes();
    // Hides a splash without duration; its creator deletes it afterwards.
    void WaitAndHide();
    bool IsShown() const { return window != nullptr; }
    unsigned GetTimerID() const { return m_nTimerID; }

private:
    static int EventWatch(void* self, void* event);
    void DestroyWindow();
    void StartTimer();
    void StopTimer();

    // The only timer a splash starts.
    static constexpr unsigned SPLASH_TIMER = 1;

    int bitmapId;
    int m_nDuration;
    unsigned m_nTimerID = 0;
    // When the timer's message is due, on the platform clock.
    uint32_t m_nDueTime = 0;
    BmpImage bitmap;
    SDL_Window* window = nullptr;
};
