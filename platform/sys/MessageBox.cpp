#include "platform/sys/MessageBox.h"

#include <SDL.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/input/SdlInput.h"
#include "platform/sys/DisplayLoss.h"
#include "platform/video/SoftwareGl.h"

namespace plat {

namespace {

// Tries before giving up on a named display that does not answer.
constexpr int kDisplayTries = 10;
constexpr int kDisplayRetryMs = 50;

bool InvisibleDriver(const std::string& driver) { return driver == "offscreen" || driver == "dummy"; }

} // namespace

bool DecideHeadless() {
    const char* forced = std::getenv("MERIDANE_HEADLESS");
    if (forced && std::strcmp(forced, "1") == 0) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) return true;
    // A driver the user named is tried once; otherwise SDL picks the first
    // that starts, and when no display server answers it falls back to
    // drivers that show nothing, where a window would wait for a player who
    // cannot see it. An X server with no client left resets and refuses
    // connections for a moment, so a display that does not answer is tried
    // again a few times before the program goes on without it.
    const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool userChose = chosen && *chosen;
    // Before the first window of any kind can reach GL.
    LeaveSoftwareGlOnTheCallersThread();
    std::string driver, error;
    for (int attempt = 0; attempt < kDisplayTries; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kDisplayRetryMs));
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            driver.clear();
        } else {
            driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
            if (!InvisibleDriver(driver)) {
                // The display stays open to the end of the process: every
                // later start of the video (the settings dialog, the game's
                // window, a message box) finds it as it is now, and the
                // server does not reset between them. Should the video
                // still be started anew, it is on this driver or not at all.
                SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
                if (driver == "x11")
                    EndAtOnceWhenTheDisplayIsLost();
                return false;
            }
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
        if (userChose) break;
    }
    if (driver.empty())
        std::fprintf(stderr, "no usable display (%s): running headless\n", error.c_str());
    else
        std::fprintf(stderr, "no usable display (only the %s video driver): running headless\n", driver.c_str());
    return true;
}

namespace {

MessageAnswer HeadlessAnswer(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::AbortRetryIgnore: return MessageAnswer::Abort;
    case MessageButtons::YesNo: return MessageAnswer::No;
    case MessageButtons::Ok:
    case MessageButtons::OkCancel: break;
    }
    return MessageAnswer::Ok;
}

struct ButtonSet {
    std::vector<SDL_MessageBoxButtonData> buttons;
};

ButtonSet ButtonsFor(MessageButtons buttons) {
    auto button = [](MessageAnswer answer, const char* label, Uint32 flags = 0) {
        return SDL_MessageBoxButtonData{flags, static_cast<int>(answer), label};
    };
    constexpr Uint32 kReturn = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    constexpr Uint32 kEscape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    switch (buttons) {
    case MessageButtons::OkCancel:
        return {{button(MessageAnswer::Ok, "OK", kReturn), button(MessageAnswer::Cancel, "Cancel", kEscape)}};
    case MessageButtons::YesNo:
        return {{button(MessageAnswer::Yes, "Yes", kReturn), button(MessageAnswer::No, "No", kEscape)}};
    case MessageButtons::AbortRetryIgnore:
        return {{button(MessageAnswer::Abort, "Abort", kReturn | kEscape), button(MessageAnswer::Retry, "Retry"),
                 button(MessageAnswer::Ignore, "Ignore")}};
    case MessageButtons::Ok: break;
    }
    return {{button(MessageAnswer::Ok, "OK", kReturn | kEscape)}};
}

} // namespace

namespace {
std::atomic<MessageBoxFallback> fallback{nullptr};
} // namespace

void SetMessageBoxFallback(MessageBoxFallback f) { fallback = f; }

bool ShowOkBox(const std::string& title, const std::string& text) {
    if (IsHeadless())
        return false;
    ButtonSet set = ButtonsFor(MessageButtons::Ok);
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_ERROR;
    data.title = title.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(set.buttons.size());
    data.buttons = set.buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) == 0)
        return true;
    const MessageBoxFallback own = fallback.load();
    return own && own(title, text);
}

bool IsHeadless() {
    static const bool headless = DecideHeadless();
    return headless;
}

void EndSystemBoxProcesses(long thread) {
    // "/proc/self/task/<thread>/children" holds the thread's children's ids,
    // separated by spaces; written and read without the C library's
    // formatting, which a signal handler may not call.
    char path[64] = "/proc/self/task/";
    size_t length = std::strlen(path);
    char digits[24];
    int count = 0;
    for (unsigned long n = static_cast<unsigned long>(thread); count == 0 || n > 0; n /= 10)
        digits[count++] = char('0' + n % 10);
    while (count > 0) path[length++] = digits[--count];
    std::memcpy(path + length, "/children", sizeof "/children");
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return;
    char ids[512];
    const ssize_t n = ::read(fd, ids, sizeof ids);
    ::close(fd);
    long id = 0;
    for (ssize_t i = 0; i <= n; ++i) {
        if (i < n && ids[i] >= '0' && ids[i] <= '9') {
            id = id * 10 + (ids[i] - '0');
        } else {
            if (id > 0) ::kill(static_cast<pid_t>(id), SIGKILL);
            id = 0;
        }
    }
}

void TakeDrawnBoxInput(const std::function<void(const DrawnBoxInput&)>& handle) {
    if (IsHeadless() || !SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        DrawnBoxInput input;
        if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            input.kind = DrawnBoxInput::Kind::Key;
            input.key = KeyCodeFromScancode(e.key.keysym.scancode);
        } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
            // The window's renderer has the picture's size as its logical
            // size: SDL gives the place in the picture's pixels, scaled or not.
            input.kind = DrawnBoxInput::Kind::Click;
            input.x = e.button.x;
            input.y = e.button.y;
        } else if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
            input.kind = DrawnBoxInput::Kind::Close;
        } else {
            continue;
        }
        handle(input);
    }
}

std::string MessageBoxText(const std::string& title, const std::string& text) {
    std::string out = "[" + title + "]\n" + text;
    if (out.back() != '\n') out += '\n';
    return out;
}

MessageAnswer MessageBox(const std::string& title, const std::string& text, MessageButtons buttons) {
    if (!IsHeadless()) {
        ButtonSet set = ButtonsFor(buttons);
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_ERROR;
        data.title = title.c_str();
        data.message = text.c_str();
        data.numbuttons = static_cast<int>(set.buttons.size());
        data.buttons = set.buttons.data();
        int pressed = -1;
        if (SDL_ShowMessageBox(&data, &pressed) == 0 && pressed >= 0) return static_cast<MessageAnswer>(pressed);
        if (buttons == MessageButtons::Ok)
            if (const MessageBoxFallback own = fallback.load(); own && own(title, text)) return MessageAnswer::Ok;
        // A box that cannot be shown is answered like a headless one.
    }
    std::string lines = MessageBoxText(title, text);
    std::fputs(lines.c_str(), stderr);
    std::fflush(stderr);
    return HeadlessAnswer(buttons);
}

} // namespace plat
