#pragma once
// The combat layer: the screen mode of a running game. Built, it starts the
// game in the simulation.
//
// Stand-in: the camera keys of "combat.cfg" reach it and are traced, and the
// player's flight controls ("User.config", else "Default.config") go to the
// simulation; the space-region view, the cockpit and the game keys come with
// the combat layer's issue (the shell draws the region meanwhile).
#include "ui/core/AppViewLayer.h"

class AppViewCombatLayer : public AppViewLayer {
public:
    AppViewCombatLayer();
    void HandleEvent(AppEvent* event) override;
    // The last camera key pressed (0 none).
    int GetLastCameraKey() const { return lastCameraKey; }

private:
    int lastCameraKey = 0;
};
