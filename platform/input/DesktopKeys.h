#pragma once
// The keyboard as the desktop has it, before the game has a window of its
// own to receive keys: the start-up reads whether Ctrl is held this way.
#include <string>

namespace plat {

// True when a Ctrl key is down on the display the program shows itself on.
// Only an X server says so to a program without a focused window; headless
// and on Wayland the answer is false.
bool ControlKeyHeldOnDesktop();
// The same question put to the X server of that name (false when it cannot
// be asked).
bool ControlKeyHeldOnX11(const std::string& display);

} // namespace plat
