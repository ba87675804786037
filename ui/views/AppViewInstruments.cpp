/*
 * Draws the small heads-up elements: target markers and arrow, radar, strip gauges, inertial
 * label, spectrum and damage picture. The markers project their component through a camera that
 * the cockpit lends for the length of its Render, and draw lines in screen pixels. Radar, strip
 * gauges and damage view instead map the unit square onto their rectangle for a shared renderer
 * element to draw on. These views keep a mode of their own and step it on the display key.
 */
#include "ui/views/AppViewInstruments.h"

#include <algorithm>
#include <cmath>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "foundation/input/InputCodes.h"
#include "render/draw/M3DLinesDX.h"
#include "render/hud/HudCockpitInfo.h"
#include "render/hud/M3DDamageIndicator.h"
#include "render/hud/M3DRadar.h"
#include "render/hud/M3DStripGauges.h"
#include "render/model/M3DModelResource.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/Projector3DDX.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderableComponent.h"
#include "ui/views/AppTextViews.h"

namespace {

// Null outside the cockpit's Render, and markers then draw nothing. It is borrowed, so nothing
// here deletes it.
M3DCamera* markerCamera = nullptr;

constexpr unsigned kGreen[4] = {0, 255, 0, 255};
constexpr unsigned kRed[4] = {255, 0, 0, 255};

// The unit square onto the view's pixels, for the elements that draw on it.
bool ProjectUnitSquareOnto(const AppNormalizedRect& rect) {
    if (!HasProjector3D())
        return false;
    double l, t, r, b;
    rect.GetScreenRectD(&l, &t, &r, &b);
    TheProjector3DDX()->SetScreenProjection(l, t, r, b);
    return true;
}

M3DTexture* TextureOrNull(const char* name) {
    M3DModelResource* store = ModelResource();
    return store ? store->GetTexture(name) : nullptr;
}

void Corners(float x, float y, float h) {
    // For h = 20 the square reaches 20 pixels each way from the centre and the corner arms are 4
    // long.
    const float arm = 0.2f * h;
    M3DLinesDX::DrawCornerTopLeft(x - h, y - h, arm, kGreen[0], kGreen[1], kGreen[2], kGreen[3]);
    M3DLinesDX::DrawCornerTopRight(x + h, y - h, arm, kGreen[0], kGreen[1], kGreen[2], kGreen[3]);
    M3DLinesDX::DrawCornerBottomLeft(x - h, y + h, arm, kGreen[0], kGreen[1], kGreen[2], kGreen[3]);
    M3DLinesDX::DrawCornerBottomRight(x + h, y + h, arm, kGreen[0], kGreen[1], kGreen[2], kGreen[3]);
}

void Dash(float x1, float y1, float x2, float y2) {
    M3DLinesDX::DrawDashedLine(x1, y1, x2, y2, 0.22f, 0.11f, kGreen[0], kGreen[1], kGreen[2], kGreen[3]);
}

void Ticks(float x, float y, float s) {
    // Four strokes run from half of s to s away from the centre, so the middle stays open. The
    // second line of a pair lies one pixel beside the first to thicken the stroke.
    Dash(x, y - s, x, y - 0.5f * s);
    Dash(x + 1, y - s, x + 1, y - 0.5f * s);
    Dash(x - s, y, x - 0.5f * s, y);
    Dash(x - s, y + 1, x - 0.5f * s, y + 1);
    Dash(x, y + 0.5f * s, x, y + s);
    Dash(x + 1, y + 0.5f * s, x + 1, y + s);
    Dash(x + 0.5f * s, y, x + s, y);
    Dash(x + 0.5f * s, y + 1, x + s, y + 1);
}

} // namespace

M3DCamera* HudMarkerCamera() { return markerCamera; }
void SetHudMarkerCamera(M3DCamera* camera) { markerCamera = camera; }

int StepDisplayMode(int mode) {
    // Mode 2 goes to 1 and 1 to 2. Mode 4 would give 5, so StepMode in the cockpit catches it
    // before calling this.
    mode += 1;
    return mode == 3 ? 1 : mode;
}

bool IsDisplayKeyDown(const AppEvent* event) {
    // The release does not count; stepping on it too would bring the mode back to where it was
    // before the key went down.
    return event->IsGenericInput() && event->type == GIE_COCKPITDISPLAY && event->IsPress();
}

// ---- markers ----

AppSelectorView::AppSelectorView(int kind, M3DRenderableComponent* component)
    : AppView(AppNormalizedRect(0, 0, 0, 0)), kind(kind), father_component(component) {}

// Sets the marker's centre and half-size in pixels and returns false for a component behind the
// camera. The values are written in that case too, which the arrow relies on.
bool AppSelectorView::ProjectToScreen(M3DCamera* cam) {
    ASSERT(cam);
    ASSERT(father_component);
    const double W = AppNormalizedRect::GetScreenWidth(), H = AppNormalizedRect::GetScreenHeight();
    float vx, vy, vw, vh;
    cam->GetViewport(vx, vy, vw, vh);
    const Vector3d<double> position = father_component->GetPosition();
    Vector3d<double> p;
    cam->ProjectToScreen(position, p);
    // From -1..1 to pixels of the viewport, with y turned over: on a full 640 by 480 view, (0, 1)
    // becomes (320, 0).
    screenX = float((0.5 * p.x + 0.5) * (W * vw) + W * vx);
    screenY = float((-0.5 * p.y + 0.5) * (H * vh) + H * vy);
    // The depth along the view axis; f is the tangent of half the field of view. A scale of 10 at
    // depth 100 with 90 degrees on 640 pixels gives 10 / 100 * 640 * 0.5 = 32, inside the limits
    // of 19.2 and 40.
    const double d = (position * cam->GetViewMatrix()).z;
    const double f = std::tan(cam->GetFov() * 0.5 * 3.14159265358979323846 / 180.0);
    double s = father_component->GetScale() / (d * f) * (W * vw) * 0.5;
    // Behind the camera the quotient is negative; the clamp still bounds it.
    s = std::min(s, W * 0.0625);
    s = std::max(s, W * 0.03);
    size = float(s);
    return d >= 0;
}

void AppSelectorView::Draw() {
    if (!father_component || !markerCamera || !HasProjector3D())
        return;
    // Outside the depth range no marker is drawn; the arrow has no such test and still points
    // there.
    if (!(father_component->GetStateFlags() & M3DRenderableComponent::RC_IN_DEPTH_RANGE))
        return;
    M3DRenderState state(RS_NO_TEXTURES);
    if (!ProjectToScreen(markerCamera))
        return;
    switch (kind) {
    case 0:
    case 4: Corners(screenX, screenY, 0.9f * size); break;
    case 1:
        Corners(screenX, screenY, size);
        Ticks(screenX, screenY, size);
        break;
    case 2: Ticks(screenX, screenY, size); break;
    default: break;
    }
}

AppViewSelectorArrow::AppViewSelectorArrow(M3DRenderableComponent* component) : AppSelectorView(3, component) {}

// With a 640 by 480 screen L is 32; a target at (600, 240) gives k = 32 / 280, about 0.11, and an
// arrow from x 329.6 to 352 at y 240. In front of the camera, k above 0.5, that is less than 64
// pixels from the centre, gives no arrow.
bool AppViewSelectorArrow::ComputeArrow(float screenX, float screenY, double viewZ, double W, double H, Arrow* out) {
    const double cx = 0.5 * W, cy = 0.5 * H;
    double dx = screenX - cx, dy = screenY - cy;
    const double length = std::sqrt(dx * dx + dy * dy);
    // A target exactly on the centre line has no direction to point in.
    if (length == 0)
        return false;
    const double L = 0.05 * W;
    const double k = L / length;
    dx *= k;
    dy *= k;
    bool behind = false;
    // A point behind the camera projects mirrored through the centre, so the direction is turned
    // round to lead the player the right way. The nearness test does not apply here.
    if (viewZ < 0) {
        dx = -dx;
        dy = -dy;
        behind = true;
    } else if (k > 0.5) {
        return false;
    }
    *out = Arrow{float(cx + 0.3 * dx), float(cy + 0.3 * dy), float(cx + dx), float(cy + dy), behind};
    return true;
}

void AppViewSelectorArrow::Draw() {
    if (!father_component || !markerCamera || !HasProjector3D())
        return;
    M3DRenderState state(RS_NO_TEXTURES);
    // The return value is not used, as a target behind the camera gets its arrow as well; the call
    // is needed for screenX and screenY.
    ProjectToScreen(markerCamera);
    const double z = (father_component->GetPosition() * markerCamera->GetViewMatrix()).z;
    Arrow a;
    if (!ComputeArrow(screenX, screenY, z, AppNormalizedRect::GetScreenWidth(), AppNormalizedRect::GetScreenHeight(),
                      &a))
        return;
    const unsigned* c = a.behind ? kRed : kGreen;
    M3DLinesDX::FillArrowHead(a.x1, a.y1, a.x2, a.y2, 0.4f, c[0], c[1], c[2], c[3]);
}

// ---- radar and elements ----

AppViewRadar::AppViewRadar(const AppNormalizedRect& rect) : AppView(rect) {}

void AppViewRadar::HandleEvent(AppEvent* event) {
    if (IsDisplayKeyDown(event))
        mode = StepDisplayMode(mode);
}

void AppViewRadar::Draw() {
    if (mode == 4)
        return;
    // The radar's pictures come with the game; without them there is no radar.
    M3DModelResource* store = ModelResource();
    if (!store || store->FindTexture("cpi0412.bmp") == -1 || store->FindTexture("wfx1801A.bmp") == -1)
        return;
    if (ProjectUnitSquareOnto(rect))
        TheRadar()->Draw(0, 0, 1, 1);
}

AppViewVelocityGuage::AppViewVelocityGuage(const AppNormalizedRect& rect)
    : AppView(rect), texture(TextureOrNull("CPI0416.bmp")) {}

void AppViewVelocityGuage::HandleEvent(AppEvent* event) {
    if (IsDisplayKeyDown(event))
        mode = StepDisplayMode(mode);
}

// The renderer's strip element, cut from the game's gauge picture; it reads
// the speed of the cockpit record the cockpit hands on every frame.
void AppViewVelocityGuage::Draw() {
    if (mode == 2 && ModelResource() && ProjectUnitSquareOnto(rect))
        TheVelocityGuage()->Draw(0, 0, 1, 1);
}

AppViewWeaponsChargeIndicator::AppViewWeaponsChargeIndicator(const AppNormalizedRect& rect)
    : AppView(rect), texture(TextureOrNull("CPI0416.bmp")) {}

void AppViewWeaponsChargeIndicator::HandleEvent(AppEvent* event) {
    if (IsDisplayKeyDown(event))
        mode = StepDisplayMode(mode);
}

void AppViewWeaponsChargeIndicator::Draw() {
    if (mode == 2 && ModelResource() && ProjectUnitSquareOnto(rect))
        TheWeaponsChargeIndicator()->Draw(0, 0, 1, 1);
}

// ---- label and spectrum ----

AppViewInertialFlight::AppViewInertialFlight(const AppNormalizedRect& rect) : AppViewGroup(rect) {
    AddChild(new AppStringView("INERTIAL", 0, 0, 2, ColorRGBA(236, 0, 46, 255), 1.0));
}

void AppViewInertialFlight::Render() {
    if (HudCockpitInfo().inertialFlight)
        AppViewGroup::Render();
}

AppViewOscilliscope::AppViewOscilliscope(const AppNormalizedRect& rect) : AppView(rect) {}

void AppViewOscilliscope::SetSamples(const int16_t in[32]) {
    ASSERT(in);
    // Copies 32 values, so the caller's array has to hold that many and need not outlive the call.
    std::copy(in, in + 32, samples);
}

void AppViewOscilliscope::Draw() {
    if (!ProjectUnitSquareOnto(rect))
        return;
    Projector3D* projector = TheProjector3D();
    M3DRenderState state(RS_NO_TEXTURES | RS_EN_ALPHA_BLENDING);
    const double m = 0.5;
    for (int i = 0; i < 32; ++i) {
        const int v = samples[i];
        if (v == 0)
            continue;
        const double x0 = i / 32.0, x1 = (i + 1) / 32.0;
        // The value 25 gives a top of 0.25 and so a bar from there to the middle line; from 50
        // upwards the bar stops at the view's upper edge.
        const double top = std::max(m - v / 100.0, 0.0);
        projector->DrawTexturedQuad3D(Vector3d<double>(x0, top, 0), Vector3d<double>(x1, top, 0),
                                      Vector3d<double>(x1, m, 0), Vector3d<double>(x0, m, 0), 255, 0, 0, 125);
        if (i < 31)
            projector->DrawLine3D(Vector3d<double>(x1, top, 0), Vector3d<double>(x1, m, 0), 0, 0, 0, 125);
    }
}

// ---- damage ----

namespace {

// The shared indicator insists on its pictures: a game without them (or
// without those of the ship's type) shows no damage view.
bool HasDamagePictures(int shipType) {
    M3DModelResource* store = ModelResource();
    if (!store)
        return false;
    const char* names[] = {"cpi0411.bmp", "cpi0416.bmp", nullptr, nullptr};
    switch (shipType) {
    case 39: names[2] = "cpi0701.bmp"; break;
    case 86: names[2] = "cpi0106.bmp", names[3] = "cpi0110.bmp"; break;
    case 101: names[2] = "cpi0309.bmp", names[3] = "cpi0313.bmp"; break;
    default: break;
    }
    // Null entries are skipped: unlisted types need the two common pictures and nothing more.
    for (const char* name : names)
        if (name && store->FindTexture(name) == -1)
            return false;
    return true;
}

} // namespace

AppViewDamage::AppViewDamage(const AppNormalizedRect& rect, int shipType)
    : AppView(rect), shipType(shipType), pictures(HasDamagePictures(shipType)) {
    // The indicator is one shared object, so the damage view that last set its pictures decides
    // which ship it shows.
    if (pictures)
        TheDamageIndicator()->SetPicturesForShipType(shipType);
    else
        Trace(TRACE_APP, "no damage pictures for ship type %d\n", shipType);
}

void AppViewDamage::HandleEvent(AppEvent* event) {
    if (IsDisplayKeyDown(event))
        mode = StepDisplayMode(mode);
}

void AppViewDamage::Draw() {
    if (!pictures)
        return;
    M3DDamageIndicator* indicator = TheDamageIndicator();
    // Set before the early returns below, so the shared indicator has the current hull state even
    // when this view stays hidden in mode 4.
    indicator->SetCondition(HudCockpitInfo().hullFraction);
    if (mode == 4 && shipType != 34 && shipType != 39)
        return;
    // A type outside the table may leave the indicator without a picture.
    if (!indicator->GetTexture() || !ProjectUnitSquareOnto(rect))
        return;
    indicator->SetLockWarning(HudCockpitInfo().lockWarning != 0);
    indicator->Draw(0, 0, 1, 1);
}
