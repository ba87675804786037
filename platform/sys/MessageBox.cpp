#include "platform/sys/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace plat {

bool DecideHeadless() {
    const char* forced = std::getenv("MERIDANE_HEADLESS");
    if (forced && std::strcmp(forced, "1") == 0) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no usable display (%s): running headless\n", SDL_GetError());
        return true;
    }
    // When no display server answers, SDL falls back to drivers that show
    // nothing; a window there would wait for a player who cannot see it.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const bool invisible = driver == "offscreen" || driver == "dummy";
    if (invisible)
        std::fprintf(stderr, "no usable display (only the %s video driver): running headless\n", driver.c_str());
    return invisible;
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

bool IsHeadless() {
    static const bool headless = DecideHeadless();
    return headless;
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
        // A box that cannot be shown is answered like a headless one.
    }
    std::string lines = MessageBoxText(title, text);
    std::fputs(lines.c_str(), stderr);
    std::fflush(stderr);
    return HeadlessAnswer(buttons);
}

} // namespace plat
