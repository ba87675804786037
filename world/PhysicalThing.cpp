/*
 * Gives a thing in the universe its physical side: scale, damage points and sections, an optional
 * weapon set, targeting data and a chain of components. ApplyDefinition sets the points and
 * sections from the type's definition, and ApplyHit wears them down until it calls Kill. The thing
 * owns its first component and reaches the chain through it, so calls such as Sample, Update and
 * SetScale are handed to that one. Write and the buffer constructor share one binary layout and
 * must change together. For a frame, WriteUpdate puts out a header, then WriteState reserves a
 * zeroed record, fills it and lets the components add theirs.
 */
#include "world/PhysicalThing.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <memory>

#include "foundation/AssertAs.h"
#include "foundation/Constants.h"
#include "foundation/DataBuffer.h"
#include "foundation/StringDatabase.h"
#include "foundation/Trace.h"
#include "objects/WeaponInfo.h"
#include "objects/controllers/PhysicalController.h"
#include "sim/CollisionModel.h"
#include "sim/CombatTally.h"
#include "objects/controllers/BaseController.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/InitialState.h"
#include "world/MoveableThing.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"
#include "world/PhysicalDefinition.h"

namespace {
// The model variants of an exact type that the tag table has room for.
constexpr uint32_t TAGS_PER_EXACT_TYPE = 200;
// The string table of the section names.
constexpr unsigned SECTION_NAMES_TABLE = 2;
// The end of the component chain and of the pending update objects.
constexpr uint32_t END_MARK = 0xFFFFFFFF;
// The fire numbers its frame records by its id, the others by component.
constexpr int FIRE_EXACT_TYPE = 136;
// The signal strengths the frame record has room for, one byte each.
constexpr int SIGNAL_BANDS = 32;

// The definition of a type whose things carry a weapon set; null for others.
const PhysicalDefinition* ArmedDefinition(int exactType) {
    // The cast gives null both for a missing definition and for one that is not physical, so such
    // types count as unarmed.
    const auto* def = dynamic_cast<const PhysicalDefinition*>(ObjectDatabase::FindObjectDefinition(exactType));
    return def && def->hasWeapons ? def : nullptr;
}

// The controller remembers who hit its thing last, once it can.
template <class Controller>
void RecordAttacker(Controller* controller, const ObjId& attackerId) {
    // Decided at compile time: for a controller class without SetLastAttacker the call is dropped
    // and the function does nothing. It has to be a template, since outside one the untaken branch
    // would still have to compile.
    if constexpr (requires { controller->SetLastAttacker(attackerId); })
        controller->SetLastAttacker(attackerId);
}
} // namespace

PhysicalThing::PhysicalThing(int classType)
    : LocationThing(classType), scale(0), firstComponent(nullptr), damagePoints(0), transitValue(0), physicalTag(0),
      physicalFlag(0), targetId(nullId), reportedId(nullId) {}

// Damage points stay 0 here; ApplyDefinition fills them. The base constructor must run first,
// because the exact type it sets decides below whether the thing gets a weapon set.
PhysicalThing::PhysicalThing(int classType, const PhysicalInitialState* state)
    : LocationThing(classType, state), scale(state->scale), firstComponent(nullptr), damagePoints(0),
      transitValue(0), physicalTag(state->physicalTag), physicalFlag(state->physicalFlag), targetId(nullId),
      reportedId(nullId) {
    ASSERT_AS(scale > 0.0, "scale > 0.0");
    if (const PhysicalDefinition* def = ArmedDefinition(GetExactType()))
        weapons = new WeaponInfo(def->weaponMounts, this);
}

// The component and the weapon set are owned, so the copy gets its own of both; sharing them would
// delete them twice. The reported id starts as null and is not taken over. The parent of the
// cloned component is not set here; SetComponentParents does that.
PhysicalThing::PhysicalThing(const PhysicalThing& other)
    : LocationThing(other), scale(other.scale), firstComponent(nullptr), damagePoints(other.damagePoints),
      transitValue(other.transitValue), physicalTag(other.physicalTag), physicalFlag(other.physicalFlag),
      damageSections(other.damageSections), dockData(other.dockData), navigationData(other.navigationData),
      targetingData(other.targetingData), targetId(other.targetId), reportedId(nullId),
      weapons(other.weapons ? new WeaponInfo(*other.weapons) : nullptr),
      pendingUpdates(other.pendingUpdates) {
    if (other.firstComponent) {
        AbstractThing* component = other.firstComponent->Clone();
        // Clone returns the general base type, so the assert confirms the real type before the
        // unchecked static_cast relies on it.
        ASSERT_AS(dynamic_cast<MoveableThing*>(component), "dynamic_cast<MoveableThing*>(component)");
        firstComponent = static_cast<MoveableThing*>(component);
    }
}

// The physical part: scale, damage points, transit value, tag, discard
// flag, the damage sections, then the first component's record or the end
// mark, the pending update objects' records and the end mark.
PhysicalThing::PhysicalThing(DataBuffer* buffer)
    : LocationThing(buffer), firstComponent(nullptr), targetId(nullId), reportedId(nullId) {
    ASSERT_AS(buffer, "buffer");
    buffer->Read(scale);
    buffer->Read(damagePoints);
    buffer->Read(transitValue);
    buffer->Read(physicalTag);
    buffer->Read(physicalFlag);
    // Held until the record is read whole, so that a refused rest of it
    // does not leak the set.
    std::unique_ptr<WeaponInfo> readWeapons;
    // The record has no mark that says whether a weapon set follows. The definition decides, so it
    // must agree with the weapons pointer that Write went by, or the fields after it are read from
    // the wrong place.
    if (ArmedDefinition(GetExactType()))
        readWeapons = std::make_unique<WeaponInfo>(this, buffer);
    uint32_t numSections = 0;
    buffer->Read(numSections);
    // Each section is one item of the record: a count beyond what is left
    // of the buffer is refused before anything is made for it.
    ASSERT_AS(uint64_t(numSections) * 16 <= buffer->StoredDataSize() - buffer->DataRead(),
              "numValidDamageSections fits the record");
    // The product in the check above is taken in 64 bits on purpose: a count of 0x10000000 times
    // 16 would wrap to 0 in 32 bits and pass. Three sections need 48 bytes still unread.
    damageSections.resize(numSections);
    for (DamageSectionRecord& section : damageSections) {
        // An item is 16 bytes: the value in bytes 0 to 7, the section type in 8 to 11, and 4 bytes
        // of filler that are skipped here.
        unsigned char bytes[16];
        std::memcpy(bytes, buffer->ReadData(sizeof bytes), sizeof bytes);
        std::memcpy(&section.value, bytes, 8);
        std::memcpy(&section.sectionType, bytes + 8, 4);
    }
    // Peek leaves the word in the buffer, because if it is not the end mark it is already the
    // start of the component's record. The mark itself must then be read to move past it.
    if (buffer->Peek<uint32_t>() == END_MARK) {
        uint32_t endMark = 0;
        buffer->Read(endMark);
    } else {
        firstComponent = ObjectDatabase::ReadMoveableInstance(buffer);
    }
    // The end mark is passed in so that the reader knows where the list stops. It stays in the
    // buffer and is taken by the read that follows.
    pendingUpdates.Read(buffer, END_MARK);
    uint32_t endMark = 0;
    buffer->Read(endMark);
    // The raw pointer takes over the set as the last step; from here on the destructor frees it.
    weapons = readWeapons.release();
}

PhysicalThing::~PhysicalThing() {
    delete firstComponent;
    delete weapons;
}

// Mirrors the buffer constructor field by field. The record carries no field names or sizes, so a
// change of order or width here needs the same change there.
void PhysicalThing::Write(DataBuffer* buffer) const {
    ASSERT_AS(buffer, "buffer");
    LocationThing::Write(buffer);
    buffer->WriteData(&scale, sizeof scale);
    buffer->WriteData(&damagePoints, sizeof damagePoints);
    buffer->WriteData(&transitValue, sizeof transitValue);
    buffer->Write(physicalTag, 4);
    buffer->WriteChar(char(physicalFlag), 1);
    if (weapons) weapons->Write(buffer);
    const uint32_t numSections = uint32_t(damageSections.size());
    buffer->Write(numSections, 4);
    for (const DamageSectionRecord& section : damageSections) {
        // Zeroed first so that the 4 filler bytes at the end hold fixed values and not whatever
        // was on the stack.
        unsigned char bytes[16] = {};
        std::memcpy(bytes, &section.value, 8);
        std::memcpy(bytes + 8, &section.sectionType, 4);
        buffer->WriteData(bytes, sizeof bytes);
    }
    // The end mark stands in for a missing component, so the reader finds one or the other at this
    // place. Just the first component is written from here; what follows it in the chain is left
    // to that component.
    if (firstComponent) firstComponent->Write(buffer);
    else buffer->Write(END_MARK, 4);
    pendingUpdates.Write(buffer);
    buffer->Write(END_MARK, 4);
}

// Only the physical part of the state is filled.
void PhysicalThing::GetInitialState(InitialState* state) const {
    // A state of another kind gives null and stops at the assert.
    auto* physical = dynamic_cast<PhysicalInitialState*>(state);
    ASSERT(physical);
    physical->scale = scale;
    physical->physicalTag = physicalTag;
    physical->physicalValue = damagePoints;
}

// Flag 14 holds back the thing's own sampling and its weapons, but not its components, which are
// sampled before the test.
void PhysicalThing::Sample() {
    if (firstComponent) firstComponent->Sample();
    if (TestFlag14()) return;
    if (weapons) weapons->Update(*this);
    LocationThing::Sample();
}

// Events, directives and reports go straight to the controller. A thing without one drops them
// silently.
void PhysicalThing::ReceiveGameEvent(GameEvent* event, const ObjId& senderId) {
    if (GetMyController()) GetMyController()->HandleGameEvent(event, senderId);
}

void PhysicalThing::ReceiveDirective(Directive* directive) {
    if (GetMyController()) GetMyController()->ReceiveDirective(directive);
}

void PhysicalThing::ReceiveReport(Report* report) {
    if (GetMyController()) GetMyController()->ReceiveReport(report);
}

// Pending updates run first, so the components and the base update already see what they changed.
void PhysicalThing::Update() {
    pendingUpdates.Run(*this);
    if (firstComponent) firstComponent->Update();
    LocationThing::Update();
}

// The components' composed world transforms go too: one program's reader
// (its sound, its screen) may have composed one since the last pass, before
// its parent was moved outside the motion (a jump, a dock), and this pass must
// read where the component is now, as the programs that did not read it do.
void PhysicalThing::ForgetInverseTransforms() {
    LocationThing::ForgetInverseTransforms();
    // Walks the siblings itself, unlike Sample or Update, which call the first component alone.
    for (MoveableThing* component = firstComponent; component; component = component->GetNextComponent()) {
        component->ForgetComposedTransform();
        component->ForgetInverseTransforms();
    }
}

// The target is stored as an id and looked up in the current universe on each call, so no pointer
// is kept that could outlive the target.
bool PhysicalThing::GetCurrentTargetObject(LocationThing** target) {
    return TheCurrentUniverse().GetPointer(targetingData.currentTarget, target);
}

void PhysicalThing::Destroy() {
    if (firstComponent) firstComponent->Destroy();
    LocationThing::Destroy();
}

// Climbs until a thing has no parent; a thing without a parent is its own root. The parent links
// must not form a ring, or the loop would not end.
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

// Links the chain to this thing and then checks the result at once. Without components there is
// nothing to link.
void PhysicalThing::SetComponentParents() {
    if (!firstComponent) return;
    firstComponent->SetParentChain(this);
    firstComponent->CheckParentChain(this);
}

void PhysicalThing::CheckComponentParents() {
    if (firstComponent) firstComponent->CheckParentChain(this);
}

// The thing's own test comes first, and a hit there ends the search: the components are not tried
// for a closer one.
bool PhysicalThing::TestSegment(LocationThing* other, CollisionInfo& record) {
    if (LocationThing::TestSegment(other, record)) return true;
    return firstComponent && firstComponent->TestSegment(other, record);
}

// Unlinks a component without deleting it. No pointer is handed back, so the caller must already
// hold one to keep or delete the component. An id that is not the first component's is passed on
// to the chain.
bool PhysicalThing::RemoveComponent(const ObjId& id) {
    if (!firstComponent) return false;
    if (firstComponent->GetId() != id) return firstComponent->RemoveComponent(id);
    MoveableThing* removed = firstComponent;
    // The follower must be taken before the link to the parent is cut, or the rest of the chain
    // would be lost. With A, B and C in the chain, removing A leaves B as the first.
    firstComponent = removed->TakeNextComponent();
    removed->AttachToParent(nullptr);
    return true;
}

bool PhysicalThing::DestroyComponent(const ObjId& id) {
    if (!firstComponent) return false;
    if (firstComponent->GetId() != id) return firstComponent->DestroyComponent(id);
    // The pointer is saved because RemoveComponent replaces firstComponent. Unlinking before the
    // delete keeps the remaining siblings attached to this thing.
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

// The components take the same absolute scale, not one multiplied by their old scale.
void PhysicalThing::SetScale(double newScale) {
    scale = newScale;
    if (firstComponent) firstComponent->SetScale(newScale);
}

// ---- Weapons. ----

void PhysicalThing::SetPrimaryFiring(bool firing) {
    // The weapon calls from here on do nothing for an unarmed thing, so callers need not ask
    // first.
    if (weapons) weapons->FirePrimary(firing, *this);
}

void PhysicalThing::SetSecondaryFiring(bool firing) {
    if (weapons) weapons->FireSecondary(firing, *this);
}

void PhysicalThing::NextPrimaryWeapon() {
    if (weapons) weapons->NextPrimary();
}

void PhysicalThing::PreviousPrimaryWeapon() {
    if (weapons) weapons->PreviousPrimary();
}

void PhysicalThing::NextSecondaryWeapon() {
    if (weapons) weapons->NextSecondary();
}

void PhysicalThing::PreviousSecondaryWeapon() {
    if (weapons) weapons->PreviousSecondary();
}

// An unarmed thing reports 0.0, which a caller cannot tell from a weapon without charge.
double PhysicalThing::GetPrimaryCharge() const { return weapons ? weapons->GetPrimaryCharge() : 0.0; }

double PhysicalThing::GetSecondaryCharge() const { return weapons ? weapons->GetSecondaryCharge() : 0.0; }

// ---- Definition and damage. ----

const PhysicalDefinition* PhysicalThing::GetPhysicalDefinition() const {
    // Null when the type's definition is not a physical one; ApplyDefinition and ApplyHit assert
    // against that.
    return dynamic_cast<const PhysicalDefinition*>(ObjectDatabase::GetObjectDefinition(GetExactType()));
}

// Puts the thing back to full points and rebuilds the sections from nothing, so calling it on a
// damaged thing wipes out the damage.
void PhysicalThing::ApplyDefinition() {
    const PhysicalDefinition* def = GetPhysicalDefinition();
    ASSERT_AS(def, "GetPhysicalDefinition()");
    damagePoints = def->damagePoints;
    damageSections.clear();
    // Sections need both the definition flag and a collision model to take them from. Without them
    // the list stays empty, and ApplyHit takes the full damage off the thing's points.
    if (GetDefinitionFlag82() && def->GetModelFlag()) {
        const CollisionModel* model = ObjectDatabase::GetCollisionModel(GetExactType());
        const unsigned numValidDamageSections = unsigned(model->GetDamageableSectionCount());
        damageSections.resize(numValidDamageSections);
        unsigned x = 0;
        // Going through the types in rising order leaves the sections sorted by type, with one
        // entry for each type the model has. The assert stops a model that has more types than its
        // count from writing past the end.
        for (int t = 0; t < NUMBER_OF_DAMAGEABLE_SECTION_TYPES; ++t) {
            if (!model->HasSectionType(t)) continue;
            ASSERT_AS(x < numValidDamageSections, "x < numValidDamageSections");
            damageSections[x].sectionType = t;
            // A section gets half of its weighted share of the points. With 1000 points, type 10
            // has the factor 0.9 and starts at 1000 * 0.9 * 0.5 = 450.
            damageSections[x].value = GetDamageSectionFactor(t) * def->damagePoints * 0.5;
            ++x;
        }
    }
    LocationThing::ApplyDefinition();
}

double PhysicalThing::GetDamageSectionFactor(int sectionType) const {
    struct Band {
        int last;
        double factor;
    };
    // Each band ends at its last type, inclusive, and starts after the band before it, so the
    // table must stay in rising order. Type 16 is past 15 and falls in the band up to 20, giving
    // 0.3; type 122 is past the last band and gives 0.
    static constexpr Band bands[] = {{0, 0.5},    {15, 0.9},  {20, 0.3},  {30, 0.8},  {45, 0.4},  {55, 0.1},
                                     {60, 1.0},   {80, 0.95}, {100, 0.8}, {119, 0.7}, {120, 0.6}, {121, 0.8}};
    // Negative types need their own test, as they would otherwise match the first band and get
    // 0.5.
    if (sectionType < 0) return 0.0;
    for (const Band& band : bands)
        if (sectionType <= band.last) return band.factor;
    return 0.0;
}

// A type outside the table gives an empty name and not null, so the result can go straight into a
// %s. The sign is tested before the cast, which would turn a negative type into a huge index.
const char* PhysicalThing::SectionTypeName(int sectionType) {
    if (sectionType < 0 || unsigned(sectionType) >= StringDatabase::GetTableSize(SECTION_NAMES_TABLE)) return "";
    return StringDatabase::GetString(SECTION_NAMES_TABLE, unsigned(sectionType));
}

// Takes one hit: notes the attacker, lowers the points, tells the tallies and kills the thing if
// it is finished. The player number is not used here beyond being passed on to the root.
void PhysicalThing::ApplyHit(const ObjId& attackerId, float damage, unsigned char playerNumber, int sectionType) {
    PhysicalThing* root = GetRootObject();
    // The attacker is noted on the root's controller before the hit is passed on or counted, so a
    // hit on a component is known to the whole object.
    if (PhysicalController* controller = root->GetPhysicalController()) RecordAttacker(controller, attackerId);
    const PhysicalDefinition* def = GetPhysicalDefinition();
    ASSERT_AS(def, "GetPhysicalDefinition()");
    // The test against this stops the recursion: the root is its own root, so it takes the hit
    // itself even if its definition has the flag set. The section type is then matched against the
    // root's sections, not this component's.
    if (def->passHitsToRoot && root != this) {
        root->ApplyHit(attackerId, damage, playerNumber, sectionType);
        return;
    }
    Trace(TRACE_SIM, "HIT DETECTED TO %s\n", SectionTypeName(sectionType));
    auto section = std::find_if(damageSections.begin(), damageSections.end(),
                                [sectionType](const DamageSectionRecord& s) { return s.sectionType == sectionType; });
    if (section != damageSections.end()) {
        // The section loses the full damage, the thing just the weighted part. A hit of 40 on type
        // 10 takes 40 from the section and 40 * 0.9 = 36 from the thing. Section values may fall
        // below zero.
        const double factor = GetDamageSectionFactor(sectionType);
        section->value -= double(damage);
        damagePoints -= double(damage) * factor;
        TraceHit(sectionType, damagePoints);
    } else {
        // A hit on no known section is not weighted, so the same 40 takes all 40 points.
        damagePoints -= double(damage);
    }
    // With flag 2 set the points still fall, but the hit neither counts as a kill nor calls Kill.
    const bool finished = damagePoints <= 0.0 && !TestFlag2();
    // Both tallies get the same verdict, and get it before Kill acts on the thing.
    CombatTally::NoteHit(attackerId, finished);
    CombatTally::NoteHitOn(GetId(), attackerId, finished);
    if (finished) Kill(int(attackerId.Word()));
}

void PhysicalThing::TraceHit(int sectionType, double pointsLeft) {
    // The points are those of the whole thing, not of the section, and the limit is a fixed 100,
    // whatever the type's full points are.
    Trace(TRACE_SIM, pointsLeft < 100.0 ? "CRITICAL HIT REGISTERED TO %s\n" : "HIT REGISTERED TO %s\n",
          SectionTypeName(sectionType));
}

// Returns an index into damageSections, not a section type, or -1 when there are none. The strict
// comparison keeps the first of equals: values 30, 10, 10 give index 1.
int PhysicalThing::GetWeakestDamageSection() const {
    int weakest = -1;
    double least = FLT_MAX;
    for (size_t i = 0; i < damageSections.size(); ++i) {
        if (damageSections[i].value < least) {
            least = damageSections[i].value;
            weakest = int(i);
        }
    }
    return weakest;
}

// ---- Components and tags. ----

void PhysicalThing::AddComponent(MoveableThing* component) {
    // The thing takes ownership of the component, and one that discards components deletes it at
    // once, so the caller must not use the pointer afterwards. Deleting null does nothing, which
    // is why the null test can come second.
    if (DiscardsComponents()) {
        delete component;
        return;
    }
    if (component == nullptr) return;
    if (!firstComponent) {
        firstComponent = component;
        component->AttachToParent(this);
        return;
    }
    // New components go to the end, which keeps the chain in the order of the calls. This path
    // does not call AttachToParent; the component is handed to the last sibling.
    MoveableThing* last = firstComponent;
    while (last->GetNextComponent()) last = last->GetNextComponent();
    last->SetNextComponent(component);
}

// The caller's table needs NUMBER_OF_EXACT_TYPES rows of 200 bytes. Type 3 with tag 7 marks byte 3
// * 200 + 7 = 607. The components mark the same table.
void PhysicalThing::PropagateTag(unsigned char* tags) {
    ASSERT_AS(GetExactType() != INVALID_EXACT_TYPE, "GetExactType() != INVALID_EXACT_TYPE");
    // The tag indexes a row of 200 model variants: one outside it marks nothing.
    if (GetExactType() >= 0 && GetExactType() < NUMBER_OF_EXACT_TYPES && physicalTag < TAGS_PER_EXACT_TYPE)
        tags[GetExactType() * TAGS_PER_EXACT_TYPE + physicalTag] = 1;
    if (firstComponent) firstComponent->PropagateTag(tags);
}

// ---- Frame output. ----

void PhysicalThing::WriteUpdate(DataBuffer* buffer) {
    const ObjectHeader header{GetId().Word(), GetRaceType()};
    buffer->WriteData(&header, sizeof header);
    WriteState(buffer);
}

// The record is filled before the components write, while it is still the newest piece of the
// buffer.
void PhysicalThing::WriteState(DataBuffer* buffer) {
    unsigned char* record = WriteExtraData(buffer);
    UpdateRenderData(record);
    if (firstComponent) firstComponent->WriteState(buffer);
}

unsigned char* PhysicalThing::WriteExtraData(DataBuffer* buffer) {
    return WriteRenderRecord(buffer, PHYSICAL_RENDERCOMPONENT_TYPE, RenderComponentData::SIZE);
}

// The type goes out twice, as a word ahead of the record and again inside it, so the output grows
// by size + 4 bytes. Zeroing gives a defined value to the fields that are not filled later. A
// record meant for UpdateRenderData needs a size that covers its offsets.
unsigned char* PhysicalThing::WriteRenderRecord(DataBuffer* buffer, int32_t type, unsigned size) {
    buffer->Write(type, 4);
    auto* record = static_cast<unsigned char*>(buffer->AllocateWrite(size));
    std::memset(record, 0, size);
    std::memcpy(record + RenderComponentData::OFFSET_TYPE, &type, 4);
    return record;
}

namespace {
template <class T>
void Put(unsigned char* record, unsigned offset, T value) {
    // A byte copy works at any offset, aligned or not. The width written is that of T, so the
    // casts at the calls fix the field sizes and must not be dropped lightly.
    std::memcpy(record + offset, &value, sizeof value);
}
void PutVector(unsigned char* record, unsigned offset, const Vector3d<double>& v) {
    // Going through a plain array gives exactly 24 bytes, however Vector3d is laid out.
    const double xyz[3] = {v.x, v.y, v.z};
    std::memcpy(record + offset, xyz, sizeof xyz);
}
} // namespace

void PhysicalThing::UpdateRenderData(unsigned char* record) {
    using R = RenderComponentData;
    const uint32_t objectNumber = GetExactType() == FIRE_EXACT_TYPE ? uint32_t(GetId().Value()) : GetId().ComponentId();
    Put(record, R::OFFSET_OBJECT_NUMBER, objectNumber);
    const QevDoubleMatrix& transform = GetFrameTransform();
    // Four rows of three doubles, 24 bytes apart: row 2 starts 48 bytes in, and the transform
    // takes 96 bytes in all.
    for (int row = 0; row < 4; ++row)
        PutVector(record, R::OFFSET_TRANSFORM + 24 * row, transform.Row(row));
    Put(record, R::OFFSET_ROTATION_COUNT, transform.RotationCount());
    Put(record, R::OFFSET_EXACT_TYPE, int32_t(GetExactType()));
    Put(record, R::OFFSET_ZERO, uint8_t(0));
    Put(record, R::OFFSET_HAS_COMPONENTS, uint8_t(firstComponent ? 1 : 0));
    Put(record, R::OFFSET_SPEED, float(GetSpeed()));
    PutVector(record, R::OFFSET_ROTATION_RATES, GetRotationRates());
    Put(record, R::OFFSET_LINKED_REGION, int32_t(GetLinkedRegion()));
    const JetState jets = GetJetBehaviour();
    Put(record, R::OFFSET_JET_BEHAVIOUR, int32_t(jets.first));
    Put(record, R::OFFSET_JET_BEHAVIOUR + 4, int32_t(jets.second));
    PutVector(record, R::OFFSET_LINEAR_VELOCITY, GetLinearVelocity());
    PutVector(record, R::OFFSET_LINEAR_ACCELERATION, GetLinearAcceleration());
    PutVector(record, R::OFFSET_ANGULAR_VELOCITY, GetAngularVelocity());
    PutVector(record, R::OFFSET_ANGULAR_ACCELERATION, GetAngularAcceleration());
    Put(record, R::OFFSET_RADIUS, GetRadius());
    Put(record, R::OFFSET_TRANSIT, double(transitValue));
    Put(record, R::OFFSET_FLAG_4, uint8_t(TestFlag4() ? 1 : 0));
    Put(record, R::OFFSET_PHYSICAL_TAG, physicalTag);
    uint32_t bits = 0;
    if (TestFlag(LOCATION_TARGETED)) bits |= R::STATE_FLAG_5;
    if (TestFlag(LOCATION_SELECTED)) bits |= R::STATE_SELECTED;
    if (TestFlag(LOCATION_FLAG_7)) bits |= R::STATE_FLAG_7;
    if (TestFlag(LOCATION_FLAG_10)) bits |= R::STATE_FLAG_10;
    Put(record, R::OFFSET_STATE_BITS, bits);
    // The renderer runs in this process: the word says whether there is
    // extra data, which it asks the thing for.
    Put(record, R::OFFSET_EXTRA_DATA, uint32_t(GetExtraData() ? 1 : 0));
    // Without flag 11 the source is not asked, and the signal bytes keep the zeros from
    // WriteRenderRecord.
    uint8_t isSignalSource = 0;
    if (TestFlag11()) {
        int strengths[SIGNAL_BANDS] = {};
        isSignalSource = IsSignalSource(strengths) ? 1 : 0;
        // The strengths are copied even when the answer was no. One byte is kept of each, so a
        // strength has to lie in 0 to 255 to arrive unchanged.
        for (int band = 0; band < SIGNAL_BANDS; ++band)
            record[R::OFFSET_SIGNAL_DATA + band] = static_cast<unsigned char>(strengths[band]);
    }
    Put(record, R::OFFSET_IS_SIGNAL_SOURCE, isSignalSource);
}
