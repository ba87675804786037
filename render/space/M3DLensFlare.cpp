/*
 * Draws a lens flare for the first light of the current region. SetSpaceRegion derives a fixed
 * direction to the sun, and ProjectSun turns it into screen coordinates for the given camera.
 * Within a frame, TestVisibility may run after several passes and can only clear `visible`; Render
 * then draws if the flag survived and sets it again for the next frame. The tests therefore have
 * to come before Render.
 */
#include "render/space/M3DLensFlare.h"

#include <cmath>
#include <cstdio>

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/Constants.h"
#include "foundation/Qev3dAngle.h"
#include "foundation/QevDoubleMatrix.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTexture.h"
#include "render/projectors/Projector3DDX.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderState.h"
#include "render/space/SpaceDrawing.h"
#include "world/ObjectDatabase.h"
#include "world/SpaceRegionTables.h"

namespace {

struct CircleRow {
    const char* texture;
    double size, offset;
    bool sign;
};
// A circle moves by offset along the line from centre to sun, negated where sign is false. With
// these negative offsets, true moves it from the sun towards the centre and beyond, false pushes
// it outwards past the sun; the first circle sits on the sun itself.
const CircleRow kCircles[M3DLensFlare::CIRCLES] = {
    {"wfx0901.bmp", 0.75, 0, false},     {"wfx0902.bmp", 0.25, -0.435, true}, {"wfx0903.bmp", 1.0, -0.475, true},
    {"wfx0904.bmp", 0.3, -0.563, true},  {"wfx0905.bmp", 0.25, -1.038, true}, {"wfx0906.bmp", 0.0075, -1.281, true},
    {"wfx0907.bmp", 0.1, -1.514, true},  {"wfx0908.bmp", 0.25, -1.608, true}, {"wfx0909.bmp", 0.5, -1.667, true},
    {"wfx0910.bmp", 0.1, -1.694, true},  {"wfx0911.bmp", 0.2, -1.809, true},  {"wfx0912.bmp", 0.5, -2.005, true},
    {"wfx0913.bmp", 1.0, -2.15, true},   {"wfx0915.bmp", 0.4, -0.3, false},   {"wfx0916.bmp", 1.0, -0.5, false},
};

// The six corners of a screen square in the order the flare sends them,
// with their texture coordinates.
void SendSquare(plat::Device3D* d3dDevice, double x0, double y0, double x1, double y1, uint32_t color) {
    const double corners[6][4] = {{x0, y1, 0, 1}, {x1, y0, 1, 0}, {x1, y1, 1, 1},
                                  {x0, y1, 0, 1}, {x0, y0, 0, 0}, {x1, y0, 1, 0}};
    spacedraw::Begin(d3dDevice, plat::Primitive::TriangleList, plat::VertexLayout::Transformed);
    for (const auto& c : corners) {
        // The corners are already in pixels. One rhw for all of them keeps the texture flat,
        // without perspective.
        const plat::TransformedVertex v{float(c[0]), float(c[1]), 0.0f, 0.5f, color, 0, float(c[2]), float(c[3])};
        spacedraw::Send(d3dDevice, &v);
    }
    spacedraw::End(d3dDevice);
}

} // namespace

M3DLensFlare::M3DLensFlare() : circles(CIRCLES) {
    M3DModelResource* store = ModelResource();
    ASSERT(store);
    for (int i = 0; i < CIRCLES; ++i) {
        FlareCircle& c = circles[size_t(i)];
        c.size = kCircles[i].size;
        c.offset = kCircles[i].offset;
        c.sign = kCircles[i].sign;
        c.tex = store->GetTexture(kCircles[i].texture);
        char text[32];
        std::snprintf(text, sizeof text, "circles[%d].tex", i);
        ASSERT_AS(c.tex, text);
    }
}

void M3DLensFlare::SetSpaceRegion(int regionId) {
    if (regionId == region) return;
    region = regionId;
    const SpaceRegionDefinition& def = SpaceRegionDef(regionId);
    hasLights = def.numberOfLights > 0;
    // With no light there is no sun to point at; Render keeps the flare hidden too, since it
    // resets `visible` from hasLights.
    if (!hasLights) {
        visible = false;
        return;
    }
    // The light's direction points away from the sun, so its negative points towards it. The turn
    // uses the definition's angles alone, in the same x, y, z order as the nebula, and leaves out
    // the nebula's spin over time.
    Vector3d<double> d = -def.lightDirections[0];
    d.Normalize();
    Qev3dAngle a(def.backgroundAngles);
    a.Normalize();
    QevDoubleMatrix m;
    m.RotateAboutXAxis(a.x);
    m.RotateAboutYAxis(a.y);
    m.RotateAboutZAxis(a.z);
    sunDirection = d.Rotate(m);
    visible = true;
}

bool M3DLensFlare::ProjectSun(M3DCamera* camera, SunOnScreen& out) const {
    const M3DMatrix4& m = camera->GetWorldToScreen();
    const Vector3d<double>& d = sunDirection;
    // The matrix's translation row is left out: the sun is a direction, infinitely far off, so
    // moving the camera doesn't shift it and only turning does.
    const double x = d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0];
    const double y = d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1];
    const double w = d.x * m.m[0][3] + d.y * m.m[1][3] + d.z * m.m[2][3];
    const spacedraw::PixelViewport port = spacedraw::ViewportOf(*camera);
    out.vx = port.x;
    out.vy = port.y;
    out.vw = port.width;
    out.vh = port.height;
    // For a sun behind the camera w is not positive and no x can lie between -w and w, so this
    // also rejects that case and protects the divisions below. The viewport fields are filled in
    // even when the result is false.
    if (!(-w < x && x < w && -w < y && y < w)) return false;
    out.nx = x / w;
    out.ny = y / w;
    // In a 640 by 480 view at the origin, nx = 0.5 gives pixel 480 and ny = 0.5 gives pixel 120; y
    // is negated because pixel rows count downwards.
    out.px = (out.nx * 0.5 + 0.5) * out.vw + out.vx;
    out.py = (-out.ny * 0.5 + 0.5) * out.vh + out.vy;
    return true;
}

void M3DLensFlare::TestVisibility(M3DCamera* camera) {
    if (!visible) return;
    SunOnScreen sun;
    if (!ProjectSun(camera, sun)) {
        visible = false;
        return;
    }
    Projector3D* p3d = TheProjector3D();
    ASSERT(p3d);
    // Compares the low 16 bits of the depth with their largest value, the far end of the range;
    // anything nearer at that one pixel hides the flare.
    if ((p3d->ReadZ(unsigned(sun.px), unsigned(sun.py)) & 0xFFFF) != 0xFFFF) visible = false;
}

void M3DLensFlare::Render(M3DCamera* camera) {
    circlesDrawn = 0;
    glareAlpha = -1;
    SunOnScreen sun;
    if (visible && ProjectSun(camera, sun)) {
        const double ax = std::fabs(sun.nx), ay = std::fabs(sun.ny);
        int a = maxAlpha;
        // Fades to nothing between 0.85 and the screen edge: at ax = 0.925 about half of the 128
        // is left. When both axes are past the limit, x decides.
        if (ax > edgeFadeStart) a = int(maxAlpha * (1 - ax) / (1 - edgeFadeStart));
        else if (ay > edgeFadeStart) a = int(maxAlpha * (1 - ay) / (1 - edgeFadeStart));
        circleAlpha = a;
        const double r = std::sqrt(sun.nx * sun.nx + sun.ny * sun.ny);
        // With the sun at the very centre there is no direction to string
        // the circles along: they all sit on the sun.
        const double ux = r > 0 ? sun.nx / r : 0, uy = r > 0 ? sun.ny / r : 0;
        // Spreads the circles more the farther the sun is from the centre. r stays below the
        // square root of 2, so the angle stays below 55 degrees. At r = 1, k is about 0.63, and
        // the circle with offset -2.15 lands at -0.35, across the centre from the sun.
        const double k = std::sin(r / 1.4143 * spreadAngle * DEGREES_TO_RADIANS);

        plat::Device3D* d3dDevice = TheProjector3DDX()->GetD3DDevice();
        M3DRenderState state(RS_EN_ALPHA_BLENDING);
        D3D_CHECK(d3dDevice->SetRenderState(plat::RenderState::TextureMapBlend, uint32_t(plat::TexBlend::ModulateAlpha)),
                  "d3dDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA)");
        const uint32_t color = (uint32_t(a) << 24) | 0xFFFFFFu;
        for (size_t i = 0; i < circles.size(); ++i) {
            const FlareCircle& c = circles[i];
            c.tex->Apply(0);
            const double s = c.sign ? 1.0 : -1.0;
            const double cx = sun.nx + s * c.offset * k * ux, cy = sun.ny + s * c.offset * k * uy;
            const double X = (cx * 0.5 + 0.5) * sun.vw + sun.vx, Y = (-cy * 0.5 + 0.5) * sun.vh + sun.vy;
            // Half the edge in pixels, taken from the height for both axes so the squares stay
            // square. Size 1 in a view 480 high gives 48, a square 96 pixels wide.
            const double h = sun.vh * c.size * circleScale;
            circleX[i] = X;
            circleY[i] = Y;
            SendSquare(d3dDevice, X - h, Y - h, X + h, Y + h, color);
            circlesDrawn += 1;
        }
        if (glareOn && r < glareRadius) {
            // Strongest with the sun dead centre and gone at the radius: r = 0.125 gives 64 of
            // 128.
            glareAlpha = int(glareMaxAlpha * (glareRadius - r) / glareRadius);
            // The glare is plain white, so the last circle's texture must be unbound first.
            D3D_CHECK(d3dDevice->SetTexture(0, nullptr), "d3dDevice->SetTexture(0,NULL)");
            D3D_CHECK(d3dDevice->SetTexture(1, nullptr), "d3dDevice->SetTexture(1,NULL)");
            SendSquare(d3dDevice, sun.vx, sun.vy, sun.vx + sun.vw, sun.vy + sun.vh,
                       (uint32_t(glareAlpha) << 24) | 0xFFFFFFu);
        }
        D3D_CHECK(d3dDevice->SetRenderState(plat::RenderState::TextureMapBlend, uint32_t(plat::TexBlend::Modulate)),
                  "d3dDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE)");
    }
    // Each frame's test starts afresh.
    visible = hasLights;
}
