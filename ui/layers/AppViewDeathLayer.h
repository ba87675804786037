#pragma once
// The death layer (id 11): while the player's ship is dead a red tint covers
// the screen, one step deeper every frame that comes more than 15 ms after
// the last step, up to alpha 128. It takes Enter and Escape so that the
// layers below do not see them meanwhile.
#include <cstdint>

#include "ui/core/AppViewLayer.h"

class AppViewDeathLayer : public AppViewLayer {
public:
    static constexpr uint32_t STEP_MS = 15;
    static constexpr uint8_t MAX_FADE = 128;

    AppViewDeathLayer();
    void HandleEvent(AppEvent*) override {}
    void Draw() override;

    uint8_t GetFade() const { return fade; }

private:
    uint32_t lastStep;
    uint8_t fade = 0;
};
