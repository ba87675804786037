/*
 * Moves a thing one cycle at a time and turns its helm settings into forces. Update first sums the
 * queued impulses into the velocities, then moves and turns the placing transform, and last lets
 * the helm compare demand with actual motion and queue a one-cycle impulse for the next cycle. A
 * free thing keeps its place in the world transform, while a component keeps it in localTransform
 * and has its world transform composed from the parent's on demand, guarded by TRANSFORM_VALID.
 * Components of one parent form an owned chain, and many operations handle the thing itself and
 * then pass along that chain.
 */
#include "world/MoveableThing.h"

#include <cmath>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/Constants.h"
#include "foundation/DataBuffer.h"
#include "objects/controllers/PhysicalController.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/SimCounters.h"
#include "world/AccelerationImpulse.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/ObjectDatabase.h"
#include "world/RecordForms.h"


namespace {

// The jet direction by selector: off, negative, positive.
constexpr double JET_FACTORS[3] = {0.0, -1.0, 1.0};

// Selector 1 gives -1 and 2 gives 1; a selector outside 0..2 counts as off instead of reading past
// the table.
double JetFactor(int selector) { return selector >= 0 && selector <= 2 ? JET_FACTORS[selector] : 0.0; }

// Clamps each axis on its own, so the direction of a fast turn can change. fmin returns the other
// operand for a NaN, so a NaN comes out as the upper limit.
Vector3d<double> ClampedAngular(const Vector3d<double>& v) {
    const auto clamp = [](double a) { return std::fmax(-PER_CYCLE_360, std::fmin(PER_CYCLE_360, a)); };
    return Vector3d<double>(clamp(v.x), clamp(v.y), clamp(v.z));
}

// The kind decides which class is built, because copying an exponential impulse as the base class
// would lose its extra state. The second argument becomes the copy's older neighbour.
AccelerationImpulse* CopyImpulse(const AccelerationImpulse& impulse, AccelerationImpulse* newestSoFar) {
    if (impulse.GetKind() == AccelerationImpulse::EXPONENTIAL_IMPULSE)
        return new ExponentialAcceleration(static_cast<const ExponentialAcceleration&>(impulse), newestSoFar);
    return new AccelerationImpulse(impulse, newestSoFar);
}

} // namespace

MoveableThing::MoveableThing(int classType)
    : PhysicalThing(classType), impulseCount(0), velocity(0, 0, 0), angularVelocity(0, 0, 0),
      linearAcceleration(0, 0, 0), angularAcceleration(0, 0, 0), lastImpulse(nullptr), impulsesApplied(true),
      parent(nullptr), nextComponent(nullptr), throttle(0), helmRates(0, 0, 0), lateralSlide(0), verticalSlide(0),
      trigger(0), moveFlags(NUMBER_OF_MOVE_FLAGS), thrust(0), turnError(0, 0, 0) {
    // Without a parent the thing's own matrix is its world transform, so it is valid from the
    // start.
    moveFlags.Set(TRANSFORM_VALID);
    moveFlags.Set(THROTTLE_MODE);
}

MoveableThing::MoveableThing(int classType, const MoveableInitialState* state)
    : PhysicalThing(classType, state), impulseCount(0), velocity(state->velocity),
      angularVelocity(state->angularVelocity), linearAcceleration(0, 0, 0), angularAcceleration(0, 0, 0),
      lastImpulse(nullptr), impulsesApplied(true), parent(nullptr), localTransform(state->localTransform),
      nextComponent(nullptr), throttle(0), helmRates(0, 0, 0), lateralSlide(0), verticalSlide(0), trigger(0),
      moveFlags(NUMBER_OF_MOVE_FLAGS), thrust(0), turnError(0, 0, 0) {
    moveFlags.Set(TRANSFORM_VALID);
    moveFlags.Set(THROTTLE_MODE);
}

// The impulses are copied from the newest to the oldest, each appended as the
// newest: the copy holds them in reverse order, as every program does.
MoveableThing::MoveableThing(const MoveableThing& other)
    : PhysicalThing(other), impulseCount(other.impulseCount), velocity(other.velocity),
      angularVelocity(other.angularVelocity), linearAcceleration(other.linearAcceleration),
      angularAcceleration(other.angularAcceleration), lastImpulse(nullptr), impulsesApplied(true), parent(nullptr),
      localTransform(other.localTransform), nextComponent(nullptr), throttle(other.throttle),
      helmRates(other.helmRates), lateralSlide(other.lateralSlide), verticalSlide(other.verticalSlide),
      trigger(other.trigger), moveFlags(other.moveFlags), thrust(other.thrust), turnError(other.turnError) {
    // Copied oldest first, the list keeps its order and so its sums.
    std::vector<const AccelerationImpulse*> newestFirst;
    // The list can only be walked from newest to oldest. With C newest, then B and A, the vector
    // holds C, B, A; the reverse loop copies A, B, C, and lastImpulse ends on the copy of C.
    for (const AccelerationImpulse* impulse = other.lastImpulse; impulse; impulse = impulse->GetPrevious())
        newestFirst.push_back(impulse);
    for (auto older = newestFirst.rbegin(); older != newestFirst.rend(); ++older)
        lastImpulse = CopyImpulse(**older, lastImpulse);
    // The copy needs components of its own: the destructor deletes nextComponent, so a shared
    // chain would be deleted twice.
    if (other.nextComponent) {
        AbstractThing* component = other.nextComponent->Clone();
        ASSERT(dynamic_cast<MoveableThing*>(component));
        nextComponent = static_cast<MoveableThing*>(component);
    }
}

MoveableThing::MoveableThing(DataBuffer* buffer)
    : PhysicalThing(buffer), lastImpulse(nullptr), impulsesApplied(true), parent(nullptr), nextComponent(nullptr) {
    // The items must be read in the order and sizes Write uses. The count comes long before the
    // impulses but is kept, because ReadList needs it. impulsesApplied is not in the record;
    // starting it as true makes the first pass clear the accelerations read here.
    buffer->Read(impulseCount);
    velocity = ReadVectorItem(buffer);
    angularVelocity = ReadVectorItem(buffer);
    linearAcceleration = ReadVectorItem(buffer);
    angularAcceleration = ReadVectorItem(buffer);
    localTransform = QevDoubleMatrix(buffer);
    buffer->Read(throttle);
    helmRates = ReadVectorItem(buffer);
    buffer->Read(lateralSlide);
    buffer->Read(verticalSlide);
    buffer->Read(trigger);
    moveFlags.Read(buffer);
    buffer->Read(thrust);
    turnError = ReadVectorItem(buffer);
    lastImpulse = AccelerationImpulse::ReadList(buffer, impulseCount);
    // Only peeked at, because when it is not the end mark these bytes are the start of the next
    // component's record, which ReadMoveableInstance must still find in the buffer.
    if (buffer->Peek<uint32_t>() == END_OF_COMPONENTS) {
        uint32_t endMark = 0;
        buffer->Read(endMark);
        return;
    }
    // As the first component is read: the saved flags hold, and the parents
    // are set once the root is whole.
    nextComponent = ObjectDatabase::ReadMoveableInstance(buffer);
}

MoveableThing::~MoveableThing() {
    // The older link is fetched before the delete, since it lives in the impulse being freed.
    while (lastImpulse) {
        AccelerationImpulse* older = lastImpulse->GetPrevious();
        delete lastImpulse;
        lastImpulse = older;
    }
    if (parent && GetId().ComponentId() == 0) TheCurrentUniverse().ReleaseId(GetId());
    // Deleting the next component runs this same destructor on it, so the rest of the chain goes
    // too. Code that wants to keep the rest must call TakeNextComponent first.
    delete nextComponent;
    parent = nullptr;
}

void MoveableThing::Write(DataBuffer* buffer) const {
    PhysicalThing::Write(buffer);
    buffer->WriteData(&impulseCount, sizeof impulseCount);
    WriteVectorItem(buffer, velocity);
    WriteVectorItem(buffer, angularVelocity);
    WriteVectorItem(buffer, linearAcceleration);
    WriteVectorItem(buffer, angularAcceleration);
    localTransform.Write(buffer);
    buffer->WriteData(&throttle, sizeof throttle);
    WriteVectorItem(buffer, helmRates);
    buffer->Write(lateralSlide, 4);
    buffer->Write(verticalSlide, 4);
    buffer->Write(trigger, 4);
    if (WritingWorldStateOnly()) {
        // Whether a component's world transform is composed yet depends on
        // who read it since its update (see LocationThing::Write).
        BitFlags shared = moveFlags;
        // A free thing writes the bit set and a component writes it clear, whatever the live flag
        // says. The change is made on a copy, so the thing itself is not altered.
        shared.Set(TRANSFORM_VALID, parent == nullptr);
        shared.Write(buffer);
    } else {
        moveFlags.Write(buffer);
    }
    buffer->WriteData(&thrust, sizeof thrust);
    WriteVectorItem(buffer, turnError);
    for (const AccelerationImpulse* impulse = lastImpulse; impulse; impulse = impulse->GetPrevious())
        impulse->Write(buffer);
    // Each component writes the next one after itself, so a chain of three ends in a single end
    // mark, written by the last.
    if (nextComponent) nextComponent->Write(buffer);
    else buffer->Write(END_OF_COMPONENTS, 4);
}

void MoveableThing::GetInitialState(InitialState* state) const {
    // The state passed in must be a MoveableInitialState; for another class the cast yields null,
    // which is dereferenced below.
    auto* moveable = dynamic_cast<MoveableInitialState*>(state);
    ASSERT(dynamic_cast<MoveableInitialState*>(state));
    moveable->velocity = velocity;
    moveable->angularVelocity = angularVelocity;
    // A free thing hands over its world transform here, because its localTransform is not what
    // places it.
    moveable->localTransform = parent ? localTransform : TransformMatrix();
}

// ---- The cycle. ----

void MoveableThing::Update() {
    ForgetComposedTransform();
    // With this flag set the thing neither uses up impulses nor moves, but its components and its
    // helm still run below.
    if (!TestFlag14()) {
        ImpulsePass();
        MotionStep();
    }
    if (nextComponent) nextComponent->Update();
    // Runs after the motion, so the impulse it queues is first applied in the next cycle's
    // ImpulsePass.
    if (IsHelmEnabled()) ApplyHelm();
    PhysicalThing::Update();
    // A component's transform is marked stale again, so the next reader composes it afresh from
    // the parent.
    moveFlags.Set(TRANSFORM_VALID, parent == nullptr);
    SimCounters::componentUpdateCount += 1;
}

// The accelerations gathered here act twice in this cycle (here and in the
// motion step) and are cleared by the next cycle's pass; the simulation's
// tuning relies on that.
void MoveableThing::ImpulsePass() {
    // True when the last pass had impulses, whose sums must now go. Once it is false, an
    // acceleration given through SetLinearAcceleration stays in place, and MotionStep adds it
    // every cycle until a pass with impulses has run and the following one clears it.
    if (impulsesApplied) {
        impulsesApplied = false;
        linearAcceleration.Clear();
        angularAcceleration.Clear();
    }
    if (!lastImpulse) return;
    impulsesApplied = true;
    for (AccelerationImpulse* impulse = lastImpulse; impulse;) {
        // Read before Step, so an impulse that expires in this cycle still counts.
        linearAcceleration += impulse->GetLinearAcceleration();
        angularAcceleration += impulse->GetAngularAcceleration();
        impulse->Step();
        AccelerationImpulse* older = impulse->GetPrevious();
        if (impulse->IsExpired()) {
            if (impulse == lastImpulse) lastImpulse = older;
            delete impulse;
            impulseCount -= 1;
        }
        impulse = older;
    }
    // With velocity 10 and a single impulse of 2, the velocity becomes 12 here, the undamped move
    // covers 12, and MotionStep then leaves it at 14.
    SetLinearVelocity(velocity + linearAcceleration);
    const Vector3d<double> before = angularVelocity;
    SetAngularVelocity(angularVelocity + angularAcceleration);
    // Keeps only the change that survived the clamp. At a limit of 22.5, a rate of 20 with an
    // acceleration of 5 becomes 22.5, and the acceleration is cut to 2.5.
    angularAcceleration = angularVelocity - before;
}

void MoveableThing::MotionStep() {
    // Damping comes before the move, so the distance covered this cycle already uses the damped
    // velocity. The accelerations are added again only after moving and turning.
    if (IsHelmEnabled()) Damp();
    // For a component both calls work on localTransform, so its velocity is an offset relative to
    // the parent.
    SetTransform(GetLocalTransform().Translation() + velocity);
    ApplyAngularVelocity();
    SetLinearVelocity(velocity + linearAcceleration);
    SetAngularVelocity(angularVelocity + angularAcceleration);
}

void MoveableThing::ApplyAngularVelocity() {
    // Rotations about different axes do not commute, so the x, y, z order is part of the result
    // and changing it alters every combined turn.
    QevDoubleMatrix& m = RotatedTransform();
    ASSERT(TransformMatrix().IsValid());
    m.RotateAboutXAxis(angularVelocity.x);
    m.RotateAboutYAxis(angularVelocity.y);
    m.RotateAboutZAxis(angularVelocity.z);
    ASSERT(TransformMatrix().IsValid());
}

void MoveableThing::Damp() {
    // Only throttle mode is damped: under helm hold the thing coasts. AT_REST skips the work until
    // SetHelmSettings or AddAccelerationImpulse clears it.
    if (TestFlag1() || IsAtRest() || !IsThrottleMode()) return;
    ASSERT(TransformMatrix().IsValid());
    // The factor is 0.98 at zero throttle and 0.965 at full throttle, forward or reverse, since
    // the throttle is squared.
    const double k = 0.98 - 0.015 * throttle * throttle;
    Vector3d<double> v = velocity;
    if (!(k > 0) || v.IsZero()) return;
    if (!isZero(throttle)) {
        // Under throttle only the sideways part is damped, which takes the thing's own axes; the
        // speed along z is left to the thrust in ApplyHelm. AT_REST here therefore means no
        // sideways drift, not standing still.
        TransformByInverseOrientation(v);
        v.x *= k;
        v.y *= k;
        if (isZero(v.x) && isZero(v.y)) {
            v.x = v.y = 0;
            moveFlags.Set(AT_REST);
        }
        TransformByOrientation(v);
    } else {
        // Without throttle the whole velocity fades, so no change of axes is needed.
        v *= k;
        if (v.IsZero()) {
            v.Clear();
            moveFlags.Set(AT_REST);
        }
    }
    SetLinearVelocity(v);
    ASSERT(TransformMatrix().IsValid());
}

void MoveableThing::ApplyHelm() {
    ASSERT(TransformMatrix().IsValid());
    // Clears the two results as well, so GetRotationRates and GetSpeed do not go on reporting the
    // last demand.
    if (TestFlag1()) {
        turnError.Clear();
        thrust = 0;
        return;
    }
    Vector3d<double> d = helmRates - angularVelocity;
    const PhysicalController* controller = GetPhysicalController();
    if (controller && controller->IsHuman()) {
        // Being static, the setting is read once, at the first human-controlled helm, and shared
        // by all things; a later change to it has no effect here.
        static const double maxAngularAcceleration = TheApplicationSettings().GetMaxAngularAcceleration();
        const auto limit = [](double& error, double current, double rate) {
            // Limits speeding up only. From 0 towards a rate of 3 the error is capped, but from 3
            // towards 0 the test fails and the full error of -3 is kept, so a turn can be stopped
            // faster than it is started.
            if (std::fabs(current) < std::fabs(rate))
                error = std::fmax(-maxAngularAcceleration, std::fmin(maxAngularAcceleration, error));
        };
        limit(d.x, angularVelocity.x, helmRates.x);
        limit(d.y, angularVelocity.y, helmRates.y);
        limit(d.z, angularVelocity.z, helmRates.z);
    }
    turnError = d;

    // Aims to close 30% of the gap per cycle. The result is halved below because an impulse acts
    // twice: at a rate of 1 with 2 demanded, a is 1.3, angular is 0.15, and two additions reach
    // 1.3.
    Vector3d<double> a = angularVelocity + d * 0.3;
    // Makes a tiny difference exactly zero, so that a nearly finished turn does not keep queuing
    // impulses.
    const auto settle = [](double& target, double current) {
        if (isNegligable(target - current)) target = current;
    };
    settle(a.x, angularVelocity.x);
    settle(a.y, angularVelocity.y);
    settle(a.z, angularVelocity.z);
    const Vector3d<double> angular = (a - angularVelocity) * 0.5;

    Vector3d<double> v = velocity;
    // In the thing's own axes v.z is the speed along its nose, comparable with throttle and jet
    // strengths. The forces are built along the world axes of the transform instead, since
    // velocity is not in own axes.
    TransformByInverseOrientation(v);
    const QevDoubleMatrix& axes = GetTransform();
    const MoveableDefinition* def = GetMoveableDefinition();
    Vector3d<double> linear(0, 0, 0);
    if (IsThrottleMode()) {
        // A type whose speed limit is 0 demands no thrust (instead of
        // dividing by zero and spreading NaN through every program).
        const double maxSpeed = GetMaxSpeed();
        // With a maximum of 100, full throttle and v.z at 40, thrust is (100 - 40) / 200 = 0.3.
        // Halving again allows for the double application: full throttle from standstill gives
        // 0.5, and so the full maximum acceleration over the cycle. Above the demanded speed
        // thrust turns negative and brakes.
        thrust = maxSpeed == 0 ? 0.0 : (maxSpeed * throttle - v.z) / (2 * maxSpeed);
        linear += axes.ZAxis() * (thrust * GetMaxAcceleration());
        if (isNegligable(thrust)) thrust = 0;
    } else {
        thrust = 0;
        // In hold mode the selector pulls v.z towards plus or minus the jet strength by 5% of the
        // gap, applied twice. Selector 0 adds nothing, so the speed along z is kept.
        if (trigger != 0) {
            const double j = JetFactor(trigger) * def->jetStrengthZ;
            linear += axes.ZAxis() * ((j - v.z) * 0.05);
            thrust += j * 0.07;
        }
    }
    // The vertical selector drives the x axis and the lateral one the y axis, each with its own
    // strength. Both work in either mode.
    if (verticalSlide != 0) linear += axes.XAxis() * ((JetFactor(verticalSlide) * def->jetStrengthX - v.x) * 0.05);
    if (lateralSlide != 0) linear += axes.YAxis() * ((JetFactor(lateralSlide) * def->jetStrengthY - v.y) * 0.05);
    // Skipped only when both parts vanish; a turn without thrust, or thrust without a turn, still
    // needs its impulse.
    if (!(linear.IsNegligable() && angular.IsZero())) AddImpulse(linear, angular);
    ASSERT(TransformMatrix().IsValid());
}

void MoveableThing::Move() {
    ASSERT(!GetParent());
    const Vector3d<double>& p = GetPosition();
    const double r = GetScaledRadius();
    // The box covers the sphere at its present position and one velocity further on. At x = 10
    // with radius 2, a velocity of 4 gives 8..16 and a velocity of -4 gives 4..12.
    const Vector3d<double> low(std::fmin(velocity.x, 0.0), std::fmin(velocity.y, 0.0), std::fmin(velocity.z, 0.0));
    const Vector3d<double> high(std::fmax(velocity.x, 0.0), std::fmax(velocity.y, 0.0), std::fmax(velocity.z, 0.0));
    SetExtents(p + low - Vector3d<double>(r, r, r), p + high + Vector3d<double>(r, r, r));
}

// ---- Helm and motion operations. ----

void MoveableThing::SetHelmSettings(double pitchSetting, double yawSetting, double rollSetting,
                                    double throttleSetting) {
    ASSERT(fabs(pitchSetting) <= 1.0);
    ASSERT(fabs(yawSetting) <= 1.0);
    ASSERT(fabs(rollSetting) <= 1.0);
    ASSERT(fabs(throttleSetting) <= 1.0);
    // helmRates is ordered by axis, pitch on x, yaw on y, roll on z, to match angularVelocity,
    // which ApplyHelm subtracts from it. A setting is a fraction of the type's maximum rate.
    helmRates.Set(GetMaxPitchRate() * pitchSetting, GetMaxYawRate() * yawSetting, GetMaxRollRate() * rollSetting);
    throttle = throttleSetting;
    // A new throttle can call for damping again, which AT_REST would otherwise suppress.
    moveFlags.Clear(AT_REST);
}

void MoveableThing::SetAngularVelocity(const Vector3d<double>& v) { angularVelocity = ClampedAngular(v); }

unsigned MoveableThing::AddAccelerationImpulse(uint8_t cycles, const Vector3d<double>& linear,
                                               const Vector3d<double>& angular) {
    moveFlags.Clear(AT_REST);
    lastImpulse = new AccelerationImpulse(cycles, linear, angular, lastImpulse);
    return ++impulseCount;
}

unsigned MoveableThing::AddExponentialAcceleration(uint8_t cycles, const Vector3d<double>& linear,
                                                   const Vector3d<double>& increment,
                                                   const Vector3d<double>& angular) {
    lastImpulse = new ExponentialAcceleration(cycles, linear, increment, angular, lastImpulse);
    return ++impulseCount;
}

unsigned MoveableThing::AddImpulse(const Vector3d<double>& linear, const Vector3d<double>& angular) {
    // One cycle is enough because the helm works out a new impulse every cycle. Unlike
    // AddAccelerationImpulse, this leaves AT_REST as it is.
    lastImpulse = new AccelerationImpulse(1, linear, angular, lastImpulse);
    return ++impulseCount;
}

// Reports the thrust limited to -1..1, not a distance per cycle; the jet branch of ApplyHelm can
// exceed 1, so 1.4 is returned as 1.
double MoveableThing::GetSpeed() { return std::fabs(thrust) <= 1 ? thrust : sign(thrust); }

Vector3d<double> MoveableThing::GetRotationRates() const {
    // Scales the remaining turn error by the type's inverse rates. With an inverse of 0.25, an
    // error of 4 gives 0.5.
    return Vector3d<double>(turnError.x * GetInversePitchRate() * 0.5, turnError.y * GetInverseYawRate() * 0.5,
                            turnError.z * GetInverseRollRate() * 0.5);
}

const MoveableDefinition* MoveableThing::GetMoveableDefinition() const {
    // The cast is unchecked, so the exact type must be one whose definition is a
    // MoveableDefinition.
    return static_cast<const MoveableDefinition*>(ObjectDef(GetExactType()));
}

double MoveableThing::GetMaxSpeed() const { return GetMoveableDefinition()->GetSpeedLimit(GetSpaceRegionId()); }
double MoveableThing::GetMaxAcceleration() const {
    return GetMoveableDefinition()->GetMaxAcceleration(GetSpaceRegionId());
}
double MoveableThing::GetMaxPitchRate() const { return GetMoveableDefinition()->maxPitchRate; }
double MoveableThing::GetMaxYawRate() const { return GetMoveableDefinition()->maxYawRate; }
double MoveableThing::GetMaxRollRate() const { return GetMoveableDefinition()->maxRollRate; }
double MoveableThing::GetInversePitchRate() const { return GetMoveableDefinition()->inversePitchRate; }
double MoveableThing::GetInverseYawRate() const { return GetMoveableDefinition()->inverseYawRate; }
double MoveableThing::GetInverseRollRate() const { return GetMoveableDefinition()->inverseRollRate; }

// ---- Placement and transforms. ----

void MoveableThing::RecomposeTransform() {
    ASSERT(GetParent() != NULL);
    // Asking the parent through GetTransform lets a parent that is itself a stale component be
    // composed first, so nested parts resolve from the outermost down. The inverse is dropped
    // below because it belonged to the old matrix.
    TransformMatrix() = localTransform * parent->GetTransform();
    moveFlags.Set(TRANSFORM_VALID);
    LocationThing::ForgetInverseTransforms();
    SimCounters::transformUpdateCount += 1;
}

QevDoubleMatrix& MoveableThing::GetTransform() {
    if (!IsTransformValid()) RecomposeTransform();
    return PhysicalThing::GetTransform();
}

QevDoubleMatrix& MoveableThing::GetInverseTransform() {
    // Must come first: a stale world transform would give an inverse for the parent's earlier
    // place.
    if (!IsTransformValid()) RecomposeTransform();
    return PhysicalThing::GetInverseTransform();
}

QevDoubleMatrix& MoveableThing::GetLocalTransform() { return parent ? localTransform : TransformMatrix(); }

void MoveableThing::SetTransform(const Vector3d<double>& position) {
    if (parent) localTransform.SetTranslation(position);
    else PhysicalThing::SetTransform(position);
}

void MoveableThing::SetOrientation(double x, double y, double z) {
    if (!parent) {
        PhysicalThing::SetOrientation(x, y, z);
        return;
    }
    // For a component the angles turn the local transform further from where it stands, in x, y, z
    // order.
    localTransform.RotateAboutXAxis(x);
    localTransform.RotateAboutYAxis(y);
    localTransform.RotateAboutZAxis(z);
}

Vector3d<double> MoveableThing::GetPointVelocity(const Vector3d<double>& point) {
    Vector3d<double> v = PhysicalThing::GetPointVelocity(point);
    // The parent adds its own parent's motion in the same way, so the sum runs up to the free
    // thing at the top.
    if (parent) v += parent->GetPointVelocity(point);
    return v;
}

// ---- The component chain. ----

void MoveableThing::SetNextComponent(MoveableThing* component) {
    // The old pointer is overwritten, not deleted, so an existing chain must be taken off first.
    // The component must not be null.
    nextComponent = component;
    component->AttachToParent(GetParent());
}

void MoveableThing::AttachToParent(PhysicalThing* newParent) {
    if (newParent) SetSpaceRegionId(newParent->GetSpaceRegionId());
    else if (parent) RecomposeTransform();
    else moveFlags.Set(TRANSFORM_VALID);
    parent = newParent;
}

void MoveableThing::SetParentChain(PhysicalThing* theParent) {
    ASSERT(theParent!= NULL);
    AttachToParent(theParent);
    PhysicalThing::SetComponentParents();
    // The components in a chain are siblings, so each gets the same parent, not its predecessor.
    if (nextComponent) nextComponent->SetParentChain(theParent);
}

void MoveableThing::CheckParentChain(PhysicalThing* theParent) {
    ASSERT(theParent!= NULL);
    ASSERT(GetParent()==theParent);
    CheckComponentParents();
    if (nextComponent) nextComponent->CheckParentChain(theParent);
}

bool MoveableThing::FindComponent(const ObjId& id, LocationThing** objPtr) {
    if (PhysicalThing::FindComponent(id, objPtr)) return true;
    return nextComponent && nextComponent->FindComponent(id, objPtr);
}

bool MoveableThing::RemoveComponent(const ObjId& id) {
    if (PhysicalThing::RemoveComponent(id)) return true;
    if (!nextComponent) return false;
    // Walks on until the next component is the one sought, because unlinking needs its
    // predecessor.
    if (nextComponent->GetId() != id) return nextComponent->RemoveComponent(id);
    MoveableThing* removed = nextComponent;
    // For a chain A, B, C, removing B leaves A linked to C and B with no next. B is not deleted;
    // as only a bool is returned, the caller needs its own pointer to B and takes over ownership.
    nextComponent = removed->TakeNextComponent();
    removed->AttachToParent(nullptr);
    return true;
}

bool MoveableThing::DestroyComponent(const ObjId& id) {
    if (PhysicalThing::DestroyComponent(id)) return true;
    if (!nextComponent) return false;
    if (nextComponent->GetId() != id) return nextComponent->DestroyComponent(id);
    MoveableThing* removed = nextComponent;
    // The rest is taken off before the delete, because the destructor would otherwise destroy
    // every later component as well.
    nextComponent = removed->TakeNextComponent();
    removed->AttachToParent(nullptr);
    delete removed;
    return true;
}

void MoveableThing::Sample() {
    if (nextComponent) nextComponent->Sample();
    PhysicalThing::Sample();
}

void MoveableThing::Destroy() {
    if (nextComponent) nextComponent->Destroy();
    PhysicalThing::Destroy();
}

// ---- Frame output and breaking apart, along the chain. ----

void MoveableThing::WriteState(DataBuffer* buffer) {
    PhysicalThing::WriteState(buffer);
    if (nextComponent) nextComponent->WriteState(buffer);
}

void MoveableThing::UpdateRenderData(unsigned char* record) {
    PhysicalThing::UpdateRenderData(record);
    // Tells the reader of the record whether another component follows in the chain.
    record[RenderComponentData::OFFSET_ZERO] = nextComponent ? 1 : 0;
}

void MoveableThing::BlowApart(int damagedChunk, ContainerIds& ids) {
    PhysicalThing::BlowApart(damagedChunk, ids);
    if (nextComponent) nextComponent->BlowApart(damagedChunk, ids);
}

void MoveableThing::PropagateTag(unsigned char* tags) {
    PhysicalThing::PropagateTag(tags);
    if (nextComponent) nextComponent->PropagateTag(tags);
}

bool MoveableThing::TestSegment(LocationThing* other, CollisionInfo& record) {
    // The first hit ends the test, so record describes that one and later components are not
    // tried.
    if (PhysicalThing::TestSegment(other, record)) return true;
    return nextComponent && nextComponent->TestSegment(other, record);
}

void MoveableThing::SetSpaceRegionId(int id) {
    PhysicalThing::SetSpaceRegionId(id);
    if (nextComponent) nextComponent->SetSpaceRegionId(id);
}

void MoveableThing::SetScale(double newScale) {
    if (!GetAttachment() && parent)
        localTransform.SetTranslation(localTransform.Translation() * (newScale / GetScale()));
    if (nextComponent) nextComponent->SetScale(newScale);
    PhysicalThing::SetScale(newScale);
}
