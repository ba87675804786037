/*
 * Creates lights for the selected renderer and ties each device light to the viewport. SwitchOn
 * copies the scene light's values into the device record, places it relative to the camera and
 * attaches it; SwitchOff detaches it. switchedOn pairs the two, so values set while a light is on
 * reach the device only after it has been switched off and on again.
 */
#include "render/scene/M3DLight.h"

#include "foundation/Trace.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/D3DCheck.h"
#include "render/scene/M3DCamera.h"

M3DLight* RendererAbstractFactory::CreateLight() {
    // Only renderer 1 has a light class; any other choice ends in the assertion.
    M3DLight* l = SelectedRenderer() == 1 ? new M3DLightDX : nullptr;
    ASSERT(l);
    return l;
}

M3DLight::M3DLight(int32_t type_, uint32_t flags_, const ColorValue& color_, const Vector3d<double>& position_,
                   const Vector3d<float>& direction_, float range_, float falloff_, float a0, float a1, float a2,
                   float theta_, float phi_)
    : type(type_), flags(flags_), color(color_), position(position_), direction(direction_), range(range_),
      falloff(falloff_), attenuation0(a0), attenuation1(a1), attenuation2(a2), theta(theta_), phi(phi_) {}

M3DLightDX::M3DLightDX() {
    Projector3DDX* p3ddx = TheProjector3DDX();
    ASSERT(p3ddx);
    plat::Engine3D* d3d = p3ddx->GetDirect3D();
    ASSERT(d3d);
    D3D_CHECK(d3d->CreateLight(&d3dLight), "d3d->CreateLight(&d3dLight,0) == 0");
    // The record starts zeroed: a light whose type is never set hands the device type 0.
    light = plat::LightValues{};
    light.kind = plat::LightKind(0);
}

M3DLightDX::~M3DLightDX() {
    // Detach first, so the viewport does not hold a light that is being released.
    SwitchOff();
    if (d3dLight) ASSERT(d3dLight->Release() == 0);
}

bool M3DLightDX::SwitchOn(M3DCamera* camera) {
    // A light already on keeps the place worked out for its earlier camera, so it must be switched
    // off before a pass with another one.
    if (switchedOn || disabled) return true;
    // A type outside 1 to 4 leaves the kind as it was, which is 0 for a light never given a valid
    // type.
    if (type >= POINT && type <= PARALLEL_POINT) light.kind = plat::LightKind(type);
    light.color = plat::ColorF{color.r, color.g, color.b, 1.0f};
    // Nudged a twentieth of the way towards the camera, then given relative
    // to it and turned round, as the device's view matrix expects.
    const Vector3d<double> cp = camera->GetPosition();
    const Vector3d<double> nudged = position + (cp - position) * 0.05;
    // Subtracted in doubles and narrowed to float afterwards, which keeps precision far from the
    // origin. A light at x 100 with the camera at 0 is nudged to 95 and handed over as -95.
    const Vector3d<double> relative = cp - nudged;
    light.position = plat::Vec3f{float(relative.x), float(relative.y), float(relative.z)};
    light.direction = plat::Vec3f{-direction.x, -direction.y, -direction.z};
    light.range = range;
    light.falloff = falloff;
    light.attenuation0 = attenuation0;
    light.attenuation1 = attenuation1;
    light.attenuation2 = attenuation2;
    light.theta = theta;
    light.phi = phi;
    light.active = true;
    // The device knows four kinds of light; one never given a kind stays dark.
    if (light.kind < plat::LightKind::Point || light.kind > plat::LightKind::ParallelPoint) {
        Trace(TRACE_RENDERER, "M3DLightDX::SwitchOn: light type %d is not switched on\n", int(light.kind));
        // switchedOn stays false here, so SwitchOff will not try to detach a light that was never
        // attached.
        return true;
    }
    D3D_CHECK(d3dLight->SetLight(light), "d3dLight->SetLight(reinterpret_cast<D3DLIGHT*>(&light)) == 0");
    Projector3DDX* p3ddx = TheProjector3DDX();
    ASSERT(p3ddx);
    plat::Viewport3D* d3dViewport = p3ddx->GetViewport();
    ASSERT(d3dViewport);
    D3D_CHECK(d3dViewport->AddLight(d3dLight), "d3dViewport->AddLight(d3dLight) == 0");
    switchedOn = true;
    return true;
}

bool M3DLightDX::SwitchOff() {
    // disabled is not tested: a light disabled while on must still be detached.
    if (!switchedOn) return true;
    Projector3DDX* p3ddx = TheProjector3DDX();
    ASSERT(p3ddx);
    plat::Viewport3D* d3dViewport = p3ddx->GetViewport();
    ASSERT(d3dViewport);
    D3D_CHECK(d3dViewport->DeleteLight(d3dLight), "d3dViewport->DeleteLight(d3dLight)");
    switchedOn = false;
    return true;
}
