/*
 * Builds, copies, mirrors and draws trees of flat shapes. Between BeginShape and EndShape of the
 * same kind, the Add calls make child views that each hold one ShapeInfo; a polygon instead
 * gathers its vertices in a pending child that EndShape attaches. Render pushes the view's
 * rectangle, draws its own shape and then the children, and ShapeInfo turns fractions into pixels
 * under that rectangle. Mirroring negates the coordinates and picks an anchor that brings them
 * back into the unit square.
 */
#include "ui/views/AppViewShape.h"

#include <utility>

#include "foundation/Assert.h"
#include "render/draw/M3DLinesDX.h"
#include "render/draw/M3DShape.h"
#include "render/projectors/Projector3D.h"
#include "render/scene/M3DRenderState.h"

namespace {

// Maps a point as a rectangle of no size; its second corner is the same point and is dropped.
void ToPixels(float x, float y, float* px, float* py) {
    AppNormalizedRect r(x, y, x, y);
    float a, b;
    r.GetScreenRect(px, py, &a, &b);
}

} // namespace

// Copies the polygon itself, not just the pointer: each ShapeInfo deletes its own, so a shared one
// would be freed twice.
ShapeInfo::ShapeInfo(const ShapeInfo& o)
    : kind(o.kind), filled(o.filled), fillColor(o.fillColor), outlined(o.outlined), outlineColor(o.outlineColor),
      anchorX(o.anchorX), anchorY(o.anchorY), x1(o.x1), y1(o.y1), x2(o.x2), y2(o.y2), x3(o.x3), y3(o.y3),
      param(o.param), rounded(o.rounded), shape(o.shape ? new M3DShape(*o.shape) : nullptr) {}

ShapeInfo::~ShapeInfo() { delete shape; }

void ShapeInfo::OrderTriangle() {
    // Compares the two halves of a cross product and swaps points 2 and 3 when it is negative. For
    // (0,0), (0,1), (1,0) it tests 0 < 1 and swaps; the result tests 1 < 0 and stays. Points on
    // one line give equality and are left alone.
    if ((y3 - y2) * (x2 - x1) < (x3 - x2) * (y2 - y1)) {
        std::swap(x2, x3);
        std::swap(y2, y3);
    }
}

void ShapeInfo::Draw() const {
    float p1x, p1y, p2x, p2y, p3x = 0, p3y = 0;
    ToPixels(x1 + anchorX, y1 + anchorY, &p1x, &p1y);
    ToPixels(x2 + anchorX, y2 + anchorY, &p2x, &p2y);
    // A line keeps its dash and gap lengths in x3 and y3, so they must not be mapped as a point.
    if (kind != SHAPE_LINE)
        ToPixels(x3 + anchorX, y3 + anchorY, &p3x, &p3y);
    // A polygon child draws here; its kind stays SHAPE_NONE, so the switch below adds nothing.
    if (shape)
        shape->Draw();
    const ColorRGBA& f = fillColor;
    const ColorRGBA& o = outlineColor;
    switch (kind) {
    case SHAPE_LINE:
        // A gap of zero means a solid line.
        if (y3 != 0)
            M3DLinesDX::DrawDashedLine(p1x, p1y, p2x, p2y, x3, y3, o.r, o.g, o.b, o.a);
        else
            M3DLinesDX::DrawLine(p1x, p1y, p2x, p2y, o.r, o.g, o.b, o.a);
        break;
    case SHAPE_BOX: {
        if (!filled && !outlined)
            break;
        // The radius is a share of half the box's pixel width: param 0.5 on a box 100 pixels wide
        // gives 25.
        const float r = (p2x - p1x) * param / 2;
        if (filled) {
            if (rounded)
                M3DLinesDX::FillRoundRect(p1x, p1y, p2x, p2y, r, f.r, f.g, f.b, f.a);
            else
                M3DLinesDX::FillRect(p1x, p1y, p2x, p2y, f.r, f.g, f.b, f.a);
        }
        if (outlined) {
            if (rounded)
                M3DLinesDX::DrawRoundRect(p1x, p1y, p2x, p2y, r, o.r, o.g, o.b, o.a);
            else
                M3DLinesDX::DrawRect(p1x, p1y, p2x, p2y, o.r, o.g, o.b, o.a);
        }
        break;
    }
    case SHAPE_TRIANGLE:
        if (filled)
            M3DLinesDX::FillTriangle(p1x, p1y, p2x, p2y, p3x, p3y, f.r, f.g, f.b, f.a);
        if (outlined) {
            M3DLinesDX::DrawLine(p1x, p1y, p2x, p2y, o.r, o.g, o.b, o.a);
            M3DLinesDX::DrawLine(p2x, p2y, p3x, p3y, o.r, o.g, o.b, o.a);
            M3DLinesDX::DrawLine(p3x, p3y, p1x, p1y, o.r, o.g, o.b, o.a);
        }
        break;
    case SHAPE_ELLIPSE: {
        // The radii are lengths: mapped as widths and heights, not as points.
        const float rx = float(AppNormalizedRect::NormalizedToScreenWidth(x2 < 0 ? -x2 : x2));
        // The vertical radius sits in x3, not y2. Mirroring in x can make both radii negative,
        // hence the sign changes.
        const float ry = float(AppNormalizedRect::NormalizedToScreenHeight(x3 < 0 ? -x3 : x3));
        M3DLinesDX::DrawEllipse(p1x, p1y, rx, ry, f.r, f.g, f.b, f.a);
        break;
    }
    case SHAPE_ARROW:
        // Both forms take the outline colour; filled only chooses between them.
        if (filled)
            M3DLinesDX::FillArrowHead(p1x, p1y, p2x, p2y, param, o.r, o.g, o.b, o.a);
        else
            M3DLinesDX::DrawArrow(p1x, p1y, p2x, p2y, param, o.r, o.g, o.b, o.a);
        break;
    default: break;
    }
}

void ShapeInfo::Mirror(int bits) {
    // Bit 1 flips x and bit 2 flips y; 3 flips both.
    const bool mx = bits & 1, my = bits & 2;
    if (mx) {
        x1 = -x1;
        x2 = -x2;
        if (kind != SHAPE_LINE)
            x3 = -x3;
    }
    if (my) {
        y1 = -y1;
        y2 = -y2;
        if (kind != SHAPE_LINE)
            y3 = -y3;
    }
    if (shape)
        shape->Mirror(bits);
    // Negating reverses a box's corners, and the rounded radius needs x2 above x1. So 0.2 to 0.5
    // becomes -0.2 to -0.5 and is swapped to -0.5 to -0.2. A flip in one axis also reverses a
    // triangle's winding, so it is ordered again.
    if (kind == SHAPE_BOX) {
        if (mx)
            std::swap(x1, x2);
        if (my)
            std::swap(y1, y2);
    } else if (kind == SHAPE_TRIANGLE) {
        OrderTriangle();
    }
}

AppViewShape::AppViewShape(const AppNormalizedRect& rect, const ColorRGBA& fill, const ColorRGBA& outline)
    : AppViewGroup(rect) {
    m_si.fillColor = fill;
    m_si.outlineColor = outline;
}

AppViewShape::AppViewShape(const AppViewShape& rhs) : AppViewGroup(rhs.GetRect()), m_si(rhs.m_si) {
    // A shape still being built is not copied, so rhs must be outside BeginShape and EndShape.
    ASSERT(rhs.m_curShape == SHAPE_NONE);
    mirrorState = rhs.mirrorState;
    CopyChildren(rhs);
}

AppViewShape::AppViewShape(const AppNormalizedRect& rect, const AppViewShape& rhs) : AppViewGroup(rect), m_si(rhs.m_si) {
    ASSERT(rhs.m_curShape == SHAPE_NONE);
    CopyChildren(rhs);
}

// Frees a polygon begun but never ended; otherwise the pointer is null.
AppViewShape::~AppViewShape() { delete m_pNewShape; }

void AppViewShape::CopyChildren(const AppViewShape& rhs) {
    // Each child's copy constructor copies its own children in turn, so the whole tree is
    // duplicated. The cast relies on AddChild admitting only AppViewShapes.
    for (uint32_t i = 0; i < rhs.GetChildrenCount(); ++i)
        AddChild(new AppViewShape(*static_cast<AppViewShape*>(rhs.GetChild(i))));
}

int AppViewShape::AddChild(AppView* view) {
    ASSERT(dynamic_cast<AppViewShape*>(view) && "Cannot use non-AppViewShapes as children.");
    return AppViewGroup::AddChild(view);
}

void AppViewShape::Render() {
    // Must come before Draw, since ToPixels maps through the pushed rectangle, and needs the
    // matching Pop. Children draw after their parent and so lie over it.
    rect.Push();
    Draw();
    for (uint32_t i = 0; i < GetChildrenCount(); ++i) GetChild(i)->Render();
    AppNormalizedRect::Pop();
}

void AppViewShape::Draw() {
    if (!HasProjector3D())
        return;
    M3DRenderState state(RS_NO_TEXTURES | RS_EN_ALPHA_BLENDING);
    m_si.Draw();
}

M3DShape* AppViewShape::GetShape() {
    // Made on the first call with the colours and flags set by then; later calls return the same
    // polygon, which ShapeInfo frees.
    if (!m_si.shape)
        m_si.shape = new M3DShape(m_si.fillColor, m_si.outlineColor, m_si.filled, m_si.outlined);
    return m_si.shape;
}

void AppViewShape::BeginShape(int kind) {
    // One shape at a time. Kinds other than SHAPE_POLY only record the kind here, for
    // NewChildOfKind to check.
    ASSERT(m_curShape == SHAPE_NONE);
    m_curShape = kind;
    if (kind == SHAPE_POLY) {
        ASSERT(m_si.shape == nullptr);
        m_pNewShape = new AppViewShape(rect, m_si.fillColor, m_si.outlineColor);
        m_pNewShape->GetShape()->BeginShape();
    }
}

void AppViewShape::AddPolyVertex(float x, float y) {
    ASSERT(m_pNewShape != nullptr);
    ASSERT(m_pNewShape->GetShape() != nullptr);
    ASSERT(m_curShape == SHAPE_POLY);
    m_pNewShape->GetShape()->AddVertex(x, y);
}

void AppViewShape::EndShape(int kind) {
    ASSERT(m_curShape != SHAPE_NONE);
    ASSERT(m_curShape == kind);
    if (kind == SHAPE_POLY) {
        ASSERT(m_pNewShape != nullptr);
        ASSERT(m_pNewShape->GetShape() != nullptr);
        m_pNewShape->GetShape()->EndShape();
        // The member is cleared before the hand-over, so the destructor cannot delete a child that
        // is already in the tree.
        AppViewShape* made = m_pNewShape;
        m_pNewShape = nullptr;
        AddChild(made);
    }
    m_pNewShape = nullptr;
    m_curShape = SHAPE_NONE;
}

// The new child is not yet attached: the caller fills in its ShapeInfo and passes it to AddChild.
AppViewShape* AppViewShape::NewChildOfKind(int kind) {
    ASSERT(m_curShape == kind);
    ASSERT(m_pNewShape == nullptr);
    AppViewShape* child = new AppViewShape(rect, m_si.fillColor, m_si.outlineColor);
    child->m_si.kind = kind;
    return child;
}

void AppViewShape::AddLine(float x1, float y1, float x2, float y2, float solid, float blank) {
    AppViewShape* c = NewChildOfKind(SHAPE_LINE);
    ShapeInfo& s = c->m_si;
    s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2, s.x3 = solid, s.y3 = blank;
    AddChild(c);
}

void AppViewShape::AddBox(float x1, float y1, float x2, float y2, bool outlined, bool filled, bool rounded,
                          float radius) {
    AppViewShape* c = NewChildOfKind(SHAPE_BOX);
    ShapeInfo& s = c->m_si;
    s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2;
    s.outlined = outlined, s.filled = filled, s.rounded = rounded, s.param = radius;
    AddChild(c);
}

void AppViewShape::AddTriangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outlined,
                               bool filled) {
    AppViewShape* c = NewChildOfKind(SHAPE_TRIANGLE);
    ShapeInfo& s = c->m_si;
    s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2, s.x3 = x3, s.y3 = y3;
    s.outlined = outlined, s.filled = filled;
    // Ordered before it is attached, so drawing sees one winding whatever order the caller gave.
    s.OrderTriangle();
    AddChild(c);
}

void AppViewShape::AddEllipse(float cx, float cy, float rx, float ry) {
    AppViewShape* c = NewChildOfKind(SHAPE_ELLIPSE);
    ShapeInfo& s = c->m_si;
    // Only x2 and x3 carry the radii; y2 and y3 stay zero.
    s.x1 = cx, s.y1 = cy, s.x2 = rx, s.x3 = ry;
    AddChild(c);
}

void AppViewShape::AddArrow(float x1, float y1, float x2, float y2, float head, bool filled) {
    AppViewShape* c = NewChildOfKind(SHAPE_ARROW);
    ShapeInfo& s = c->m_si;
    s.x1 = x1, s.y1 = y1, s.x2 = x2, s.y2 = y2, s.param = head, s.filled = filled;
    AddChild(c);
}

void AppViewShape::Mirror(int bits, int a, int b) {
    m_si.Mirror(bits);
    if (bits != 0) {
        // The state starts at 3, unmirrored, with anchor (0,0). Flipping x gives 3 ^ 1 = 2 and
        // anchor (1,0), so x 0.2 is stored as -0.2 and drawn at 0.8. A second flip returns to 3
        // and the original place.
        mirrorState ^= bits;
        static const float anchors[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};
        m_si.anchorX = anchors[mirrorState & 3][0];
        m_si.anchorY = anchors[mirrorState & 3][1];
        // The polygon draws itself without ShapeInfo's anchor, so it must be told the new one.
        if (m_si.shape)
            m_si.shape->SetAnchor(m_si.anchorX, m_si.anchorY);
    }
    // Each child keeps its own mirror state and anchor; a and b are only passed along.
    for (uint32_t i = 0; i < GetChildrenCount(); ++i) static_cast<AppViewShape*>(GetChild(i))->Mirror(bits, a, b);
}
