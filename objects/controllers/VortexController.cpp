/*
 * Takes a ship through a vortex as a four-stage state machine fed from two sides.
 * VortexUpdateObject changes the scale a little per Apply and on its last step calls CheckPosition
 * on the thing's controller. The first such call turns shrinking into ready, which Think answers
 * once with the enter action; a call in a later stage sets the ship down and removes the
 * controller. The vortex id and exit position have to be set before Think meets the ready stage,
 * the exit velocity before the arrival. Both classes save their progress and resume from it when
 * read back.
 */
#include "objects/controllers/VortexController.h"

#include <cmath>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "objects/HyperspaceTransitInfo.h"
#include "objects/HyperspaceVortex.h"
#include "sim/ActionRecordError.h"
#include "sim/PlayerUniverse.h"
#include "sim/Multiverse.h"
#include "world/MoveableThing.h"
#include "world/ObjectDatabase.h"
#include "world/RecordForms.h"

namespace {
VortexController vortexControllerPrototype(VORTEX_CONTROLLER_CLASS);
VortexUpdateObject vortexUpdatePrototype(VORTEX_UPDATE_OBJECT_TYPE);
} // namespace

// ---- VortexController ----

void VortexController::EnableHelm(PhysicalThing& thing, bool enabled) {
    if (!thing.IsShip()) return;
    auto* ship = dynamic_cast<MoveableThing*>(&thing);
    ASSERT_AS(ship, "dynamic_cast<Ship*>(obj)");
    if (ship) ship->SetHelmEnabled(enabled);
}

VortexController::VortexController(int classType) : DecoratorController(classType) {
    SetSampleFrequency(SAMPLE_EVERY_CYCLE);
}

VortexController::VortexController(const VortexController& prototype, AbstractThing* owner)
    : DecoratorController(prototype, owner) {}

// A copy keeps the stage and the exit data, so one made halfway goes on from there, while a
// controller made from the prototype starts with shrinking.
VortexController::VortexController(const VortexController& source, AbstractThing* owner, CopyTag)
    : DecoratorController(source, owner, COPY), transitState(source.transitState), vortexId(source.vortexId),
      exitPosition(source.exitPosition), exitVelocity(source.exitVelocity) {}

VortexController::VortexController(AbstractThing* owner, DataBuffer* buffer) : DecoratorController(owner, buffer) {
    buffer->Read(transitState);
    buffer->Read(vortexId);
    exitPosition = ReadVectorItem(buffer);
    exitVelocity = ReadVectorItem(buffer);
    // CheckPosition takes every state but TRANSIT_SHRINKING for the end of the growth, so a stray
    // value such as 7 would count as an arrival.
    if (transitState < TRANSIT_SHRINKING || transitState > TRANSIT_ARRIVED)
        RefuseRecord(buffer, "transitState >= TRANSIT_SHRINKING && transitState <= TRANSIT_ARRIVED");
}

// The pilot below is enabled first, as the person's controllers do: a
// computer pilot allows itself to target when enabled, and one enabled after
// the ban took a new target in the cycle its ship entered the vortex, over the
// target let go here (two writers of its target in one cycle).
void VortexController::Enable() {
    EnableInner();
    ForbidInnerTargeting();
    ClearTarget();
}

// Field order and widths have to match the reading constructor.
void VortexController::Write(DataBuffer* buffer) const {
    DecoratorController::Write(buffer);
    buffer->Write(transitState, 4);
    buffer->Write(vortexId, 4);
    WriteVectorItem(buffer, exitPosition);
    WriteVectorItem(buffer, exitVelocity);
}

BaseController* VortexController::Clone(AbstractThing* newOwner) const {
    return new VortexController(*this, newOwner, COPY);
}

void VortexController::PostAction(Action* action) { TheMessenger().SendAction(action); }

BaseController* VortexController::CreateFor(AbstractThing* owner) const { return new VortexController(*this, owner); }

BaseController* VortexController::CreateFor(AbstractThing* owner, DataBuffer* buffer) const {
    return new VortexController(owner, buffer);
}

void VortexController::Think() {
    if (transitState == TRANSIT_READY) {
        // Set before posting, so later steps find another state and the action goes out once.
        transitState = TRANSIT_ENTERING;
        const EnterSpaceRegionInfo info(GetOwnerId(), vortexId, exitPosition);
        PostAction(ObjectDatabase::CreateAction(ENTER_SPACE_REGION_ACTION_TYPE, info));
    }
    // Named outright, so an override in DecoratorController is passed over, as in PreThink and
    // PostThink.
    PhysicalController::Think();
}

void VortexController::CheckPosition() {
    if (transitState == TRANSIT_SHRINKING) {
        // Only the state changes here; the enter action waits for the next Think.
        transitState = TRANSIT_READY;
        return;
    }
    PhysicalThing* owner = GetPhysicalOwner();
    if (!owner) return;
    transitState = TRANSIT_ARRIVED;
    const Vector3d<double> error = exitPosition - owner->GetPosition();
    DebugTrace("Position error %f,%f,%f\n", error.x, error.y, error.z);
    owner->SetLinearVelocity(exitVelocity);
    owner->SetPosition(exitPosition);
    EnableHelm(*owner, true);
    AbstractThing* vortex = nullptr;
    // When the vortex cannot be found, only this sign-off is skipped; the ship has already been
    // set down.
    if (TheCurrentUniverse().GetPointer(vortexId, &vortex)) {
        auto* origin = dynamic_cast<HyperspaceVortex*>(vortex);
        ASSERT_AS(origin, "dynamic_cast<HyperspaceVortex*>(vortex)");
        if (origin) origin->RemoveShipInTransit(owner->GetId());
    }
    // The owner unlinks and deletes this controller and enables the one
    // below, which drives the ship again.
    owner->RemoveController(this);
}

// ---- VortexUpdateObject ----

VortexUpdateObject::VortexUpdateObject(int type) : UpdateObject(type) {}

VortexUpdateObject::VortexUpdateObject(const VortexUpdateObject& prototype, const VortexUpdateData& data)
    : UpdateObject(prototype), targetScale(data.targetScale), totalCycles(data.totalCycles) {
    ASSERT_AS(totalCycles >= MIN_TOTAL_CYCLES, "totalCycles >= 2");
}

VortexUpdateObject::VortexUpdateObject(DataBuffer* buffer) : UpdateObject(buffer) {
    buffer->Read(targetScale);
    buffer->Read(appliedCycles);
    uint8_t flag = 0;
    buffer->Read(flag);
    done = flag != 0;
    buffer->Read(totalCycles);
    buffer->Read(scaleStep);
    // The last step comes when the applied cycles reach one less than the
    // total: a total below 2, or a count already past it, would never end.
    const bool ends = totalCycles >= MIN_TOTAL_CYCLES && appliedCycles >= 0 &&
                      (appliedCycles < totalCycles - 1 || (done && appliedCycles == totalCycles - 1));
    // With a total of 10, applied counts 0 to 8 pass, and 9 passes only if the record is marked
    // done. An infinite or NaN value would spread through the arithmetic in Apply into the thing's
    // scale.
    if (!ends || !std::isfinite(targetScale) || !std::isfinite(scaleStep))
        RefuseRecord(buffer, "a vortex update that ends: totalCycles >= 2, 0 <= appliedCycles < totalCycles - 1");
}

UpdateObject* VortexUpdateObject::CreateFromData(const UpdateObjectData& data) const {
    const auto* vortexData = dynamic_cast<const VortexUpdateData*>(&data);
    ASSERT_AS(vortexData, "dynamic_cast<const VortexUpdateData*>(&data)");
    return new VortexUpdateObject(*this, *vortexData);
}

// For a change from 1.0 to 0.0 in 5 cycles the step is -0.2: three calls give about 0.8, 0.6 and
// 0.4, and the fourth goes straight to 0.0, twice the usual step.
void VortexUpdateObject::Apply(PhysicalThing& thing) {
    // A step of exactly 0 is worked out again: the change may not have
    // started from the scale the thing has now.
    if (scaleStep == 0.0) scaleStep = (targetScale - thing.GetScale()) / totalCycles;
    const double s = thing.GetScale() + scaleStep;
    ++appliedCycles;
    if (appliedCycles == totalCycles - 1) {
        auto* controller = dynamic_cast<VortexController*>(thing.GetPhysicalController());
        ASSERT_AS(controller, "dynamic_cast<VortexController*>(controller)");
        // An arrival deletes the controller in this call, so only the thing is used afterwards.
        if (controller) controller->CheckPosition();
        thing.SetScale(targetScale);
        // The rate would otherwise keep the value set by an earlier step.
        thing.SetScaleRate(0.0);
        done = true;
    } else {
        thing.SetScale(s);
        thing.SetScaleRate(scaleStep);
    }
}

// The done flag takes one byte, matching the uint8_t read back; both doubles go out as raw memory.
void VortexUpdateObject::Write(DataBuffer* buffer) const {
    WriteType(buffer);
    buffer->WriteData(&targetScale, sizeof targetScale);
    buffer->Write(appliedCycles, 4);
    buffer->WriteChar(done ? 1 : 0, 1);
    buffer->Write(totalCycles, 4);
    buffer->WriteData(&scaleStep, sizeof scaleStep);
}
