/*
 * Draws the ship outline tinted by the hull value and, while a lock warning is on, a blinking
 * symbol over its centre. One shared instance is made on first use and holds borrowed textures
 * from the model resource, swapped by ship type. The blink has no timer of its own: it advances
 * only inside Draw, and only while the warning is on.
 */
#include "render/hud/M3DDamageIndicator.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/Vector3d.h"
#include "platform/sys/Clock.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTexture.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DRenderState.h"

namespace {
M3DDamageIndicator* theDamageIndicator = nullptr;
}

M3DDamageIndicator* TheDamageIndicator() {
    if (!theDamageIndicator) theDamageIndicator = new M3DDamageIndicator();
    ASSERT(theDamageIndicator);
    return theDamageIndicator;
}

// Clearing the pointer lets a later TheDamageIndicator() build a fresh indicator, with the default
// pictures and a damage value of 0, which tints red until SetDamage is called.
void ReleaseTheDamageIndicator() {
    delete theDamageIndicator;
    theDamageIndicator = nullptr;
}

M3DDamageIndicator::M3DDamageIndicator() {
    SetTexture("cpi0411.bmp");
    SetLockTexture("cpi0416.bmp");
}

void M3DDamageIndicator::SetTexture(const char* name) {
    texture = ModelResource()->GetTexture(name);
    ASSERT(texture);
}

void M3DDamageIndicator::SetLockTexture(const char* name) {
    lockTexture = ModelResource()->GetTexture(name);
    ASSERT(lockTexture);
}

void M3DDamageIndicator::SetPicturesForShipType(int exactType) {
    struct Pictures {
        int type;
        const char* outline;
        const char* lock;
    };
    static const Pictures pictures[] = {
        {34, "cpi0411.bmp", "cpi0416.bmp"},
        {39, "cpi0701.bmp", "cpi0416.bmp"},
        {86, "cpi0106.bmp", "cpi0110.bmp"},
        {101, "cpi0309.bmp", "cpi0313.bmp"},
    };
    for (const Pictures& p : pictures) {
        if (p.type != exactType) continue;
        SetTexture(p.outline);
        SetLockTexture(p.lock);
        return;
    }
}

ColorRGBA M3DDamageIndicator::Tint(double v) {
    // Outside 0..1 the arithmetic below would leave the byte range.
    v = std::clamp(v, 0.0, 1.0);
    // Red stays full while green climbs, then green stays full while red falls: 0.25 gives (255,
    // 127, 0), 0.5 gives (255, 255, 0) and 0.75 gives (127, 255, 0).
    if (v < 0.5) return ColorRGBA(255, uint8_t(int(v * 2 * 255)), 0, 255);
    return ColorRGBA(uint8_t(int((1 - v) * 2 * 255)), 255, 0, 255);
}

void M3DDamageIndicator::Draw(double left, double top, double right, double bottom) {
    ASSERT(texture);
    const double cx = (right - left) / 2 + left, cy = (bottom - top) / 2 + top;
    const ColorRGBA tint = Tint(damage);
    M3DRenderState state(RS_EN_ALPHA_BLENDING);
    texture->Apply(0);
    TheProjector3D()->DrawTexturedQuad3D(Vector3d<double>(left, top, 0), Vector3d<double>(right, top, 0),
                                         Vector3d<double>(right, bottom, 0), Vector3d<double>(left, bottom, 0),
                                         tint.r, tint.g, tint.b, tint.a);
    // Leaving here freezes lockVisible and nextToggle until the next warning.
    if (!lockWarning) return;
    // A fixed size in the caller's units, whatever the rectangle.
    const double h = 0.25;
    if (lockVisible && lockTexture) {
        lockTexture->ApplyExact(0);
        TheProjector3D()->DrawTexturedQuad3D(Vector3d<double>(cx - h, cy - h, 0), Vector3d<double>(cx + h, cy - h, 0),
                                             Vector3d<double>(cx + h, cy + h, 0), Vector3d<double>(cx - h, cy + h, 0),
                                             255, 255, 255, 255);
    }
    const uint32_t now = plat::TimeGetTime();
    // The first warning only starts the clock: the symbol is still hidden and appears on the draw
    // after the first toggle, at least BLINK_MS later.
    if (nextToggle == 0) nextToggle = now + BLINK_MS;
    if (now >= nextToggle) {
        nextToggle = now + BLINK_MS;
        lockVisible = !lockVisible;
    }
}
