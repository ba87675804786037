/*
 * Draws a cloud of points that repeats endlessly around the camera. The constructor scatters fixed
 * positions in a unit cube; each Draw has UpdateBounds size that cube to the view volume, wraps
 * the points round as the camera moves, and projects them itself into pixels. The colour table
 * built by M3DParticlesDX fades points with distance. Centre and radius are shared between the two
 * steps, so UpdateBounds has to run before the wrapping.
 */
#include "render/space/M3DParticles.h"

#include <cfloat>
#include <cmath>

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/Constants.h"
#include "foundation/RandomNumberGenerator.h"
#include "render/projectors/Projector3DDX.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderState.h"
#include "render/space/SpaceDrawing.h"

M3DParticles::M3DParticles(int n) : numPoints(n) {
    ASSERT_AS(numPoints > 0, "numPoints > 0");
    // Keeps the array from being empty when the count is zero or negative and execution goes on
    // past the assertion.
    if (numPoints < 1) numPoints = 1;
    points.resize(size_t(numPoints), Vector3d<float>(0, 0, 0));
    // Fixed seeds give each cloud the same sequence of positions.
    RandomNumberGenerator random(121, 1908, 2001);
    for (Vector3d<float>& p : points) {
        p.x = float(2 * random.RandomUnit() - 1);
        p.y = float(2 * random.RandomUnit() - 1);
        p.z = float(2 * random.RandomUnit() - 1);
    }
}

// Boxes in the eight corners of the view volume in camera space and takes the box's centre and
// half its diagonal. With near 1, far 100, a 90 degree field of view and aspect 0.75, the box
// measures 200 by 150 by 99, so the centre is (0, 0, 50.5) and the radius about 134.
void M3DParticles::UpdateBounds(M3DCamera& camera) {
    const double n = camera.GetNearClip(), f = camera.GetFarClip();
    const double t = std::tan(camera.GetFov() * 0.5 * DEGREES_TO_RADIANS);
    const float w = float(t * n), h = camera.GetAspectRatio() * w;
    const float near[4][3] = {{-w, -h, float(n)}, {w, -h, float(n)}, {w, h, float(n)}, {-w, h, float(n)}};
    Vector3d<float> lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    auto grow = [&](float x, float y, float z) {
        lo = {std::min(lo.x, x), std::min(lo.y, y), std::min(lo.z, z)};
        hi = {std::max(hi.x, x), std::max(hi.y, y), std::max(hi.z, z)};
    };
    // The far corners lie on the same rays as the near ones, so scaling by far over near finds
    // them; the near distance must not be zero.
    const float k = float(f / n);
    for (const auto& c : near) {
        grow(c[0], c[1], c[2]);
        grow(c[0] * k, c[1] * k, c[2] * k);
    }
    const Vector3d<float> size = hi - lo;
    centre = lo + size * 0.5f;
    radius = std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z) * 0.5f;
}

M3DParticlesDX::M3DParticlesDX(int n) : M3DParticles(n), colors(COLOR_COUNT) {
    for (int i = 0; i < 256; ++i) colors[size_t(i)] = 0xFFFFFFFFu;
    for (int i = 0; i < 256; ++i) {
        // A quarter cosine from opaque down to clear: i = 128 gives 179. The factor is slightly
        // over half of pi, so the cosine ends just below zero, hence the clamp.
        const int alpha = int(std::cos(1.57963265 * i / 256) * 255);
        colors[size_t(256 + i)] = (uint32_t(alpha < 0 ? 0 : alpha) << 24) | 0xFFFFFFu;
    }
}

void M3DParticlesDX::Draw(M3DCamera& camera) {
    pointsDrawn = 0;
    const float k = float(1.0 / camera.GetFarClip());
    UpdateBounds(camera);
    const QevDoubleMatrix& toWorld = camera.GetTransform();
    const Vector3d<double> worldCentre = Vector3d<double>(centre.x, centre.y, centre.z) * toWorld;
    const double D = 2.0 * radius;
    double o[3] = {worldCentre.x, worldCentre.y, worldCentre.z};
    // Brings the centre into -radius..radius. With radius 100, a centre of 250 becomes 50 and then
    // -50; -30 becomes 170 and then 70, as fmod keeps the minus sign.
    for (double& c : o) {
        c = std::fmod(c, D);
        if (c < 0) c += D;
        c -= radius;
    }
    const spacedraw::PixelViewport port = spacedraw::ViewportOf(camera);

    QevDoubleMatrix view = camera.GetViewMatrix();
    // The camera's position already went into the wrapped offsets, so the view may only rotate.
    view.Translation() = {0, 0, 0};
    M3DMatrix4 m(view);
    M3DMatrix4 flip;
    flip.m[0][0] = -1.0;
    flip.m[2][2] = -1.0;
    m *= flip;
    m *= camera.GetProjection();
    float mf[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mf[r][c] = float(m.m[r][c]);

    plat::Device3D* d3dDevice = TheProjector3DDX()->GetD3DDevice();
    D3D_CHECK(d3dDevice->SetTexture(0, nullptr), "d3dDevice->SetTexture(0,NULL)");
    D3D_CHECK(d3dDevice->SetTexture(1, nullptr), "d3dDevice->SetTexture(1,NULL)");
    M3DRenderState state(RS_EN_ALPHA_BLENDING);
    spacedraw::Begin(d3dDevice, plat::Primitive::PointList, plat::VertexLayout::Transformed);
    const plat::TransformedVertex origin{0, 0, 0, 0, 0, 0, 0, 0};
    // Not counted in pointsDrawn; it leaves the list with a vertex even if all points are clipped.
    spacedraw::Send(d3dDevice, &origin);
    const float r = radius, d = float(D);
    for (const Vector3d<float>& point : points) {
        float p[3] = {point.x * r - float(o[0]), point.y * r - float(o[1]), point.z * r - float(o[2])};
        // Point and offset each lie within one radius, so their difference is within two and a
        // single step is enough. With radius 100 and offset -50, a point at 80 gives 130 and wraps
        // to -70.
        for (float& c : p) {
            if (c > r) c -= d;
            else if (c < -r) c += d;
        }
        float clip[4];
        for (int c = 0; c < 4; ++c) clip[c] = p[0] * mf[0][c] + p[1] * mf[1][c] + p[2] * mf[2][c] + mf[3][c];
        const float w = clip[3];
        // Passing needs a positive w, so the division below can't meet zero.
        if (!(-w < clip[0] && clip[0] < w && -w < clip[1] && clip[1] < w && -w < clip[2] && clip[2] < w)) continue;
        const float rhw = 1.0f / w;
        // Depth as a share of the far distance, capped at 1 so that the table index ends at
        // COLOR_COUNT - 2.
        const float fade = std::min(1.0f, w * k);
        const plat::TransformedVertex vertex{(clip[0] * rhw * 0.5f + 0.5f) * port.width + port.x,
                                             (-clip[1] * rhw * 0.5f + 0.5f) * port.height + port.y,
                                             clip[2] * rhw * 0.5f + 0.5f,
                                             rhw,
                                             colors[size_t(float(COLOR_COUNT - 2) * fade)],
                                             0,
                                             0,
                                             0};
        spacedraw::Send(d3dDevice, &vertex);
        pointsDrawn += 1;
    }
    spacedraw::End(d3dDevice);
}
