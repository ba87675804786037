/*
 * Shows a titled text in a window of its own and blocks until the user dismisses it or the program
 * is asked to finish. The text is split into lines and measured to size the box, then drawn once
 * onto an off-screen canvas, which each pass of the event loop copies to the window. The result is
 * false when the font, display, canvas or window cannot be made, and true once the box has been
 * up.
 */
#include "app/MessageWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "app/MeridaneApp.h"
#include "platform/heap/Heap.h"
#include "platform/surface/PixelFormat.h"
#include "platform/surface/Surface.h"
#include "platform/surface/Text.h"
#include "platform/video/Display.h"

namespace {

constexpr int kMargin = 16;
constexpr int kLineGap = 4;
constexpr uint32_t kFace = 0xC0C0C0;

// Splits at newlines, keeping blank lines inside the text but dropping those at the end. For
// "a\n\nb\n" the loop yields "a", "", "b" and "", and the last one is popped; an empty text gives
// no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// The owned resources, released in reverse whatever the way out.
struct Resources {
    // Each pointer stays null until its creation succeeds, so an early return releases just what
    // exists. The canvas goes before the display that created it.
    plat::Display* display = nullptr;
    plat::Surface* canvas = nullptr;
    SDL_Window* window = nullptr;
    ~Resources() {
        if (window)
            SDL_DestroyWindow(window);
        if (canvas)
            canvas->Release();
        if (display)
            display->Release();
    }
};

} // namespace

bool ShowMessageWindow(const std::string& title, const std::string& text) {
    std::unique_ptr<plat::Font> font = plat::Font::Create(16, 400, "MS Sans Serif");
    if (!font)
        return false;
    const std::vector<std::string> lines = Lines(text);
    int width = 240, lineHeight = 16;
    for (const std::string& line : lines) {
        int w = 0, h = 0;
        font->Measure(line.c_str(), int(line.size()), &w, &h);
        width = std::max(width, w);
        lineHeight = std::max(lineHeight, h);
    }
    width = std::min(width + 2 * kMargin, 1000);
    // Two lines of height 16 give 32 + 40 + 16 + 16 = 104: the prompt is drawn at y = 72 and ends
    // at 88, leaving one margin below. A change to the drawing steps further down must be matched
    // here.
    const int height = 2 * kMargin + int(lines.size()) * (lineHeight + kLineGap) + lineHeight + kMargin;

    Resources r;
    if (plat::Failed(plat::Display::Create(nullptr, &r.display)))
        return false;
    plat::SurfaceDesc desc;
    desc.caps = plat::CapsOffscreen | plat::CapsSystemMemory;
    desc.width = width;
    desc.height = height;
    desc.hasPixelFormat = true;
    desc.pixelFormat = plat::Xrgb8888Format();
    if (plat::Failed(r.display->CreateSurface(desc, &r.canvas)))
        return false;
    r.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_SHOWN);
    if (!r.window)
        return false;
    SDL_RaiseWindow(r.window);

    r.canvas->ColorFill(nullptr, kFace);
    plat::TextContext* dc = nullptr;
    if (!plat::Failed(r.canvas->GetDC(&dc))) {
        dc->SelectFont(font.get());
        dc->SetBackgroundTransparent();
        dc->SetTextColor(plat::Rgb(0, 0, 0));
        int y = kMargin;
        for (const std::string& line : lines) {
            dc->TextOut(kMargin, y, line.c_str(), int(line.size()));
            y += lineHeight + kLineGap;
        }
        const char* ok = "Press Return to close";
        dc->SetTextColor(plat::Rgb(64, 64, 64));
        dc->TextOut(kMargin, y + kMargin, ok, int(std::strlen(ok)));
        r.canvas->ReleaseDC(dc);
    }
    const uint32_t ours = SDL_GetWindowID(r.window);
    // A termination signal closes it as the player would.
    for (bool closed = false; !closed && !MeridaneApp::IsFinishRequested();) {
        SDL_Surface* target = nullptr;
        {
            plat::heap::SystemLibraryScope driver; // the first surface loads the display's driver
            target = SDL_GetWindowSurface(r.window);
        }
        plat::LockedBits bits;
        if (target && !plat::Failed(r.canvas->Lock(&bits))) {
            // The SDL surface borrows the canvas's pixels without copying them, so it must be
            // freed before the canvas is unlocked.
            if (SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(bits.bits, bits.width, bits.height, 32,
                                                                         bits.pitch, SDL_PIXELFORMAT_RGB888)) {
                SDL_BlitSurface(source, nullptr, target, nullptr);
                SDL_FreeSurface(source);
            }
            r.canvas->Unlock();
            SDL_UpdateWindowSurface(r.window);
        }
        SDL_Event e;
        // The wait ends after 200 ms even without an event, so that the loop condition sees a
        // finish request soon and the picture is renewed.
        if (!SDL_WaitEventTimeout(&e, 200))
            continue;
        // Key, mouse and close events count only when they carry this window's ID, while SDL_QUIT
        // closes the box whatever its source.
        closed = e.type == SDL_QUIT ||
                 (e.type == SDL_WINDOWEVENT && e.window.windowID == ours && e.window.event == SDL_WINDOWEVENT_CLOSE) ||
                 (e.type == SDL_KEYDOWN && e.key.windowID == ours &&
                  (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER ||
                   e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_SPACE)) ||
                 (e.type == SDL_MOUSEBUTTONUP && e.button.windowID == ours);
    }
    return true;
}
