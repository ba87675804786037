/*
 * Keeps one notice in file-level variables, so a new one replaces the last, and hands it out only
 * while its window of cycles is open.
 */
#include "sim/PlayerNotices.h"

namespace PlayerNotices {

namespace {

// The simulation thread alone says and reads notices.
std::string said;
int saidAt = 0;
bool present = false;

} // namespace

void Say(const std::string& text, int cycle) {
    said = text;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    if (said.size() > MAX_LENGTH)
        said.resize(MAX_LENGTH);
    saidAt = cycle;
    present = true;
}

bool Current(int cycle, std::string* text) {
    // Said at cycle 100, it shows from 100 through 147.
    if (!present || cycle < saidAt || cycle >= saidAt + SHOWN_CYCLES)
        return false;
    *text = said;
    return true;
}

void Clear() {
    said.clear();
    saidAt = 0;
    present = false;
}

} // namespace PlayerNotices
