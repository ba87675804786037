/*
 * Keeps the nebula model and directional lights of the current region and draws them around the
 * camera. Load swaps both for a new region and restarts the clock. Each Draw turns the elapsed
 * milliseconds into angles, rotates the model and the light directions by the same matrix, and
 * then switches the lights on; SwitchLightsOff undoes that last step. The stored region number
 * ties the two together: Draw looks the definition up by it and does nothing before a region is
 * set.
 */
#include "render/space/M3DBackground.h"

#include <cstring>
#include <string>

#include "foundation/AsyncLoader.h"
#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/Constants.h"
#include "foundation/Qev3dAngle.h"
#include "foundation/QevDoubleMatrix.h"
#include "foundation/ResourceTypes.h"
#include "foundation/Trace.h"
#include "platform/sys/Clock.h"
#include "render/model/M3DModel.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/D3DCheck.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderState.h"
#include "world/ObjectDatabase.h"
#include "world/SpaceRegionTables.h"

namespace {

// The nebula's orientation for its angles: turned about its own x, y, then z.
QevDoubleMatrix Orientation(const Vector3d<double>& angles) {
    QevDoubleMatrix m;
    m.RotateAboutXAxis(angles.x);
    m.RotateAboutYAxis(angles.y);
    m.RotateAboutZAxis(angles.z);
    return m;
}

} // namespace

M3DBackground::M3DBackground() : startTime(plat::TimeGetTime()) {}

void M3DBackground::SetPaused(bool explicitly, bool pause) {
    // The toggle form ignores `pause`. Pausing leaves `elapsed` at the value of the last Draw, so
    // the nebula stands still where it was. Each call that ends unpaused starts from zero, even if
    // the clock was already running.
    paused = explicitly ? pause : !paused;
    if (!paused) {
        elapsed = 0;
        startTime = plat::TimeGetTime();
    }
}

void M3DBackground::Draw(M3DCamera*) {}

bool M3DBackground::Load(int regionId) {
    ASSERT_AS(regionId != INVALID_SPACE_REGION, "_regionId != INVALID_SPACE_REGION");
    region = regionId;
    return true;
}

M3DBackgroundDX::M3DBackgroundDX() = default;

M3DBackgroundDX::~M3DBackgroundDX() = default;

bool M3DBackgroundDX::Load(int regionId) {
    // Asking again for the current region keeps its model, lights and clock as they are.
    if (regionId == region) return true;
    M3DBackground::Load(regionId);
    const SpaceRegionDefinition& def = SpaceRegionDef(regionId);
    // The name is read no further than its field, terminated or not.
    const std::string name(def.nebulaName, strnlen(def.nebulaName, sizeof def.nebulaName));

    model.reset();
    startTime = plat::TimeGetTime();
    loads += 1;
    // Stays true when no model file is found, so a region without a nebula still counts as loaded;
    // only MoveToMemory can turn it false.
    bool requested = true;
    const std::string file = name + ".mod";
    AsyncIO* io = AsyncIO::TheAsyncIO();
    if (!name.empty() && io && io->FindIndex(MODEL_RES, file.c_str()) != -1) {
        model = std::make_unique<M3DModel>();
        model->SetName(file.c_str());
        requested = model->MoveToMemory();
    } else {
        // The region is drawn on black; its lights still shine.
        Trace(TRACE_RENDERER, "Background: no nebula model %s for region %d\n", file.c_str(), regionId);
    }

    // Old lights are switched off before they are destroyed. Each slot is emptied here, so slots
    // beyond the new region's count stay null and Draw skips them: with two lights defined, slot 2
    // is null.
    for (auto& light : lights) {
        if (light) light->SwitchOff();
        light.reset();
    }
    for (unsigned i = 0; i < unsigned(MAX_LIGHTS); ++i) {
        if (i >= def.numberOfLights) continue;
        M3DLight* light = RendererAbstractFactory::CreateLight();
        ASSERT(light);
        light->SetType(M3DLight::DIRECTIONAL);
        const LightColor& c = def.lightColors[i];
        light->SetColor(ColorValue(c.red, c.green, c.blue, c.alpha));
        light->SetRange(100000.0f);
        light->SetFalloff(1.0f);
        light->SetAttenuation0(1.0f);
        light->SetAttenuation1(0.0f);
        light->SetAttenuation2(0.0f);
        light->SetTheta(0.0f);
        light->SetPhi(0.0f);
        light->SetFlags(0);
        const Vector3d<double>& d = def.lightDirections[i];
        light->SetDirection(Vector3d<float>(float(d.x), float(d.y), float(d.z)));
        lights[i].reset(light);
    }
    return requested;
}

void M3DBackgroundDX::Draw(M3DCamera* camera) {
    ASSERT(camera);
    if (region == INVALID_SPACE_REGION) return;
    // The unsigned difference survives a wrap of the clock: a start of 0xFFFFFFF0 and a present
    // time of 0x10 give 32 ms.
    if (!paused) elapsed = plat::TimeGetTime() - startTime;
    const SpaceRegionDefinition& def = SpaceRegionDef(region);
    // Worked out from the whole elapsed time, not added up frame by frame, so the frame rate has
    // no effect. At 0.001 degrees per ms, 5000 ms add 5 degrees to the definition's angles.
    Qev3dAngle a(rotationRate * double(elapsed) + def.backgroundAngles);
    a.Normalize();
    angles = a;

    if (model) {
        QevDoubleMatrix m = Orientation(angles);
        m.ScaleRotation(scale);
        // Starts from the definition's directions on each Draw, so the turns don't pile up. The
        // matrix carries the scale as well, which Normalize takes out again. Without a model the
        // directions given in Load stand.
        for (unsigned i = 0; i < unsigned(MAX_LIGHTS) && i < def.numberOfLights; ++i) {
            if (!lights[i]) continue;
            const Vector3d<double>& d = def.lightDirections[i];
            const Vector3d<float> f(float(d.x), float(d.y), float(d.z));
            Vector3d<double> turned = Vector3d<double>(f.x, f.y, f.z).Rotate(m);
            turned.Normalize();
            lights[i]->SetDirection(Vector3d<float>(float(turned.x), float(turned.y), float(turned.z)));
        }
        // Centred on the camera and mirrored in x; then, as every world
        // matrix is, turned round through the camera, which the device's
        // view turns back.
        plat::Matrix4 world = plat::Matrix4::Identity();
        for (int r = 0; r < 3; ++r) {
            // The mirroring negates row 0 and the turn through the camera negates all three rows,
            // so row 0 ends up positive and the other two negative.
            const double sign = r == 0 ? 1.0 : -1.0;
            world.m[r][0] = float(sign * m[r].x);
            world.m[r][1] = float(sign * m[r].y);
            world.m[r][2] = float(sign * m[r].z);
            world.m[r][3] = 0.0f;
        }
        plat::Device3D* d3dDevice = TheProjector3DDX()->GetD3DDevice();
        D3D_CHECK(d3dDevice->SetTransform(plat::TransformKind::World, world),
                  "d3dDevice->SetTransform(D3DTRANSFORMSTATE_WORLD,&d)");

        // The nebula needs a depth range of its own; the scene's comes back
        // at the camera's next activation.
        const double nearClip = camera->GetNearClip(), farClip = camera->GetFarClip();
        camera->SetClipPlanes(0.25, scale);
        camera->Activate();
        // Has to follow Activate: the camera gets its own planes back while the model below is
        // still drawn with the nebula's range.
        camera->SetClipPlanes(nearClip, farClip);

        M3DRenderState state(0);
        D3D_CHECK(d3dDevice->SetRenderState(plat::RenderState::TextureMapBlend, uint32_t(plat::TexBlend::Decal)),
                  "d3dDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND,D3DTBLEND_DECAL)");
        model->Draw();
        D3D_CHECK(d3dDevice->SetRenderState(plat::RenderState::TextureMapBlend, uint32_t(plat::TexBlend::Modulate)),
                  "d3dDevice->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND,D3DTBLEND_MODULATE)");
    }
    for (auto& light : lights)
        if (light) light->SwitchOn(camera);
}

void M3DBackgroundDX::SwitchLightsOff() {
    for (auto& light : lights)
        if (light) light->SwitchOff();
}
