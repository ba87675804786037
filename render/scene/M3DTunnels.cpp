/*
 * Shows the flash of a vortex and builds wireframe tunnels. The flash is a separate component
 * owned by no tree: its behaviour restarts it when the record's jump count changes, resizes it
 * with each record applied and passes it to the rendering list while it is visible. A straight
 * tunnel sets up its own frame once and draws lines in it, and a spline tunnel is a group of such
 * straight pieces laid from both ends toward the middle.
 */
#include "render/scene/M3DTunnels.h"

#include <cmath>

#include "foundation/AssertAs.h"
#include "foundation/Geometry.h"
#include "render/projectors/Projector3D.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderState.h"
#include "render/scene/ObjectRenderRecord.h"
#include "render/scene/RenderTypeInfo.h"

namespace {

constexpr double PI = 3.14159265358979323846;

M3DBehaviour* MakeVortexFlash(const RenderTypeInfo* def) {
    ASSERT_AS(def && def->isVortex, "dynamic_cast<const HyperspaceVortexDefinition*>(def)");
    return new M3DVortexBehavior(def);
}

// The constant exists for its initialiser, which registers the maker with the factory during
// static initialisation.
const bool registered = [] {
    RendererAbstractFactory::SetBehaviourMaker(16, MakeVortexFlash);
    return true;
}();

// The flash size of the vortices' definition.
double VortexFlashSize() {
    // Looked up at each use; without a definition the size is 0 and the flash has no extent.
    const RenderTypeInfo* def = RenderTypeOf(M3DVortexBehavior::VORTEX_EXACT_TYPE);
    return def ? def->vortexFlashSize : 0.0;
}

} // namespace

// ---- The vortex flash ----

M3DVortexBehavior::M3DVortexBehavior(const RenderTypeInfo* def)
    : M3DBehaviour(def), flash(RendererAbstractFactory::CreateRenderableComponent()) {
    ASSERT_AS(flash, "pM3DvortFlash");
    flash->SetType(FLASH_TYPE);
    flash->SetScale(0);
    flash->SetStateFlags(M3DRenderableComponent::RC_ATTACHMENT | M3DRenderableComponent::RC_BILLBOARD);
    // The flash lights its surroundings whatever the light priority.
    M3DLight* light = RendererAbstractFactory::CreateLight();
    light->SetType(M3DLight::POINT);
    light->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
    // Only a starting range: while the flash runs, ApplyState sets it to three times the current
    // scale.
    light->SetRange(def ? 2.0f * def->vortexFlashSize : 0.0f);
    light->SetFalloff(def ? def->light.falloff : 0.0f);
    light->SetAttenuation0(0);
    light->SetAttenuation1(0);
    light->SetAttenuation2(1.0f);
    light->SetTheta(0);
    light->SetPhi(0);
    flash->SetLight(light);
}

M3DVortexBehavior::~M3DVortexBehavior() = default;

void M3DVortexBehavior::StartFlash() {
    flashCycle = 0;
    QevDoubleMatrix w = component ? component->GetObjectToWorld() : QevDoubleMatrix();
    // The offset is turned by the component's own rotation, so the flash lies along the
    // component's z axis and not the world's. The matrix is set only at the start, so the flash
    // stays there even if the component moves on.
    w.Translation() += Vector3d<double>(0, 0, FLASH_DISTANCE).Rotate(w);
    flash->setObjectToWorld(w);
    // The light shines from the flash.
    if (M3DLight* light = flash->GetLight()) light->SetPosition(w.Translation());
    flashVisible = true;
}

bool M3DVortexBehavior::ApplyState(const ObjectRenderRecord& c) {
    const uint32_t jumpCount = uint32_t(c.GetLinkedWord());
    // Any difference starts a flash, not just a higher count. It resets the cycle before the sizes
    // below are worked out, so a jump during a flash begins again at half size.
    if (jumpCount != lastJumpCount) {
        StartFlash();
        lastJumpCount = jumpCount;
    }
    const double size = VortexFlashSize();
    if (flashCycle <= FLASH_RECORDS) flash->SetStill();
    if (flashCycle < GROWING_RECORDS) {
        // Growth starts at half size and adds a sixteenth per record: for a size of 100, the first
        // record gives 50 and the second 56.25. The steps follow the records applied, not the time
        // passed.
        flash->SetScale(size * (flashCycle * 0.0625 + 0.5));
        flash->SetScaleRate(0.0625);
        if (M3DLight* light = flash->GetLight()) light->SetRange(float(3.0 * flash->GetScale()));
    } else if (flashCycle < FLASH_RECORDS) {
        // Counted from the end of the growth, so shrinking starts at full size and loses a
        // sixteenth per record: 100, then 93.75.
        flash->SetScale(size * (1.0 - (flashCycle - GROWING_RECORDS) * 0.0625));
        flash->SetScaleRate(-0.5);
        if (M3DLight* light = flash->GetLight()) light->SetRange(float(3.0 * flash->GetScale()));
    } else if (flashCycle == FLASH_RECORDS) {
        flash->SetScaleRate(0.0625);
        flashVisible = false;
    }
    // It counts on past the end; nothing more happens until the next start.
    if (flashCycle < INT32_MAX) flashCycle += 1;
    return true;
}

bool M3DVortexBehavior::AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    // The flash is not a child of the component, so it reaches the list only through this call.
    if (flashVisible) flash->AddToRenderingList(list, camera);
    return true;
}

// ---- Tunnels ----

M3DTunnel::M3DTunnel(const Vector3d<double>& from, const Vector3d<double>& to, double radius)
    : from(from), to(to), length((to - from).Length()), tubeRadius(radius) {
    const Vector3d<double> z = (to - from).Normalized();
    // Taking the axis least aligned with z keeps the cross product below well away from zero,
    // whichever way the tunnel points.
    const Vector3d<double> a = LeastAlignedAxis(z);
    const Vector3d<double> x = (a ^ z).Normalized();
    const Vector3d<double> y = (z ^ x).Normalized();
    setObjectToOwner(QevDoubleMatrix(x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z, from.x, from.y, from.z));
}

void M3DTunnel::DrawModel() {
    Projector3D* p3d = TheProjector3D();
    M3DRenderState state(RS_NO_TEXTURES);
    p3d->DrawLine3D({0, 0, 0}, {0, 0, -length}, 0, 255, 0, 255);
    for (float d = 0; d < length; d += float(RING_SPACING)) {
        // A circle round the axis in the plane of constant z.
        Vector3d<double> previous(tubeRadius, 0, -d);
        for (int s = 1; s <= RING_SEGMENTS; ++s) {
            // The last step reaches the full circle and so closes the ring at its first point.
            // With 8 segments, say, the points would lie 45 degrees apart.
            const double a = 2 * PI * s / RING_SEGMENTS;
            const Vector3d<double> next(tubeRadius * std::cos(a), tubeRadius * std::sin(a), -d);
            p3d->DrawLine3D(previous, next, 0, 255, 0, 255);
            previous = next;
        }
    }
}

M3DSplineTunnel::M3DSplineTunnel(const Vector3d<double>& start, const Vector3d<double>& end,
                                 const Vector3d<double>& startDirection, const Vector3d<double>& endDirection) {
    Vector3d<double> a = start, b = end;
    Vector3d<double> g = b - a;
    double dist = g.Length();
    g = g.Normalized();
    Vector3d<double> h = g * -1.0;
    Vector3d<double> dA = startDirection.Normalized();
    // The end direction is reversed because this half is built backwards from the end.
    Vector3d<double> dB = (endDirection * -1.0).Normalized();
    // Nearly parallel or opposite ends would bend toward each other in one plane only.
    if (std::fabs(dA.Dot(dB)) > 0.965) dA = (dA + (LeastAlignedAxis(dA) ^ dA).Normalized() * 0.2).Normalized();
    // Fixed from the first distance, while the step shrinks with the gap. With a share of 0.1 and
    // ends 1000 apart, say, the first steps are 100 long and the loop stops once the gap is 100 or
    // less. Coinciding ends give no pieces.
    const double stop = STEP_SHARE * dist;
    double step = STEP_SHARE * dist;
    while (dist > stop) {
        // The old direction counts twice as much as the one across the gap, so the path bends
        // gradually: (1, 0, 0) with a gap along (0, 1, 0) becomes about (0.89, 0.45, 0), a turn of
        // some 27 degrees.
        dA = (dA * 2.0 + g).Normalized();
        dB = (dB * 2.0 + h).Normalized();
        AddChild(new M3DTunnel(a, a + dA * step, PIECE_RADIUS));
        AddChild(new M3DTunnel(b, b + dB * step, PIECE_RADIUS));
        // Moved only after the pieces are added, by the same step, so each new piece starts where
        // the last one ended.
        a = a + dA * step;
        b = b + dB * step;
        g = b - a;
        dist = g.Length();
        step = STEP_SHARE * dist;
        g = g.Normalized();
        h = g * -1.0;
    }
}
