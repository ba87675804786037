#pragma once
// The bottom of the scene graph: the root class, the node with a parent and a
// bounding sphere, and the two value types that nodes and models keep their
// extent in. A frame walks the graph twice: an update walk that moves nodes and
// refreshes their world matrices and spheres, then, once per rendering pass, a
// collection walk that fills a rendering list with what the camera can see.
#include "foundation/QevDoubleMatrix.h"
#include "foundation/Stack.h"
#include "foundation/Vector3d.h"

class M3DCamera;
class M3DGroup;
class M3DRenderingList;

// The matrix stack of both walks: the object-to-world matrix of the node being visited.
using M3DMatrixStack = Stack<QevDoubleMatrix>;

struct BoundingSphere {
    Vector3d<double> centre{0, 0, 0};
    double radius = 0;

    BoundingSphere() = default;
    BoundingSphere(const Vector3d<double>& c, double r) : centre(c), radius(r) {}

    void Clear() {
        centre.Clear();
        radius = 0;
    }
    // Grows the radius, keeping the centre, until `other` lies inside.
    void Include(const BoundingSphere& other);
    void ExpandRadius(double r) {
        if (r > radius) radius = r;
    }
};

// Extent of a model or component: the maximum corner, then the minimum one.
struct BoundingBox {
    float maxX = 0, maxY = 0, maxZ = 0;
    float minX = 0, minY = 0, minZ = 0;

    BoundingBox() = default;
    BoundingBox(float maxX_, float maxY_, float maxZ_, float minX_, float minY_, float minZ_)
        : maxX(maxX_), maxY(maxY_), maxZ(maxZ_), minX(minX_), minY(minY_), minZ(minZ_) {}
};

class M3DObject {
public:
    virtual ~M3DObject() = default;
};

class M3DNode : public M3DObject {
public:
    M3DNode() = default;
    ~M3DNode() override = default;
    M3DNode(const M3DNode&) = delete;
    M3DNode& operator=(const M3DNode&) = delete;

    // Moves the node on to `time` and refreshes what depends on it; true when anything changed.
    virtual bool UpdateSphere(double time, M3DMatrixStack& stack) = 0;
    // The camera's sphere test on the node's sphere.
    virtual bool IsVisible(M3DCamera& camera);
    virtual bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) = 0;
    virtual bool IsTransform() const { return false; }
    virtual bool IsGroup() const { return false; }
    virtual bool IsExtrapolator() const { return false; }

    M3DGroup* GetParent() const { return parent; }
    void SetParent(M3DGroup* group) { parent = group; }
    const BoundingSphere& GetSphere() const { return sphere; }
    void SetSphere(const BoundingSphere& s) { sphere = s; }

protected:
    M3DGroup* parent = nullptr;
    BoundingSphere sphere;
};
