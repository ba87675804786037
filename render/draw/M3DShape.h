#pragma once
// A flat polygon of the user interface: opened, given its corners one by one
// in normalised screen coordinates, closed, and then cut into triangles. It
// draws its triangles filled, its outline, or both, each in its own colour,
// through the interface's normalised-to-pixel mapping.
//
// The cutting is the interface's own and keeps its results: corners are cut
// off where three in a row turn one way (checked one at a time around the
// ring), then what is left is cut from the head. A shape given clockwise
// on screen fills; the device culls the triangles of one given the other
// way round.
#include <cstddef>
#include <list>

#include "render/scene/Color.h"

class AppNormalizedRect;

struct shape_vertex {
    float x = 0, y = 0;
    int index = 0; // how many corners the shape had when this one was added
};

struct triangle {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0; // in the order emitted
};

class M3DShape {
public:
    M3DShape(ColorRGBA fillColor, ColorRGBA outlineColor, bool fill, bool outline);
    // The offset, flags, colours, corners and triangles; not collecting, and
    // nothing left to cut.
    M3DShape(const M3DShape& other);
    M3DShape& operator=(const M3DShape&) = delete;
    virtual ~M3DShape();

    void BeginShape();
    void AddVertex(float x, float y);
    // Cuts the corners added since BeginShape into triangles when there are
    // at least three of them and they do not all lie on one line.
    void EndShape();
    // The first corner at exactly (x, y), or null.
    const shape_vertex* FindVertex(float x, float y) const;
    // Bit 0 negates every x, bit 1 every y; the triangles keep their winding.
    void Mirror(int flags);
    // Nothing without triangles; else the triangles and/or the closed outline.
    virtual void Draw();
    // As the shape view calls it: the view's rectangle does not change where
    // the shape is drawn.
    void Draw(const AppNormalizedRect&) { Draw(); }

    // The first corner plus the offset; false (and 0, 0) without corners.
    bool GetStartPoint(float* x, float* y) const;
    // The first corner without the offset; asserts that there is one.
    bool GetFirstVertex(float* x, float* y) const;
    // Both return the colour they replace.
    ColorRGBA SetFillColor(ColorRGBA color);
    ColorRGBA SetOutlineColor(ColorRGBA color);
    void Offset(float dx, float dy) {
        m_x += dx;
        m_y += dy;
    }
    void SetAnchor(float x, float y) {
        m_x = x;
        m_y = y;
    }
    float GetOffsetX() const { return m_x; }
    float GetOffsetY() const { return m_y; }
    bool IsFilling() const { return m_bFilling; }
    const std::list<shape_vertex>& Vertices() const { return m_shape_vertex; }
    const std::list<triangle>& Triangles() const { return m_triangles; }
    size_t WorkingCount() const { return m_shape_vertex_working.size(); }

    // The successor, in ring order, of the working corner whose dot product
    // with its predecessor is largest among the pairs turning one way; end()
    // when none does. Asserts at least three corners.
    std::list<shape_vertex>::iterator FindMaxDotVertex();

private:
    using Ring = std::list<shape_vertex>;
    Ring::iterator Next(Ring::iterator it);
    Ring::iterator Prev(Ring::iterator it);
    void Triangulate();
    // The corner B after which the ring turns the cutting way, or end().
    Ring::iterator FindClipPoint();
    void ClipAt(Ring::iterator b);
    void ClipHead();
    void Emit(const shape_vertex& a, const shape_vertex& b, const shape_vertex& c);

    float m_x = 0, m_y = 0;
    bool m_bOutline;
    bool m_bFill;
    bool m_bFilling = false;
    ColorRGBA m_fillColor;
    ColorRGBA m_outlineColor;
    std::list<shape_vertex> m_shape_vertex;
    std::list<shape_vertex> m_shape_vertex_working;
    std::list<triangle> m_triangles;
};
