#pragma once
// The combat layer (id 4): the screen mode of a running game. Its first child
// is the space-region view; the player's flight and weapon controls go
// straight to the simulation, the camera keys and the game keys (pause,
// escape, reset, record) come here. Built, it makes sure the player's
// "User.config" exists, loads it over "combat.cfg" and starts the game in
// the simulation. When the game is over it hands the screen to the end-game
// layer, which leads on to the auto-start layer or out of the program.
#include "ui/core/AppViewLayer.h"

class AppSpaceRegionView;

// The axes that reach the layer: accepted, nothing more.
class AppAxisHandler {
public:
    void Handle(AppEvent* event);
};

class AppViewCombatLayer : public AppViewLayer {
public:
    static constexpr const char* USER_CONFIG = "User.config";
    static constexpr const char* DEFAULT_CONFIG = "Default.config";

    AppViewCombatLayer();
    ~AppViewCombatLayer() override;

    void HandleEvent(AppEvent* event) override;
    // Nothing until the player's region has a scene.
    void Render() override;

    AppSpaceRegionView* GetSpaceRegionView() const { return spaceRegionView; }
    int GetCameraMode() const { return cameraMode; }

    // Makes "User.config" exist: from "Default.config" when it cannot be
    // read, and from the layer's own controls (written to both files) when
    // neither can.
    static void MakeUserConfig();
    // The shipped flight and combat controls, as lines of a binding file.
    static const char* BuiltInDefaults();

private:
    void ToggleCameraMode(int mode);

    AppAxisHandler* axisHandler = nullptr;
    AppSpaceRegionView* spaceRegionView = nullptr;
    int cameraMode = 0;
};
