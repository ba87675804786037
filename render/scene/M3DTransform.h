#pragma once
// A group with its own placement: the object-to-owner matrix, the
// object-to-world matrix of the last walk and a uniform scale.
#include "render/scene/M3DGroup.h"

class M3DTransform : public M3DGroup {
public:
    M3DTransform() = default;
    ~M3DTransform() override = default;

    bool UpdateSphere(double time, M3DMatrixStack& stack) override;
    bool IsVisible(M3DCamera& camera) override;
    bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) override;
    bool IsTransform() const override { return true; }

    // Raises positionChanged when the translation differs; rotation alone does not.
    void setObjectToOwner(const QevDoubleMatrix& m);
    void setObjectToWorld(const QevDoubleMatrix& m) { objectToWorld = m; }
    void SetObjectToWorld(const QevDoubleMatrix& m) { setObjectToWorld(m); }
    QevDoubleMatrix GetObjectToOwner() const { return objectToOwner; }
    QevDoubleMatrix GetObjectToWorld() const { return objectToWorld; }
    // The world position as of the last walk.
    Vector3d<double> GetPosition() const { return objectToWorld.Translation(); }
    double GetScale() const { return scale; }
    void SetScale(double s);

    bool PositionChanged() const { return positionChanged; }
    bool ScaleChanged() const { return scaleChanged; }
    const BoundingSphere& GetLocalSphere() const { return localSphere; }
    void SetLocalSphere(const BoundingSphere& s) { localSphere = s; }

protected:
    bool positionChanged = true;
    bool scaleChanged = true;
    QevDoubleMatrix objectToWorld;
    QevDoubleMatrix objectToOwner;
    double scale = 1.0;
    // The sphere in the node's own frame, before it is moved to its position.
    BoundingSphere localSphere;
};
