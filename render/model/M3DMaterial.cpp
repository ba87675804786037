/*
 * Creates materials for the selected renderer and sends their values to the device. Setting
 * colours changes just the object; Apply carries them over, through the one device material the
 * projector holds.
 */
#include "render/model/M3DMaterial.h"

#include "foundation/FpStream.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/D3DCheck.h"
#include "render/scene/M3DRenderState.h"

M3DMaterial* RendererAbstractFactory::CreateMaterial() {
    // Renderer 1 is the one with a material class; others give null and trip the assertion. The
    // caller owns the result.
    M3DMaterial* m = SelectedRenderer() == 1 ? new M3DMaterialDX : nullptr;
    ASSERT(m);
    return m;
}

M3DMaterial& M3DMaterial::operator=(const M3DMaterial& o) {
    flags = o.flags;
    diffuse = o.diffuse;
    ambient = o.ambient;
    specular = o.specular;
    emissive = o.emissive;
    power = o.power;
    return *this;
}

namespace {
plat::ColorF Device(const ColorValue& c) { return plat::ColorF{c.r, c.g, c.b, c.a}; }
} // namespace

bool M3DMaterialDX::Apply() {
    Projector3DDX* p3ddx = TheProjector3DDX();
    ASSERT(p3ddx);
    plat::Device3D* pD3DDevice = p3ddx->GetD3DDevice();
    ASSERT(pD3DDevice);
    plat::Material3D* pD3DMaterial = p3ddx->GetMaterial();
    ASSERT(pD3DMaterial);
    plat::MaterialValues mat;
    mat.diffuse = Device(diffuse);
    mat.ambient = Device(ambient);
    mat.specular = Device(specular);
    mat.emissive = Device(emissive);
    mat.power = power;
    D3D_CHECK(pD3DMaterial->SetMaterial(mat), "pD3DMaterial->SetMaterial(&(mat)) == 0");
    // The device takes the material by handle, so the values are set first, then the handle is
    // fetched and selected.
    uint32_t mh = 0;
    D3D_CHECK(pD3DMaterial->GetHandle(pD3DDevice, mh), "pD3DMaterial->GetHandle(pD3DDevice,&mh) == 0");
    D3D_CHECK(pD3DDevice->SetLightState(plat::LightState::Material, mh),
              "pD3DDevice->SetLightState(D3DLIGHTSTATE_MATERIAL,mh) == 0");
    unsigned wrap = 0;
    if (flags & FLAG_WRAP_U) wrap |= RS_EN_WRAP_U;
    if (flags & FLAG_WRAP_V) wrap |= RS_EN_WRAP_V;
    // Names both wrap bits whatever the flags are, so a material without wrapping passes 0 here
    // rather than skipping the call.
    M3DRenderState::ModifyTop(wrap, RS_EN_WRAP_U | RS_EN_WRAP_V);
    return true;
}
