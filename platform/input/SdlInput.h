#pragma once
// The SDL2 backend of the input devices: SDL's keyboard, mouse, joystick and
// game-controller events become fed input (InputFeed.h).
#include <SDL.h>

#include <cstdint>

namespace plat {

// True when no display can be used (no DISPLAY / WAYLAND_DISPLAY, or
// MERIDANE_HEADLESS=1): input then comes from the scripted feed only.
bool InputIsHeadless();

// Starts SDL's joystick and game-controller support and attaches the devices
// present (once; later calls do nothing). Headless: nothing.
void StartSdlInput();

// The key code (PC scan code, extended keys + 0x80) of an SDL scancode; 0 for
// keys the game has no code for.
uint8_t KeyCodeFromScancode(SDL_Scancode scancode);

// Hat bits (SDL_HAT_UP ...) as a POV value in hundredths of a degree.
uint32_t PovFromHat(uint8_t hat);

// Feeds one SDL event; returns false for events that are not input.
bool HandleSdlInputEvent(const SDL_Event& event);

} // namespace plat
