#pragma once
// The pause layer (id 16): the simulation is paused exactly while it is on
// the stack, frames are drawn at the last packet's state and the nebula
// stops turning; a small "PAUSE" box shows. The pause key or Escape
// ("pause.cfg") takes it away again.
#include "ui/core/AppViewLayer.h"

class AppViewPauseLayer : public AppViewLayer {
public:
    static constexpr uint32_t BOX_COLOUR = 0x7F000033; // alpha 127, dark blue
    static constexpr float CORNER_RADIUS = 10.0f;

    AppViewPauseLayer();
    ~AppViewPauseLayer() override;
    void HandleEvent(AppEvent* event) override;
    void Draw() override;
};
