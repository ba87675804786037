#pragma once
// A line the simulation says to the local player (why the jump key did
// nothing, that the gate is opening), shown on the screen for a few seconds.
// The human controllers say it, the frame packet carries it while it is
// fresh, the cockpit draws it. It lives outside the universes: a notice is
// the local program's, never part of the game every program computes.
#include <string>

namespace PlayerNotices {

// How long a notice stays: three seconds of game cycles.
constexpr int SHOWN_CYCLES = 48;
// The longest text carried; longer text is cut.
constexpr size_t MAX_LENGTH = 63;

// The notice said at the game cycle; a trailing newline is dropped.
void Say(const std::string& text, int cycle);
// The notice to show at the cycle: the last one said in the SHOWN_CYCLES
// before it, or false (a game started again counts from its own cycles).
bool Current(int cycle, std::string* text);
void Clear();

} // namespace PlayerNotices
