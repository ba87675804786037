/*
 * Collects a shape's corners, cuts the area they enclose into triangles and draws it filled,
 * outlined or both. AddVertex, allowed only between BeginShape and EndShape, stores each corner
 * twice: in a lasting list that the outline follows and in a working ring that the cutting uses
 * up. EndShape turns the ring into triangles, first removing inward corners and then slicing the
 * convex rest. Corners and triangles stay relative to the shape's position; Draw adds the offset
 * and converts to screen pixels each time.
 */
#include "render/draw/M3DShape.h"

#include <cmath>
#include <iterator>
#include <utility>

#include "foundation/Assert.h"
#include "render/draw/M3DLinesDX.h"
#include "render/projectors/RendererServices.h"

namespace {

// Corners that all lie on one line (exactly: the products of two floats are
// exact in doubles) enclose nothing.
bool AllOnALine(const std::list<shape_vertex>& corners) {
    // Needs at least one corner. b becomes the first corner that differs from a, and the others
    // are tested against the line a-b: (0, 0), (1, 1), (2, 2) gives 1*2 - 1*2 = 0, while (2, 3) as
    // third corner gives 1 and ends the search.
    const shape_vertex& a = corners.front();
    const shape_vertex* b = nullptr;
    for (const shape_vertex& c : corners) {
        if (!b) {
            if (c.x != a.x || c.y != a.y) b = &c;
            continue;
        }
        const double cross = (double(b->x) - a.x) * (double(c.y) - a.y) - (double(b->y) - a.y) * (double(c.x) - a.x);
        if (cross != 0.0) return false;
    }
    return true;
}

void ToScreen(float x, float y, float* px, float* py) {
    double sx = 0, sy = 0;
    TheRendererServices().NormalizedToScreen(x, y, &sx, &sy);
    *px = float(sx);
    *py = float(sy);
}

} // namespace

M3DShape::M3DShape(ColorRGBA fillColor, ColorRGBA outlineColor, bool fill, bool outline)
    : m_bOutline(outline), m_bFill(fill), m_fillColor(fillColor), m_outlineColor(outlineColor) {}

// The open-shape flag and the working ring are not carried over, so copy a shape only after
// EndShape; a copy taken midway has the corners so far but no ring to cut.
M3DShape::M3DShape(const M3DShape& other)
    : m_x(other.m_x), m_y(other.m_y), m_bOutline(other.m_bOutline), m_bFill(other.m_bFill),
      m_fillColor(other.m_fillColor), m_outlineColor(other.m_outlineColor), m_shape_vertex(other.m_shape_vertex),
      m_triangles(other.m_triangles) {}

M3DShape::~M3DShape() = default;

void M3DShape::BeginShape() {
    ASSERT(!m_bFilling);
    m_bFilling = true;
}

void M3DShape::AddVertex(float x, float y) {
    ASSERT(m_bFilling);
    // Corners must be distinct, by exact float comparison. The search runs through all earlier
    // corners for each new one.
    if (FindVertex(x, y) != nullptr) Assert(__FILE__, __LINE__, "FindVertex(x,y) == NULL", nullptr, true);
    const shape_vertex v{x, y, int(m_shape_vertex.size())};
    m_shape_vertex.push_back(v);
    m_shape_vertex_working.push_back(v);
}

void M3DShape::EndShape() {
    ASSERT(m_bFilling);
    m_bFilling = false;
    // With fewer than three corners in all, the ring is left as it is, so corners of a later
    // BeginShape and EndShape pair join it.
    if (m_shape_vertex.size() < 3) return;
    // Fewer than three new corners, or new corners on one line, would leave
    // the cutting without a triangle to cut or with triangles of no area.
    if (m_shape_vertex_working.size() < 3 || AllOnALine(m_shape_vertex_working)) {
        m_shape_vertex_working.clear();
        return;
    }
    Triangulate();
}

const shape_vertex* M3DShape::FindVertex(float x, float y) const {
    for (const shape_vertex& v : m_shape_vertex)
        if (v.x == x && v.y == y) return &v;
    return nullptr;
}

// Treats the list as a closed ring and so never returns end(), which leaves end() free to mean
// "none found". The ring must not be empty.
M3DShape::Ring::iterator M3DShape::Next(Ring::iterator it) {
    ++it;
    return it == m_shape_vertex_working.end() ? m_shape_vertex_working.begin() : it;
}

M3DShape::Ring::iterator M3DShape::Prev(Ring::iterator it) {
    if (it == m_shape_vertex_working.begin()) it = m_shape_vertex_working.end();
    return --it;
}

void M3DShape::Emit(const shape_vertex& a, const shape_vertex& b, const shape_vertex& c) {
    m_triangles.push_back(triangle{a.x, a.y, b.x, b.y, c.x, c.y});
}

// Looks for the first corner b where the outline turns against the clockwise direction, that is,
// bends inwards. In (0, 0), (4, 0), (4, 4), (2, 1), (0, 4) that is (2, 1), since -3 * -2 > -2 * 3.
// Straight corners do not count, and a ring of three yields end().
M3DShape::Ring::iterator M3DShape::FindClipPoint() {
    const size_t count = m_shape_vertex_working.size();
    ASSERT(count >= 3);
    if (count <= 3) return m_shape_vertex_working.end();
    Ring::iterator a = m_shape_vertex_working.begin();
    for (size_t i = 0; i < count; ++i, a = Next(a)) {
        const Ring::iterator b = Next(a), c = Next(b);
        if ((b->y - a->y) * (c->x - b->x) > (b->x - a->x) * (c->y - b->y)) return b;
    }
    return m_shape_vertex_working.end();
}

// Cuts off the corner before the inward one. In the example above it emits (4, 0), (4, 4), (2, 1)
// and drops (4, 4); the next round drops (4, 0), leaving three corners for ClipHead.
void M3DShape::ClipAt(Ring::iterator b) {
    ASSERT(m_shape_vertex_working.size() >= 3);
    const Ring::iterator a = Prev(b), z = Prev(a);
    Emit(*z, *a, *b);
    m_shape_vertex_working.erase(a);
}

void M3DShape::ClipHead() {
    ASSERT(m_shape_vertex_working.size() >= 3);
    const Ring::iterator h = m_shape_vertex_working.begin();
    // The last triangle empties the ring at once; erasing only its head would leave two corners
    // and fail the assertion on the next call.
    if (m_shape_vertex_working.size() == 3) {
        const Ring::iterator b = Next(h), c = Next(b);
        Emit(*h, *b, *c);
        m_shape_vertex_working.clear();
        return;
    }
    Emit(m_shape_vertex_working.back(), *h, *Next(h));
    m_shape_vertex_working.erase(h);
}

void M3DShape::Triangulate() {
    ASSERT(!m_shape_vertex_working.empty());
    // The search starts afresh after each cut, because removing a corner changes the turns beside
    // it. Each cut shortens the ring by one, so the loop ends at three corners at the latest, and
    // n corners give n - 2 triangles.
    for (Ring::iterator b = FindClipPoint(); b != m_shape_vertex_working.end(); b = FindClipPoint()) ClipAt(b);
    ASSERT(!m_shape_vertex_working.empty());
    while (!m_shape_vertex_working.empty()) ClipHead();
}

// Considers only edges a to b that turn positively about the shape's origin and returns the b with
// the largest absolute dot product, the first one on a tie. The result is end() if no edge
// qualifies, so test for it before use.
std::list<shape_vertex>::iterator M3DShape::FindMaxDotVertex() {
    const size_t count = m_shape_vertex_working.size();
    ASSERT(count >= 3);
    if (count < 3) return m_shape_vertex_working.end();
    if (count == 3) return m_shape_vertex_working.begin();
    Ring::iterator best = m_shape_vertex_working.end();
    float most = 0.0f;
    Ring::iterator a = m_shape_vertex_working.begin();
    for (size_t i = 0; i < count; ++i, a = Next(a)) {
        const Ring::iterator b = Next(a);
        if (a->x * b->y - b->x * a->y > 0) {
            const float d = std::fabs(a->x * b->x + a->y * b->y);
            if (d > most) {
                most = d;
                best = b;
            }
        }
    }
    return best;
}

// Bit 0 of the flags negates x and bit 1 negates y, about the shape's own origin; the position
// does not move. The working ring is not mirrored, so call this after EndShape.
void M3DShape::Mirror(int flags) {
    if (flags == 0) return;
    const bool negateX = (flags & 1) != 0, negateY = (flags & 2) != 0;
    for (shape_vertex& v : m_shape_vertex) {
        if (negateX) v.x = -v.x;
        if (negateY) v.y = -v.y;
    }
    // Mirroring (0, 0), (1, 0), (0, 1) in x gives (0, 0), (-1, 0), (0, 1), which winds the wrong
    // way, so its last two corners are swapped. Negating both axes is a half turn and needs no
    // swap.
    for (triangle& t : m_triangles) {
        if (negateX) t.x0 = -t.x0, t.x1 = -t.x1, t.x2 = -t.x2;
        if (negateY) t.y0 = -t.y0, t.y1 = -t.y1, t.y2 = -t.y2;
        // Back to clockwise on screen, which a mirror on one axis reverses.
        if ((t.y1 - t.y0) * (t.x2 - t.x1) > (t.x1 - t.x0) * (t.y2 - t.y1)) {
            std::swap(t.x1, t.x2);
            std::swap(t.y1, t.y2);
        }
    }
}

void M3DShape::Draw() {
    // Without triangles the outline is skipped too, even if corners are stored.
    if (m_triangles.empty()) return;
    if (m_bFill) {
        const ColorRGBA& c = m_fillColor;
        for (const triangle& t : m_triangles) {
            float p[6];
            ToScreen(t.x0 + m_x, t.y0 + m_y, &p[0], &p[1]);
            ToScreen(t.x1 + m_x, t.y1 + m_y, &p[2], &p[3]);
            ToScreen(t.x2 + m_x, t.y2 + m_y, &p[4], &p[5]);
            M3DLinesDX::FillTriangle(p[0], p[1], p[2], p[3], p[4], p[5], c.r, c.g, c.b, c.a);
        }
    }
    // Drawn after the fill so that it lies on top; the last corner is joined back to the first.
    if (m_bOutline) {
        const ColorRGBA& c = m_outlineColor;
        for (auto it = m_shape_vertex.begin(); it != m_shape_vertex.end(); ++it) {
            auto next = std::next(it);
            const shape_vertex& b = next == m_shape_vertex.end() ? m_shape_vertex.front() : *next;
            float x1, y1, x2, y2;
            ToScreen(it->x + m_x, it->y + m_y, &x1, &y1);
            ToScreen(b.x + m_x, b.y + m_y, &x2, &y2);
            M3DLinesDX::DrawLine(x1, y1, x2, y2, c.r, c.g, c.b, c.a);
        }
    }
}

// Includes the shape's position and reports an empty shape by returning false with zeros, whereas
// GetFirstVertex gives the bare corner and requires one to exist.
bool M3DShape::GetStartPoint(float* x, float* y) const {
    *x = 0;
    *y = 0;
    if (m_shape_vertex.empty()) return false;
    *x = m_shape_vertex.front().x + m_x;
    *y = m_shape_vertex.front().y + m_y;
    return true;
}

bool M3DShape::GetFirstVertex(float* x, float* y) const {
    ASSERT(!m_shape_vertex.empty());
    *x = m_shape_vertex.front().x;
    *y = m_shape_vertex.front().y;
    return true;
}

// Hands back the colour it replaces, so a caller can restore it later.
ColorRGBA M3DShape::SetFillColor(ColorRGBA color) {
    const ColorRGBA previous = m_fillColor;
    m_fillColor = color;
    return previous;
}

ColorRGBA M3DShape::SetOutlineColor(ColorRGBA color) {
    const ColorRGBA previous = m_outlineColor;
    m_outlineColor = color;
    return previous;
}
