#pragma once
// The physical thing that moves. It adds the motion state (velocity, angular
// velocity and their accelerations), the acceleration impulses, the helm
// (turn rates, throttle and jet selectors set by controllers) with the
// physics that turns it into impulses, velocity damping, and the component
// chain: a moveable thing can be a component of a parent, placed relative to
// it, and owns the next component of the same parent. Motion is integrated
// once a cycle; velocities are per cycle, angular velocities in degrees per
// cycle about the thing's own x (pitch), y (yaw) and z (roll) axes.
#include <cstdint>

#include "foundation/BitFlags.h"
#include "world/PhysicalThing.h"

class AccelerationImpulse;
class MoveableDefinition;
class MoveableInitialState;

class MoveableThing : public PhysicalThing {
public:
    enum MoveFlag { AT_REST = 0, THROTTLE_MODE = 1, HELM_ENABLED = 2, TRANSFORM_VALID = 3, NUMBER_OF_MOVE_FLAGS = 4 };
    // The record of a thing without a next component ends with this item.
    static constexpr uint32_t END_OF_COMPONENTS = 0xFFFFFFFF;

    explicit MoveableThing(int classType);
    MoveableThing(int classType, const MoveableInitialState* state);
    MoveableThing(const MoveableThing& other);
    explicit MoveableThing(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~MoveableThing() override;
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override;
    void Sample() override;
    void Update() override;
    QevDoubleMatrix& GetTransform() override;
    QevDoubleMatrix& GetInverseTransform() override;
    QevDoubleMatrix& GetFrameTransform() override { return GetLocalTransform(); }
    void PropagateTag(unsigned char* tags) override;
    const Vector3d<double>& GetLinearVelocity() override { return velocity; }
    const Vector3d<double>& GetAngularVelocity() override { return angularVelocity; }
    const Vector3d<double>& GetLinearAcceleration() override { return linearAcceleration; }
    const Vector3d<double>& GetAngularAcceleration() override { return angularAcceleration; }
    Vector3d<double> GetPointVelocity(const Vector3d<double>& point) override;
    void Destroy() override;
    bool FindComponent(const ObjId& id, LocationThing** objPtr) override;
    void SetLinearVelocity(const Vector3d<double>& v) override { velocity = v; }
    // Each component clamped to -22.5 .. 22.5 degrees a cycle.
    void SetAngularVelocity(const Vector3d<double>& v) override;
    void SetLinearAcceleration(const Vector3d<double>& a) override { linearAcceleration = a; }
    void SetComponentParents() override { PhysicalThing::SetComponentParents(); }
    bool TestSegment(LocationThing* other, CollisionInfo& record) override;
    void SetOrientation(double x, double y, double z) override;
    void Move() override;
    void SetTransform(const Vector3d<double>& position) override;
    bool RemoveComponent(const ObjId& id) override;
    void SetSpaceRegionId(int id) override;
    double GetSpeed() override;
    JetState GetJetBehaviour() const override { return JetState(verticalSlide, lateralSlide); }
    PhysicalThing* GetParent() const override { return parent; }
    Vector3d<double> GetRotationRates() const override;
    MoveableThing* GetNextComponent() const override { return nextComponent; }
    bool DestroyComponent(const ObjId& id) override;
    unsigned AddAccelerationImpulse(uint8_t cycles, const Vector3d<double>& linear,
                                    const Vector3d<double>& angular) override;
    void WriteState(DataBuffer* buffer) override;
    void UpdateRenderData(unsigned char* record) override;
    void SetScale(double newScale) override;
    void BlowApart(int damagedChunk, ContainerIds& ids) override;

    // ---- Its own slots. ----
    virtual void MotionStep();
    virtual void ApplyAngularVelocity();
    virtual unsigned AddExponentialAcceleration(uint8_t cycles, const Vector3d<double>& linear,
                                                const Vector3d<double>& increment, const Vector3d<double>& angular);
    virtual void AttachToParent(PhysicalThing* newParent);
    virtual bool GetAttachment() const { return false; }
    virtual void CheckParentChain(PhysicalThing* theParent);
    virtual void ApplyHelm();

    // ---- Helm. ----
    void SetHelmSettings(double pitchSetting, double yawSetting, double rollSetting, double throttleSetting);
    void SetHelmHold(bool hold) { moveFlags.Set(THROTTLE_MODE, !hold); }
    void SetLateralSlide(int selector) { lateralSlide = selector; }
    void SetVerticalSlide(int selector) { verticalSlide = selector; }
    void SetTrigger(int selector) { trigger = selector; }
    void SetHelmEnabled(bool enabled) { moveFlags.Set(HELM_ENABLED, enabled); }
    bool IsHelmEnabled() const { return moveFlags.IsSet(HELM_ENABLED); }
    bool IsAtRest() const { return moveFlags.IsSet(AT_REST); }
    bool IsThrottleMode() const { return moveFlags.IsSet(THROTTLE_MODE); }
    bool IsMotionFlagClear() const { return !moveFlags.IsSet(THROTTLE_MODE); }
    bool IsTransformValid() const { return moveFlags.IsSet(TRANSFORM_VALID); }
    double GetThrottle() const { return throttle; }
    double GetThrust() const { return thrust; }
    const Vector3d<double>& GetHelmRates() const { return helmRates; }
    const Vector3d<double>& GetTurnError() const { return turnError; }
    // The other parts of the program set a clamped angular velocity by it.
    void AddThrust(const Vector3d<double>& v) { SetAngularVelocity(v); }
    // A one-cycle impulse, as the helm adds it.
    unsigned AddImpulse(const Vector3d<double>& linear, const Vector3d<double>& angular);
    unsigned GetImpulseCount() const { return impulseCount; }
    AccelerationImpulse* GetLastImpulse() const { return lastImpulse; }

    // ---- Limits from the definition. ----
    const MoveableDefinition* GetMoveableDefinition() const;
    double GetMaxSpeed() const;
    double GetMaxAcceleration() const;
    double GetMotionLimit() const { return GetMaxAcceleration(); }
    double GetMaxPitchRate() const;
    double GetMaxYawRate() const;
    double GetMaxRollRate() const;
    double GetInversePitchRate() const;
    double GetInverseYawRate() const;
    double GetInverseRollRate() const;

    // ---- Placement and the component chain. ----
    // The transform relative to the parent for a component, the own one
    // for a free thing.
    QevDoubleMatrix& GetLocalTransform();
    // The world transform (recomposed for a component).
    QevDoubleMatrix& GetWorldPosition() { return GetTransform(); }
    // The parent's world transform when attached, else the own one.
    QevDoubleMatrix& GetParentTransform() { return parent ? parent->GetTransform() : GetTransform(); }
    const Vector3d<double>& GetLocalPosition() const { return localTransform.Translation(); }
    // Turns the placing transform (relative to the parent for a component)
    // about its own axes, in degrees.
    void RotateAboutXAxis(double angle) { RotatedTransform().RotateAboutXAxis(angle); }
    void RotateAboutYAxis(double angle) { RotatedTransform().RotateAboutYAxis(angle); }
    void RotateAboutZAxis(double angle) { RotatedTransform().RotateAboutZAxis(angle); }
    void SetNextComponent(MoveableThing* component);
    // Unlinks the rest of the chain from this component and hands it over.
    MoveableThing* TakeNextComponent() {
        MoveableThing* rest = nextComponent;
        nextComponent = nullptr;
        return rest;
    }
    // A component's world transform is composed from its parent's, which
    // has moved this cycle by the time the component updates: whatever was
    // composed before (by whoever read it in between, the pilots of one
    // universe, the frame of another) is dropped, so that every universe
    // moves and aims the component from the same transform (the inverse
    // follows: composing the transform drops it).
    void ForgetComposedTransform() {
        if (parent) moveFlags.Set(TRANSFORM_VALID, false);
    }
    void SetParentChain(PhysicalThing* theParent);
    void DetachFromParent(PhysicalThing* theParent) { CheckParentChain(theParent); }

private:
    void ImpulsePass();
    void Damp();
    void RecomposeTransform();
    QevDoubleMatrix& RotatedTransform() { return parent ? localTransform : TransformMatrix(); }

    uint16_t impulseCount;
    Vector3d<double> velocity;
    Vector3d<double> angularVelocity;
    Vector3d<double> linearAcceleration;
    Vector3d<double> angularAcceleration;
    AccelerationImpulse* lastImpulse;
    bool impulsesApplied;
    PhysicalThing* parent;
    QevDoubleMatrix localTransform;
    MoveableThing* nextComponent;
    double throttle;
    Vector3d<double> helmRates;
    int32_t lateralSlide;
    int32_t verticalSlide;
    int32_t trigger;
    BitFlags moveFlags;
    double thrust;
    Vector3d<double> turnError;
};
