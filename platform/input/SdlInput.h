#pragma once
// The SDL2 backend of the input devices: SDL's keyboard, mouse, joystick and
// game-controller events become fed input (InputFeed.h).
#include <SDL.h>

#include <cstdint>

namespace plat {

// Starts SDL's joystick and game-controller support and attaches the devices
// present (once; later calls do nothing). Headless (plat::IsHeadless) input
// comes from the scripted feed only, and this does nothing.
void StartSdlInput();
// Attaches the SDL joysticks and game controllers present that are not yet
// attached (SDL's joystick support must be started).
void AttachSdlJoysticks();

// The key code (PC scan code, extended keys + 0x80) of an SDL scancode; 0 for
// keys the game has no code for.
uint8_t KeyCodeFromScancode(SDL_Scancode scancode);

// Hat bits (SDL_HAT_UP ...) as a POV value in hundredths of a degree.
uint32_t PovFromHat(uint8_t hat);

// Feeds one SDL event; returns false for events that are not input.
bool HandleSdlInputEvent(const SDL_Event& event);

} // namespace plat
