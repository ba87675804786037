#include "world/LocationThing.h"

#include <algorithm>
#include <string>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "net/Messenger.h"
#include "objects/controllers/PhysicalController.h"
#include "sim/Action.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "sound/Sfx3DManager.h"
#include "world/InitialState.h"
#include "world/LocationDefinition.h"
#include "world/ObjectDatabase.h"
#include "world/RecordForms.h"

namespace {

// The motion of a thing that does not move.
const Vector3d<double> zeroLinear{0, 0, 0};
const Vector3d<double> zeroAngular{0, 0, 0};

void WriteNode(DataBuffer* buffer, const ExtentNode& node) {
    buffer->WriteChar(char(node.GetNodeType()), 1);
    buffer->WriteChar(char(node.GetNextNodeType()), 1);
    buffer->WriteChar(char(node.GetPreviousNodeType()), 1);
    WriteVectorItem(buffer, node.GetPosition());
    const auto index = [](const NodeLink& link) -> uint32_t {
        return link.ptr ? uint32_t(link.ptr->GetId().Value()) : 0;
    };
    buffer->Write(index(node.NextLink()), 4);
    buffer->Write(index(node.PreviousLink()), 4);
}

void ReadNode(DataBuffer* buffer, ExtentNode& node) {
    uint8_t type = 0, nextType = 0, previousType = 0;
    buffer->Read(type);
    buffer->Read(nextType);
    buffer->Read(previousType);
    node.SetLinkTypes(type & 1, nextType & 1, previousType & 1);
    node.SetPosition(ReadVectorItem(buffer));
    buffer->Read(node.NextLink().id);
    buffer->Read(node.PreviousLink().id);
}

// A neighbour in a region's node list: a member or one of the region's
// sentinels, which the universe holds as plain objects.
bool LookupNeighbour(const ObjId& id, LocationThing** neighbour) {
    AbstractThing* found = nullptr;
    *neighbour = TheCurrentUniverse().GetPointer(id, &found) ? dynamic_cast<LocationThing*>(found) : nullptr;
    return *neighbour != nullptr;
}

} // namespace

LocationThing::LocationThing(int classType)
    : AbstractThing(classType), raceType(INVALID_RACE_TYPE), locationFlags(0), previous(nullId), next(nullId),
      spaceRegionId(INVALID_SPACE_REGION), proximityLevel(0) {
    edgeNodes[LEFT_NODE].Clear();
    edgeNodes[RIGHT_NODE].Clear();
}

LocationThing::LocationThing(int classType, const LocationInitialState* state)
    : AbstractThing(classType, state), raceType(state->raceType), locationFlags(NUMBER_OF_LOCATION_FLAGS),
      previous(nullId), next(nullId), spaceRegionId(state->spaceRegionId), transform(state->transform),
      proximityLevel(0) {
    edgeNodes[LEFT_NODE].Clear();
    edgeNodes[RIGHT_NODE].Clear();
    if (state->locationFlag) locationFlags.Set(LOCATION_FLAG_14);
    locationFlags.Set(LOCATION_CHANGED);
    locationFlags.Set(LOCATION_ALIVE);
    locationFlags.Clear(LOCATION_INVERSE_VALID);
    edgeNodes[LEFT_NODE].SetNodeType(LEFT_NODE);
    edgeNodes[RIGHT_NODE].SetNodeType(RIGHT_NODE);
    locationFlags.Set(LOCATION_FLAG_11, state->addToUniverse != 0);
}

// The copy lives in a new universe, which is current while every object is
// copied: its node links name the neighbours by index until ResolvePointers.
LocationThing::LocationThing(const LocationThing& other)
    : AbstractThing(other), raceType(other.raceType), locationFlags(other.locationFlags), previous(other.previous),
      next(other.next), spaceRegionId(other.spaceRegionId), transform(other.transform),
      inverseTransform(other.inverseTransform), proximityLevel(other.proximityLevel) {
    edgeNodes[LEFT_NODE].Clear();
    edgeNodes[RIGHT_NODE].Clear();
    edgeNodes[LEFT_NODE].SetNodeType(LEFT_NODE);
    edgeNodes[RIGHT_NODE].SetNodeType(RIGHT_NODE);
    // The extents are the thing's own, in a region's lists or not (a carrier's
    // passengers are in none): a copy keeps them, so it writes as its original.
    edgeNodes[LEFT_NODE].SetPosition(other.edgeNodes[LEFT_NODE].GetPosition());
    edgeNodes[RIGHT_NODE].SetPosition(other.edgeNodes[RIGHT_NODE].GetPosition());
    if (previous == nullId && next == nullId) return;
    for (int type = LEFT_NODE; type <= RIGHT_NODE; ++type) {
        const ExtentNode& oldNode = other.edgeNodes[type];
        ExtentNode& node = edgeNodes[type];
        node.SetLinkTypes(oldNode.GetNodeType(), oldNode.GetNextNodeType(), oldNode.GetPreviousNodeType());
        LocationThing* found = nullptr;
        if (oldNode.GetNextObject()) {
            ASSERT_AS(LookupNeighbour(oldNode.GetNextObject()->GetId(), &found),
                      "TheCurrentUniverse().GetPointer(oldNode.next.ptr->GetId(),&next.ptr)");
            node.NextLink().id = uint32_t(found->GetId().Value());
        }
        if (oldNode.GetPreviousObject()) {
            ASSERT_AS(LookupNeighbour(oldNode.GetPreviousObject()->GetId(), &found),
                      "TheCurrentUniverse().GetPointer(oldNode.previous.ptr->GetId(),&previous.ptr)");
            node.PreviousLink().id = uint32_t(found->GetId().Value());
        }
    }
    const auto open = [](const ExtentNode& node) { return node.NextLink().id == 0 || node.PreviousLink().id == 0; };
    if (open(edgeNodes[LEFT_NODE]) && GetId().ComponentId() == 0)
        ASSERT(GetExactType() == INVALID_OBJECT_TYPE);
    if (open(edgeNodes[RIGHT_NODE]) && GetId().ComponentId() == 0)
        ASSERT(GetExactType() == INVALID_OBJECT_TYPE && GetId().ComponentId() == 0);
}

LocationThing::LocationThing(DataBuffer* buffer) : AbstractThing(buffer) {
    buffer->Read(raceType);
    locationFlags.Read(buffer);
    buffer->Read(previous);
    buffer->Read(next);
    buffer->Read(spaceRegionId);
    transform = QevDoubleMatrix(buffer);
    buffer->Read(proximityLevel);
    // The level picks the cycles in which it is measured again, as a
    // divisor; the race indexes the regions' count tables. A checked reader
    // (a save) refuses the record; elsewhere the record is the program's own.
    if (proximityLevel > MAX_PROXIMITY_LEVEL) {
        if (buffer->IsChecked()) throw DataBufferError("a located thing with a proximity level over 5");
        ReleaseFatal("Corrupt located thing: proximity level %u (at most %u)", proximityLevel, MAX_PROXIMITY_LEVEL);
    }
    if (raceType < INVALID_RACE_TYPE || raceType >= SpaceRegion::RACE_COUNTS) {
        if (buffer->IsChecked()) throw DataBufferError("a located thing of race " + std::to_string(raceType));
        ReleaseFatal("Corrupt located thing: race type %d", int(raceType));
    }
    ReadNode(buffer, edgeNodes[LEFT_NODE]);
    ReadNode(buffer, edgeNodes[RIGHT_NODE]);
    // The inverse is not saved: a thing whose inverse was fixed for the
    // cycle gets it again from the transform it was fixed from, so that a
    // restored game goes on as the saved one and saves the same flags.
    if (locationFlags.IsSet(LOCATION_INVERSE_VALID)) inverseTransform = transform.TransposedCopy();
}

LocationThing::~LocationThing() {
    // The data controller lets go, whoever flies the ship: a person's own
    // controller would only ask for it, and only in the person's program.
    if (PhysicalController* controller = GetPhysicalController()) controller->Data()->ClearTarget();
    while (GetPhysicalController()) DeleteController();
    delete nearbyObjects;
}

void LocationThing::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    AbstractThing::Write(buffer);
    buffer->Write(raceType, 4);
    if (WritingWorldStateOnly()) {
        // Whether the inverse transform is cached depends on what this
        // program drew, not on the world; the target and selection marks
        // are what this program's player sees.
        BitFlags shared = locationFlags;
        shared.Clear(LOCATION_INVERSE_VALID);
        shared.Clear(LOCATION_TARGETED);
        shared.Clear(LOCATION_SELECTED);
        shared.Write(buffer);
    } else {
        locationFlags.Write(buffer);
    }
    buffer->Write(previous, 4);
    buffer->Write(next, 4);
    buffer->Write(spaceRegionId, 4);
    // A component's world transform is composed from its parent's by the
    // first reader after the component's update, and some readers are one
    // program's only (the sound that follows a firing turret in the owner's
    // universe): it is a cache, not the world. The component's place is its
    // transform relative to its parent, which its own record holds.
    if (!WritingWorldStateOnly() || GetRootObjectId() == GetId())
        transform.Write(buffer);
    buffer->Write(proximityLevel, 4);
    WriteNode(buffer, edgeNodes[LEFT_NODE]);
    WriteNode(buffer, edgeNodes[RIGHT_NODE]);
}

void LocationThing::GetInitialState(InitialState* state) const {
    auto* located = dynamic_cast<LocationInitialState*>(state);
    ASSERT(dynamic_cast<LocationInitialState*>(state));
    AbstractThing::GetInitialState(state);
    located->raceType = raceType;
    located->transform = transform;
}

void LocationThing::ApplyDefinition() {
    AbstractThing::ApplyDefinition();
    const LocationDefinition* def = GetLocationDefinition();
    locationFlags.Set(LOCATION_SHOWS_TARGET_MARK, def->showsTargetMark);
    locationFlags.Set(LOCATION_SELECTABLE, def->selectable);
}

void LocationThing::Update() {
    locationFlags.Clear(LOCATION_CHANGED);
    locationFlags.Clear(LOCATION_INVERSE_VALID);
}

void LocationThing::ResolveLink(NodeLink& link, const char* text) {
    // A link that is a pointer already stays one: a region may re-sort
    // things that were never read or copied.
    if (link.id == 0 && link.ptr) return;
    if (link.id == 0) {
        ASSERT_AS(dynamic_cast<ListEnd*>(this), "dynamic_cast<ListEnd*>(obj)");
        link.ptr = nullptr;
        return;
    }
    ASSERT_AS(LookupNeighbour(ObjId(int(link.id)), &link.ptr), text);
    link.id = 0;
}

void LocationThing::ResolvePointers() {
    AbstractThing::ResolvePointers();
    for (ExtentNode& node : edgeNodes) {
        ResolveLink(node.NextLink(), "TheCurrentUniverse().GetPointer(ObjId(next.id),&next.ptr)");
        ResolveLink(node.PreviousLink(), "TheCurrentUniverse().GetPointer(ObjId(previous.id),&previous.ptr)");
    }
}

// ---- Place and transforms. ----

const Vector3d<double>& LocationThing::GetPosition() { return GetTransform().Translation(); }

QevDoubleMatrix& LocationThing::GetTransform() { return transform; }

// The first request of a cycle fixes the inverse for the rest of the cycle,
// even when the transform changes afterwards: every program sees the same.
QevDoubleMatrix& LocationThing::GetInverseTransform() {
    if (!locationFlags.IsSet(LOCATION_INVERSE_VALID)) {
        inverseTransform = GetTransform().TransposedCopy();
        locationFlags.Set(LOCATION_INVERSE_VALID);
    }
    return inverseTransform;
}

QevDoubleMatrix& LocationThing::GetFrameTransform() { return GetTransform(); }

Vector3d<double> LocationThing::GetExtents() const { return GetLocationDefinition()->extents; }

Vector3d<double> LocationThing::GetDisplacement() { return GetLinearVelocity() + GetLinearAcceleration(); }

// Velocities are per cycle; the acceleration term has no one half.
Vector3d<double> LocationThing::GetPositionAfter(double seconds) {
    const double n = seconds * 16.0;
    return GetPosition() + GetLinearVelocity() * n + GetLinearAcceleration() * (n * n);
}

const Vector3d<double>& LocationThing::GetLinearVelocity() { return zeroLinear; }
const Vector3d<double>& LocationThing::GetAngularVelocity() { return zeroAngular; }
const Vector3d<double>& LocationThing::GetLinearAcceleration() { return zeroLinear; }
const Vector3d<double>& LocationThing::GetAngularAcceleration() { return zeroAngular; }

Vector3d<double> LocationThing::GetPointVelocity(const Vector3d<double>& /*point*/) {
    return Vector3d<double>(0, 0, 0);
}

double LocationThing::GetRadius() const { return GetLocationDefinition()->size * GetScale(); }

void LocationThing::SetLinearVelocity(const Vector3d<double>& /*v*/) { FATAL_ERROR("You should not be here!"); }
void LocationThing::SetAngularVelocity(const Vector3d<double>& /*v*/) { FATAL_ERROR("You should not be here!"); }
void LocationThing::SetLinearAcceleration(const Vector3d<double>& /*a*/) { FATAL_ERROR("You should not be here!"); }
void LocationThing::SetAngularAcceleration(const Vector3d<double>& /*a*/) { FATAL_ERROR("You should not be here!"); }

void LocationThing::SetOrientation(double x, double y, double z) {
    const Vector3d<double> position = GetPosition();
    transform.RotateAboutXAxis(x);
    transform.RotateAboutYAxis(y);
    transform.RotateAboutZAxis(z);
    transform.SetTranslation(position);
}

void LocationThing::ResetToPosition(const Vector3d<double>& position) { transform.SetTranslationMatrix(position); }

void LocationThing::SetPosition(const Vector3d<double>& position) { transform.SetTranslation(position); }

void LocationThing::SetTransform(const Vector3d<double>& position) { transform.SetTranslation(position); }

bool LocationThing::FindComponent(const ObjId& id, LocationThing** objPtr) {
    *objPtr = this;
    return id == GetId();
}

// ---- The definition. ----

const LocationDefinition* LocationThing::GetLocationDefinition() const {
    return static_cast<const LocationDefinition*>(ObjectDef(GetExactType()));
}

int LocationThing::GetCollisionType() const { return GetLocationDefinition()->collisionType; }
double LocationThing::GetScaledSize() const { return GetLocationDefinition()->halfSize * GetScale(); }
double LocationThing::GetScaledRadius() const { return GetRadius() * GetLocationDefinition()->radiusFactor; }
bool LocationThing::IsPhysical() const { return GetLocationDefinition()->isPhysical; }
bool LocationThing::IsShip() const { return GetLocationDefinition()->isShip; }
bool LocationThing::IsDamageable() const { return GetLocationDefinition()->damageable; }
bool LocationThing::HasOneSidedCollision() const { return GetLocationDefinition()->oneSidedCollision; }
bool LocationThing::UsesFallApartModel() const { return GetLocationDefinition()->fallApartModel; }

CollisionModel* LocationThing::GetCollisionModel() const {
    if (UsesFallApartModel()) return ObjectDatabase::GetFallApartCollisionModel(GetPieceIndex());
    return ObjectDatabase::GetCollisionModel(GetExactType());
}

// ---- Extents and the sorted node list. ----

void LocationThing::SetExtents(const Vector3d<double>& left, const Vector3d<double>& right) {
    ASSERT(!isZero((left-right).Length()));
    edgeNodes[LEFT_NODE].SetPosition(left);
    edgeNodes[RIGHT_NODE].SetPosition(right);
}

void LocationThing::SetExtentsFromBox(const double& x0, const double& y0, const double& z0, const double& x1,
                                      const double& y1, const double& z1) {
    Vector3d<double> low(0, 0, 0), high(0, 0, 0);
    for (int corner = 0; corner < 8; ++corner) {
        Vector3d<double> p(corner & 1 ? x1 : x0, corner & 2 ? y1 : y0, corner & 4 ? z1 : z0);
        TransformToWorld(p);
        if (corner == 0) {
            low = high = p;
            continue;
        }
        low.Set(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high.Set(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    SetExtents(low, high);
}

ExtentNode* LocationThing::GetNextNode(int type) const {
    const ExtentNode& node = edgeNodes[type];
    return node.GetNextObject()->GetNode(node.GetNextNodeType());
}

ExtentNode* LocationThing::GetPreviousNode(int type) const {
    const ExtentNode& node = edgeNodes[type];
    return node.GetPreviousObject()->GetNode(node.GetPreviousNodeType());
}

void LocationThing::InsertBefore(LocationThing* other) {
    ExtentNode& otherLeft = *other->GetNode(LEFT_NODE);
    LocationThing* prior = otherLeft.GetPreviousObject();
    const int priorType = otherLeft.GetPreviousNodeType();
    edgeNodes[LEFT_NODE].SetNext(RIGHT_NODE, this);
    edgeNodes[LEFT_NODE].SetPrevious(priorType, prior);
    edgeNodes[RIGHT_NODE].SetPrevious(LEFT_NODE, this);
    edgeNodes[RIGHT_NODE].SetNext(LEFT_NODE, other);
    prior->GetNode(priorType)->SetNext(LEFT_NODE, this);
    otherLeft.SetPrevious(RIGHT_NODE, this);
}

void LocationThing::UnlinkNode(int type) {
    ExtentNode& node = edgeNodes[type];
    ExtentNode* before = GetPreviousNode(type);
    ExtentNode* after = GetNextNode(type);
    before->SetNext(node.GetNextNodeType(), node.GetNextObject());
    after->SetPrevious(node.GetPreviousNodeType(), node.GetPreviousObject());
}

// ---- Region membership. ----

void LocationThing::MoveToSpaceRegion(int newRegion, LocationThing* nearbyObject) {
    PlayerUniverse& universe = TheCurrentUniverse();
    universe.GetSpaceRegion(GetSpaceRegionId()).RemoveObject(this);
    SpaceRegion& region = universe.GetSpaceRegion(newRegion);
    if (nearbyObject) region.AddObjectNear(this, nearbyObject);
    else region.AddObject(this);
    ASSERT(TheCurrentUniverse().SoundManager().UpdateObjIdRegion(GetId()));
}

// ---- Controllers. ----

namespace {
AbstractController* AsDecorator(BaseController* controller) {
    auto* decorator = dynamic_cast<AbstractController*>(controller);
    ASSERT_MSG(decorator, "a controller of a located thing's chain decorates the one below");
    return decorator;
}
} // namespace

PhysicalController* LocationThing::GetPhysicalController() const {
    BaseController* top = GetMyController();
    ASSERT(!GetMyController() || dynamic_cast<PhysicalController*>(GetMyController()));
    return static_cast<PhysicalController*>(top);
}

void LocationThing::AddController(BaseController* controller) {
    AsDecorator(controller)->SetInnerController(GetPhysicalController());
    SetBaseController(controller);
}

void LocationThing::DeleteController() {
    AbstractController* top = AsDecorator(GetMyController());
    SetBaseController(top->GetInnerController());
    top->SetInnerController(nullptr);
    delete top;
}

bool LocationThing::RemoveController(BaseController* controller) {
    AbstractController* above = nullptr;
    for (BaseController* cur = GetMyController(); cur; cur = AsDecorator(cur)->GetInnerController()) {
        if (cur != controller) {
            above = AsDecorator(cur);
            continue;
        }
        BaseController* inner = AsDecorator(cur)->GetInnerController();
        if (above) above->SetInnerController(inner);
        else SetBaseController(inner);
        if (GetMyController()) GetMyController()->Enable();
        AsDecorator(cur)->SetInnerController(nullptr);
        delete cur;
        return true;
    }
    return false;
}

void LocationThing::ReceiveGameEvent(GameEvent* event, const ObjId& senderId) {
    if (GetMyController()) GetMyController()->HandleGameEvent(event, senderId);
}

bool LocationThing::IsHumanControlled() const {
    for (BaseController* cur = GetMyController(); cur; cur = AsDecorator(cur)->GetInnerController())
        if (cur->IsHuman()) return true;
    return false;
}

// ---- Life. ----

void LocationThing::Destroy() {
    if (!IsAlive()) return;
    ClearAlive();
    const DestroyObjectInfo info(GetId());
    TheMessenger().SendAction(ObjectDatabase::CreateAction(DESTROY_OBJECT_ACTION_TYPE, info));
}
