/*
 * Draws two bar instruments, each as a background strip with a value strip over it, cut from one
 * shared picture. Each Draw reads its value from HudCockpitInfo and hands DrawFramed a callback,
 * which runs after the background while the render states are still in force. SendStrip turns each
 * bar into four vertices for the device. Both instruments are made on first use and last until
 * their release function is called.
 */
#include "render/hud/M3DStripGauges.h"

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "render/draw/LinesDevice.h"
#include "render/draw/M3DLinesDX.h"
#include "render/hud/HudCockpitInfo.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTexture.h"
#include "render/scene/M3DRenderState.h"

namespace {
M3DVelocityGuage* theVelocityGuage = nullptr;
M3DWeaponsChargeIndicator* theIndicator = nullptr;

constexpr const char* kPicture = "CPI0414.bmp";

// Called from each constructor, so a missing picture is traced when an instrument is made and not
// on each frame. The null result is kept, and DrawFramed checks for it.
M3DTexture* FindPicture() {
    M3DTexture* t = ModelResource()->GetTexture(kPicture);
    // Drawn untextured rather than not at all: the bars still tell the values.
    if (!t) Trace(TRACE_RENDERER, "strip gauge: no texture %s, drawn untextured\n", kPicture);
    return t;
}

// One vertical edge of a bar: its horizontal position and the texture u that belongs there.
struct Strip {
    float x, tu;
};

void SendStrip(plat::Device3D* device, const Strip (&top)[2], float y0, float y1, float tvTop, float tvBottom) {
    linesdx::Begin(device, plat::Primitive::TriangleStrip, plat::VertexLayout::Lit);
    plat::LitVertex vertex{0, 0, 0, 0, 0xFFFFFFFFu, 0, 0, 0};
    // Top left, top right, bottom left, bottom right: the zigzag a triangle strip needs to fill
    // the rectangle with two triangles.
    const Strip order[4] = {top[0], top[1], top[0], top[1]};
    for (int i = 0; i < 4; ++i) {
        vertex.x = order[i].x;
        vertex.y = i < 2 ? y0 : y1;
        vertex.tu = order[i].tu;
        vertex.tv = i < 2 ? tvTop : tvBottom;
        linesdx::Send(device, &vertex);
    }
    linesdx::End(device);
}

// The frame both instruments share; the value strip follows under the same states.
template <class DrawValue>
void DrawFramed(M3DTexture* texture, double x0, double y0, double x1, double y1, DrawValue value) {
    M3DRenderState filter(RS_EN_POINT_FILTER);
    if (texture)
        texture->Apply(0);
    else
        M3DLinesDX::DisableTextures();
    M3DRenderState blended(RS_EN_POINT_FILTER | RS_EN_ALPHA_BLENDING);
    plat::Device3D* device = linesdx::Device();
    const Strip background[2] = {{float(x0), 0.0f}, {float(x1), 1.0f}};
    SendStrip(device, background, float(y0), float(y1), stripgauge::kBackgroundTop, stripgauge::kBackgroundBottom);
    value(device, float(y0), float(y1));
}
} // namespace

M3DVelocityGuage* TheVelocityGuage() {
    if (!theVelocityGuage) theVelocityGuage = new M3DVelocityGuage();
    ASSERT(theVelocityGuage);
    return theVelocityGuage;
}

void ReleaseTheVelocityGuage() {
    delete theVelocityGuage;
    theVelocityGuage = nullptr;
}

M3DWeaponsChargeIndicator* TheWeaponsChargeIndicator() {
    if (!theIndicator) theIndicator = new M3DWeaponsChargeIndicator();
    ASSERT(theIndicator);
    return theIndicator;
}

void ReleaseTheWeaponsChargeIndicator() {
    delete theIndicator;
    theIndicator = nullptr;
}

M3DVelocityGuage::M3DVelocityGuage() : texture(FindPicture()) {}
M3DWeaponsChargeIndicator::M3DWeaponsChargeIndicator() : texture(FindPicture()) {}

void M3DVelocityGuage::Draw(double x0, double y0, double x1, double y1) {
    const float s = float(HudCockpitInfo().forwardSpeed);
    // Maps a speed of -1 to 0, 0 to the centre 0.5 and 1 to 1. Nothing is clamped here.
    const float e = 0.5f * s + 0.5f;
    DrawFramed(texture, x0, y0, x1, y1, [&](plat::Device3D* device, float top, float bottom) {
        // Listed left to right whichever side the bar grows to.
        const Strip left{e, e}, centre{0.5f, 0.5f};
        // A speed of -0.4 gives a bar from 0.3 to 0.5, and 0.4 one from 0.5 to 0.7. As u equals x,
        // a growing bar uncovers more of the picture instead of stretching it.
        const Strip bar[2] = {s < 0 ? left : centre, s < 0 ? centre : left};
        SendStrip(device, bar, top, bottom, stripgauge::kSpeedTop, stripgauge::kSpeedBottom);
    });
}

void M3DWeaponsChargeIndicator::Draw(double x0, double y0, double x1, double y1) {
    const float c = float(HudCockpitInfo().weaponCharge);
    DrawFramed(texture, x0, y0, x1, y1, [&](plat::Device3D* device, float top, float bottom) {
        // The charge is both the right edge and its u: 0.25 shows the first quarter of the band,
        // and 0 gives a bar of no width.
        const Strip bar[2] = {{float(x0), 0.0f}, {c, c}};
        SendStrip(device, bar, top, bottom, stripgauge::kChargeTop, stripgauge::kChargeBottom);
    });
}
