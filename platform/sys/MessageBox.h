#pragma once
// Message boxes and the choice of backend. With a display the box is an SDL
// message box; headless (tests, servers, CI) the text goes to stderr and the
// box answers at once, as no one is there to press a button.
#include <functional>
#include <string>

namespace plat {

// True when the program runs without a display: MERIDANE_HEADLESS=1, no
// DISPLAY or WAYLAND_DISPLAY, or SDL's video cannot start or starts only on a
// driver that shows nothing (offscreen, dummy). Decided once; every backend
// asks this.
bool IsHeadless();
// The same decision made afresh from the environment.
bool DecideHeadless();

enum class MessageButtons { Ok, OkCancel, YesNo, AbortRetryIgnore };
enum class MessageAnswer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

// Shows the box and returns the button pressed. Headless the answer is the
// one that stops: Abort, No, or Ok when that is the only way out.
MessageAnswer MessageBox(const std::string& title, const std::string& text,
                         MessageButtons buttons = MessageButtons::Ok);

// Where the system's own box cannot be shown (an X server without core
// fonts has none), the program may draw one itself: the fallback gets the
// title and text and answers true once the player has closed it. OK boxes
// only. Null removes it.
using MessageBoxFallback = bool (*)(const std::string& title, const std::string& text);
void SetMessageBoxFallback(MessageBoxFallback fallback);

// Shows an OK box where a display exists; false, having written nothing,
// when none could be shown (headless, or no box would open).
bool ShowOkBox(const std::string& title, const std::string& text);

// SDL shows its box on X11 from a child process that holds the program's
// connection to the display, so the program's windows stay on the screen
// while it lives. For a program that ends while such a box is open: ends
// the child processes of thread `thread` (a Linux thread id). Uses only
// calls that are safe in a signal handler.
void EndSystemBoxProcesses(long thread);

// What the window system says to a box the program draws into its own
// window (the assertion box), taken while the program waits on the box
// instead of running its loop, which would otherwise move these along.
struct DrawnBoxInput {
    enum class Kind { Key, Click, Close };
    Kind kind = Kind::Key;
    int key = 0;      // Key: the key pressed, as the keyboard device numbers it (PC scan code)
    int x = 0, y = 0; // Click: where the left button went down, in the picture's pixels
};
// Hands over every key press, left-button press and request to close (the
// window's close button, or the session asking the program to quit) waiting
// now; every other waiting event is dropped, as the program goes down after
// the box. Headless there are none.
void TakeDrawnBoxInput(const std::function<void(const DrawnBoxInput&)>& handle);

// The box as plain text lines (title, then the text), as it is written to
// stderr and, by the program, to its dump file.
std::string MessageBoxText(const std::string& title, const std::string& text);

} // namespace plat
