/*
 * Shows a bitmap picture in a borderless, topmost window centred on the screen, and takes it down
 * by timer or by hand. Show loads the picture, starts the timer if there is a duration, then opens
 * the window and paints it; an event watch repaints it when it is uncovered. Timed splashes stand
 * in one shared list, which the main thread must poll through DeliverTimers, since nothing here
 * fires by itself. A splash whose time is up deletes itself, while one without a duration stays
 * until WaitAndHide or its destructor.
 */
#include "app/SplashWnd.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "platform/heap/Heap.h"
#include "platform/sys/Clock.h"
#include "platform/sys/MessageBox.h"

namespace {

// The self-closing splashes whose timers run, in the order they started.
// Main thread only.
std::vector<SplashWnd*>& TimedSplashes() {
    static std::vector<SplashWnd*> splashes;
    return splashes;
}

} // namespace

SplashWnd::SplashWnd() : SplashWnd(0, 0) {}

// The duration is in milliseconds. With any value but 0 the splash ends in "delete this" once
// shown, so it must come from new.
SplashWnd::SplashWnd(int id, int duration) : bitmapId(id), m_nDuration(duration) {}

SplashWnd::~SplashWnd() {
    StopTimer();
    DestroyWindow();
}

// Widths above 1600 share the largest picture: 1920 gives "pre alpha splash 1600.bmp", 1024 gives
// "pre alpha splash 1024.bmp".
std::string SplashWnd::FileName(int screenWidth) {
    char name[64];
    std::snprintf(name, sizeof name, "pre alpha splash %d.bmp", std::min(screenWidth, 1600));
    return name;
}

bool SplashWnd::LoadBitmapFile(const char* fileName, BmpImage* image) {
    std::string error;
    if (ReadBmp(fileName, image, &error))
        return true;
    DebugTrace("%s\n", error.c_str());
    return false;
}

bool SplashWnd::LoadBitmapResource(int resourceId, BmpImage* /*bitmap*/) {
    DebugTrace("SplashWnd: no bitmap resource %d (the program carries none; its pictures are files)\n", resourceId);
    return false;
}

bool SplashWnd::Show(int screenWidth, int) {
    const std::string file = FileName(screenWidth);
    if (!LoadBitmapFile(file.c_str(), &bitmap)) {
        DebugTrace("Could not load bitmap resource - %d\n", bitmapId);
        Trace(TRACE_APP, "No splash picture %.40s\n", file.c_str());
        return false;
    }
    // Started before the display is looked at: without a display or a window Show returns false,
    // yet the timer runs on and deletes the splash when due.
    if (m_nDuration != 0) {
        StartTimer();
        ASSERT(m_nTimerID);
    }
    if (plat::IsHeadless()) {
        Trace(TRACE_APP, "Splash %dx%d not shown (no display)\n", bitmap.width, bitmap.height);
        return false;
    }
    window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, bitmap.width, bitmap.height,
                              SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR |
                                  SDL_WINDOW_SHOWN);
    if (!window) {
        DebugTrace("SplashWnd: no window (%s)\n", SDL_GetError());
        return false;
    }
    SDL_AddEventWatch(reinterpret_cast<SDL_EventFilter>(&SplashWnd::EventWatch), this);
    OnPaint();
    DebugTrace("SplashWnd: %dx%d shown\n", bitmap.width, bitmap.height);
    return true;
}

// Paints again whenever the window is uncovered, whoever pumps the events.
int SplashWnd::EventWatch(void* self, void* event) {
    auto* splash = static_cast<SplashWnd*>(self);
    const SDL_Event* e = static_cast<const SDL_Event*>(event);
    // A watch sees the events of all windows, so the window's ID is compared too.
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_EXPOSED &&
        e->window.windowID == SDL_GetWindowID(splash->window))
        splash->OnPaint();
    return 1;
}

void SplashWnd::OnPaint() {
    SDL_Surface* target = nullptr;
    if (window) {
        plat::heap::SystemLibraryScope driver; // the first surface loads the display's driver
        target = SDL_GetWindowSurface(window);
    }
    if (!target)
        return;
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, bitmap.width, bitmap.height, 24, SDL_PIXELFORMAT_BGR24);
    if (!picture)
        return;
    // The file's rows are bottom-up.
    const int rowBytes = bitmap.width * 3;
    // Turns the picture over: with a height of 480, target row 0 takes file row 479. The two row
    // pitches may differ, so rows are copied singly and only their pixel bytes.
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(static_cast<uint8_t*>(picture->pixels) + size_t(y) * picture->pitch,
                    &bitmap.pixels[size_t(bitmap.height - 1 - y) * BmpRowPitch(bitmap.width)], size_t(rowBytes));
    SDL_BlitSurface(picture, nullptr, target, nullptr);
    SDL_FreeSurface(picture);
    SDL_UpdateWindowSurface(window);
}

// After a matching ID the splash no longer exists; callers must not touch it again.
void SplashWnd::OnTimer(unsigned timerId) {
    ASSERT(m_nDuration != 0);
    ASSERT(m_nTimerID);
    if (timerId != m_nTimerID)
        return;
    StopTimer();
    delete this;
}

// The timer is one due time on the platform clock (so that a test's manual
// clock drives it), looked at by the main thread: the splash's window
// belongs to that thread and is destroyed there.
void SplashWnd::StartTimer() {
    // Restarting moves the due time and keeps the splash from being listed twice.
    StopTimer();
    m_nDueTime = plat::TimeGetTime() + uint32_t(m_nDuration);
    m_nTimerID = SPLASH_TIMER;
    TimedSplashes().push_back(this);
}

void SplashWnd::StopTimer() {
    if (m_nTimerID == 0)
        return;
    m_nTimerID = 0;
    std::vector<SplashWnd*>& splashes = TimedSplashes();
    splashes.erase(std::remove(splashes.begin(), splashes.end(), this), splashes.end());
}

void SplashWnd::DeliverTimers() {
    const uint32_t now = plat::TimeGetTime();
    // A copy: each message deletes its splash and takes it off the list.
    const std::vector<SplashWnd*> waiting = TimedSplashes();
    // The signed difference survives the clock's 32-bit wrap: due at 0x10 and now 0xFFFFFFF0 gives
    // -32, not yet due.
    for (SplashWnd* splash : waiting)
        if (int32_t(now - splash->m_nDueTime) >= 0)
            splash->OnTimer(splash->m_nTimerID);
}

int SplashWnd::WaitingTimedSplashes() { return int(TimedSplashes().size()); }

// Ends them without regard to their due times; each OnTimer takes the front entry off the list,
// which ends the loop.
void SplashWnd::CloseTimedSplashes() {
    while (!TimedSplashes().empty()) {
        SplashWnd* splash = TimedSplashes().front();
        splash->OnTimer(splash->m_nTimerID);
    }
}

void SplashWnd::WaitAndHide() {
    ASSERT(m_nDuration==0);
    ASSERT(m_nTimerID==0);
    DestroyWindow();
}

void SplashWnd::DestroyWindow() {
    if (!window)
        return;
    // The watch goes first, so that no event reaches a splash whose window is gone. The null
    // pointer afterwards makes a second call harmless, as when the destructor follows WaitAndHide.
    SDL_DelEventWatch(reinterpret_cast<SDL_EventFilter>(&SplashWnd::EventWatch), this);
    SDL_DestroyWindow(window);
    window = nullptr;
}
