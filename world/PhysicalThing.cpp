#include "world/PhysicalThing.h"

#include "foundation/Constants.h"
#include "foundation/DataBuffer.h"
#include "objects/controllers/BaseController.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/InitialState.h"
#include "world/MoveableThing.h"
#include "world/ObjectDatabase.h"

PhysicalThing::PhysicalThing(int classType)
    : LocationThing(classType), scale(0), firstComponent(nullptr), physicalTag(0), physicalFlag(0),
      targetId(nullId) {}

PhysicalThing::PhysicalThing(int classType, const PhysicalInitialState* state)
    : LocationThing(classType, state), scale(state->scale), firstComponent(nullptr), physicalTag(state->physicalTag),
      physicalFlag(state->physicalFlag), targetId(nullId) {
    ASSERT(scale > 0);
}

PhysicalThing::PhysicalThing(const PhysicalThing& other)
    : LocationThing(other), scale(other.scale), firstComponent(nullptr), physicalTag(other.physicalTag),
      physicalFlag(other.physicalFlag), dockData(other.dockData), navigationData(other.navigationData),
      targetingData(other.targetingData), targetId(other.targetId) {
    if (other.firstComponent) {
        AbstractThing* component = other.firstComponent->Clone();
        ASSERT(dynamic_cast<MoveableThing*>(component));
        firstComponent = static_cast<MoveableThing*>(component);
    }
}

// The stand-in's own part: scale, tag, flag, target, then the first
// component's record or the end mark.
PhysicalThing::PhysicalThing(DataBuffer* buffer) : LocationThing(buffer), firstComponent(nullptr) {
    buffer->Read(scale);
    buffer->Read(physicalTag);
    buffer->Read(physicalFlag);
    buffer->Read(targetId);
    if (buffer->Peek<uint32_t>() == MoveableThing::END_OF_COMPONENTS) {
        uint32_t endMark = 0;
        buffer->Read(endMark);
        return;
    }
    firstComponent = ObjectDatabase::ReadMoveableInstance(buffer);
}

PhysicalThing::~PhysicalThing() { delete firstComponent; }

void PhysicalThing::Write(DataBuffer* buffer) const {
    LocationThing::Write(buffer);
    buffer->WriteData(&scale, sizeof scale);
    buffer->Write(physicalTag, 4);
    buffer->WriteChar(char(physicalFlag), 1);
    buffer->Write(targetId, 4);
    if (firstComponent) firstComponent->Write(buffer);
    else buffer->Write(MoveableThing::END_OF_COMPONENTS, 4);
}

// Only the physical part of the state is filled.
void PhysicalThing::GetInitialState(InitialState* state) const {
    auto* physical = dynamic_cast<PhysicalInitialState*>(state);
    ASSERT(physical);
    physical->scale = scale;
    physical->physicalTag = physicalTag;
}

void PhysicalThing::Sample() {
    LocationThing::Sample();
    if (firstComponent) firstComponent->Sample();
}

void PhysicalThing::ReceiveGameEvent(GameEvent* event, const ObjId& senderId) {
    if (GetMyController()) GetMyController()->HandleGameEvent(event, senderId);
}

void PhysicalThing::ReceiveDirective(Directive* directive) {
    if (GetMyController()) GetMyController()->ReceiveDirective(directive);
}

void PhysicalThing::ReceiveReport(Report* report) {
    if (GetMyController()) GetMyController()->ReceiveReport(report);
}

void PhysicalThing::Update() {
    LocationThing::Update();
    if (firstComponent) firstComponent->Update();
}

bool PhysicalThing::GetCurrentTargetObject(LocationThing** target) {
    return TheCurrentUniverse().GetPointer(targetingData.currentTarget, target);
}

// The velocity of a point carried by the thing: the linear velocity plus the
// turn (degrees a cycle about the own axes) about the thing's position.
Vector3d<double> PhysicalThing::GetPointVelocity(const Vector3d<double>& point) {
    Vector3d<double> omega = GetAngularVelocity() * DEGREES_TO_RADIANS;
    TransformByOrientation(omega);
    return GetLinearVelocity() + (omega ^ (point - GetPosition()));
}

void PhysicalThing::Destroy() {
    if (firstComponent) firstComponent->Destroy();
    LocationThing::Destroy();
}

PhysicalThing* PhysicalThing::GetRootObject() {
    PhysicalThing* root = this;
    while (root->GetParent()) root = root->GetParent();
    return root;
}

const PhysicalThing* PhysicalThing::GetRootObject() const {
    const PhysicalThing* root = this;
    while (root->GetParent()) root = root->GetParent();
    return root;
}

ObjId PhysicalThing::GetRootObjectId() const { return GetRootObject()->GetId(); }

bool PhysicalThing::FindComponent(const ObjId& id, LocationThing** objPtr) {
    if (LocationThing::FindComponent(id, objPtr)) return true;
    return firstComponent && firstComponent->FindComponent(id, objPtr);
}

void PhysicalThing::SetComponentParents() {
    if (!firstComponent) return;
    firstComponent->SetParentChain(this);
    firstComponent->CheckParentChain(this);
}

void PhysicalThing::CheckComponentParents() {
    if (firstComponent) firstComponent->CheckParentChain(this);
}

bool PhysicalThing::TestSegment(LocationThing* other, CollisionInfo& record) {
    if (LocationThing::TestSegment(other, record)) return true;
    return firstComponent && firstComponent->TestSegment(other, record);
}

bool PhysicalThing::RemoveComponent(const ObjId& id) {
    if (!firstComponent) return false;
    if (firstComponent->GetId() != id) return firstComponent->RemoveComponent(id);
    MoveableThing* removed = firstComponent;
    firstComponent = removed->TakeNextComponent();
    removed->AttachToParent(nullptr);
    return true;
}

bool PhysicalThing::DestroyComponent(const ObjId& id) {
    if (!firstComponent) return false;
    if (firstComponent->GetId() != id) return firstComponent->DestroyComponent(id);
    MoveableThing* removed = firstComponent;
    RemoveComponent(id);
    delete removed;
    return true;
}

void PhysicalThing::SetSpaceRegionId(int id) {
    LocationThing::SetSpaceRegionId(id);
    if (firstComponent) firstComponent->SetSpaceRegionId(id);
}

Vector3d<double> PhysicalThing::GetRotationRates() const { return Vector3d<double>(0, 0, 0); }

void PhysicalThing::SetScale(double newScale) {
    scale = newScale;
    if (firstComponent) firstComponent->SetScale(newScale);
}
