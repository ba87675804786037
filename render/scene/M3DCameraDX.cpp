#include "render/scene/M3DCameraDX.h"

#include <cmath>

#include "foundation/Constants.h"
#include "render/projectors/Projector2D.h"
#include "render/projectors/Projector3DDX.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/D3DCheck.h"

M3DCamera* RendererAbstractFactory::CreateCamera() {
    M3DCamera* c = SelectedRenderer() == 1 ? new M3DCameraDX : nullptr;
    ASSERT(c);
    return c;
}

void M3DCameraDX::Activate() {
    Projector3DDX* pp3ddx = TheProjector3DDX();
    ASSERT(pp3ddx);
    int W = 0, H = 0;
    TheProjector2D()->GetScreenSize(&W, &H);
    aspect = (viewportHeight * float(H)) / (viewportWidth * float(W));
    volume.SetAspect(aspect);

    // The device's clip volume is the fixed one (x -1, y 1, width and height
    // 2, depth 0 to 1); only the rectangle in pixels is ours to give.
    viewportData.x = uint32_t(viewportX * float(W));
    viewportData.y = uint32_t(viewportY * float(H));
    viewportData.width = uint32_t(viewportWidth * float(W));
    viewportData.height = uint32_t(viewportHeight * float(H));
    viewportData.minZ = 0.0f;
    viewportData.maxZ = 1.0f;
    D3D_CHECK(pp3ddx->GetViewport()->SetViewport(viewportData),
              "pp3ddx->GetViewport()->SetViewport2(&ViewportData) == 0");
    D3D_CHECK(pp3ddx->GetD3DDevice()->SetCurrentViewport(pp3ddx->GetViewport()),
              "pp3ddx->GetD3DDevice()->SetCurrentViewport(pp3ddx->GetViewport()) == 0");

    if (changed & CHANGED_VIEW) {
        UpdateView();
        changed &= uint8_t(~CHANGED_VIEW);
    }
    D3D_CHECK(pp3ddx->GetD3DDevice()->SetTransform(plat::TransformKind::View, d3dmViewMatrix),
              "pp3ddx->GetD3DDevice()->SetTransform(D3DTRANSFORMSTATE_VIEW,&d3dmViewMatrix) == 0");
    if (changed & CHANGED_PROJECTION) {
        UpdateProjection();
        changed &= uint8_t(~CHANGED_PROJECTION);
    }
    D3D_CHECK(pp3ddx->GetD3DDevice()->SetTransform(plat::TransformKind::Projection, d3dmProjectionMatrix),
              "pp3ddx->GetD3DDevice()->SetTransform(D3DTRANSFORMSTATE_PROJECTION,&d3dmProjectionMatrix) == 0");
    M3DCamera::Activate();
}

void M3DCameraDX::UpdateView() {
    // The device looks down +z with x to the right: the camera's own x axis
    // is turned round before the inverse is taken. The inverse is the
    // transposed cofactors, not divided by the determinant: for the mirrored
    // camera that is -1, so the view also turns the world round through the
    // camera, which the world matrices and the lights are given for.
    QevDoubleMatrix m = transform;
    m.XAxis() = -m.XAxis();
    const Vector3d<double> cofactors[3] = {m.YAxis() ^ m.ZAxis(), m.ZAxis() ^ m.XAxis(), m.XAxis() ^ m.YAxis()};
    auto element = [](const Vector3d<double>& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; };
    d3dmViewMatrix = plat::Matrix4::Identity();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) d3dmViewMatrix.m[r][c] = float(element(cofactors[c], r));
        d3dmViewMatrix.m[r][3] = 0.0f;
    }
    M3DCamera::UpdateView();
}

void M3DCameraDX::UpdateProjection() {
    const double n = volume.GetNearClip(), f = volume.GetFarClip();
    const double t = std::tan(volume.GetFov() * 0.5 * DEGREES_TO_RADIANS) * n, u = aspect * t;
    d3dmProjectionMatrix = plat::Matrix4{};
    d3dmProjectionMatrix.m[0][0] = float(n / t);
    d3dmProjectionMatrix.m[1][1] = float(n / u);
    d3dmProjectionMatrix.m[2][2] = float(f / (f - n));
    d3dmProjectionMatrix.m[2][3] = 1.0f;
    d3dmProjectionMatrix.m[3][2] = float(-f * n / (f - n));
    M3DCamera::UpdateProjection();
}
