/*
 * Keeps the chunks of a broken thing together as one moving object and breaks it into smaller
 * groups or single chunks. A breaking thing reaches MakeContainer, installed at start-up, which
 * makes a container and breaks it at once. A rule from the broken type's definition says which
 * chunks a container holds and into which sets they part: two or more become a new container with
 * its own rule, a single one goes off alone. The new containers wait for their cycle, then break
 * through Sample, Kill and BlowApart. Pieces set free take their ids from the ContainerIds passed
 * down.
 */
#include "objects/ContainerObject.h"

#include <algorithm>
#include <cmath>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "objects/FallApartChunk.h"
#include "sim/Multiverse.h"
#include "sim/ObjectActions.h"
#include "sim/PlayerUniverse.h"
#include "world/FallApartPlan.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalDefinition.h"

namespace {

ContainerObject containerPrototype(CONTAINER_OBJECT_CLASS);
ContainerObjectDefinition containerDefinition(CONTAINER_OBJECT_EXACT_TYPE, CONTAINER_OBJECT_DEFINITION_ID);

// Null both for a type without a definition and for a definition that is not physical. The reading
// constructor turns that into a DataBufferError; the other callers assert.
const PhysicalDefinition* BrokenDefinition(int32_t type) {
    return dynamic_cast<const PhysicalDefinition*>(ObjectDatabase::GetObjectDefinition(type));
}

// The container of a thing that has just broken: made where the thing was,
// and broken at once by the rule the thing chose.
void MakeContainer(const ContainerSetup& setup, ContainerIds& ids) {
    ContainerObjectInitialState state;
    state.exactType = setup.exactType;
    state.objectId = setup.id;
    state.sourceType = setup.brokenExactType;
    state.ruleToFollow = setup.rule;
    // Stops at the shorter of the two limits, so a setup with more chunks than MAX_PIECES cannot
    // write past the offsets.
    for (int i = 0; i < setup.numChunks && i < ContainerObjectInitialState::MAX_PIECES; ++i)
        state.offset[i] = setup.chunkOffsets[i];
    state.transform = setup.transform;
    state.spaceRegionId = setup.spaceRegionId;
    state.scale = setup.scale;
    state.velocity = setup.linearVelocity;
    state.angularVelocity = setup.angularVelocity;
    AbstractThing* made = ObjectDatabase::CreateClassInstance(CONTAINER_OBJECT_CLASS, &state);
    ASSERT_AS(dynamic_cast<ContainerObject*>(made), "dynamic_cast<ContainerObject*>(container)");
    // The chunks must already be attached, since the break looks them up as components. The -1
    // stands where a damaged chunk's index would go, and ContainerObject does not use it.
    static_cast<ContainerObject*>(made)->BlowApart(-1, ids);
}

// The comma expression runs the call while this constant is initialised and then yields true; the
// constant exists only to give the call a place at start-up.
const bool containerMakerInstalled = (PhysicalThing::SetContainerMaker(&MakeContainer), true);

Vector3d<double> Abs(const Vector3d<double>& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
// Max and Min work axis by axis, so a result can mix its arguments: Max of (1, 5, 0) and (3, 2, 0)
// is (3, 5, 0).
Vector3d<double> Max(const Vector3d<double>& a, const Vector3d<double>& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}
Vector3d<double> Min(const Vector3d<double>& a, const Vector3d<double>& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

} // namespace

void ContainerObjectDefinition::Prepare() {
    // Set before the base class prepares, so that its Prepare already sees a definition that falls
    // apart.
    fallsApart = true;
    MoveableDefinition::Prepare();
}

ContainerObject::ContainerObject(int classType)
    : MoveableThing(classType), sourceType(-1), ruleToFollow(-1), breakApartCycle(0), pieces{}, pieceIds{} {}

// The delay counts from the cycle of making. Sample tests for a cycle greater than the sum, so a
// container made in cycle 100 with a delay of 5 ends in the first Sample from cycle 106 on.
ContainerObject::ContainerObject(const ContainerObjectInitialState* state)
    : MoveableThing(INVALID_CLASS_TYPE, state), sourceType(state->sourceType), ruleToFollow(state->ruleToFollow),
      breakApartCycle(uint32_t(TheCurrentUniverse().GameCycle() + state->breakDelay)), pieces{}, pieceIds{} {}

// The fields come in the order Write puts them, with a byte and an id for every slot, held or not.
// The signed numbers travel as unsigned words: -1 goes out as 0xFFFFFFFF and is turned back by the
// cast.
ContainerObject::ContainerObject(DataBuffer* buffer) : MoveableThing(buffer) {
    uint32_t word = 0;
    buffer->Read(word);
    sourceType = int32_t(word);
    buffer->Read(word);
    ruleToFollow = int32_t(word);
    buffer->Read(breakApartCycle);
    for (int i = 0; i < MAX_PIECES; ++i) {
        uint8_t held = 0;
        buffer->Read(held);
        pieces[i] = held != 0;
        buffer->Read(pieceIds[i]);
    }
    const PhysicalDefinition* def = BrokenDefinition(sourceType);
    // A negative rule is let through, since a container may exist without one; Rule then returns
    // null and the container cannot break. A rule past the end would index outside the
    // definition's rules, so it is refused here.
    if (def == nullptr || def->GetNumFallApartChunks() == 0 || ruleToFollow >= int(def->GetNumFallApartRules()))
        throw DataBufferError("a container's record names no broken type with chunks and that rule");
}

void ContainerObject::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    MoveableThing::Write(buffer);
    buffer->Write(uint32_t(sourceType), 4);
    buffer->Write(uint32_t(ruleToFollow), 4);
    buffer->Write(breakApartCycle, 4);
    for (int i = 0; i < MAX_PIECES; ++i) {
        buffer->WriteChar(pieces[i] ? 1 : 0, 1);
        buffer->Write(pieceIds[i], 4);
    }
}

// A container cannot describe itself as an initial state; asking for one is a caller's mistake and
// fails the assertion.
void ContainerObject::GetInitialState(InitialState* /*state*/) const { ASSERT_AS(false, "false"); }

const PhysicalDefinition& ContainerObject::SourceDefinition() const {
    const PhysicalDefinition* def = BrokenDefinition(sourceType);
    ASSERT_AS(def, "dynamic_cast<const PhysicalDefinition*>(physDef)");
    return *def;
}

// Null for a rule below zero or past the end, so that CanBreakApart can answer false without
// asserting.
const FallApartRule* ContainerObject::Rule() const {
    const PhysicalDefinition& def = SourceDefinition();
    if (ruleToFollow < 0 || ruleToFollow >= int(def.GetNumFallApartRules())) return nullptr;
    return &def.fallApartRules[size_t(ruleToFollow)];
}

int ContainerObject::CountPieces() const { return int(std::count(std::begin(pieces), std::end(pieces), true)); }

// Fills the container from its rule: slot i is the chunk number in the broken type's definition,
// and it is held exactly when the rule's ifHas[i] is set. With ifHas set for 0, 2 and 5, three
// chunks are made and take the next three component ids in that order. Without a rule the
// container stays empty.
AbstractThing* ContainerObject::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const ContainerObjectInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const ContainerObjectInitialState*>(info)");
    auto* newObj = new ContainerObject(state);
    // The chunks are numbered from the container's id, alike in every universe.
    ObjectArray::SetBaseComponentId(newObj->GetId());
    const PhysicalDefinition* origPhysDef = BrokenDefinition(newObj->sourceType);
    ASSERT_AS(origPhysDef, "dynamic_cast<const PhysicalDefinition*>(originalDef)");
    ASSERT_AS(origPhysDef->GetNumFallApartChunks() > 0, "origPhysDef->fallApartChunks");
    ASSERT_AS(newObj->ruleToFollow < int(origPhysDef->GetNumFallApartRules()),
              "newObj->m_ruleToFollow < (int)origPhysDef->numFallApartRules");
    if (newObj->ruleToFollow < 0) {
        Trace(TRACE_SIM, "No Rule?");
    } else {
        const FallApartRule& rule = origPhysDef->fallApartRules[size_t(newObj->ruleToFollow)];
        for (int i = 0; i < MAX_PIECES; ++i) {
            if (!rule.ifHas[i]) continue;
            ASSERT_AS(unsigned(i) < origPhysDef->GetNumFallApartChunks(), "i < origPhysDef->numFallApartChunks");
            newObj->pieces[i] = true;
            // Ids must be drawn in slot order and only for held chunks, otherwise the numbering
            // would differ between universes. The id is kept because FindPiece looks the chunk up
            // by it.
            newObj->pieceIds[i] = ObjectArray::NextComponentId();
            FallApartChunkInitialState chunkState;
            chunkState.exactType = FALL_APART_CHUNK_EXACT_TYPE;
            chunkState.sourceType = newObj->sourceType;
            chunkState.chunkIndex = i;
            chunkState.objectId = newObj->pieceIds[i];
            chunkState.localTransform.SetTranslation(state->offset[i]);
            chunkState.scale = origPhysDef->size * origPhysDef->fallApartChunks[size_t(i)].scale;
            chunkState.spaceRegionId = state->spaceRegionId;
            // The chunk lives as a component of the container; DetachChunk enters it into the
            // universe when it comes free.
            chunkState.addToUniverse = 0;
            AbstractThing* chunk = ObjectDatabase::CreateClassInstance(FALL_APART_CHUNK_CLASS, &chunkState);
            ASSERT_AS(dynamic_cast<FallApartChunk*>(chunk), "dynamic_cast<FallApartChunk*>(chunk)");
            newObj->AddComponent(static_cast<FallApartChunk*>(chunk));
        }
    }
    // Must follow the loop, because it measures the box from the chunks attached there.
    newObj->ApplyDefinition();
    if (state->addToUniverse) TheCurrentUniverse().AddObject(newObj);
    return newObj;
}

void ContainerObject::ApplyDefinition() {
    PhysicalThing::ApplyDefinition();
    ComputeExtents();
}

void ContainerObject::Sample() {
    // Kill sets flag 2 on every path, so the test makes the container's end come once and not
    // again in each later cycle.
    if (!TestFlag2() && uint32_t(TheCurrentUniverse().GameCycle()) > breakApartCycle) Kill(int(GetId().Word()));
    MoveableThing::Sample();
}

// Only the box is refreshed here, and no longer once the container has come to its end.
void ContainerObject::Move() {
    if (!TestFlag2()) ComputeExtents();
}

// ComputeExtents puts the right corner at position + h, so taking the position away gives h back.
Vector3d<double> ContainerObject::GetExtents() const { return GetRightExtent() - TransformMatrix().Translation(); }

// Chunks and other containers are ruled out before the base class is asked, so the pieces of one
// wreck, which start side by side, do not strike each other.
bool ContainerObject::CanCollideWith(LocationThing* other) {
    const int type = other->GetExactType();
    if (type == FALL_APART_CHUNK_EXACT_TYPE || type == CONTAINER_OBJECT_EXACT_TYPE) return false;
    return LocationThing::CanCollideWith(other);
}

bool ContainerObject::CanBreakApart() const {
    const FallApartRule* rule = Rule();
    return rule != nullptr && rule->canBreakApart;
}

// Every universe's copy of the container comes to its end in the same
// cycle, but the blow-apart runs in every universe: the universe of the
// container's owner alone sends it. A container that cannot break stays
// where it is with its chunks; one that holds none goes.
void ContainerObject::Kill(int /*killerId*/) {
    if (CanBreakApart()) {
        if (TheCurrentUniverse().GetPlayerNum() == GetId().GetPlayerNum()) {
            const BlowApartObjectInfo info(GetId(), -1);
            TheMessenger().SendAction(ObjectDatabase::CreateAction(BLOW_APART_OBJECT_ACTION_TYPE, info));
        }
    } else {
        Dump("%s", ruleToFollow < 0 ? "FALLAPART: NoRule" : "FALLAPART: Unable to break apart\n");
        if (CountPieces() == 0) Destroy();
    }
    // Set in every universe, also where no action was sent: those copies now wait for the owner's
    // blow-apart to arrive.
    SetLocationFlag1();
    SetFlag2();
}

// Works from the same rule and held chunks as BreakApart, where each detached chunk and each new
// container takes one id. A change to how BreakApart spends ids must be matched in this count.
int ContainerObject::CountBlowApartIds(int /*damagedChunk*/) {
    const PhysicalDefinition& def = SourceDefinition();
    return CountBreakApartIds(def.fallApartRules, def.GetNumFallApartChunks(), ruleToFollow, pieces);
}

void ContainerObject::BlowApart(int /*damagedChunk*/, ContainerIds& ids) { BreakApart(ids); }

// Parts the held chunks by the sets of the current rule, then destroys this container. Without a
// rule, or with one that forbids breaking, it returns early and the container stays as it is.
void ContainerObject::BreakApart(ContainerIds& ids) {
    if (ruleToFollow < 0) {
        Dump("FALLAPART: NoRule");
        return;
    }
    const PhysicalDefinition& physDef = SourceDefinition();
    const char* name = physDef.GetModelName() ? physDef.GetModelName() : "";
    Dump("BREAKAPART: %s %d\n", name, ruleToFollow);
    ASSERT_AS(ruleToFollow < int(physDef.GetNumFallApartRules()), "m_ruleToFollow < (int) physDef->numFallApartRules");
    const FallApartRule& currentRule = physDef.fallApartRules[size_t(ruleToFollow)];
    if (!currentRule.canBreakApart) {
        Dump("FALLAPART: Unable to break apart\n");
        return;
    }
    // A set takes the chunks of it the container still holds: after a group
    // without a rule has set every chunk free, the later sets find none.
    for (const FallApartRuleList& currentList : currentRule.lists) {
        bool mask[MAX_PIECES];
        // The mask marks the chunks that are both in the set and still held. For a set of 1, 2 and
        // 3 with only 1 and 3 held, the count is 2 and a new container is made; with only 3 held,
        // that chunk is detached; with none, the set is skipped.
        const int count = HeldChunksOf(currentList, pieces, mask);
        if (count >= 2) {
            CreateContainer(mask, ids);
        } else if (count == 1) {
            DetachChunk(int(std::find(mask, mask + MAX_PIECES, true) - mask), ids);
        }
    }
    Dump("END BREAKAPART: %s %d\n", name, ruleToFollow);
    Destroy();
}

// Searches from the root object, so a chunk is found by id wherever the container hangs in a
// larger object. Null when the slot is empty, the id is not found or the component is not a chunk.
FallApartChunk* ContainerObject::FindPiece(int i) {
    LocationThing* found = nullptr;
    if (!pieces[i] || !GetRootObject()->FindComponent(pieceIds[i], &found)) return nullptr;
    return dynamic_cast<FallApartChunk*>(found);
}

MoveableThing* ContainerObject::DetachChunk(int chunkIndex, ContainerIds& ids) {
    Dump("BREAKAPART: Chunk Detached %d \n", chunkIndex);
    if (chunkIndex < 0 || chunkIndex >= MAX_PIECES || !pieces[chunkIndex]) return nullptr;
    FallApartChunk* chunk = FindPiece(chunkIndex);
    ASSERT_AS(chunk, "component");
    // Tested before anything is changed, so a chunk left without an id stays attached and its slot
    // stays valid.
    if (ids.Empty()) {
        Trace(TRACE_SIM, "BREAKAPART: no id for chunk %d of %d: it stays\n", chunkIndex, GetId().Value());
        return nullptr;
    }
    // The chunk's place is relative to the container, so it is turned by the container's
    // orientation and then moved by its position: (2, 0, 0) in an unturned container at (100, 0,
    // 0) becomes (102, 0, 0).
    Vector3d<double> place = chunk->GetLocalPosition();
    TransformByOrientation(place);
    place += GetPosition();
    // Removal goes by the old component id, so it has to come before the slot is cleared and the
    // chunk gets its new id.
    const bool removed = GetRootObject()->RemoveComponent(pieceIds[chunkIndex]);
    ASSERT(removed);
    pieces[chunkIndex] = false;
    pieceIds[chunkIndex] = nullId;
    chunk->SetId(ids.Take());
    chunk->SetPosition(place);
    chunk->SetLinearVelocity(GetLinearVelocity());
    chunk->AddThrust(GetAngularVelocity());
    chunk->Move();
    TheCurrentUniverse().AddObject(chunk);
    return chunk;
}

// Makes a new container for the masked chunks, which builds its own copies of them from the rule
// it is given. This container's slots are left as they were.
void ContainerObject::CreateContainer(const bool mask[MAX_PIECES], ContainerIds& ids) {
    Dump("BREAKAPART: Creating ContainerObject \n");
    const PhysicalDefinition& def = SourceDefinition();
    const int rule = FindFallApartRule(def.fallApartRules, def.GetNumFallApartChunks(), mask);
    if (rule < 0) {
        Dump("BREAKAPART: Could not find new rule, detaching");
        Trace(TRACE_SIM, "BREAKAPART: Could not find new rule, detaching\n");
        // Frees every chunk still held, not just those in the mask, each taking an id while there
        // are any.
        for (int i = 0; i < MAX_PIECES; ++i)
            if (pieces[i]) DetachChunk(i, ids);
        return;
    }
    Dump("BREAKAPART: Creating ContainerObject Rule: %d\n", rule);
    if (ids.Empty()) {
        Trace(TRACE_SIM, "BREAKAPART: no id for a container of %d\n", GetId().Value());
        return;
    }
    ContainerObjectInitialState state;
    state.exactType = CONTAINER_OBJECT_EXACT_TYPE;
    state.sourceType = sourceType;
    state.ruleToFollow = rule;
    PlaceComponents(state, mask, GetTransform());
    state.spaceRegionId = GetSpaceRegionId();
    state.scale = GetRadius();
    state.objectId = ids.Take();
    // The delay lets the group drift as one for a while before Sample ends it and its own rule
    // parts it further.
    state.breakDelay = ContainerObjectInitialState::GROUP_BREAK_DELAY;
    ObjectDatabase::CreateClassInstance(CONTAINER_OBJECT_CLASS, &state);
}

void ContainerObject::PlaceComponents(ContainerObjectInitialState& state, const bool mask[MAX_PIECES],
                                      const QevDoubleMatrix& transform) {
    // Both corners start far out on the wrong side so that the first chunk replaces them. The mask
    // must therefore mark at least one chunk; BreakApart calls for a container only with two or
    // more.
    Vector3d<double> low(1e8, 1e9, 1e8), high(-1e8, -1e10, -1e10);
    for (int i = 0; i < MAX_PIECES; ++i) {
        if (!mask[i]) continue;
        FallApartChunk* component = FindPiece(i);
        ASSERT_AS(component, "component");
        low = Min(low, component->GetLocalPosition());
        high = Max(high, component->GetLocalPosition());
    }
    // The middle of the chunks becomes the new container's origin. Chunks at x = 2 and x = 6 give
    // a centre of 4 and offsets of -2 and 2.
    const Vector3d<double> centre = (low + high) / 2.0;
    for (int i = 0; i < MAX_PIECES; ++i)
        if (mask[i]) state.offset[i] = FindPiece(i)->GetLocalPosition() - centre;
    state.transform = transform;
    // The centre is in this container's axes, so it is turned before it is added to the place.
    // Unturned at x = 100, the new container sits at 104 and its chunks at 102 and 106, just where
    // they were.
    Vector3d<double> shift = centre;
    shift.RotateBy(transform);
    state.transform.Translation() = state.transform.Translation() + shift;
}

// The box of the chunks as they move, turned with the container. A
// container that holds no chunk keeps a box of its own size.
void ContainerObject::ComputeExtents() {
    Vector3d<double> maxExtent(0, 0, 0);
    for (int i = 0; i < MAX_PIECES; ++i) {
        if (!pieces[i]) continue;
        FallApartChunk* thing = FindPiece(i);
        ASSERT_AS(thing, "thing");
        const double s = thing->GetScaledSize();
        // Takes each chunk where its velocity will carry it and adds its size on each axis. A
        // chunk at (-3, 1, 0) with velocity (-1, 0, 0) and size 0.5 reaches (4.5, 1.5, 0.5).
        maxExtent = Max(maxExtent, Abs(thing->GetLocalPosition() + thing->GetLinearVelocity()) +
                                       Vector3d<double>(s, s, s));
    }
    if (CountPieces() == 0) {
        // At least 1, so that a container with no chunks and a tiny radius still passes the
        // assertion below.
        const double r = std::max(GetRadius(), 1.0);
        maxExtent = Vector3d<double>(r, r, r);
    }
    ASSERT_AS(!isZero(maxExtent.Length()), "!isZero(maxExtent.Length())");
    const Vector3d<double> e = Abs(maxExtent);
    Vector3d<double> h(-1e300, -1e300, -1e300);
    for (const Vector3d<double>& corner : {Vector3d<double>(e.x, e.y, e.z), Vector3d<double>(-e.x, e.y, e.z),
                                           Vector3d<double>(-e.x, -e.y, e.z), Vector3d<double>(e.x, -e.y, e.z)}) {
        Vector3d<double> turned = corner;
        TransformByOrientation(turned);
        h = Max(h, turned);
    }
    const Vector3d<double> position = GetPosition();
    SetExtents(position - h, position + h);
}
