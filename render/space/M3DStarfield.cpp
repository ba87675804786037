/*
 * Builds a random sky once and draws its visible stars on each Draw. The constructor chains a star
 * to the patch its direction passes through; the chains point into the star array, so that array
 * must not be resized afterwards. Draw combines the camera's turn with the cached projection,
 * rejects whole patches by their corners, then tests the remaining stars one by one.
 */
#include "render/space/M3DStarfield.h"

#include <cmath>

#include "foundation/Assert.h"
#include "foundation/AssertAs.h"
#include "foundation/Constants.h"
#include "render/model/M3DModelResource.h"
#include "render/model/M3DTexture.h"
#include "render/projectors/Projector2D.h"
#include "render/projectors/Projector3DDX.h"
#include "render/scene/D3DCheck.h"
#include "render/scene/M3DRenderState.h"
#include "render/space/SpaceDrawing.h"

namespace {

Vector3d<float> Sky(double longitude, double latitude) {
    float x, y, z;
    SphericalToCartesian(float(longitude), float(latitude), &x, &y, &z);
    return {x, y, z};
}

// A zero vector comes back unchanged instead of being divided by zero; Contains relies on this
// when the ray hits a corner exactly.
Vector3d<float> Unit(const Vector3d<float>& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? Vector3d<float>(v.x / l, v.y / l, v.z / l) : v;
}

Vector3d<float> Cross(const Vector3d<float>& a, const Vector3d<float>& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Dot(const Vector3d<float>& a, const Vector3d<float>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

void M3DStarfield::StarPatch::ComputePlane() {
    const Vector3d<float>& a = vertices[0];
    const Vector3d<float> e1 = Unit(vertices[1] - a), e2 = Unit(vertices[2] - a);
    normal = Unit(Cross(e1, e2));
    distance = Dot(normal, a);
}

bool M3DStarfield::StarPatch::Contains(const Vector3d<float>& d) const {
    // Solves for the t at which d * t lies on the plane. A parallel ray has no solution, and a
    // negative t puts the plane behind the centre.
    const float facing = Dot(normal, d);
    if (facing == 0) return false;
    const float t = distance / facing;
    if (t < 0) return false;
    const Vector3d<float> p = d * t;
    const size_t n = vertices.size();
    for (size_t i = 0; i < n; ++i) {
        const Vector3d<float> a = Unit(p - vertices[i]), b = Unit(vertices[(i + 1) % n] - vertices[i]);
        // The normal follows the corners' winding, so a point inside gives a product of zero or
        // less for every edge; a positive one lies beyond that edge.
        if (Dot(Unit(Cross(a, b)), normal) > 0) return false;
    }
    return true;
}

M3DStarfield::M3DStarfield(int starCount, plat::CrtRand random) : count(starCount) {
    ASSERT(count >= 0);
    M3DModelResource* store = ModelResource();
    ASSERT(store);
    tex = store->GetTexture(TEXTURE_NAME);
    ASSERT(tex);

    // Every star draws its size first, in array order.
    stars.resize(size_t(count));
    // Gives 0.5 up to just under 1: a remainder of 5000 makes 0.75. Merging this pass into the
    // later loop would reorder the generator's values and change the whole sky.
    for (Star& s : stars) s.size = float(random.Next() % 10000) / 10000.0f * 0.5f + 0.5f;

    for (int longitude = 0; longitude < 360; longitude += 36)
        for (int latitude = -85; latitude < 85; latitude += 34) {
            StarPatch* patch = new StarPatch(4);
            patch->vertices[0] = Sky(longitude, latitude);
            patch->vertices[1] = Sky(longitude + 36, latitude);
            patch->vertices[2] = Sky(longitude + 36, latitude + 34);
            patch->vertices[3] = Sky(longitude, latitude + 34);
            patch->ComputePlane();
            patch->next = patches;
            patches = patch;
        }

    for (Star& s : stars) {
        Vector3d<float> d(0, 0, 0);
        do {
            d.x = float(random.Next() % 10000) / 10000.0f - 0.5f;
            d.y = float(random.Next() % 10000) / 10000.0f - 0.5f;
            d.z = float(random.Next() % 10000) / 10000.0f - 0.5f;
        } while (std::fabs(d.x) < 1e-10 && std::fabs(d.y) < 1e-10 && std::fabs(d.z) < 1e-10);
        s.position = Unit(d);
        s.color = uint8_t(random.Next() % 256);
        // A star within 5 degrees of a pole lies behind no patch and is never drawn.
        for (StarPatch* p = patches; p; p = p->next)
            if (p->Contains(s.position)) {
                // A star has a single link, so it can be in one chain only; the break keeps a star
                // on a shared edge out of the second patch.
                s.next = p->first;
                p->first = &s;
                p->count += 1;
                break;
            }
        s.position = s.position * STAR_DISTANCE;
    }

    highColorTable.resize(256);
    for (unsigned i = 0; i < 256; ++i) {
        // Four bands of 64 shades: grey, yellowish, reddish, bluish. Index 100 gives c = 228 with
        // blue held at 192, packed as 0xFFE4E4C0.
        const unsigned c = 192 + (i % 64);
        unsigned r = c, g = c, b = c;
        if (i >= 64 && i < 128) b = 192;
        else if (i >= 128 && i < 192) g = b = 192;
        else if (i >= 192) r = g = 192;
        highColorTable[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

M3DStarfield::~M3DStarfield() {
    // Only the patches are deleted here; the stars they chain belong to the vector.
    while (patches) {
        StarPatch* next = patches->next;
        delete patches;
        patches = next;
    }
}

void M3DStarfield::Draw(M3DCamera*) {}

void M3DStarfield::UpdateProjection(M3DCamera* camera) {
    const float f = camera->GetFieldOfView();
    if (f == lastFov) return;
    lastFov = f;
    projectionBuilds += 1;
    const double n = 1.0, F = 20000.0, t = std::tan(f * 0.5 * DEGREES_TO_RADIANS) * n, a = camera->GetAspectRatio();
    projection = M3DMatrix4();
    for (auto& row : projection.m)
        for (double& v : row) v = 0;
    // Laid out for row vectors: w becomes -z, and depth runs from -w at distance 1 to w at 20000.
    // A field of 90 degrees gives t = 1.
    projection.m[0][0] = n / t;
    projection.m[1][1] = n / (a * t);
    projection.m[2][2] = -(F + n) / (F - n);
    projection.m[3][2] = -2.0 * F * n / (F - n);
    projection.m[2][3] = -1.0;
}

void M3DStarfieldDX::Draw(M3DCamera* camera) {
    ASSERT(camera);
    starsDrawn = 0;
    // Only the camera's turn counts: the stars are infinitely far.
    QevDoubleMatrix turn = camera->GetTransform();
    // Transposing inverts a pure rotation only, so the position must be cleared first.
    turn.Translation() = {0, 0, 0};
    M3DMatrix4 v(turn.TransposedCopy());
    UpdateProjection(camera);
    M3DMatrix4 flip;
    // The projection looks along -z. Negating x as well makes this a half turn about y, which does
    // not mirror the picture.
    flip.m[0][0] = -1.0;
    flip.m[2][2] = -1.0;
    v *= flip;
    v *= projection;

    M3DRenderState state(RS_EN_ALPHA_BLENDING);
    tex->Apply(0);
    const spacedraw::PixelViewport port = spacedraw::ViewportOf(*camera);
    // A viewport 480 pixels high gives 1.92; a star of size 0.5 would then get 0.96, hence the
    // second minimum per star.
    const float h0 = std::max(MIN_HALF_SIZE, port.height * starScale * 0.01f * 0.5f);

    plat::Device3D* d3dDevice = TheProjector3DDX()->GetD3DDevice();
    spacedraw::Begin(d3dDevice, plat::Primitive::TriangleList, plat::VertexLayout::Transformed);
    for (const StarPatch* p = patches; p; p = p->next) {
        int right = 0, left = 0, above = 0, below = 0;
        for (const Vector3d<float>& c : p->vertices) {
            const spacedraw::Clip q = spacedraw::Transform(v, c);
            right += q.x >= q.w;
            left += q.x <= -q.w;
            above += q.y >= q.w;
            below += q.y <= -q.w;
        }
        const int n = int(p->vertices.size());
        // Dropped only if all corners are beyond the same side. Depth is left out because corners
        // and stars need not be equally far, while x/w and y/w depend on direction alone.
        if (right == n || left == n || above == n || below == n) continue;
        for (const Star* s = p->first; s; s = s->next) {
            const float h = std::max(MIN_HALF_SIZE, h0 * s->size);
            const spacedraw::Clip q = spacedraw::Transform(v, s->position);
            // The strict comparisons let only a positive w through, which protects the divisions
            // below. A star vanishes whole once its centre leaves the view.
            if (!(-q.w < q.x && q.x < q.w && -q.w < q.y && q.y < q.w && -q.w < q.z && q.z < q.w)) continue;
            // Maps -1..1 to pixels, y turned over because rows count downwards: 0.5 on both axes
            // of a 640 by 480 viewport at the origin gives 480, 120.
            const float sx = float((q.x / q.w * 0.5 + 0.5) * port.width + port.x);
            const float sy = float((-q.y / q.w * 0.5 + 0.5) * port.height + port.y);
            const uint32_t color = highColorTable[s->color];
            const float corners[6][4] = {{sx - h, sy - h, 0, 1}, {sx + h, sy - h, 1, 1}, {sx - h, sy + h, 0, 0},
                                         {sx + h, sy - h, 1, 1}, {sx + h, sy + h, 1, 0}, {sx - h, sy + h, 0, 0}};
            for (const auto& c : corners) {
                const plat::TransformedVertex vertex{c[0], c[1], 0.5f, 0.5f, color, 0, c[2], c[3]};
                spacedraw::Send(d3dDevice, &vertex);
            }
            starsDrawn += 1;
        }
    }
    spacedraw::End(d3dDevice);
}
