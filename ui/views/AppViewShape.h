#pragma once
// Flat vector shapes of the heads-up display (lines, boxes, triangles,
// ellipses, arrows, filled polygons) in fractions of the view's rectangle.
// Each shape added becomes a child shape view holding that one shape, so a
// picture is a small tree that can be copied and mirrored whole.
#include <memory>

#include "render/scene/Color.h"
#include "ui/core/AppView.h"

class M3DShape;

enum ShapeKind { SHAPE_NONE = 0, SHAPE_POLY, SHAPE_LINE, SHAPE_BOX, SHAPE_TRIANGLE, SHAPE_ELLIPSE, SHAPE_ARROW };

struct ShapeInfo {
    ShapeInfo() = default;
    ShapeInfo(const ShapeInfo& other);
    ShapeInfo& operator=(const ShapeInfo&) = delete;
    ~ShapeInfo();

    void Draw() const;
    void Mirror(int bits);
    // Same winding for every triangle.
    void OrderTriangle();

    int kind = SHAPE_NONE;
    bool filled = true;
    ColorRGBA fillColor{0, 0, 0, 0};
    bool outlined = true;
    ColorRGBA outlineColor{255, 255, 255, 255};
    float anchorX = 0, anchorY = 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
    float param = 0;
    bool rounded = false;
    M3DShape* shape = nullptr; // owned
};

class AppViewShape : public AppViewGroup {
public:
    AppViewShape(const AppNormalizedRect& rect, const ColorRGBA& fill, const ColorRGBA& outline);
    AppViewShape(const AppViewShape& rhs);
    AppViewShape(const AppNormalizedRect& rect, const AppViewShape& rhs);
    ~AppViewShape() override;

    void HandleEvent(AppEvent*) override {}
    void Render() override;
    void Draw() override;
    int AddChild(AppView* view) override;

    void SetFilled(bool on) { m_si.filled = on; }
    void SetOutlined(bool on) { m_si.outlined = on; }
    void BeginShape(int kind);
    void AddPolyVertex(float x, float y);
    void EndShape(int kind);
    void AddLine(float x1, float y1, float x2, float y2, float solid, float blank);
    void AddBox(float x1, float y1, float x2, float y2, bool outlined, bool filled, bool rounded, float radius);
    void AddTriangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outlined, bool filled);
    void AddEllipse(float cx, float cy, float rx, float ry);
    void AddArrow(float x1, float y1, float x2, float y2, float head, bool filled);
    void Mirror(int bits, int a = 0, int b = 0);

    M3DShape* GetShape();
    const ShapeInfo& GetInfo() const { return m_si; }
    int GetMirrorState() const { return mirrorState; }

private:
    AppViewShape* NewChildOfKind(int kind);
    void CopyChildren(const AppViewShape& rhs);

    AppViewShape* m_pNewShape = nullptr;
    ShapeInfo m_si;
    int mirrorState = 3;
    int m_curShape = SHAPE_NONE;
};
