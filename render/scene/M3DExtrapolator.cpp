#include "render/scene/M3DExtrapolator.h"

#include "render/scene/M3DCamera.h"

namespace {

// Adds the components of d that are not exactly zero (a zero step leaves the
// sampled translation bit for bit as it was).
void Move(QevDoubleMatrix& m, const Vector3d<double>& d) {
    Vector3d<double>& t = m.Translation();
    if (d.x != 0.0) t.x += d.x;
    if (d.y != 0.0) t.y += d.y;
    if (d.z != 0.0) t.z += d.z;
}

// The extrapolation has no one-half on the acceleration term: the
// simulation fills the accelerations in for exactly this use.
Vector3d<double> Step(double t, const Vector3d<double>& v, const Vector3d<double>& a) { return v * t + a * (t * t); }

} // namespace

void M3DExtrapolator::SetBaseTransform(const QevDoubleMatrix& m) {
    baseTransform = m;
    setObjectToOwner(m);
}

void M3DExtrapolator::SetBaseScale(double s) {
    baseScale = s;
    SetScale(s);
}

void M3DExtrapolator::Place(const QevDoubleMatrix& working) {
    setObjectToOwner(working);
    if (parent && parent->IsTransform())
        setObjectToWorld(working * static_cast<M3DTransform*>(parent)->GetObjectToWorld());
    else
        setObjectToWorld(working);
}

void M3DExtrapolator::ExtrapolatePosition(double t) {
    QevDoubleMatrix working = baseTransform;
    Move(working, Step(t, linearVelocity, linearAcceleration));
    Place(working);
}

void M3DExtrapolator::ExtrapolateScale(double t) { SetScale(t * scaleRate + baseScale); }

void M3DExtrapolator::ExtrapolateAll(double t) {
    QevDoubleMatrix working = baseTransform;
    const Vector3d<double> a = Step(t, angularVelocity, angularAcceleration);
    if (a.x != 0.0) working.RotateAboutXAxis(a.x);
    if (a.y != 0.0) working.RotateAboutYAxis(a.y);
    if (a.z != 0.0) working.RotateAboutZAxis(a.z);
    Move(working, Step(t, linearVelocity, linearAcceleration));
    Place(working);
    SetScale(t * scaleRate + baseScale);
}

bool M3DExtrapolator::UpdateSphere(double time, M3DMatrixStack& stack) {
    ExtrapolatePosition(time);
    M3DTransform::UpdateSphere(time, stack);
    return true;
}

bool M3DExtrapolator::AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) {
    ExtrapolateAll(camera.GetTime());
    return M3DTransform::AddToRenderingList(list, camera);
}

Vector3d<double> M3DExtrapolator::GetWorldVelocity() const {
    if (!parent || !parent->IsTransform()) return linearVelocity;
    Vector3d<double> world(0, 0, 0);
    for (M3DGroup* p = parent; p; p = p->GetParent())
        if (p->IsExtrapolator()) {
            world = static_cast<M3DExtrapolator*>(p)->GetWorldVelocity();
            break;
        }
    // A velocity is a direction: the parent's axes turn it, its position does not move it.
    return world + linearVelocity.Rotate(static_cast<M3DTransform*>(parent)->GetObjectToWorld());
}
