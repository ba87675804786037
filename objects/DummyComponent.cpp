/*
 * Carries a launching ship from bay to open space. HoldShip gives the dummy a ship, BeginRelease
 * starts the run, and Update then copies the dummy's motion to the ship until the hold count is
 * passed and ReleaseShip hands it to the carrier's region. The dummy owns the ship through a raw
 * pointer, so deleting the dummy deletes the ship unless ReleaseShip has cleared the pointer
 * first. Copies and buffers take the ship and the counters along, so a launch resumes at the same
 * cycle.
 */
#include "objects/DummyComponent.h"

#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "world/ObjectDatabase.h"

namespace {

DummyComponent dummyPrototype(DUMMY_COMPONENT_CLASS);
DummyComponentDefinition dummyDefinition(DUMMY_COMPONENT_EXACT_TYPE, DUMMY_COMPONENT_DEFINITION_ID);

// The cycles a released ship is pushed clear of its carrier.
constexpr uint8_t RELEASE_PUSH_CYCLES = 5;

} // namespace

DummyComponentInitialState::DummyComponentInitialState(DataBuffer* buffer) : MoveableInitialState(buffer) {
    buffer->Read(holdCycles);
}

void DummyComponentInitialState::Write(DataBuffer* buffer) const {
    MoveableInitialState::Write(buffer);
    buffer->Write(holdCycles, 4);
}

DummyComponent::DummyComponent(int classType)
    : MoveableThing(classType), ship(nullptr), releasedCycles(0), holdCycles(0), isReleasing(0) {}

DummyComponent::DummyComponent(const DummyComponentInitialState* state)
    : MoveableThing(INVALID_CLASS_TYPE, state), ship(nullptr), releasedCycles(0), holdCycles(state->holdCycles),
      isReleasing(0) {}

// The ship is cloned, not shared, since each dummy deletes its own. The closing assert expects the
// source to hold a ship.
DummyComponent::DummyComponent(const DummyComponent& other)
    : MoveableThing(other), ship(nullptr), releasedCycles(other.releasedCycles), holdCycles(other.holdCycles),
      isReleasing(other.isReleasing) {
    if (other.ship) {
        AbstractThing* copy = other.ship->Clone();
        ASSERT_AS(dynamic_cast<Ship*>(copy), "dynamic_cast<Ship*>(newThing)");
        ship = static_cast<Ship*>(copy);
        ship->SetComponentParents();
    }
    ASSERT_AS(ship != nullptr, "ship!=NULL");
}

DummyComponent::DummyComponent(DataBuffer* buffer) : MoveableThing(buffer), ship(nullptr) {
    buffer->Read(releasedCycles);
    buffer->Read(holdCycles);
    buffer->Read(isReleasing);
    uint8_t hasShip = 0;
    buffer->Read(hasShip);
    if (hasShip != 0) {
        ship = ReadNestedShips(buffer, 1, "a launch dummy").front();
        ship->SetComponentParents();
    }
}

DummyComponent::~DummyComponent() {
    DeleteHeldShip(ship);
    ship = nullptr;
}

void DummyComponent::Write(DataBuffer* buffer) const {
    ASSERT_AS(buffer, "buffer");
    MoveableThing::Write(buffer);
    buffer->Write(releasedCycles, 4);
    buffer->Write(holdCycles, 4);
    buffer->WriteChar(char(isReleasing), 1);
    buffer->WriteChar(ship ? 1 : 0, 1);
    if (ship) ship->Write(buffer);
}

AbstractThing* DummyComponent::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const DummyComponentInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const DummyComponentInitialState*>(info)");
    const DummyComponentInitialState copy(*state);
    auto dummy = std::make_unique<DummyComponent>(&copy);
    dummy->ApplyDefinition();
    return dummy.release();
}

void DummyComponent::HoldShip(Ship* theShip) {
    ASSERT_AS(theShip, "ship");
    ship = theShip;
    if (ship) ship->SetLocationFlag1();
}

void DummyComponent::BeginRelease() {
    ASSERT_AS(ship, "ship");
    if (!ship)
        return;
    isReleasing = 1;
    ship->SetHelmSettings(0.0, 0.0, 0.0, 1.0);
    SetLinearVelocity(Vector3d<double>(0, 0, 0.5 * ship->GetMaxSpeed()));
    // The impulse is given two cycles more than the hold: with holdCycles 10 it gets 12, while the
    // ship is let go in the 11th releasing update.
    AddAccelerationImpulse(uint8_t(holdCycles + 2), Vector3d<double>(0, 0, 0.5 * ship->GetMotionLimit()),
                           Vector3d<double>(0, 0, 0));
}

void DummyComponent::Update() {
    MoveableThing::Update();
    if (!ship)
        return;
    if (!isReleasing) {
        FollowShip();
        return;
    }
    // The count is raised before the test, so holdCycles 3 keeps the ship through updates 1 to 3
    // and lets it go in the 4th; with 0 it goes in the first.
    releasedCycles += 1;
    if (releasedCycles <= holdCycles) {
        FollowShip();
        return;
    }
    ReleaseShip();
    // The parent deletes this dummy: nothing of it may be touched after.
    PhysicalThing* parent = GetParent();
    const ObjId id = GetId();
    ASSERT_AS(parent && parent->DestroyComponent(id),
              "const_cast<PhysicalThing*>(GetParent())->DestroyComponent(GetId())");
}

// It is the ship that follows: the dummy's transform and motion overwrite the ship's.
void DummyComponent::FollowShip() {
    ASSERT_AS(ship, "ship");
    ship->TransformMatrix() = GetWorldPosition();
    ship->SetLinearVelocity(GetLinearVelocity());
    ship->SetLinearAcceleration(GetLinearAcceleration());
}

// Must run while the dummy is still attached, because the region comes from its root object.
void DummyComponent::ReleaseShip() {
    ASSERT_AS(ship, "ship");
    if (!ship)
        return;
    PhysicalThing* carrier = GetRootObject();
    ship->TransformMatrix() = GetTransform();
    ship->SetSpaceRegionId(carrier->GetSpaceRegionId());
    ship->ClearLocationFlag1();
    ship->SetLinearVelocity(GetPointVelocity(GetPosition()));
    const Vector3d<double> push = GetTransform().ZAxis() * (ship->GetMotionLimit() * 0.5);
    ship->AddAccelerationImpulse(RELEASE_PUSH_CYCLES, push, Vector3d<double>(0, 0, 0));
    // Unlike in FollowShip, the acceleration is turned by the dummy's orientation before the ship
    // gets it.
    Vector3d<double> acceleration = GetLinearAcceleration();
    TransformByOrientation(acceleration);
    ship->SetLinearAcceleration(acceleration);

    PlayerUniverse& universe = TheCurrentUniverse();
    AbstractThing* registered = nullptr;
    // A ship taken aboard in this universe kept its id in the object array;
    // one read or copied with its carrier is entered now.
    if (!universe.GetPointer(ship->GetId(), &registered))
        universe.AddPointer(ship->GetId(), ship);
    universe.GetSpaceRegion(carrier->GetSpaceRegionId()).AddObjectNear(ship, carrier);
    ship->SetHelmSettings(0.0, 0.0, 0.0, 1.0);
    // Gives up ownership; otherwise the destructor would delete a ship that is now in the region.
    ship = nullptr;
}

void DummyComponent::ReleaseNow() {
    if (ship) ReleaseShip();
}

// A ship already on its way out survives the dummy; one still waiting stays held and is deleted
// with it. The release precedes the base call because it still needs the carrier.
void DummyComponent::Destroy() {
    if (isReleasing && ship) ReleaseShip();
    MoveableThing::Destroy();
}

void DummyComponent::WriteState(DataBuffer* buffer) {
    if (!ship) {
        MoveableThing::WriteState(buffer);
        return;
    }
    ship->WriteState(buffer);
    // The ship was written in place of the base call, so the walk to the next component has to be
    // continued here.
    if (MoveableThing* next = GetNextComponent()) next->WriteState(buffer);
}
