/*
 * Turns byte records into coloured lines and spheres and draws them. The group's Apply sets the
 * world transform; a line's own Apply leaves the device alone, so its world-space ends rely on the
 * transform already set. A sphere keeps its centre as placement and its radius as scale, and all
 * spheres draw one shared model.
 */
#include "render/space/M3DWorldSpaceArt.h"

#include <cstring>

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/Trace.h"
#include "render/draw/M3DLinesDX.h"
#include "render/model/M3DMaterial.h"
#include "render/model/M3DModel.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/D3DCheck.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderState.h"

M3DModel* M3DWorldSpaceSphere::actualSphere = nullptr;

namespace {

Vector3d<double> PointAt(const uint8_t* bytes) {
    double v[3];
    // Copied as bytes because a record promises no alignment for doubles.
    std::memcpy(v, bytes, sizeof v);
    return {v[0], v[1], v[2]};
}

} // namespace

void M3DWorldSpaceArt::SelectDetailLevel(M3DCamera&) { SetModelLevel(0); }

bool M3DWorldSpaceArt::Apply(M3DCamera* camera) {
    Projector3DDX* p3ddx = TheProjector3DDX();
    ASSERT_AS(p3ddx, "p3ddx");
    plat::Device3D* pD3DDevice = p3ddx->GetD3DDevice();
    ASSERT_AS(pD3DDevice, "pD3DDevice");
    const Vector3d<double> eye = camera->GetPosition();
    plat::Matrix4 d = plat::Matrix4::Identity();
    // The diagonal negates the point and the last row adds the eye: with the eye at x = 10, a
    // point at x = 4 lands at 6.
    d.m[0][0] = d.m[1][1] = d.m[2][2] = -1.0f;
    d.m[3][0] = float(eye.x);
    d.m[3][1] = float(eye.y);
    d.m[3][2] = float(eye.z);
    D3D_CHECK(pD3DDevice->SetTransform(plat::TransformKind::World, d),
              "pD3DDevice->SetTransform(D3DTRANSFORMSTATE_WORLD,&d) == 0");
    return true;
}

M3DWorldSpaceLine::M3DWorldSpaceLine(const uint8_t (&record)[RECORD_SIZE])
    : start(PointAt(record + 8)), end(PointAt(record + 32)), color(record[0], record[1], record[2], record[3]) {}

void M3DWorldSpaceLine::DrawModel() { M3DLinesDX::DrawLine3D(start, end, color.r, color.g, color.b, color.a); }

M3DWorldSpaceSphere::M3DWorldSpaceSphere(const uint8_t (&record)[RECORD_SIZE])
    : center(PointAt(record + 8)), color(record[0], record[1], record[2], record[3]),
      material(RendererAbstractFactory::CreateMaterial()) {
    std::memcpy(&radius, record + 32, sizeof radius);
    QevDoubleMatrix at;
    at.SetTranslationMatrix(center);
    setObjectToOwner(at);
    // The shared model has radius 1, so the radius serves directly as the scale.
    SetScale(radius);
    const ColorValue c(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
    material->SetDiffuse(c);
    material->SetAmbient(c);
    material->SetSpecular(ColorValue(0, 0, 0, 0));
    // Emission does not depend on lights, so the mark keeps its colour where none reaches it.
    material->SetEmissive(c);
    material->SetPower(1.0f);
}

// Defined here because the header only declares M3DMaterial, and unique_ptr needs the complete
// type to delete it.
M3DWorldSpaceSphere::~M3DWorldSpaceSphere() = default;

void M3DWorldSpaceSphere::DrawModel() {
    if (!actualSphere) {
        static bool told = false;
        if (!told) Trace(TRACE_RENDERER, "World-space art: no sphere model, spheres are not drawn\n");
        told = true;
        return;
    }
    M3DRenderState state(RS_EN_ALPHA_BLENDING | RS_NO_TEXTURES);
    material->Apply();
    actualSphere->DrawMeshes();
}
