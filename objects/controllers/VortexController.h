#pragma once
// A ship's passage through a hyperspace vortex pair, on the ship's side.
//
// The exit action lays a vortex controller over the ship's controllers and
// puts a vortex update on it that shrinks it; when the shrinking ends the
// controller is ready, and its next step posts the enter action, which moves
// the ship out through the twin and puts on the update that grows it back.
// When the growth ends the controller sets the ship down exactly at the exit
// with the exit velocity, gives it its helm back, takes it off the origin's
// ships in transit and leaves the chain, so the ship's own controllers drive
// it again. While on, the controller swallows the player's input, the user
// hooks and the game events, and the controllers below it may not target.
#include <cstdint>

#include "foundation/Vector3d.h"
#include "objects/UpdateObject.h"
#include "objects/controllers/DecoratorController.h"

class VortexController : public DecoratorController {
public:
    enum TransitState { TRANSIT_SHRINKING = 0, TRANSIT_READY = 1, TRANSIT_ENTERING = 2, TRANSIT_ARRIVED = 3 };

    // Prototype: runs every cycle.
    explicit VortexController(int classType);
    VortexController(const VortexController& prototype, AbstractThing* owner);
    VortexController(const VortexController& source, AbstractThing* owner, CopyTag);
    // The decorator's record, then the transit state, the vortex id, the
    // exit position and velocity. A state outside the four refuses it.
    VortexController(AbstractThing* owner, DataBuffer* buffer);
    ~VortexController() override = default;

    // ---- Overrides, in slot order. ----
    void Enable() override;
    void Write(DataBuffer* buffer) const override;
    BaseController* Clone(AbstractThing* newOwner) const override;
    void HandleGameEvent(GameEvent* /*event*/, const ObjId& /*senderId*/) override {}
    void UserHook(int /*first*/, int /*second*/) override {}
    void ProcessUserInput(const GenericInputEvent* /*input*/) override {}
    void BeginUserInput() override {}
    void EndUserInput() override {}
    void PostAction(Action* action) override;
    BaseController* CreateFor(AbstractThing* owner) const override;
    BaseController* CreateFor(AbstractThing* owner, DataBuffer* buffer) const override;
    void PreThink() override { PhysicalController::PreThink(); }
    // Posts the enter action once the ship is ready, then the inner step.
    void Think() override;
    void PostThink() override { PhysicalController::PostThink(); }

    // Called at the end of each scaling: the end of the shrinking makes the
    // ship ready; the end of the growth sets it down at the exit and takes
    // this controller off the ship (which deletes it).
    void CheckPosition();

    void SetVortexId(const ObjId& id) { vortexId = id; }
    void SetExitPosition(const Vector3d<double>& position) { exitPosition = position; }
    void SetExitVelocity(const Vector3d<double>& velocity) { exitVelocity = velocity; }
    int GetTransitState() const { return transitState; }
    const ObjId& GetVortexId() const { return vortexId; }
    const Vector3d<double>& GetExitPosition() const { return exitPosition; }
    const Vector3d<double>& GetExitVelocity() const { return exitVelocity; }

    // The ship's helm, which its pilot steers by: off for the passage, on
    // again at the exit. A thing that is no ship has none.
    static void EnableHelm(PhysicalThing& thing, bool enabled);

private:
    int32_t transitState = TRANSIT_SHRINKING;
    ObjId vortexId;
    Vector3d<double> exitPosition{0, 0, 0};
    Vector3d<double> exitVelocity{0, 0, 0};
};

// What a vortex update is made from: the scale to reach and the cycles the
// change takes (the update applies one fewer).
class VortexUpdateData : public UpdateObjectData {
public:
    VortexUpdateData(double targetScale, int32_t totalCycles) : targetScale(targetScale), totalCycles(totalCycles) {}
    double targetScale;
    int32_t totalCycles;
};

// Scales a ship in transit step by step to its target; the last step lands
// on the target exactly and tells the ship's vortex controller.
class VortexUpdateObject : public UpdateObject {
public:
    // A change of fewer cycles would never end (or divide by zero).
    static constexpr int32_t MIN_TOTAL_CYCLES = 2;

    // Prototype.
    explicit VortexUpdateObject(int type);
    VortexUpdateObject(const VortexUpdateObject& prototype, const VortexUpdateData& data);
    VortexUpdateObject(const VortexUpdateObject& other) = default;
    // Type, target scale, applied cycles, done, total cycles, step. The
    // record is outside input: a change that could not end, or values that
    // are not numbers, refuse it.
    explicit VortexUpdateObject(DataBuffer* buffer);

    UpdateObject* CreateFromData(const UpdateObjectData& data) const override;
    UpdateObject* CreateFromBuffer(DataBuffer* buffer) const override { return new VortexUpdateObject(buffer); }
    UpdateObject* Clone() const override { return new VortexUpdateObject(*this); }
    void Apply(PhysicalThing& thing) override;
    bool IsDone() const override { return done; }
    void Write(DataBuffer* buffer) const override;

    double GetTargetScale() const { return targetScale; }
    int32_t GetAppliedCycles() const { return appliedCycles; }
    int32_t GetTotalCycles() const { return totalCycles; }
    double GetScaleStep() const { return scaleStep; }

private:
    double targetScale = 0.0;
    int32_t appliedCycles = 0;
    bool done = false;
    int32_t totalCycles = 0;
    double scaleStep = 0.0;
};
