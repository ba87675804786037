/*
 * Places a viewpoint from an observed object's matrix and answers what can be seen from it.
 * SetObserverMatrix keeps that matrix as a base, M3DCameraView::Compute turns it into the camera
 * transform, and Extrapolate repeats this from the same base for a later time. Moves and lens
 * setters raise change flags, and the matrices are rebuilt when Update, a getter or a visibility
 * test next needs them. The tests work in camera space with +z ahead, on half-angle values that
 * SetFieldOfView and then SetAspect must have filled in.
 */
#include "render/scene/M3DCamera.h"

#include <cmath>

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/Constants.h"
#include "platform/sys/CrtRand.h"

// One path serves all views and is not owned here. While it is null or has a single node, mode 5
// keeps the object's own matrix.
const M3DCameraPathNode* M3DCameraView::cameraPath = nullptr;

// The vertical values are reset to the horizontal ones, as for a square viewport, so SetAspect has
// to follow a change of angle for any other shape.
void M3DViewVolume::SetFieldOfView(double degrees) {
    fov = degrees;
    const double h = degrees * 0.5 * DEGREES_TO_RADIANS;
    sinH = sinV = std::sin(h);
    cosH = cosV = std::cos(h);
    tanH = tanV = std::tan(h);
}

void M3DViewVolume::SetClipPlanes(double n, double f) {
    nearClip = n;
    farClip = f;
}

void M3DViewVolume::SetAspect(double aspect) {
    tanV = aspect * tanH;
    // Cosine and sine come from the tangent without an arctangent: tanH 1 and aspect 0.75 give
    // tanV 0.75, cosV 0.8 and sinV 0.6.
    cosV = 1.0 / std::sqrt(tanV * tanV + 1.0);
    sinV = std::sqrt(1.0 - cosV * cosV);
}

bool M3DViewVolume::IsSphereVisible(const Vector3d<double>& c, double r, bool* depthBand, bool* inRange) const {
    if (c.z + r < nearClip) return false;
    if (c.z - r > farClip) return false;
    // Sine and cosine form a unit normal, so each sum is the centre's signed distance from a side
    // plane. At a 90 degree field, centre (-10, 0, 5) lies 3.54 outside: radius 3 is rejected,
    // radius 4 is kept.
    if (c.z * sinH + c.x * cosH + r < 0 || c.z * sinH - c.x * cosH + r < 0) return false;
    if (c.z * sinV + c.y * cosV + r < 0 || c.z * sinV - c.y * cosV + r < 0) return false;
    if (inRange && c.z + r < farClip && c.z - r > nearClip) *inRange = true;
    if (depthBand && c.z + r < DEPTH_BAND_NEAR + DEPTH_BAND_WIDTH && c.z - r > DEPTH_BAND_NEAR) *depthBand = true;
    return true;
}

bool M3DViewVolume::IsBoxVisible(const Vector3d<double> (&corners)[8]) const {
    unsigned marks = 0;
    for (const Vector3d<double>& c : corners) {
        unsigned mark = 0;
        // A corner is marked with the first plane it fails, not with all of them. Corners marked
        // 0x01 and 0x04 combine to 0x05, which counts as visible, so a box near an edge may be
        // kept although it is outside.
        if (c.z < nearClip) mark = 0x01;
        else if (c.z > farClip) mark = 0x02;
        else if (c.z * sinH + c.x * cosH < 0) mark = 0x04;
        else if (c.z * sinH - c.x * cosH < 0) mark = 0x08;
        else if (c.z * sinV + c.y * cosV < 0) mark = 0x10;
        else if (c.z * sinV - c.y * cosV < 0) mark = 0x20;
        if (mark == 0) return true;
        marks |= mark;
    }
    // Outside as a whole only when every corner lies beyond the same plane.
    return (marks & (marks - 1)) != 0;
}

RenderMatrix::RenderMatrix() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}

RenderMatrix::RenderMatrix(const QevDoubleMatrix& q) {
    for (int r = 0; r < 4; ++r) {
        m[r][0] = q[r].x;
        m[r][1] = q[r].y;
        m[r][2] = q[r].z;
        m[r][3] = r == 3 ? 1.0 : 0.0;
    }
}

RenderMatrix& RenderMatrix::operator*=(const RenderMatrix& o) {
    // The product is gathered in a separate matrix because every element still needs the old row,
    // and o may be this same matrix. With row vectors, this matrix applies first and o second.
    RenderMatrix p;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) p.m[r][c] = m[r][0] * o.m[0][c] + m[r][1] * o.m[1][c] + m[r][2] * o.m[2][c] +
                                                m[r][3] * o.m[3][c];
    return *this = p;
}

void M3DCameraView::SetDistance(double d) {
    distance = d;
    nearDistance = 3.0 * d;
    farDistance = 6.0 * nearDistance;
    // The threshold is compared with a squared length. A distance of 5 gives 15, 90 and 24300, so
    // mode 6 lets the object get about 156 away.
    threshold = 3.0 * farDistance * farDistance;
}

void M3DCameraView::LookAt(const Vector3d<double>& eye, const Vector3d<double>& target) {
    const Vector3d<double> d = target - eye;
    if (d.IsNegligable()) return;
    const Vector3d<double> z = d.Normalized();
    const Vector3d<double> x = (Vector3d<double>(0, 1, 0) ^ z).Normalized();
    const Vector3d<double> y = (z ^ x).Normalized();
    result = QevDoubleMatrix(x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z, eye.x, eye.y, eye.z);
}

bool M3DCameraView::PathPoint(double t, Vector3d<double>& p) const {
    if (!cameraPath || !cameraPath->next) return false;
    // The first node is skipped, and each segment takes one unit of t whatever its length. A t of
    // 2.25 steps two nodes on from the second and goes a quarter of the way to the next.
    const M3DCameraPathNode* node = cameraPath->next;
    const double whole = std::trunc(t);
    // A time beyond the path's end rests on its last node.
    for (double i = 0; i < whole; ++i) {
        if (!node->next) {
            p = node->matrix.Translation();
            return true;
        }
        node = node->next;
    }
    p = node->matrix.Translation();
    if (node->next) p += (node->next->matrix.Translation() - p) * (t - whole);
    return true;
}

void M3DCameraView::Compute(const QevDoubleMatrix& m, const Vector3d<double>& o, double t) {
    // The object's own matrix is the fallback for an unknown mode, a missing path, or a LookAt
    // whose two points coincide.
    result = m;
    const Vector3d<double>& q = m.Translation();
    switch (mode) {
    case 0:
        result = QevDoubleMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, o.x, o.y, o.z) * m;
        break;
    case 1:
        // The left-hand matrix is in the object's own axes. This one stands nearDistance ahead on
        // +z with x and z reversed, so it looks back at the object; modes 3 and 4 do the same from
        // the +x and -x sides.
        result = QevDoubleMatrix(-1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, nearDistance) * m;
        break;
    case 2:
        result = QevDoubleMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -nearDistance) * m;
        break;
    case 3:
        result = QevDoubleMatrix(0, 0, 1, 0, 1, 0, -1, 0, 0, nearDistance, 0, 0) * m;
        break;
    case 4:
        result = QevDoubleMatrix(0, 0, -1, 0, 1, 0, 1, 0, 0, -nearDistance, 0, 0) * m;
        break;
    case 5: {
        Vector3d<double> p;
        if (PathPoint(t, p)) LookAt(p, q);
        break;
    }
    case 6:
        // The viewpoint stays put while the object passes and is chosen anew once the object is
        // too far off. The huge initial freePoint makes the first call choose one.
        if ((freePoint - q).LengthSquared() > threshold) {
            const Vector3d<double> v = lead.Normalized();
            const double dx = (plat::CrtRandom() & 1) ? distance : -distance;
            const double dy = (plat::CrtRandom() & 1) ? distance : -distance;
            freePoint = Vector3d<double>(v.x * farDistance + q.x + dx, v.y * farDistance + q.y + dy,
                                         v.z * farDistance + q.z + distance);
        }
        LookAt(freePoint, q);
        break;
    default:
        break;
    }
}

void M3DCamera::SetClipPlanes(double nearClip, double farClip) {
    volume.SetClipPlanes(nearClip, farClip);
    changed |= CHANGED_PROJECTION;
}

void M3DCamera::SetFieldOfView(double degrees) {
    volume.SetFieldOfView(degrees);
    changed |= CHANGED_PROJECTION;
}

void M3DCamera::SetViewport(float x, float y, float width, float height) {
    viewportX = x;
    viewportY = y;
    viewportWidth = width;
    viewportHeight = height;
    // Height over width, so 800 by 600 gives 0.75; width must not be zero.
    aspect = height / width;
    changed |= CHANGED_VIEWPORT;
}

void M3DCamera::GetViewport(float& x, float& y, float& width, float& height) const {
    x = viewportX;
    y = viewportY;
    width = viewportWidth;
    height = viewportHeight;
}

void M3DCamera::SetViewMode(uint32_t mode) {
    if (mode == viewMode) return;
    viewMode = mode;
    // No change flag is raised: the new mode shows at the next SetObserverMatrix or Extrapolate.
    view.SetMode(mode);
}

void M3DCamera::SetLinearVelocity(const Vector3d<double>& v) {
    linearVelocity = v;
    view.SetLeadDirection(v);
}

void M3DCamera::SetObserverMatrix(const QevDoubleMatrix& m) {
    observer = m;
    transform = m;
    view.Compute(transform, offset, 0.0);
    transform = view.GetResult();
    changed |= CHANGED_VIEW;
    UpdateOrientation();
}

void M3DCamera::Extrapolate(double t1, double t2) {
    time = t1;
    // Starting from the observer matrix, not the last transform, makes each call absolute, so
    // repeated calls within a packet do not add up.
    QevDoubleMatrix m = observer;
    const Vector3d<double> a = angularVelocity * t2 + angularAcceleration * (t2 * t2);
    const Vector3d<double> d = linearVelocity * t1 + linearAcceleration * (t1 * t1);
    if (a.x != 0.0) m.RotateAboutXAxis(a.x);
    if (a.y != 0.0) m.RotateAboutYAxis(a.y);
    if (a.z != 0.0) m.RotateAboutZAxis(a.z);
    // The displacement goes straight into the translation, along the outer axes and not the turned
    // ones.
    Vector3d<double>& tr = m.Translation();
    if (d.x != 0.0) tr.x += d.x;
    if (d.y != 0.0) tr.y += d.y;
    if (d.z != 0.0) tr.z += d.z;
    view.Compute(m, offset, t1);
    transform = view.GetResult();
    UpdateOrientation();
    changed |= CHANGED_VIEW;
}

// Keeps the viewing direction but drops roll and position, by rebuilding x and y around the fixed
// up axis (0, 1, 0).
void M3DCamera::UpdateOrientation() {
    const Vector3d<double> z = transform.ZAxis();
    const Vector3d<double> x = (Vector3d<double>(0, 1, 0) ^ z).Normalized();
    const Vector3d<double> y = (z ^ x).Normalized();
    orientation = QevDoubleMatrix(x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z, 0, 0, 0);
}

// A transpose undoes the rotation only while the transform's axes are perpendicular and of unit
// length.
void M3DCamera::UpdateView() { viewMatrix = transform.TransposedCopy(); }

void M3DCamera::UpdateProjection() {
    const double n = volume.GetNearClip(), f = volume.GetFarClip();
    ASSERT_AS(n > 0.0, "nearClip > 0.0");
    ASSERT_AS(f > 0.0, "farClip > 0.0");
    ASSERT_AS(f > n, "farClip > nearClip");
    ASSERT_AS(volume.GetFov() > 0.0, "fov > 0.0");
    // t and u are half the width and height of the near plane. Depth maps to -1 at the near clip
    // and 1 at the far clip, for points on -z.
    const double t = std::tan(volume.GetFov() * 0.5 * DEGREES_TO_RADIANS) * n, u = aspect * t;
    projection = RenderMatrix();
    projection.m[0][0] = n / t;
    projection.m[1][1] = n / u;
    projection.m[2][2] = -(f + n) / (f - n);
    projection.m[2][3] = -1.0;
    projection.m[3][2] = -2.0 * f * n / (f - n);
    projection.m[3][3] = 0.0;
}

void M3DCamera::Update() {
    if (changed & CHANGED_PROJECTION) {
        // The call is virtual, so a derived camera's own matrices are rebuilt too before the
        // shared flag is cleared.
        UpdateProjection();
        changed &= uint8_t(~CHANGED_PROJECTION);
    }
    if (changed & CHANGED_VIEW) {
        UpdateView();
        changed &= uint8_t(~CHANGED_VIEW);
    }
    worldToScreen = RenderMatrix(viewMatrix);
    RenderMatrix flip;
    // Camera space has +z ahead but the projection expects -z. Negating x as well makes this a
    // half turn about y, not a mirroring.
    flip.m[0][0] = -1.0;
    flip.m[2][2] = -1.0;
    worldToScreen *= flip;
    worldToScreen *= projection;
}

const RenderMatrix& M3DCamera::GetProjection() {
    if (changed & CHANGED_PROJECTION) {
        UpdateProjection();
        changed &= uint8_t(~CHANGED_PROJECTION);
    }
    return projection;
}

const QevDoubleMatrix& M3DCamera::GetViewMatrix() {
    if (changed & CHANGED_VIEW) {
        UpdateView();
        changed &= uint8_t(~CHANGED_VIEW);
    }
    return viewMatrix;
}

const RenderMatrix& M3DCamera::GetWorldToScreen() {
    Update();
    return worldToScreen;
}

bool M3DCamera::ProjectToScreen(const Vector3d<double>& p, Vector3d<double>& out) {
    Update();
    const RenderMatrix& m = worldToScreen;
    double v[4];
    for (int c = 0; c < 4; ++c) v[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    const double w = v[3], r = 1.0 / w;
    out = Vector3d<double>(v[0] * r, v[1] * r, v[2] * r);
    // A point behind the camera has a negative w, for which no value can satisfy both bounds, so
    // it is rejected here despite the division above.
    return -w < v[0] && v[0] < w && -w < v[1] && v[1] < w && -w < v[2] && v[2] < w;
}

bool M3DCamera::IsSphereVisible(const Vector3d<double>& centre, double r, bool* depthBand, bool* inRange) {
    return volume.IsSphereVisible(centre * GetViewMatrix(), r, depthBand, inRange);
}

bool M3DCamera::IsBoxVisible(const Vector3d<double> (&corners)[8]) {
    const QevDoubleMatrix& v = GetViewMatrix();
    Vector3d<double> c[8];
    for (int i = 0; i < 8; ++i) c[i] = corners[i] * v;
    return volume.IsBoxVisible(c);
}

void SphericalToCartesian(float longitude, float latitude, float* x, float* y, float* z) {
    // Longitude 0 and latitude 0 give (0, 0, 1), and longitude 90 gives (1, 0, 0); the result has
    // unit length.
    const double l = longitude * DEGREES_TO_RADIANS, p = latitude * DEGREES_TO_RADIANS;
    *x = float(std::sin(l) * std::cos(p));
    *y = float(std::sin(p));
    *z = float(std::cos(l) * std::cos(p));
}
