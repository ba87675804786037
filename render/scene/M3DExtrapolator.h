#pragma once
// A transform that moves itself on between two frame packets: from the state
// the last packet sampled, by its velocities, accelerations and scale rate.
// Times count simulation cycles since the sample; every extrapolation starts
// again from the sample, so nothing accumulates from frame to frame.
#include "render/scene/M3DTransform.h"

class M3DExtrapolator : public M3DTransform {
public:
    M3DExtrapolator() = default;
    ~M3DExtrapolator() override = default;

    // Moves the position only, then the transform's update.
    bool UpdateSphere(double time, M3DMatrixStack& stack) override;
    // Moves everything to the camera's time, then the transform's collection.
    bool AddToRenderingList(M3DRenderingList& list, M3DCamera& camera) override;
    bool IsExtrapolator() const override { return true; }

    virtual void ExtrapolatePosition(double t);
    virtual void ExtrapolateScale(double t);
    virtual void ExtrapolateAll(double t);

    void SetBaseTransform(const QevDoubleMatrix& m);
    void SetBaseScale(double s);
    void SetLinearVelocity(const Vector3d<double>& v) { linearVelocity = v; }
    void SetLinearAcceleration(const Vector3d<double>& a) { linearAcceleration = a; }
    void SetAngularVelocity(const Vector3d<double>& v) { angularVelocity = v; }
    void SetAngularAcceleration(const Vector3d<double>& a) { angularAcceleration = a; }
    void SetScaleRate(double r) { scaleRate = r; }
    // Holds the transform where the sample left it: no velocity and no
    // acceleration, straight or turning (the scale rate is set on its own).
    void SetStill() {
        linearVelocity = linearAcceleration = angularVelocity = angularAcceleration = Vector3d<double>(0, 0, 0);
    }

    const QevDoubleMatrix& GetBaseTransform() const { return baseTransform; }
    const Vector3d<double>& GetLinearVelocity() const { return linearVelocity; }
    const Vector3d<double>& GetLinearAcceleration() const { return linearAcceleration; }
    const Vector3d<double>& GetAngularVelocity() const { return angularVelocity; }
    const Vector3d<double>& GetAngularAcceleration() const { return angularAcceleration; }
    // The velocity as seen from the world: the nearest extrapolating
    // ancestor's, plus this node's own turned into the world's axes.
    Vector3d<double> GetWorldVelocity() const;

private:
    // The local matrix from the moved copy of the base, and the world matrix from it.
    void Place(const QevDoubleMatrix& working);

    QevDoubleMatrix baseTransform;
    double baseScale = 1.0;
    Vector3d<double> linearVelocity{0, 0, 0};
    Vector3d<double> linearAcceleration{0, 0, 0};
    Vector3d<double> angularVelocity{0, 0, 0};
    Vector3d<double> angularAcceleration{0, 0, 0};
    double scaleRate = 0;
};
