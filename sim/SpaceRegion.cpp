#include "sim/SpaceRegion.h"

#include <algorithm>
#include <cfloat>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "sim/CollisionInfo.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/InitialState.h"

namespace {

LocationInitialState SentinelState(const Vector3d<double>& point, const ObjId& id) {
    LocationInitialState state;
    state.objectId = id;
    state.transform.SetTranslation(point);
    return state;
}

// Links m into the list right after p.
void LinkAfter(NodeRef p, NodeRef m) {
    const NodeRef n = p.Next();
    m.Node()->SetPrevious(p.type, p.owner);
    m.Node()->SetNext(n.type, n.owner);
    p.Node()->SetNext(m.type, m.owner);
    n.Node()->SetPrevious(m.type, m.owner);
}

} // namespace

ListEnd::ListEnd(const Vector3d<double>& point, const ObjId& id) : ListEnd(SentinelState(point, id)) {}

ListEnd::ListEnd(const LocationInitialState& state) : LocationThing(INVALID_CLASS_TYPE, &state) {
    const Vector3d<double>& point = state.transform.Translation();
    GetNode(LEFT_NODE)->SetPosition(point);
    GetNode(RIGHT_NODE)->SetPosition(point);
}

void ListEnd::Sample() { ASSERT(false); }
void ListEnd::ApplyDefinition() { ASSERT(false); }
void ListEnd::Update() { ASSERT(false); }
void ListEnd::WriteUpdate(DataBuffer* /*buffer*/) { ASSERT(false); }

AbstractThing* ListEnd::CreateFromInitialState(const InitialState* /*state*/) const {
    ASSERT(false);
    return nullptr;
}

AbstractThing* ListEnd::CreateFromBuffer(DataBuffer* /*buffer*/) const {
    ASSERT(false);
    return nullptr;
}

double ListEnd::GetScale() const {
    ASSERT(false);
    return 0.0;
}

CollisionInfo& SpaceRegion::PassRecord() {
    static CollisionInfo record;
    return record;
}

SpaceRegion::SpaceRegion(int id, PlayerUniverse& universe)
    : SpaceRegion(id, universe, universe.GetInternalId(), universe.GetInternalId()) {}

SpaceRegion::SpaceRegion(int id, PlayerUniverse& universe, const ObjId& headId, const ObjId& tailId)
    : universe(universe), listsHead(Vector3d<double>(-DBL_MAX, -DBL_MAX, -DBL_MAX), headId),
      listsTail(Vector3d<double>(DBL_MAX, DBL_MAX, DBL_MAX), tailId), id(id) {
    universe.AddPointer(listsHead.GetId(), &listsHead);
    universe.AddPointer(listsTail.GetId(), &listsTail);
    listsHead.SetSpaceRegionId(id);
    listsTail.SetSpaceRegionId(id);
    listsHead.SetNextId(listsTail.GetId());
    listsTail.SetPreviousId(listsHead.GetId());
    listsHead.GetNode(LEFT_NODE)->SetNext(RIGHT_NODE, &listsHead);
    listsHead.GetNode(RIGHT_NODE)->SetPrevious(LEFT_NODE, &listsHead);
    listsHead.GetNode(RIGHT_NODE)->SetNext(LEFT_NODE, &listsTail);
    listsTail.GetNode(LEFT_NODE)->SetPrevious(RIGHT_NODE, &listsHead);
    listsTail.GetNode(LEFT_NODE)->SetNext(RIGHT_NODE, &listsTail);
    listsTail.GetNode(RIGHT_NODE)->SetPrevious(LEFT_NODE, &listsTail);
}

SpaceRegion::SavedForm SpaceRegion::ReadSavedForm(DataBuffer* buffer) {
    SavedForm saved{};
    buffer->Read(saved.id);
    buffer->Read(saved.head);
    buffer->Read(saved.tail);
    return saved;
}

SpaceRegion::SpaceRegion(DataBuffer* buffer, PlayerUniverse& universe) : SpaceRegion(ReadSavedForm(buffer), universe) {}

SpaceRegion::SpaceRegion(const SavedForm& saved, PlayerUniverse& universe)
    : SpaceRegion(saved.id, universe, saved.head, saved.tail) {}

void SpaceRegion::Write(DataBuffer* buffer) const {
    buffer->Write(int32_t(id), 4);
    buffer->Write(listsHead.GetId(), 4);
    buffer->Write(listsTail.GetId(), 4);
}

SpaceRegion* SpaceRegion::Duplicate(PlayerUniverse& target) const {
    return new SpaceRegion(id, target, listsHead.GetId(), listsTail.GetId());
}

void SpaceRegion::DestroyObject(LocationThing* obj) {
    RemoveObject(obj);
    const ObjId objId = obj->GetId();
    delete obj;
    universe.RemoveFromObjectArray(objId);
}

void SpaceRegion::PropagateTags(HeadsUpTable* table) {
    for (LocationThing* thing : Members())
        if (thing->IsAlive())
            PropagateTag(thing, table);
}

void SpaceRegion::PropagateTag(LocationThing* thing, HeadsUpTable* table) {
    const int exactType = thing->GetExactType();
    const uint32_t tag = thing->GetPhysicalTag();
    if (exactType < 0 || exactType >= HeadsUpTable::EXACT_TYPES || tag >= uint32_t(HeadsUpTable::PHYSICAL_TAGS))
        return;
    if (!table->IsMarked(exactType, tag))
        thing->PropagateTag(table->present);
}

void SpaceRegion::WriteObjects(DataBuffer* buffer) { buffer->Write(int32_t(numObjects), 4); }

void SpaceRegion::WriteHeader(DataBuffer* /*buffer*/) {}

void SpaceRegion::WriteObjectCounts(DataBuffer* buffer) const { buffer->Write(int32_t(numObjects), 4); }

LocationThing* SpaceRegion::Lookup(const ObjId& thingId) {
    if (thingId == listsHead.GetId()) return &listsHead;
    if (thingId == listsTail.GetId()) return &listsTail;
    LocationThing* found = nullptr;
    return universe.GetPointer(thingId, &found) ? found : nullptr;
}

void SpaceRegion::Link(LocationThing* obj) {
    numObjects += 1;
    LocationThing* last = Lookup(listsTail.GetPreviousId());
    ASSERT_AS(last, "TheCurrentUniverse().GetPointer(previous,&prevObj)");
    last->SetNextId(obj->GetId());
    obj->SetPreviousId(last->GetId());
    obj->SetNextId(listsTail.GetId());
    listsTail.SetPreviousId(obj->GetId());
}

void SpaceRegion::AddObject(LocationThing* obj) {
    ASSERT(obj != NULL);
    Link(obj);
    obj->InsertBefore(&listsTail);
    obj->SetSpaceRegionId(id);
}

void SpaceRegion::AddObjectNear(LocationThing* obj, LocationThing* existingObject) {
    ASSERT(obj != NULL);
    ASSERT(existingObject != NULL);
    ASSERT(existingObject->GetSpaceRegionId() == id);
    Link(obj);
    obj->InsertBefore(existingObject);
    obj->SetSpaceRegionId(id);
}

void SpaceRegion::RemoveObject(LocationThing* obj) {
    ASSERT(obj != NULL);
    ASSERT(obj->GetSpaceRegionId() == id);
    LocationThing* nextObj = Lookup(obj->GetNextId());
    ASSERT_AS(nextObj, "TheCurrentUniverse().GetPointer(next,&nextObj)");
    LocationThing* prevObj = Lookup(obj->GetPreviousId());
    ASSERT_AS(prevObj, "TheCurrentUniverse().GetPointer(previous,&prevObj)");
    prevObj->SetNextId(nextObj->GetId());
    nextObj->SetPreviousId(prevObj->GetId());
    obj->UnlinkNodes();
    obj->SetSpaceRegionId(-1);
    numObjects -= 1;
}

std::vector<LocationThing*> SpaceRegion::Members() {
    std::vector<LocationThing*> members;
    for (LocationThing* tmp = Lookup(listsHead.GetNextId()); tmp != &listsTail; tmp = Lookup(tmp->GetNextId())) {
        ASSERT(tmp != NULL);
        members.push_back(tmp);
    }
    return members;
}

void SpaceRegion::Update() {
    for (LocationThing* tmp : Members()) {
        tmp->Update();
        tmp->Move();
    }
    SortLists();
}

void SpaceRegion::SortLists() {
    NodeRef lastNode{&listsHead, RIGHT_NODE};
    NodeRef curNode = lastNode.Next();
    ASSERT_AS(*lastNode.Node() < *curNode.Node(), "*lastNode < *curNode");
    while (curNode.HasNext()) {
        if (*lastNode.Node() <= *curNode.Node()) {
            lastNode = curNode;
            curNode = curNode.Next();
            continue;
        }
        const NodeRef movedNode = curNode;
        curNode = curNode.Next();
        movedNode.owner->UnlinkNode(movedNode.type);
        NodeRef priorNode = lastNode.Previous();
        while (*priorNode.Node() > *movedNode.Node()) priorNode = priorNode.Previous();
        LinkAfter(priorNode, movedNode);
        ASSERT_AS(*priorNode.Node() <= *movedNode.Node(), "*priorNode <= *movedNode");
    }
    // The things in the order of their left nodes.
    LocationThing* chainEnd = &listsHead;
    for (NodeRef node = NodeRef{&listsHead, RIGHT_NODE}.Next(); node.owner != &listsTail; node = node.Next()) {
        if (node.type != LEFT_NODE) continue;
        chainEnd->SetXAxisNext(node.owner);
        chainEnd = node.owner;
    }
    chainEnd->SetXAxisNext(&listsTail);
}

void SpaceRegion::Generate() {
    if ((id + universe.GameCycle()) % 16 == 0) swept = false;
    for (LocationThing* tmp = listsHead.GetXAxisNext(); tmp != &listsTail; tmp = tmp->GetXAxisNext()) {
        ASSERT(tmp != NULL);
        if (!tmp->IsAlive()) continue;
        tmp->UpdateProximityLevel(universe.GameCycle());
        tmp->TestCollisions();
        if (tmp->GetId().IsCurrentUniverse()) tmp->Sample();
    }
}

void SpaceRegion::SweepIfNeeded() {
    if (!swept) SweepExtents();
}

void SpaceRegion::SweepExtents() {
    std::vector<LocationThing*> overlapStack;
    LocationThing* first = listsHead.GetXAxisNext();
    ASSERT_AS(first != NULL, "tmp != NULL");
    for (NodeRef node{first, LEFT_NODE}; node.owner != &listsTail; node = node.Next()) {
        LocationThing* thing = node.owner;
        if (node.type == LEFT_NODE) {
            thing->ClearEnclosing();
            thing->ClearNearbyCache();
            thing->SetQueryMark(uint32_t(overlapStack.size()));
            overlapStack.push_back(thing);
            continue;
        }
        const auto own = std::find(overlapStack.begin(), overlapStack.end(), thing);
        ASSERT(own != overlapStack.end());
        if (thing->GetId().IsLocalUniverse())
            for (auto enclosing = overlapStack.begin(); enclosing != own; ++enclosing)
                thing->AppendEnclosing((*enclosing)->GetId());
        overlapStack.erase(own);
        thing->SetQueryMark(0);
    }
    ASSERT_AS(overlapStack.empty(), "overlapStack.IsEmpty()");
    swept = true;
}
