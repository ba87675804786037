#pragma once
// The player's instrument overlay in combat, the combat layer's second child,
// drawn over the space-region view. It builds its heads-up views once,
// keeps the markers of selected things and of the current target from the
// events of each frame's scene, follows the player's ship type (crosshair,
// three-dimensional cockpit, damage view) and rewrites its texts from the
// cockpit record of every frame.
//
// Display modes: 2 shows the flat instruments, 1 only the markers (the
// display key steps 2, 1, 2 ...); 4, reached with the cockpit key, shows the
// three-dimensional cockpit with its own screens, the crosshair, the
// inertial label and the damage view. The cockpit key goes back to 2, the
// display key from 4 to the clear view, 1.
#include <memory>

#include "ui/core/AppView.h"
#include "world/ObjId.h"

class AppModelInertialView;
class AppModelTargetingView;
class AppSpaceRegionView;
class AppStringView;
class AppViewDamage;
class AppViewImage;
class AppViewOscilliscope;
class AppViewRadar;
class M3DCamera;
class M3DCockpit;
class M3DGuage;
class M3DRenderableComponent;

class AppViewGroupContainer : public AppViewGroup {
public:
    AppViewGroupContainer();
    void HandleEvent(AppEvent*) override {}
};

class AppViewHUD : public AppViewGroup {
public:
    AppViewHUD(const AppNormalizedRect& rect, int showMode);
    void HandleEvent(AppEvent* event) override;
    void Render() override;
    int GetMode() const { return mode; }
    void SetMode(int m) { mode = m; }
    int GetShowMode() const { return showMode; }

private:
    int mode = 2;
    int showMode;
};

class AppViewGuage : public AppView {
public:
    // Takes the gauge over (the renderer's elements are deleted as gauges).
    AppViewGuage(const AppNormalizedRect& rect, M3DGuage* gauge);
    ~AppViewGuage() override;
    void HandleEvent(AppEvent*) override {}
    void Draw() override;
    M3DGuage* GetGauge() const { return gauge; }

private:
    M3DGuage* gauge; // owned
};

class AppViewCockpit : public AppViewGroup {
public:
    static constexpr int TEXT_SIZE = 10;
    static constexpr int NAME_SIZE = 30;
    // The cockpit key's mode: the three-dimensional cockpit.
    static constexpr int COCKPIT_MODE = 4;

    AppViewCockpit();
    ~AppViewCockpit() override;

    void HandleEvent(AppEvent* event) override;
    void Render() override;
    void Draw() override;

    // Where target names come from: (exact type, sub-type) -> display name,
    // or null for none. None is set by default.
    using SubTypeNamer = const char* (*)(int exactType, int subType);
    static SubTypeNamer SetSubTypeNamer(SubTypeNamer namer);

    // The texts as the views show them; bounded to their buffers.
    static void FormatDistance(double distance, char (&out)[TEXT_SIZE]);
    static void CopyName(const char* name, char (&out)[NAME_SIZE]);

    void UpdateObserver();
    void UpdateTexts();

    int GetObserverType() const { return observerType; }
    int GetDisplayMode() const { return displayMode; }
    const char* GetStatusText() const { return statusText; }
    const char* GetTargetNameText() const { return targetNameText; }
    const char* GetTargetDistanceText() const { return targetDistanceText; }
    const char* GetTargetedText() const { return targetedText; }
    // The simulation's notice of the last frame (why a jump was refused ...).
    const char* GetNoticeText() const { return noticeText; }
    AppViewGroup* GetSelections() const { return selections.get(); }
    AppViewHUD* GetInstrumentHUD() const { return instrumentHUD; }
    AppViewHUD* GetCockpitHUD() const { return cockpitHUD; }
    AppViewImage* GetCrosshair() const { return crosshair; }
    AppViewDamage* GetDamageView() const { return damageView; }
    AppViewRadar* GetRadarView() const { return radar; }
    AppViewOscilliscope* GetOscilloscope() const { return oscilloscope; }
    M3DCockpit* Get3DCockpit() const { return cockpit; }
    AppModelInertialView* GetInertialView() const { return inertialView; }
    AppModelTargetingView* GetTargetingView() const { return targetingView; }
    static int GetLastTargetType();
    static int GetLastTargetSubType();
    static void ResetLastTarget();

    // The display key's step of the cockpit and its two groups.
    static int StepMode(int mode);

    // The crosshair's picture for a ship type.
    static const char* CrosshairFor(int exactType);

private:
    void CreateInstruments();
    void CreateImages();
    void CreateCockpit();
    void CreateCrosshair();
    void SetModeEverywhere(int mode);
    AppSpaceRegionView* SpaceRegionView() const;
    void ClearSelections();
    void DropTargetingView();

    std::unique_ptr<M3DCamera> camera;
    AppViewDamage* damageView = nullptr;
    std::unique_ptr<AppViewGroupContainer> selections;
    AppViewOscilliscope* oscilloscope = nullptr;
    int observerType = -1;
    ObjId observerId; // the observed ship, with observerType
    int displayMode = 2;
    AppViewImage* crosshair = nullptr;
    AppViewGroupContainer* leftPanel = nullptr;
    AppViewGroupContainer* rightPanel = nullptr;
    AppViewHUD* cockpitHUD = nullptr;
    M3DCockpit* cockpit = nullptr;
    AppViewHUD* instrumentHUD = nullptr;
    AppViewRadar* radar = nullptr;
    AppModelInertialView* inertialView = nullptr;
    AppModelTargetingView* targetingView = nullptr;
    char statusText[TEXT_SIZE] = "Hostile";
    char targetNameText[NAME_SIZE] = "";
    char targetDistanceText[TEXT_SIZE] = "";
    char targetedText[TEXT_SIZE] = "";
    char noticeText[64] = "";
    char* titleText = nullptr;
    void (*previousSink)(int, M3DRenderableComponent*) = nullptr;
};
