#pragma once
// The program's own message box, for where the system's cannot be shown (an
// X server without core fonts): the title on the window, the text in the
// game's font, closed by Return, Escape, a click or its close button.
#include <string>

// True once the player closed it; false when no window could be opened.
bool ShowMessageWindow(const std::string& title, const std::string& text);
