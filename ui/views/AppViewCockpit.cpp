/*
 * Runs the player's combat overlay: one group holding two switched subgroups, flat instruments for
 * mode 2 and cockpit parts for mode 4. Scene components report through a callback as events;
 * HandleEvent builds markers and the targeting view from them and drops both when a new scene is
 * announced. Render brings the player's ship and the texts up to date, lends the region camera to
 * the markers, then draws markers, cabin and children. String views point into the cockpit's own
 * buffers, so rewriting a buffer changes the screen. The last target's type is file-level state
 * that outlives a cockpit.
 */
#include "ui/views/AppViewCockpit.h"

#include <cstdio>
#include <cstring>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "foundation/input/InputCodes.h"
#include "render/hud/HudCockpitInfo.h"
#include "render/hud/M3DCockpit.h"
#include "render/hud/M3DGuage.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DGroup.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderableComponent.h"
#include "render/scene/M3DSceneList.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppRootView.h"
#include "ui/views/AppModelView.h"
#include "ui/views/AppSpaceRegionView.h"
#include "ui/views/AppTextViews.h"
#include "ui/views/AppViewImage.h"
#include "ui/views/AppViewInstruments.h"
#include "ui/views/AppViewShape.h"

namespace {

// Type -1 means the last target is gone. Both values sit outside the class, so a new cockpit
// starts from the old ones.
int lastTargetType = 34;
int lastTargetSubType = 0;
AppViewCockpit::SubTypeNamer subTypeNamer = nullptr;

const AppNormalizedRect kCrosshairRect(0.4375, 0.4166, 0.5625, 0.5833);
const ColorRGBA kTextColour(236, 0, 46, 255);

// The scene's components report selection and targeting while a packet is
// read; the combat layer hands the events on to its cockpit.
void SendStateEvent(int event, M3DRenderableComponent* component) {
    if (!AppView::HasRootView())
        return;
    // HandleEvent casts this untyped pointer straight back, so it must leave here as an
    // M3DRenderableComponent and not as a pointer to a base or derived class.
    AppEvent e(event, APPEVENT_TO_OWNER, static_cast<void*>(component));
    AppView::GetRootView()->SendEvent(&e, APPVIEW_COMBAT);
}

// The player's component is the observer ship's first child; no scene, no observer, a childless
// ship or a first child of another type give null.
M3DRenderableComponent* ObserverComponentOf(M3DSceneList* list) {
    M3DShip* ship = list ? list->GetObserver() : nullptr;
    if (!ship || ship->GetChildCount() == 0)
        return nullptr;
    return dynamic_cast<M3DRenderableComponent*>(ship->GetChild(0));
}

} // namespace

// ---- the three small groups ----

AppViewGroupContainer::AppViewGroupContainer() : AppViewGroup(AppNormalizedRect(0, 0, 1, 1)) {}

AppViewHUD::AppViewHUD(const AppNormalizedRect& rect, int showMode) : AppViewGroup(rect), showMode(showMode) {}

void AppViewHUD::HandleEvent(AppEvent* event) {
    if (IsDisplayKeyDown(event))
        mode = AppViewCockpit::StepMode(mode);
}

void AppViewHUD::Render() {
    if (mode == showMode)
        AppViewGroup::Render();
}

AppViewGuage::AppViewGuage(const AppNormalizedRect& rect, M3DGuage* gauge) : AppView(rect), gauge(gauge) {}

AppViewGuage::~AppViewGuage() { delete gauge; }

void AppViewGuage::Draw() {
    if (!gauge || !HasProjector3D())
        return;
    double l, t, r, b;
    rect.GetScreenRectD(&l, &t, &r, &b);
    gauge->Draw(l, t, r, b);
}

// ---- the cockpit ----

AppViewCockpit::SubTypeNamer AppViewCockpit::SetSubTypeNamer(SubTypeNamer namer) {
    SubTypeNamer old = subTypeNamer;
    subTypeNamer = namer;
    return old;
}

int AppViewCockpit::GetLastTargetType() { return lastTargetType; }
int AppViewCockpit::GetLastTargetSubType() { return lastTargetSubType; }
void AppViewCockpit::ResetLastTarget() {
    lastTargetType = 34;
    lastTargetSubType = 0;
}

// "%5.2fm" of a distance of 100000 or more needs more than the buffer's nine
// characters; the text is cut to the buffer instead of running past it.
void AppViewCockpit::FormatDistance(double distance, char (&out)[TEXT_SIZE]) {
    // A distance of 7.5 gives " 7.50m", padded to five characters before the unit.
    std::snprintf(out, sizeof out, "%5.2fm", double(float(distance)));
}

void AppViewCockpit::CopyName(const char* name, char (&out)[NAME_SIZE]) {
    std::snprintf(out, sizeof out, "%s", name ? name : "");
}

const char* AppViewCockpit::CrosshairFor(int exactType) {
    switch (exactType) {
    case 86: return "cpi0107.bmp";
    case 101: return "cpi0310.bmp";
    default: return "cpi0415.bmp";
    }
}

AppViewCockpit::AppViewCockpit() : AppViewGroup(AppNormalizedRect(0, 0, 1, 1)) {
    camera.reset(RendererAbstractFactory::CreateCamera());
    selections = std::make_unique<AppViewGroupContainer>();
    // The title view made in CreateImages keeps this pointer and no copy, so the buffer is filled
    // first and freed in the destructor.
    titleText = new char[sizeof "Tech Alpha"];
    std::strcpy(titleText, "Tech Alpha");

    cockpitHUD = new AppViewHUD(AppNormalizedRect(0, 0, 1, 1), COCKPIT_MODE);
    AddChild(cockpitHUD);
    CreateInstruments();
    CreateImages();
    // Connected last, because a report can reach HandleEvent from here on, and that needs the
    // selections and the instrument group.
    previousSink = M3DRenderableComponent::SetStateEventSink(SendStateEvent);
}

AppViewCockpit::~AppViewCockpit() {
    // Put back first, so that no report comes in while the parts are taken down. Cockpits whose
    // lives overlap have to end in reverse order, or the first to go would cut off the other.
    M3DRenderableComponent::SetStateEventSink(previousSink);
    delete[] titleText;
    if (crosshair) {
        // The crosshair hangs in two groups at once; it is taken out of both before the one
        // delete, so neither is left with a dead pointer.
        instrumentHUD->RemoveChild(crosshair);
        cockpitHUD->RemoveChild(crosshair);
        delete crosshair;
    }
    // The cabin was built with a pointer to the camera, so it goes before the camera does.
    delete cockpit;
    camera.reset();
    selections.reset();
}

void AppViewCockpit::CreateInstruments() {
    instrumentHUD = new AppViewHUD(AppNormalizedRect(0, 0, 1, 1), 2);

    AppViewShape* frame = new AppViewShape(AppNormalizedRect(0, 0, 1, 1), ColorRGBA(0, 60, 0, 200),
                                           ColorRGBA(0, 255, 0, 160));
    frame->SetFilled(true);
    frame->SetOutlined(true);
    frame->BeginShape(SHAPE_POLY);
    static const float kFrame[7][2] = {{0, 0},           {0.9032f, 0},   {1.0f, 0.1429f}, {1.0f, 0.9048f},
                                       {0.7957f, 0.9048f}, {0.7957f, 1.0f}, {0, 1.0f}};
    for (const auto& v : kFrame) frame->AddPolyVertex(v[0], v[1]);
    frame->EndShape(SHAPE_POLY);
    AppViewShape* mirrored = new AppViewShape(AppNormalizedRect(0, 0, 1, 1), *frame);
    mirrored->Mirror(1);

    leftPanel = new AppViewGroupContainer;
    leftPanel->SetRect(AppNormalizedRect(0.0104, 0.8521, 0.16, 0.98));
    leftPanel->AddChild(frame);
    rightPanel = new AppViewGroupContainer;
    rightPanel->SetRect(AppNormalizedRect(0.84, 0.8521, 0.9896, 0.98));
    rightPanel->AddChild(mirrored);

    inertialView = new AppModelInertialView(AppNormalizedRect(0.89, 0.87, 0.98, 0.98), nullptr);
    inertialView->SetDetailOverride(true, 3);

    instrumentHUD->AddChild(leftPanel);
    instrumentHUD->AddChild(rightPanel);
    instrumentHUD->AddChild(inertialView);

    radar = new AppViewRadar(AppNormalizedRect(0.4, 0.74, 0.6, 1.0));
    instrumentHUD->AddChild(radar);

    instrumentHUD->AddChild(new AppStringView(statusText, 0.165, 0.87, 0, kTextColour, 0.025));
    instrumentHUD->AddChild(new AppStringView(targetNameText, 0.165, 0.90, 0, kTextColour, 0.025));
    instrumentHUD->AddChild(new AppStringView(targetDistanceText, 0.165, 0.93, 0, kTextColour, 0.025));
    instrumentHUD->AddChild(new AppStringView(targetedText, 0.875, 0.86, 1, kTextColour, 0.025));

    instrumentHUD->AddChild(new AppViewGuage(
        AppNormalizedRect(0.25, 0.94, 0.45, 0.99),
        new M3DGuageVelocity(20, ColorRGBA(50, 50, 0, 255), ColorRGBA(255, 0, 0, 255), 3, 3, 6, 2, true)));
    instrumentHUD->AddChild(new AppViewGuage(
        AppNormalizedRect(0.58, 0.94, 0.75, 0.99),
        new M3DGuageWeaponCharge(20, ColorRGBA(50, 50, 0, 255), ColorRGBA(0, 255, 0, 255), 3, 3, 6, 2, true)));
    AddChild(instrumentHUD);
}

void AppViewCockpit::CreateImages() {
    crosshair = new AppViewImage("cpi0415.bmp", kCrosshairRect);
    // One view serves both groups, which works because their show modes differ and so at most one
    // of them draws it in a frame.
    instrumentHUD->AddChild(crosshair);
    cockpitHUD->AddChild(crosshair);
    const AppNormalizedRect labelRect(0.83, 0.02, 0.98, 0.06);
    instrumentHUD->AddChild(new AppViewInertialFlight(labelRect));
    // The simulation's notice, below the crosshair where the player looks.
    instrumentHUD->AddChild(new AppStringView(noticeText, 0.39, 0.64, 0, ColorRGBA(255, 200, 60, 255), 0.03));
    cockpitHUD->AddChild(new AppViewInertialFlight(labelRect));
    // Children of the cockpit itself and of neither group, so the corner image, the spectrum and
    // the title show in modes 2 and 4 alike; Render leaves them out in mode 1.
    AddChild(new AppViewImage("dem0101.bmp", AppNormalizedRect(0, 0, 0.1, 0.133)));
    oscilloscope = new AppViewOscilliscope(AppNormalizedRect(0.4, 0, 0.6, 0.1));
    AddChild(oscilloscope);
    AddChild(new AppStringView(titleText, 0.01, 0.8, 0, ColorRGBA(236, 0, 46, 50), 0.05));
}

// The markers hold plain pointers to scene components, so they must not outlast the scene that
// reported them. Removing index 0 shortens the list in each round, which ends the loop.
void AppViewCockpit::ClearSelections() {
    while (selections->GetChildrenCount() > 0) delete selections->RemoveChildAt(0);
}

void AppViewCockpit::DropTargetingView() {
    if (!targetingView)
        return;
    // Out of the group first, so that it is not left with a deleted child; the null then lets a
    // second call return at once.
    instrumentHUD->RemoveChild(targetingView);
    delete targetingView;
    targetingView = nullptr;
}

// Every view that keeps a display mode takes the cockpit key's mode with it;
// the radar, hidden with its group in the cockpit mode, is set to show so
// that the display key next takes it down with the rest.
void AppViewCockpit::SetModeEverywhere(int mode) {
    displayMode = mode;
    instrumentHUD->SetMode(mode);
    cockpitHUD->SetMode(mode);
    radar->SetMode(2);
}

// The display key leaves the cockpit mode for the clear view, as it leaves
// the instruments; otherwise 2, 1, 2 ...
int AppViewCockpit::StepMode(int mode) { return mode == COCKPIT_MODE ? 1 : StepDisplayMode(mode); }

// Searches the owner's children by type at each call and keeps no pointer to the sibling. Without
// an owner or a region view the result is null, so callers check it.
AppSpaceRegionView* AppViewCockpit::SpaceRegionView() const {
    AppViewGroup* owner = GetOwner();
    if (!owner)
        return nullptr;
    for (uint32_t i = 0; i < owner->GetChildrenCount(); ++i)
        if (auto* v = dynamic_cast<AppSpaceRegionView*>(owner->GetChild(i)))
            return v;
    return nullptr;
}

void AppViewCockpit::HandleEvent(AppEvent* event) {
    if (event->IsGenericInput()) {
        if (IsDisplayKeyDown(event))
            displayMode = StepMode(displayMode);
        else if (event->type == GIE_COCKPITCHANGE && event->IsPress())
            SetModeEverywhere(displayMode == COCKPIT_MODE ? 2 : COCKPIT_MODE);
        // Other input ends here too, so that its data is not taken for a component pointer below.
        return;
    }
    M3DRenderableComponent* component = static_cast<M3DRenderableComponent*>(event->data.asPointer);
    switch (event->type) {
    case APPEVENT_COMPONENT_SELECTED:
        ASSERT(selections);
        if (component)
            selections->AddChild(new AppSelectorView(0, component));
        break;
    case APPEVENT_TARGET_CHANGED:
        // A null component or type -1 reports that the target is lost. UpdateTexts blanks the name
        // and the distance on -1, which the starting value would not bring about.
        if (!component || component->GetType() == -1) {
            DropTargetingView();
            lastTargetType = -1;
            lastTargetSubType = 0;
            break;
        }
        // Marker 1 draws corners and ticks, marker 2 the ticks, and the arrow points towards a
        // target away from the screen's middle. They join the list of the selections, so
        // ClearSelections removes them too.
        selections->AddChild(new AppSelectorView(1, component));
        selections->AddChild(new AppSelectorView(2, component));
        selections->AddChild(new AppViewSelectorArrow(component));
        lastTargetType = component->GetType();
        lastTargetSubType = component->GetSubType();
        // Beacons and jump points have no model to show.
        if (TheApplicationSettings().GetFancyTargeting() && lastTargetType != 65 && lastTargetType != 118) {
            AppSpaceRegionView* region = SpaceRegionView();
            const QevDoubleMatrix seenFrom =
                region && region->GetCamera() ? region->GetCamera()->GetTransform() : QevDoubleMatrix();
            // One target a frame: a second report replaces the first's view.
            DropTargetingView();
            targetingView = new AppModelTargetingView(AppNormalizedRect(0.013, 0.855, 0.12, 0.97), component, seenFrom);
            targetingView->SetDetailOverride(true, 3);
            instrumentHUD->AddChild(targetingView);
        }
        break;
    case 9:
        if (component)
            selections->AddChild(new AppSelectorView(4, component));
        break;
    case APPEVENT_SCENE_COMING:
        ClearSelections();
        DropTargetingView();
        break;
    default: break;
    }
}

// Compares the player's ship with that of the last frame and rebuilds the ship-dependent views
// when the type or the id differs.
void AppViewCockpit::UpdateObserver() {
    M3DSceneList* scene = GetPlayerSceneList();
    M3DRenderableComponent* component = ObserverComponentOf(scene);
    const int type = component ? component->GetType() : -1;
    const ObjId id = component && scene ? scene->GetObserver()->GetId() : ObjId();
    // The scene makes a ship's nodes anew whenever a thing comes before it in
    // the frame (as shots and pieces do around an ejected pod): the same ship
    // in new nodes keeps its cabin, which reads its files when it is built;
    // only the model view follows the new component.
    if (type == observerType && id == observerId && type != -1) {
        if (component != inertialView->GetComponent())
            inertialView->SetComponent(component);
        return;
    }
    // Stored before the two Create calls, which read observerType instead of taking a parameter.
    observerType = type;
    observerId = id;
    CreateCockpit();
    CreateCrosshair();
    inertialView->SetComponent(component);
}

void AppViewCockpit::CreateCockpit() {
    // The old cabin and damage view go first in either case. With type -1 nothing replaces them,
    // and without a projector the cabin pointer stays null, which Draw checks.
    delete cockpit;
    cockpit = nullptr;
    if (damageView) {
        cockpitHUD->RemoveChild(damageView);
        delete damageView;
        damageView = nullptr;
    }
    if (observerType == -1)
        return;
    if (HasProjector3D())
        cockpit = new M3DCockpit(observerType, camera.get());
    damageView = new AppViewDamage(AppNormalizedRect(0.83, 0.68, 0.98, 0.88), observerType);
    cockpitHUD->AddChild(damageView);
}

void AppViewCockpit::CreateCrosshair() {
    if (crosshair) {
        instrumentHUD->RemoveChild(crosshair);
        cockpitHUD->RemoveChild(crosshair);
        delete crosshair;
        crosshair = nullptr;
    }
    // Without a ship the crosshair is made but put into neither group, so GetCrosshair returns it
    // although it is not drawn.
    crosshair = new AppViewImage(CrosshairFor(observerType), kCrosshairRect);
    if (observerType != -1) {
        instrumentHUD->AddChild(crosshair);
        cockpitHUD->AddChild(crosshair);
    }
}

void AppViewCockpit::UpdateTexts() {
    if (!HasRootView() || !GetAppManager())
        return;
    AppManager* manager = GetAppManager();
    const CockpitInfo& info = manager->GetCockpitInfo();
    // The renderer's instruments read the same record.
    SetHudCockpitInfo(info);
    std::snprintf(noticeText, sizeof noticeText, "%s", manager->GetNotice().c_str());
    if (!inertialView->GetComponent()) {
        statusText[0] = targetNameText[0] = targetDistanceText[0] = targetedText[0] = '\0';
        return;
    }
    // Two sources must agree that there is a target: the cockpit record of this frame and the last
    // target event. The distance comes from the first, the name from the second.
    if (info.targetType == -1 || lastTargetType == -1) {
        statusText[0] = targetNameText[0] = targetDistanceText[0] = '\0';
    } else {
        FormatDistance(info.targetDistance, targetDistanceText);
        CopyName(subTypeNamer ? subTypeNamer(lastTargetType, lastTargetSubType) : nullptr, targetNameText);
    }
    std::snprintf(targetedText, sizeof targetedText, "%s", info.lockWarning ? "TARGETED" : "");
    const int region = GetPlayerSpaceRegion();
    if (GetPlayerSceneList() && region > -1)
        oscilloscope->SetSamples(manager->GetRegionInfo(region).spectrumSums);
}

void AppViewCockpit::Render() {
    // Both updates come before the camera test, so ship and texts stay current even while another
    // camera mode hides the overlay.
    UpdateObserver();
    UpdateTexts();
    AppSpaceRegionView* region = SpaceRegionView();
    if (region && region->GetCameraMode() != AppSpaceRegionView::COCKPIT)
        return;
    // The markers read this camera in their Draw. It is cleared again below, so that no pointer to
    // a region camera stays behind after the frame.
    SetHudMarkerCamera(region ? region->GetCamera() : nullptr);
    M3DRenderState state(0);
    rect.Push();
    // Markers go first and do not depend on the display mode; the cabin is drawn after them and
    // can cover them.
    selections->Render();
    Draw();
    if (displayMode != 1)
        for (uint32_t i = 0; i < GetChildrenCount(); ++i) GetChild(i)->Render();
    AppNormalizedRect::Pop();
    SetHudMarkerCamera(nullptr);
}

// The cabin turns with the view but never moves: only the region camera's
// rotation places it, and its own camera looks the same way.
void AppViewCockpit::Draw() {
    if (displayMode != COCKPIT_MODE || !cockpit || !HasProjector3D())
        return;
    AppSpaceRegionView* region = SpaceRegionView();
    if (!region || !region->GetCamera())
        return;
    QevDoubleMatrix rotation = region->GetCamera()->GetTransform();
    rotation.SetTranslation(Vector3d<double>(0, 0, 0));
    // Cabin and cabin camera get the same rotation, so the cabin holds still on the screen while
    // the ship turns; with one alone set, it would swing out of view.
    cockpit->setObjectToOwner(rotation);
    camera->SetObserverMatrix(rotation);
    // The depths of the space scene are wiped before the cabin tests its own, or a near ship could
    // show through the cabin wall.
    TheProjector3DDX()->ClearZBuffer();
    M3DRenderState depth(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
    cockpit->Render(camera.get());
}
