#include "render/scene/M3DTransform.h"

#include "render/scene/M3DCamera.h"
#include "render/scene/M3DRenderingList.h"

void M3DTransform::setObjectToOwner(const QevDoubleMatrix& m) {
    const Vector3d<double>& now = objectToOwner.Translation();
    const Vector3d<double>& next = m.Translation();
    if (next.x != now.x || next.y != now.y || next.z != now.z) positionChanged = true;
    objectToOwner = m;
}

void M3DTransform::SetScale(double s) {
    if (s != scale) {
        scale = s;
        scaleChanged = true;
    }
}

bool M3DTransform::UpdateSphere(double time, M3DMatrixStack& stack) {
    setObjectToWorld(objectToOwner * stack.Top());
    stack.Push(objectToWorld);
    // The children's sphere is kept in the node's own frame and moved to the
    // node's position afresh each walk; moving last walk's sphere again would
    // carry it further off every frame.
    if (UpdateChildren(time, stack)) localSphere = sphere;
    stack.Pop();
    sphere = localSphere;
    sphere.centre += objectToWorld.Translation();
    return true;
}

bool M3DTransform::IsVisible(M3DCamera& camera) {
    BoundingSphere s = sphere;
    if (parent && parent->IsTransform()) s.centre *= static_cast<M3DTransform*>(parent)->objectToWorld;
    s.centre *= camera.GetViewMatrix();
    return camera.GetViewVolume().IsSphereVisible(s.centre, s.radius, nullptr, nullptr);
}

bool M3DTransform::AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    M3DMatrixStack& stack = list.GetMatrixStack();
    setObjectToWorld(objectToOwner * stack.Top());
    stack.Push(objectToWorld);
    AddChildrenToRenderingList(list, camera);
    stack.Pop();
    return true;
}
