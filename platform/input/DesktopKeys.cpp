/*
 * Tells whether a Ctrl key is held by asking an X server for its keyboard state, with no window or
 * events needed. The desktop question first makes sure that SDL runs on X11, then hands on the
 * DISPLAY name. The X calls are looked up at run time, and a missing library, function or
 * connection gives false.
 */
#include "platform/input/DesktopKeys.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/sys/MessageBox.h"
#include "platform/sys/SharedLibrary.h"

namespace plat {

namespace {

// The few calls of the X library this needs, found at run time: SDL finds
// the library the same way, so the program does not link it.
struct XLib {
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using QueryKeymap = int (*)(void*, char*);
    using KeysymToKeycode = unsigned char (*)(void*, unsigned long);

    SharedLibrary library;
    OpenDisplay open = nullptr;
    CloseDisplay close = nullptr;
    QueryKeymap keymap = nullptr;
    KeysymToKeycode keycode = nullptr;

    bool Load() {
        if (!library.Open("libX11.so.6"))
            return false;
        open = library.Function<OpenDisplay>("XOpenDisplay");
        close = library.Function<CloseDisplay>("XCloseDisplay");
        keymap = library.Function<QueryKeymap>("XQueryKeymap");
        keycode = library.Function<KeysymToKeycode>("XKeysymToKeycode");
        return open && close && keymap && keycode;
    }
};

constexpr unsigned long kControlLeft = 0xFFE3;  // XK_Control_L
constexpr unsigned long kControlRight = 0xFFE4; // XK_Control_R

} // namespace

bool ControlKeyHeldOnX11(const std::string& display) {
    XLib x;
    if (!x.Load())
        return false;
    void* connection = x.open(display.c_str());
    if (!connection)
        return false;
    char keys[32] = {};
    bool held = false;
    if (x.keymap(connection, keys)) {
        for (unsigned long sym : {kControlLeft, kControlRight}) {
            // The keymap has one bit per keycode, 256 bits in 32 bytes: keycode 37 is byte 37 / 8
            // = 4, bit 37 % 8 = 5. Code 0 means no key carries the symbol, so it is not looked up.
            const unsigned char code = x.keycode(connection, sym);
            held = held || (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0);
        }
    }
    x.close(connection);
    return held;
}

bool ControlKeyHeldOnDesktop() {
    if (IsHeadless())
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* display = std::getenv("DISPLAY");
    // SDL names no driver until its video is initialised; before that the answer is false.
    if (!driver || std::strcmp(driver, "x11") != 0 || !display)
        return false;
    return ControlKeyHeldOnX11(display);
}

} // namespace plat
