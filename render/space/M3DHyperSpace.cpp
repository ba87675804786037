/*
 * Builds one textured shell of triangles at construction and draws it twice per Render, at two
 * sizes and with opposite spins. PreRender and PostRender bracket a scene pass: the first sets
 * fog, ambient light and the flash light, the second takes them back. StartFlash only records a
 * time window, which UpdateFlash checks against the clock in each PreRender. Spin and flicker are
 * both computed straight from the system clock.
 */
#include "render/space/M3DHyperSpace.h"

#include <cmath>
#include <cstring>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/Constants.h"
#include "foundation/QevDoubleMatrix.h"
#include "platform/sys/Clock.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTexture.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/D3DCheck.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderState.h"
#include "render/space/SpaceDrawing.h"

namespace {

// Light states take a 32-bit integer, so a float travels as its raw bits, not as a converted
// number: 1.0f goes out as 0x3F800000. Copying with memcpy avoids reading the float through a
// pointer of another type.
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A white, opaque vertex at the given longitude and latitude in degrees. Its position carries no
// shell size; DrawRing puts that into the world matrix, so both shells can share one vertex list.
plat::LitVertex At(float longitude, float latitude, float u, float v) {
    float x, y, z;
    SphericalToCartesian(longitude, latitude, &x, &y, &z);
    return plat::LitVertex{x, y, z, 0, 0xFFFFFFFFu, 0, u, v};
}

} // namespace

M3DHyperSpace::M3DHyperSpace() {
    flashLight.reset(RendererAbstractFactory::CreateLight());
    ASSERT(flashLight);
    flashLight->SetType(M3DLight::DIRECTIONAL);
    // Black until UpdateFlash finds a flash running, so switching the light on adds nothing before
    // then.
    flashLight->SetColor(ColorValue(0, 0, 0, 0));
    flashLight->SetDirection(Vector3d<float>(1, 0, 0));
    M3DModelResource* store = ModelResource();
    ASSERT(store);
    tex = store->GetTexture("wfx1001.bmp");
    ASSERT(tex);

    // Each band covers half the latitude left to the pole; the lower half
    // and the upper half are wound opposite ways.
    vertices.reserve(VERTICES);
    const float dLon = 360.0f / SLICES, dU = 1.0f / SLICES;
    for (int half = 0; half < 2; ++half) {
        const float pole = half == 0 ? -90.0f : 90.0f, vEnd = half == 0 ? 0.0f : 1.0f;
        float lat = 0, v = 0.5f;
        for (int band = 0; band < BANDS / 2; ++band) {
            // In the lower half the first band runs from latitude 0 to -45 and v from 0.5 to 0.25,
            // the next to -67.5 and 0.125. After ten bands about 0.09 degrees are left, so the
            // shell stops just short of each pole.
            const float dLat = (pole - lat) / 2, dv = (vEnd - v) / 2;
            for (int i = 0; i < SLICES; ++i) {
                const float lon = i * dLon, u = i * dU;
                const plat::LitVertex p0 = At(lon, lat, u, v), p1 = At(lon, lat + dLat, u, v + dv),
                                      p2 = At(lon + dLon, lat + dLat, u + dU, v + dv),
                                      p3 = At(lon + dLon, lat, u + dU, v);
                // Stepping towards the other pole mirrors the quad, which would reverse its
                // facing; swapping two corners of each triangle makes both halves face the same
                // side.
                if (half == 0) vertices.insert(vertices.end(), {p0, p1, p2, p0, p2, p3});
                else vertices.insert(vertices.end(), {p0, p2, p1, p0, p3, p2});
            }
            lat += dLat;
            v += dv;
        }
    }
}

M3DHyperSpace::~M3DHyperSpace() = default;

// Replaces the flash recorded before; nothing reaches the light until the next PreRender.
void M3DHyperSpace::StartFlash(const HyperspaceFlashState& state) {
    flashStart = state.startTime;
    flashDuration = state.duration;
    flashDirection = Vector3d<float>(float(state.direction.x), float(state.direction.y), float(state.direction.z));
    flashIntensity = float(state.intensity);
}

void M3DHyperSpace::UpdateFlash() {
    const uint32_t now = plat::TimeGetTime();
    // The window includes its start and excludes its end, so a duration of 0 never lights up.
    if (now < flashStart || now >= flashStart + flashDuration) {
        flashLight->SetColor(ColorValue(0, 0, 0, 0));
        flashActive = false;
        return;
    }
    if (!flashActive) {
        // Picked once as a flash begins and kept while it runs; a new value each frame would make
        // the sine jump. A random unit of 0.5 gives 5 flickers per second.
        flashFrequency = 3 + 4 * random.RandomUnit();
        flashActive = true;
    }
    // Shifts the sine from -1..1 to 0..1 and scales it by the intensity. At 5 Hz the level is the
    // full intensity at 50 ms, half of it at 100 ms and zero at 150 ms.
    const float level = float((std::sin(2 * PI * flashFrequency * double(now) / 1000) + 1) * 0.5 * flashIntensity);
    flashLight->SetColor(ColorValue(level, level, level, level));
    flashLight->SetDirection(flashDirection);
}

void M3DHyperSpace::PreRender(M3DCamera* camera) {
    plat::Device3D* d3dDevice = TheProjector3DDX()->GetD3DDevice();
    D3D_CHECK(d3dDevice->SetRenderState(plat::RenderState::FogEnable, 1),
              "d3dDevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE)");
    D3D_CHECK(d3dDevice->SetRenderState(plat::RenderState::FogColor, fogColor),
              "d3dDevice->SetRenderState(D3DRENDERSTATE_FOGCOLOR, fogColor)");
    D3D_CHECK(d3dDevice->SetLightState(plat::LightState::FogMode, uint32_t(plat::FogMode::Linear)),
              "d3dDevice->SetLightState(D3DLIGHTSTATE_FOGMODE, D3DFOG_LINEAR)");
    // Linear fog starts at 4500 and is complete at 8000, so something at 6250 is half faded to the
    // fog colour. Both distances lie beyond the radii the shells are scaled to.
    D3D_CHECK(d3dDevice->SetLightState(plat::LightState::FogStart, FloatBits(fogStart)),
              "d3dDevice->SetLightState(D3DLIGHTSTATE_FOGSTART, *(DWORD*)&fogStart)");
    D3D_CHECK(d3dDevice->SetLightState(plat::LightState::FogEnd, FloatBits(fogEnd)),
              "d3dDevice->SetLightState(D3DLIGHTSTATE_FOGEND, *(DWORD*)&fogEnd)");
    D3D_CHECK(d3dDevice->SetLightState(plat::LightState::Ambient, plat::MakeColor(255, 30, 30, 255)),
              "d3dDevice->SetLightState(D3DLIGHTSTATE_AMBIENT, RGBA_MAKE(255, 30, 30, 255))");
    UpdateFlash();
    // A light switched on stays as it was given: the flicker takes a fresh one.
    flashLight->SwitchOff();
    flashLight->SwitchOn(camera);
}

void M3DHyperSpace::PostRender() {
    plat::Device3D* d3dDevice = TheProjector3DDX()->GetD3DDevice();
    D3D_CHECK(d3dDevice->SetRenderState(plat::RenderState::FogEnable, 0),
              "d3dDevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE)");
    const ApplicationSettings& s = TheApplicationSettings();
    // The mask keeps the low byte of each setting so that no channel spills into its neighbour in
    // the packed colour; 300 would come out as 44.
    D3D_CHECK(d3dDevice->SetLightState(plat::LightState::Ambient,
                                       plat::MakeColor(unsigned(s.GetAmbientRed()) & 0xFF,
                                                       unsigned(s.GetAmbientGreen()) & 0xFF,
                                                       unsigned(s.GetAmbientBlue()) & 0xFF, 60)),
              "d3dDevice->SetLightState(D3DLIGHTSTATE_AMBIENT, RGBA_MAKE(r, g, b, 60))");
    flashLight->SwitchOff();
}

void M3DHyperSpace::Render(M3DCamera* camera) {
    camera->Activate();
    plat::Device3D* d3dDevice = TheProjector3DDX()->GetD3DDevice();
    M3DRenderState plain(0);
    tex->Apply(0);
    D3D_CHECK(d3dDevice->SetRenderState(plat::RenderState::TextureMapBlend, uint32_t(plat::TexBlend::Decal)),
              "d3dDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND,D3DTBLEND_DECAL)");
    {
        // The outer shell goes first because blending needs the farther surface already in place,
        // and with the depth buffer on, a nearer shell drawn first could hide it. The inner block
        // ends the blended state before the texture blend is set back.
        M3DRenderState blended(RS_EN_ALPHA_BLENDING | RS_EN_Z_BUFFER);
        DrawRing(outerScale, outerSpinRate, {10, -20, 30});
        DrawRing(innerScale, spinRate, {15, -45, 5});
    }
    D3D_CHECK(d3dDevice->SetRenderState(plat::RenderState::TextureMapBlend, uint32_t(plat::TexBlend::Modulate)),
              "d3dDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND,D3DTBLEND_MODULATE)");
}

void M3DHyperSpace::DrawRing(double scale, double rate, const Vector3d<double>& baseAngles) {
    const double t = double(plat::TimeGetTime());
    QevDoubleMatrix m;
    // One rate serves all three axes; only the base angles differ. At 1/300 degree per ms a turn
    // takes 108 seconds. At 30000 ms the inner shell has 100 + 15 = 115 degrees about x, the outer
    // one -100 + 10 = -90. fmod keeps the sign, and a negative angle simply turns the other way.
    m.RotateAboutXAxis(std::fmod(rate * t + baseAngles.x, 360.0));
    m.RotateAboutYAxis(std::fmod(rate * t + baseAngles.y, 360.0));
    m.RotateAboutZAxis(std::fmod(rate * t + baseAngles.z, 360.0));
    // The first row turned round, no translation: seen from the world's
    // origin inside them, the shells face the viewer.
    plat::Matrix4 world = plat::Matrix4::Identity();
    for (int r = 0; r < 3; ++r) {
        const double sign = r == 0 ? -1.0 : 1.0;
        world.m[r][0] = float(sign * scale * m[r].x);
        world.m[r][1] = float(sign * scale * m[r].y);
        world.m[r][2] = float(sign * scale * m[r].z);
        world.m[r][3] = 0.0f;
    }
    plat::Device3D* d3dDevice = TheProjector3DDX()->GetD3DDevice();
    D3D_CHECK(d3dDevice->SetTransform(plat::TransformKind::World, world),
              "d3dDevice->SetTransform(D3DTRANSFORMSTATE_WORLD,&d)");
    spacedraw::Begin(d3dDevice, plat::Primitive::TriangleList, plat::VertexLayout::Lit);
    // Sends the whole list, 1200 vertices or 400 triangles, once for each shell.
    for (const plat::LitVertex& v : vertices) D3D_CHECK(d3dDevice->Vertex(&v), "d3dDevice->Vertex(&vertices[i])");
    spacedraw::End(d3dDevice);
}
