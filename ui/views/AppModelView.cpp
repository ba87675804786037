/*
 * Draws one scene component into a small panel with the panel's own camera, headlight and flat
 * material. AppModelView::Draw runs the sequence and calls two hooks of the subclass: PlaceCamera
 * first, then UpdateMaterial before the material is applied. PlaceCamera refreshes modelMatrix and
 * aims the camera along the ship's own axes or with LookAlong; the target's view then works out
 * the distance again with ModelPoints and FitAlong. The device viewport, the component's state
 * flags and the detail controls are shared with the rest of the frame, so Draw saves them and puts
 * them back.
 */
#include "ui/views/AppModelView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "platform/sys/Clock.h"
#include "render/hud/HudCockpitInfo.h"
#include "render/model/M3DAbstractMesh.h"
#include "render/model/M3DMaterial.h"
#include "render/model/M3DMeshDX.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DModel.h"
#include "render/projectors/Projector2D.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/M3DRenderableComponent.h"
#include "ui/views/AppViewImage.h"
#include "world/ObjectDatabase.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Below this a cross product counts as zero and a drift component as standstill, so no direction
// is made by normalizing rounding noise.
constexpr double kNegligible = 1e-6;

// The model's own state flag that keeps the player's ship out of the cockpit
// scene; the view shows the ship all the same.
constexpr uint8_t kHiddenInScene = M3DRenderableComponent::RC_NO_MODEL;

ColorValue Colour(const float (&c)[4]) { return ColorValue(c[0], c[1], c[2], c[3]); }

// The world axis along which `v` is smallest in size.
Vector3d<double> LeastAlignedAxis(const Vector3d<double>& v) {
    const double ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax <= ay && ax <= az)
        return Vector3d<double>(1, 0, 0);
    if (ay <= az)
        return Vector3d<double>(0, 1, 0);
    return Vector3d<double>(0, 0, 1);
}

} // namespace

// ---- the common part ----

AppModelView::AppModelView(const AppNormalizedRect& r, M3DRenderableComponent* c, M3DCamera* cam)
    : AppView(r), component(c), camera(cam) {
    // The material is made even without a 3D device, the light only with one, so the light may be
    // null and Draw has to test for it.
    material.reset(RendererAbstractFactory::CreateMaterial());
    if (material) {
        material->SetDiffuse(ColorValue(1, 1, 0, 1));
        material->SetAmbient(ColorValue(1, 1, 0, 1));
        material->SetSpecular(ColorValue(0, 0, 0, 0));
        material->SetEmissive(ColorValue(0, 0, 0, 0));
        material->SetPower(1.0f);
    }
    // Lights belong to the 3D device: a program without one draws nothing here.
    if (!HasProjector3D())
        return;
    light.reset(RendererAbstractFactory::CreateLight());
    light->SetType(M3DLight::POINT);
    light->SetDirection(Vector3d<float>(0, 0, 1));
    light->SetColor(ColorValue(0.3f, 0.3f, 0.3f, 0.3f));
    light->SetRange(100000.0f);
    light->SetFalloff(1.0f);
    // A constant term of 1 with the other two at 0 keeps the light equally strong at any distance
    // within its range.
    light->SetAttenuation0(1.0f);
    light->SetAttenuation1(0.0f);
    light->SetAttenuation2(0.0f);
    light->SetTheta(0.0f);
    light->SetPhi(0.0f);
}

AppModelView::~AppModelView() {
    material.reset();
    light.reset();
}

void AppModelView::SetDetailOverride(bool on, int level) {
    detailOverride = on;
    overrideLevel = level;
}

// Both limits are exclusive: 1.1 gives level 1, 10 gives 2 and 12 gives 3. The larger limit is
// tested first, or 12 would stop at 2. An override level is returned unchecked.
int AppModelView::ForcedLevel(bool on, int level, double detailScale) {
    if (on)
        return level;
    if (detailScale > 10)
        return 3;
    if (detailScale > 1.1)
        return 2;
    return 1;
}

// Needs a camera, and has to run before the first PlaceCamera, since PixelAspect reads the
// viewport set here.
void AppModelView::SetUpCamera() {
    camera->SetFieldOfView(FIELD_OF_VIEW);
    camera->SetViewMode(0);
    camera->SetViewDistance(1.0);
    camera->SetLinearVelocity(Vector3d<double>(0, 0, 0));
    camera->SetLinearAcceleration(Vector3d<double>(0, 0, 0));
    camera->SetAngularVelocity(Vector3d<double>(0, 0, 0));
    camera->SetAngularAcceleration(Vector3d<double>(0, 0, 0));
    camera->Extrapolate(0);
    camera->SetViewport(float(rect.left), float(rect.top), float(rect.Width()), float(rect.Height()));
    camera->SetClipPlanes(NEAR_CLIP, FAR_CLIP);
}

// Expects z to be of unit length, since it becomes an axis as it stands. The first cross product
// gives x, square to both inputs; the second makes y again, square to z and x. The line of sight
// stays exact and only the up direction gives way.
QevDoubleMatrix AppModelView::LookAlong(Vector3d<double> z, Vector3d<double> y, const Vector3d<double>& centre,
                                        double radius) {
    Vector3d<double> x = y ^ z;
    // With up along the line of sight the cross product vanishes, so up is tipped towards the axis
    // it has least of. For y = z = (0, 1, 0), y becomes about (0.1, 0.995, 0), x comes out as (0,
    // 0, 1) and the final y as (1, 0, 0).
    if (x.Length() < kNegligible) {
        y = (y + LeastAlignedAxis(y) * 0.1).Normalized();
        x = y ^ z;
    }
    x = x.Normalized();
    y = (z ^ x).Normalized();
    QevDoubleMatrix axes(x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z, 0, 0, 0);
    // Here the radius spans the half angle of 18 degrees: 1 / tan 18 is about 3.08, so a radius of
    // 100 puts the camera about 308 units behind the centre.
    axes.SetTranslation(centre - z * (radius / std::tan(HALF_FIELD_OF_VIEW * kPi / 180.0)));
    return axes;
}

// Needs at least one point and an aspect above zero: without points the distance would keep its
// huge negative start value. The caller tests for that.
QevDoubleMatrix AppModelView::FitAlong(const QevDoubleMatrix& axes, const std::vector<Vector3d<double>>& points,
                                       double aspect) {
    const Vector3d<double> x = axes.XAxis(), y = axes.YAxis(), z = axes.ZAxis();
    double left = 0, right = 0, bottom = 0, top = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const double px = points[i].Dot(x), py = points[i].Dot(y);
        // The first point sets the extent instead of widening one that starts at 0. Otherwise
        // points from 100 to 120 would give a middle of 60, not 110.
        left = i ? std::min(left, px) : px;
        right = i ? std::max(right, px) : px;
        bottom = i ? std::min(bottom, py) : py;
        top = i ? std::max(top, py) : py;
    }
    const double cx = (left + right) / 2, cy = (bottom + top) / 2;
    const double across = FIT_SHARE * std::tan(HALF_FIELD_OF_VIEW * kPi / 180.0), upAndDown = aspect * across;
    // How far behind the plane across the view through the world's origin
    // the camera stands (a point's distance from the camera is its own
    // depth past that plane plus this).
    double back = -std::numeric_limits<double>::max();
    for (const Vector3d<double>& p : points) {
        const double depth = p.Dot(z);
        // A point fits when its offset from the middle is at most across times its distance from
        // the camera, so back must be at least offset / across - depth, and the largest demand
        // wins. With across about 0.292, an offset of 10 asks for 34.2 at depth 0 and 29.2 at
        // depth 5. The last term keeps each point at least 4 units away, twice the near plane.
        back = std::max({back, std::fabs(p.Dot(x) - cx) / across - depth, std::fabs(p.Dot(y) - cy) / upAndDown - depth,
                         2 * NEAR_CLIP - depth});
    }
    QevDoubleMatrix m = axes;
    m.SetTranslation(x * cx + y * cy - z * back);
    return m;
}

std::vector<Vector3d<double>> AppModelView::ModelPoints(M3DRenderableComponent& c) {
    std::vector<Vector3d<double>> points;
    // Without the model store only a model of the component's own is had.
    M3DModel* model = ModelResource() ? c.GetModel() : c.GetOwnModel();
    if (!model)
        return points;
    // This can block: the fragments and vertices read below have to be loaded first.
    model->WaitUntilLoaded();
    // As the component is drawn: its matrix's rows turned by its scale, unless it is drawn unscaled.
    const QevDoubleMatrix& m = c.GetObjectToWorld();
    const double s = (c.GetStateFlags() & M3DRenderableComponent::RC_UNSCALED) ? 1.0 : c.GetScale();
    const Vector3d<double> rx = m.XAxis() * s, ry = m.YAxis() * s, rz = m.ZAxis() * s, at = m.Translation();
    for (uint32_t f = 0; f < model->GetFragmentCount(); ++f) {
        const M3DTexturedFragment* fragment = model->GetFragment(f);
        for (uint32_t b = 0; b < fragment->GetBlockCount(); ++b) {
            const M3DAbstractMesh* mesh = fragment->GetBlock(b)->GetMesh();
            if (!mesh)
                continue;
            // A mesh on the device keeps its vertices in its vertex buffer only.
            const M3DVertex* v = mesh->GetVertices();
            uint32_t n = mesh->GetVertexCount();
            plat::VertexBuffer3D* buffer = nullptr;
            if (const auto* onDevice = dynamic_cast<const M3DMeshDX*>(mesh); !v && onDevice)
                buffer = onDevice->GetVertexBuffer();
            void* locked = nullptr;
            uint32_t bytes = 0;
            if (buffer && buffer->Lock(&locked, &bytes) == plat::Result::Ok) {
                v = static_cast<const M3DVertex*>(locked);
                // The count is cut to what the locked bytes hold, so the loop can't read past the
                // buffer.
                n = std::min(n, uint32_t(bytes / sizeof(M3DVertex)));
            }
            for (uint32_t i = 0; v && i < n; ++i)
                points.push_back(at + rx * double(v[i].x) + ry * double(v[i].y) + rz * double(v[i].z));
            // The points are copies, so the buffer can be released here; v must not be read after
            // this.
            if (locked)
                buffer->Unlock();
        }
    }
    return points;
}

// Viewport sizes are fractions of the screen: a view 0.25 wide and 0.2 high on 640 by 480 is 160
// by 96 pixels and gives 0.6. A zero width gives 1.0 instead of a division by zero.
double AppModelView::PixelAspect() const {
    float x = 0, y = 0, w = 1, h = 1;
    camera->GetViewport(x, y, w, h);
    int W = 1, H = 1;
    if (HasProjector2D())
        TheProjector2D()->GetScreenSize(&W, &H);
    return w > 0 && W > 0 ? (double(h) * H) / (double(w) * W) : 1.0;
}

// Takes the centre from modelMatrix, so the caller has to refresh that first; the translation in
// the axes is overwritten.
void AppModelView::PlaceCameraAt(const QevDoubleMatrix& axes) {
    QevDoubleMatrix m = axes;
    const double distance = component->GetRadius() / std::tan(HALF_FIELD_OF_VIEW * kPi / 180.0);
    m.SetTranslation(modelMatrix.Translation() - axes.ZAxis() * distance);
    camera->SetObserverMatrix(m);
    camera->Extrapolate(0);
}

void AppModelView::Draw() {
    if (!component || !HasProjector3D() || !light || !material)
        return;
    // A thing the game has no model for is not shown (the scene shows none either).
    if (!component->GetModel())
        return;
    M3DRenderState untextured(RS_NO_TEXTURES);
    // The component moves, so the camera is placed anew on each draw. PixelAspect still reads the
    // previous draw's viewport here, or SetUpCamera's on the first.
    PlaceCamera();
    plat::Viewport3D* viewport = TheProjector3DDX()->GetViewport();
    ASSERT_AS(viewport, "TheProjector3DDX()->GetViewport()->GetViewport2(&OldViewportData) == 0");
    const plat::ViewportRect oldViewport = viewport->Rect();
    ASSERT(camera);
    // The viewport follows the view where its parents put it on screen.
    double l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    if (AppNormalizedRect::HasRectStack())
        rect.ToNormalized(&l, &t, &r, &b);
    camera->SetViewport(float(l), float(t), float(r - l), float(b - t));
    camera->Activate();
    UpdateMaterial();
    material->Apply();
    light->SetPosition(camera->GetPosition());
    light->SwitchOn(camera.get());
    {
        M3DRenderState depth(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
        int pl = 0, pt = 0, pr = 0, pb = 0;
        rect.GetScreenRectI(&pl, &pt, &pr, &pb);
        // Only the panel's own pixels lose their depth: the scene already drawn there can't hide
        // the model, and depth elsewhere is left alone.
        TheProjector3DDX()->ClearZBufferRect(pl, pt, pr, pb);

        // These controls are one set for all components, so the forced level is undone right after
        // this draw, or later drawing would use it too.
        M3DRenderableComponent::DetailControls& controls = M3DRenderableComponent::Controls();
        const bool keptForce = controls.forceModelLevel;
        const int keptLevel = controls.forcedModelLevel;
        controls.forceModelLevel = true;
        controls.forcedModelLevel = ForcedLevel(detailOverride, overrideLevel, controls.lodFactor);
        const uint8_t flags = component->GetStateFlags();
        component->SetStateFlags(uint8_t(flags & ~kHiddenInScene));
        component->DrawForced(*camera);
        component->SetStateFlags(flags);
        controls.forceModelLevel = keptForce;
        controls.forcedModelLevel = keptLevel;
    }
    light->SwitchOff();
    const bool restored = viewport->SetViewport(oldViewport) == plat::Result::Ok;
    ASSERT_AS(restored, "TheProjector3DDX()->GetViewport()->SetViewport2(&OldViewportData) == 0");
}

// ---- the player's own ship ----

AppModelInertialView::AppModelInertialView(const AppNormalizedRect& r, M3DRenderableComponent* c)
    : AppModelView(r, c, RendererAbstractFactory::CreateCamera()) {
    SetUpCamera();
    if (material) {
        material->SetDiffuse(ColorValue(0, 0, 0, 1));
        material->SetAmbient(ColorValue(0, 0, 0, 1));
    }
    PlaceCamera();
}

AppModelInertialView::~AppModelInertialView() {
    targetedImage.reset();
    camera.reset();
}

const char* AppModelInertialView::TargetedImageFor(int exactType) {
    switch (exactType) {
    case 34:
    case 39: return "cpi0416.bmp";
    case 86: return "cpi0110.bmp";
    case 101: return "cpi0313.bmp";
    default: return nullptr;
    }
}

void AppModelInertialView::SetComponent(M3DRenderableComponent* c) {
    component = c;
    targetedImage.reset();
    // A null component becomes type -1, which has no picture. The old picture is already gone, so
    // a type without one shows none.
    if (const char* image = TargetedImageFor(c ? c->GetType() : -1))
        targetedImage = std::make_unique<AppViewImage>(image, rect);
}

void AppModelInertialView::PlaceCamera() {
    if (!component || !camera)
        return;
    modelMatrix = component->GetObjectToWorld();
    if (!HudCockpitInfo().inertialFlight) {
        PlaceCameraAt(modelMatrix);
        return;
    }
    // The drift as the world sees it: the ship node above the hull may carry it.
    Vector3d<double> z = component->GetWorldVelocity();
    // A ship at rest has no direction of drift and a zero vector can't be normalized, so its own
    // forward axis is used.
    if (std::fabs(z.x) < kNegligible && std::fabs(z.y) < kNegligible && std::fabs(z.z) < kNegligible)
        z = modelMatrix.ZAxis();
    z = z.Normalized();
    camera->SetObserverMatrix(LookAlong(z, modelMatrix.YAxis(), modelMatrix.Translation(), component->GetRadius()));
    camera->Extrapolate(0);
}

// Green when whole, yellow at half, red when nearly gone.
void AppModelInertialView::UpdateMaterial() {
    if (!material)
        return;
    const double v = HudCockpitInfo().hullFraction;
    float red, green;
    // Both channels are full at 0.5, so the colour doesn't jump there: 0.75 gives red 0.5 and
    // green 1, 0.25 gives red 1 and green 0.5. The fraction is expected within 0 to 1.
    if (v >= 0.5) {
        green = 1.0f;
        red = float(2 * (1 - v));
    } else {
        red = 1.0f;
        green = float(2 * v);
    }
    material->SetDiffuse(ColorValue(red, green, 0, 1));
    material->SetAmbient(ColorValue(0.4f * red, 0.4f * green, 0, 1));
    material->SetEmissive(ColorValue(0.25f * red, 0.25f * green, 0, 1));
}

// While another ship holds a lock, the lock picture blinks over the model,
// half a second on, half a second off.
void AppModelInertialView::Draw() {
    if (!camera)
        return;
    UpdateMaterial();
    AppModelView::Draw();
    if (!HudCockpitInfo().lockWarning)
        return;
    if (blinkOn && targetedImage) {
        targetedImage->Render();
        ++targetedImageDraws;
    }
    // The blink advances only while the warning lasts. A first warning at 1000 sets the change for
    // 1500; a draw at 1510 switches the picture on, to be seen from the next draw, and sets 2010.
    const uint32_t now = plat::TimeGetTime();
    if (nextBlinkTime == 0)
        nextBlinkTime = now + BLINK_PERIOD;
    if (now >= nextBlinkTime) {
        nextBlinkTime = now + BLINK_PERIOD;
        blinkOn = !blinkOn;
    }
}

// ---- the current target ----

AppModelTargetingView::AppModelTargetingView(const AppNormalizedRect& r, M3DRenderableComponent* c,
                                             const QevDoubleMatrix& observer)
    : AppModelView(r, c, nullptr), observerMatrix(observer) {
    camera.reset(RendererAbstractFactory::CreateCamera());
    SetUpCamera();
    PlaceCamera();
}

// Seen from where the player saw it when it was targeted, upright for the
// player, and as large as its panel holds it whole: a long ship (the
// Mothership) seen lengthways up the panel, which is wider than high,
// would run out of it if its sphere alone decided.
void AppModelTargetingView::PlaceCamera() {
    if (!component || !camera)
        return;
    modelMatrix = component->GetObjectToWorld();
    // The observer's matrix stays as it was at construction, so the line of sight turns as the
    // target moves past that fixed place.
    const Vector3d<double> z = (modelMatrix.Translation() - observerMatrix.Translation()).Normalized();
    const QevDoubleMatrix axes =
        LookAlong(z, observerMatrix.YAxis(), modelMatrix.Translation(), component->GetRadius());
    const std::vector<Vector3d<double>> points = ModelPoints(*component);
    // A model without vertices falls back to the framing by its sphere.
    camera->SetObserverMatrix(points.empty() ? axes : FitAlong(axes, points, PixelAspect()));
    camera->Extrapolate(0);
}

AppModelTargetingView::GroupColours AppModelTargetingView::ColoursOfGroup(int group) {
    switch (group) {
    case 1: return {{0, 1, 1, 1}, {0, 0.4f, 0.4f, 1}};
    case 2: return {{1, 0, 0, 1}, {0.4f, 0, 0, 1}};
    case 3:
    case 8: return {{0.965f, 0.605f, 0.45f, 1}, {0.4825f, 0.3025f, 0.225f, 1}};
    case 5: return {{0.61f, 0.64f, 0.02f, 1}, {0.305f, 0.32f, 0.01f, 1}};
    case 6: return {{0.676f, 0.641f, 0.953f, 1}, {0.335f, 0.32f, 0.01f, 1}};
    case 11: return {{0, 0, 1, 1}, {0, 0, 0.4f, 1}};
    case 17: return {{0, 1, 0, 1}, {0, 0.4f, 0, 1}};
    case 18: return {{1, 1, 0, 1}, {0.4f, 0.4f, 0, 1}};
    case 21: return {{0.6f, 0.6f, 0.2f, 1}, {0.3f, 0.3f, 0.1f, 1}};
    case 22: return {{0.2f, 0.2f, 0.2f, 1}, {0.1f, 0.1f, 0.1f, 1}};
    case 23: return {{1, 0, 1, 1}, {0.4f, 0, 0.4f, 1}};
    case 24: return {{1, 0.671f, 0.153f, 1}, {0.5f, 0.335f, 0.076f, 1}};
    default: return {{1, 1, 1, 1}, {0.4f, 0.4f, 0.4f, 1}};
    }
}

void AppModelTargetingView::UpdateMaterial() {
    if (!material || !component)
        return;
    const GroupColours c = ColoursOfGroup(ObjectDatabase::GetModelGroup(component->GetType()));
    // Specular and emissive stay at the zero the base constructor gave them, so the target is
    // coloured by light alone.
    material->SetDiffuse(Colour(c.diffuse));
    material->SetAmbient(Colour(c.ambient));
}
