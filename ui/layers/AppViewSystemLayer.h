#pragma once
// The system layer, always at the bottom of the stack: leaving the game,
// screenshots and the debug overlay's modes, from "system.cfg".
//
// Stand-in: the keys the program answered before the layers existed; the
// system layer's issue adds the rest of its keys and the mouse cursor.
#include "ui/core/AppViewLayer.h"

class AppViewSystemLayer : public AppViewLayer {
public:
    AppViewSystemLayer();
    void HandleEvent(AppEvent* event) override;
};
