/*
 * Keeps the things of one region in three orders at once: a membership chain linked by ids, a list
 * of left and right extent nodes sorted along X, and the xAxisNext chain of things in the order of
 * their left nodes. Two sentinels close the orders at both ends. A cycle's Update moves the things
 * and sorts again; Generate and DetectCollisions then rely on that sorted state. A region that was
 * read or copied holds its node links as ids, so Resort must run before anything follows the node
 * list. The hyperspace region adds a timed flash and its own rules of visibility.
 */
#include "sim/SpaceRegion.h"

#include <cfloat>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "platform/sys/Clock.h"
#include "sim/CollisionInfo.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/SimCounters.h"
#include "sound/Sfx3DManager.h"
#include "world/ObjectDatabase.h"

namespace {

// The sentinels lie at the ends of the double range, so a backward search for a smaller node stops
// at the head without testing for the end of the list.
const Vector3d<double> HEAD_POINT(-DBL_MAX, -DBL_MAX, -DBL_MAX);
const Vector3d<double> TAIL_POINT(DBL_MAX, DBL_MAX, DBL_MAX);

// The smallest record a member can have: its class's record starts with the
// thing's own items, each at least a tag and a word.
constexpr unsigned MIN_MEMBER_RECORD = 8;

// Links m into the list right after p.
void LinkAfter(NodeRef p, NodeRef m) {
    // The old successor is fetched before p's link is overwritten, or the rest of the list would
    // be lost. p must have a successor, and m must already be out of the list.
    const NodeRef n = p.Next();
    m.Node()->SetPrevious(p.type, p.owner);
    m.Node()->SetNext(n.type, n.owner);
    p.Node()->SetNext(m.type, m.owner);
    n.Node()->SetPrevious(m.type, m.owner);
}

template <class T>
T ReadItem(DataBuffer* buffer) {
    // Returning the value lets the constructor read members inside its initialiser list; T decides
    // which Read is called.
    T value{};
    buffer->Read(value);
    return value;
}

[[noreturn]] void Refuse(const std::string& what) { throw UniverseRecordError("saved region refused: " + what); }

constexpr int INVALID_GENERAL_TYPE = -1;

// A thing read from a saved region enters the universe under an id that
// must be free there.
bool IsFreeId(PlayerUniverse& universe, const ObjId& id) {
    AbstractThing* present = nullptr;
    // The range is tested as well as the null id and the lookup, because an id from a buffer may
    // lie beyond the object array.
    return !id.IsNull() && id.Value() < ObjectArray::NUM_OBJECTS && !universe.GetPointer(id, &present);
}

void RefuseId(const ObjId& id) {
    Refuse("a thing with the id " + std::to_string(id.Value()) + ", which is null or taken");
}

} // namespace

// ---- The sentinels. ----

ListEndInitialState::ListEndInitialState(const Vector3d<double>& point, const ObjId& id) : point(point) {
    objectId = id;
    transform.SetTranslation(point);
}

ListEnd::ListEnd(const ListEndInitialState& state) : LocationThing(INVALID_CLASS_TYPE, &state) {
    // Both nodes sit on the same point, so a sentinel has no width and its left and right nodes
    // stay neighbours at their end of the list.
    GetNode(LEFT_NODE)->SetPosition(state.point);
    GetNode(RIGHT_NODE)->SetPosition(state.point);
}

// The region's passes start after the head and stop at the tail, so a sentinel is not asked to act
// as a thing; this and the overrides below assert if one is.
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

// ---- Construction and lifetime. ----

CollisionInfo& SpaceRegion::PassRecord() {
    // A single record, made at the first call and shared by all regions: what one user leaves in
    // it, the next one finds.
    static CollisionInfo record;
    return record;
}

// Starts an empty region with its sentinels joined to each other. The membership chain runs head
// to tail; the node list runs head left, head right, tail left, tail right. The head's xAxisNext
// is not set here: the first SortLists points it at the tail.
SpaceRegion::SpaceRegion(int id, PlayerUniverse& universe)
    : universe(universe), listsHead(ListEndInitialState(HEAD_POINT, universe.GetInternalId())),
      listsTail(ListEndInitialState(TAIL_POINT, universe.GetInternalId())), id(id) {
    RegisterSentinels();
    listsHead.SetSpaceRegionId(id);
    listsTail.SetSpaceRegionId(id);
    listsHead.SetPreviousId(nullId);
    listsHead.SetNextId(listsTail.GetId());
    listsTail.SetPreviousId(listsHead.GetId());
    listsTail.SetNextId(nullId);
    listsHead.GetNode(LEFT_NODE)->SetNext(RIGHT_NODE, &listsHead);
    listsHead.GetNode(RIGHT_NODE)->SetPrevious(LEFT_NODE, &listsHead);
    listsHead.GetNode(RIGHT_NODE)->SetNext(LEFT_NODE, &listsTail);
    listsTail.GetNode(LEFT_NODE)->SetPrevious(RIGHT_NODE, &listsHead);
    listsTail.GetNode(LEFT_NODE)->SetNext(RIGHT_NODE, &listsTail);
    listsTail.GetNode(RIGHT_NODE)->SetPrevious(LEFT_NODE, &listsTail);
}

// The members are read as the region wrote them; their node links stay ids
// until Resort.
SpaceRegion::SpaceRegion(DataBuffer* buffer, PlayerUniverse& universe)
    : universe(universe), numObjects(int(ReadItem<uint32_t>(buffer))), listsHead(buffer), listsTail(buffer),
      id(ReadItem<int32_t>(buffer)), detectionCount(ReadItem<uint32_t>(buffer)) {
    if (id < 0 || id >= NUMBER_OF_SPACE_REGIONS) Refuse("region id " + std::to_string(id));
    // Every member takes some bytes: a count beyond them is no count.
    const unsigned remaining = buffer->StoredDataSize() - buffer->DataRead();
    // The count was read unsigned, so one too large for an int shows up negative and is refused.
    // With 80 bytes left, at most 80 / 8 = 10 members pass.
    if (numObjects < 0 || unsigned(numObjects) > remaining / MIN_MEMBER_RECORD)
        Refuse("member count " + std::to_string(uint32_t(numObjects)) + " of region " + std::to_string(id));
    // The head is registered before the tail is tested, so a record that gives both the same id is
    // refused at the tail.
    for (ListEnd* sentinel : {&listsHead, &listsTail}) {
        if (!IsFreeId(universe, sentinel->GetId())) RefuseId(sentinel->GetId());
        universe.AddPointer(sentinel->GetId(), sentinel);
    }
    linksResolved = false;
    ReadMembers(buffer);
}

namespace {

// A saved region's links are ids that Resort and the destructor follow
// blindly: each must name a thing of this region, and the chain and the node
// list must be whole, before anything walks them.
void CheckSavedLinks(const ListEnd& listsHead, const ListEnd& listsTail, int id,
                     const std::vector<AbstractThing*>& members) {
    const std::string where = " of region " + std::to_string(id);
    // Keyed by id, so things that share an id fall into one entry. Three members and the two
    // sentinels must give five entries; fewer betrays a duplicate.
    std::map<uint32_t, const LocationThing*> things;
    things[uint32_t(listsHead.GetId().Value())] = &listsHead;
    things[uint32_t(listsTail.GetId().Value())] = &listsTail;
    for (AbstractThing* member : members) {
        // The static cast is allowed because ReadMembers has already tested each of these with a
        // dynamic_cast.
        const auto* located = static_cast<const LocationThing*>(member);
        things[uint32_t(located->GetId().Value())] = located;
        if (located->GetSpaceRegionId() != id)
            Refuse("a member" + where + " says it is in region " + std::to_string(located->GetSpaceRegionId()));
    }
    if (things.size() != members.size() + 2) Refuse("two things" + where + " share an id");
    const auto find = [&things](uint32_t key) -> const LocationThing* {
        const auto at = things.find(key);
        return at == things.end() ? nullptr : at->second;
    };

    // The membership chain: head, every member once, tail.
    if (!listsHead.GetPreviousId().IsNull() || !listsTail.GetNextId().IsNull())
        Refuse("its membership chain" + where + " runs past a sentinel");
    const LocationThing* last = &listsHead;
    // The step limit ends the walk on a damaged chain: with two members, steps 0, 1 and 2 reach
    // from head to tail, and a step 3 is refused.
    for (size_t step = 0; last != &listsTail; ++step) {
        const LocationThing* next = find(uint32_t(last->GetNextId().Value()));
        if (!next || next == &listsHead || step > members.size() || next->GetPreviousId() != last->GetId())
            Refuse("its membership chain" + where + " is broken after the thing " +
                   std::to_string(last->GetId().Value()));
        last = next;
    }

    // The node list: head's two nodes, the members' nodes (each thing's left
    // before its right), tail's two nodes; every position a number, the
    // sentinels' at the ends of the axis.
    for (const ListEnd* end : {&listsHead, &listsTail})
        for (int type : {LEFT_NODE, RIGHT_NODE})
            if (end->GetNode(type)->GetPosition().x != (end == &listsHead ? HEAD_POINT.x : TAIL_POINT.x))
                Refuse("a sentinel" + where + " is out of place");
    // With one member there are three things and six nodes: steps 0 and 1 must be the head's, 4
    // and 5 the tail's, and the member's left and right fill 2 and 3. A node may be met once only
    // and the walk ends at the sixth, so no node is left out.
    const size_t nodeCount = 2 * things.size();
    std::map<uint32_t, int> seen; // the node types met, a bit each
    const LocationThing* owner = &listsHead;
    int type = LEFT_NODE;
    for (size_t step = 0;; ++step) {
        const ExtentNode* at = owner->GetNode(type);
        const double x = at->GetPosition().x;
        const bool member = owner != &listsHead && owner != &listsTail;
        int& bits = seen[uint32_t(owner->GetId().Value())];
        // The bit test for a right node takes LEFT_NODE to be 0, so that bit 0 says its thing's
        // left node has been met. The order between different things is not tested here; the sort
        // in Resort establishes it.
        if (step >= nodeCount || at->GetNodeType() != type || (bits & (1 << type)) ||
            (type == RIGHT_NODE && !(bits & 1)) || (member && !(std::isfinite(x) && std::abs(x) < DBL_MAX)) ||
            (member && type == RIGHT_NODE && owner->GetNode(LEFT_NODE)->GetPosition().x > x))
            Refuse("its node list" + where + " is damaged at the thing " + std::to_string(owner->GetId().Value()));
        bits |= 1 << type;
        const bool first = step == 0, lastNode = step + 1 == nodeCount;
        if (first != (at->PreviousLink().id == 0) || lastNode != (at->NextLink().id == 0) ||
            (step == 1 && owner != &listsHead) || (step + 2 >= nodeCount && owner != &listsTail))
            Refuse("its node list" + where + " has a loose end at the thing " +
                   std::to_string(owner->GetId().Value()));
        if (lastNode) break;
        const LocationThing* next = find(at->NextLink().id);
        const int nextType = at->GetNextNodeType();
        // The neighbour must point back at this owner and at this node type, since unlinking and
        // the sort write through both directions.
        if (!next || next->GetNode(nextType)->PreviousLink().id != uint32_t(owner->GetId().Value()) ||
            next->GetNode(nextType)->GetPreviousNodeType() != type)
            Refuse("its node list" + where + " has a dangling link at the thing " +
                   std::to_string(owner->GetId().Value()));
        owner = next;
        type = nextType;
    }
}

} // namespace

// A refused record leaves no thing behind: those read are deleted (their
// ids stay in the universe's array, which the caller discards).
void SpaceRegion::ReadMembers(DataBuffer* buffer) {
    std::vector<AbstractThing*> read;
    try {
        for (int i = 0; i < numObjects; ++i) {
            const std::string member = "member " + std::to_string(i) + " of region " + std::to_string(id);
            const uint32_t testVal = ReadItem<uint32_t>(buffer);
            // The index written before each member shows whether the reader is still in step: the
            // third member must be preceded by 2, or an earlier one took too many or too few
            // bytes.
            if (testVal != uint32_t(i)) Refuse(member + " is numbered " + std::to_string(testVal));
            AbstractThing* newObj = ObjectDatabase::TryReadClassInstance(buffer);
            if (!newObj) Refuse(member + " is no thing");
            // Noted before the tests that may refuse it, so that the handler below deletes it too.
            read.push_back(newObj);
            auto* located = dynamic_cast<LocationThing*>(newObj);
            if (!located) Refuse(member + " is not located");
            if (!IsFreeId(universe, located->GetId())) RefuseId(located->GetId());
            universe.AddPointer(located->GetId(), located);
            located->SetComponentParents();
        }
        CheckSavedLinks(listsHead, listsTail, id, read);
    } catch (...) {
        // The region's constructor is still running, and a constructor that throws gets no
        // destructor call, so the members must be deleted here.
        for (AbstractThing* thing : read) delete thing;
        throw;
    }
}

// Copies a region into another universe. No links are set here: the new region is walked by the
// ids its copies carry, looked up in the target, which is why the sentinels and the clones are
// registered there. The node links remain ids until Resort, and linksResolved starts false to say
// so.
SpaceRegion::SpaceRegion(const SpaceRegion& other, PlayerUniverse& target)
    : universe(target), numObjects(other.numObjects), listsHead(other.listsHead), listsTail(other.listsTail),
      id(other.id), detectionCount(other.detectionCount), linksResolved(false) {
    RegisterSentinels();
    for (LocationThing* tmp = other.NextMember(&other.listsHead); tmp != &other.listsTail;
         tmp = other.NextMember(tmp)) {
        AbstractThing* newObj = tmp->Clone();
        target.AddPointer(newObj->GetId(), newObj);
        auto* located = dynamic_cast<LocationThing*>(newObj);
        ASSERT_AS(located, "dynamic_cast<LocationThing*>(newObj)");
        located->SetComponentParents();
    }
}

void SpaceRegion::RegisterSentinels() {
    universe.AddPointer(listsHead.GetId(), &listsHead);
    universe.AddPointer(listsTail.GetId(), &listsTail);
}

SpaceRegion::~SpaceRegion() {
    if (!linksResolved) {
        // Read or copied and never re-sorted: the node links are still ids,
        // so the things go without being unlinked.
        for (LocationThing* tmp = NextMember(&listsHead); tmp != &listsTail;) {
            // The next thing and the id are fetched first, as neither can be asked of a deleted
            // thing.
            LocationThing* next = NextMember(tmp);
            const ObjId objId = tmp->GetId();
            delete tmp;
            universe.RemoveFromObjectArray(objId);
            tmp = next;
            numObjects -= 1;
        }
        // The sentinels are joined again so that the loop below finds an empty chain and does not
        // touch the things just deleted.
        listsHead.SetNextId(listsTail.GetId());
        listsTail.SetPreviousId(listsHead.GetId());
    }
    // Starts again from the head each time, because DestroyObject takes the current thing out of
    // the chain and deletes it.
    for (LocationThing* tmp = NextMember(&listsHead); tmp != &listsTail; tmp = NextMember(&listsHead))
        DestroyObject(tmp);
    ASSERT(numObjects == 0);
}

// The caller owns the new region.
SpaceRegion* MakeSpaceRegion(int id, PlayerUniverse& universe) {
    if (id == HYPER_SPACE_REGION) return new HyperSpaceRegion(universe);
    return new NormalSpaceRegion(id, universe);
}

SpaceRegion* ReadSpaceRegion(int expectedId, DataBuffer* buffer, PlayerUniverse& universe) {
    std::unique_ptr<SpaceRegion> region;
    if (expectedId == HYPER_SPACE_REGION) region = std::make_unique<HyperSpaceRegion>(buffer, universe);
    else region = std::make_unique<NormalSpaceRegion>(buffer, universe);
    // The holder still owns the region here, so a mismatch deletes it together with the members it
    // read. On success, ownership passes to the caller.
    if (region->GetId() != expectedId)
        throw UniverseRecordError("saved universe refused: region record " + std::to_string(expectedId) +
                                  " holds region " + std::to_string(region->GetId()));
    return region.release();
}

// ---- Membership. ----

LocationThing* SpaceRegion::Lookup(const ObjId& thingId) const {
    // The sentinels are matched by id before the universe is asked, so a walk reaches this
    // region's own ends. The casts are needed because the method is const while its result may be
    // changed.
    if (thingId == listsHead.GetId()) return const_cast<ListEnd*>(&listsHead);
    if (thingId == listsTail.GetId()) return const_cast<ListEnd*>(&listsTail);
    LocationThing* found = nullptr;
    return universe.GetPointer(thingId, &found) ? found : nullptr;
}

LocationThing* SpaceRegion::NextMember(const LocationThing* thing) const {
    // Steps by id rather than by pointer, so the membership chain can be walked even before
    // Resort. Callers stop at the tail, whose next id is null.
    LocationThing* next = Lookup(thing->GetNextId());
    ASSERT_AS(next, "tmp != NULL");
    return next;
}

// Joins obj to the membership chain just before the tail, so members are walked in the order they
// joined. The node list and the region id are left to the caller.
void SpaceRegion::LinkMember(LocationThing* obj) {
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
    LinkMember(obj);
    // A null xAxisNext marks the thing as off that chain until the next SortLists links it;
    // UnlinkFromXAxisChain depends on this if the thing is removed before then.
    obj->SetXAxisNext(nullptr);
    obj->InsertAfter(&listsTail);
    obj->SetSpaceRegionId(id);
}

void SpaceRegion::AddObjectNear(LocationThing* obj, LocationThing* existingObject) {
    ASSERT(obj != NULL);
    ASSERT(existingObject != NULL);
    ASSERT(existingObject->GetSpaceRegionId() == id);
    LinkMember(obj);
    obj->SetXAxisNext(nullptr);
    // The nodes go in beside a thing already in the list, which leaves the sort few places to move
    // them when the two are close in X. In the membership chain obj still goes last.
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
    // This must come before the nodes are unlinked, because it walks back through the node list
    // from obj's own left node.
    UnlinkFromXAxisChain(obj);
    obj->UnlinkNodes();
    obj->SetSpaceRegionId(-1);
    numObjects -= 1;
}

// A removed thing must not be reached by the walks of the rest of the cycle
// (it may be deleted at once). Things off the chain, added since the last
// re-sort, have no xAxisNext; those on it follow the order of their left
// nodes, so the one before lies behind in the node list.
void SpaceRegion::UnlinkFromXAxisChain(LocationThing* obj) {
    // The last thing on the chain points at the tail, so null can only mean off the chain. With
    // head, A, B, tail on it, removing B walks back from B's left node to A's, the one whose
    // xAxisNext is B, and points A at the tail. Things not yet sorted in are passed over, since
    // theirs is null.
    LocationThing* after = obj->GetXAxisNext();
    if (!after) return;
    obj->SetXAxisNext(nullptr);
    for (NodeRef node{obj, LEFT_NODE}; node.HasPrevious();) {
        node = node.Previous();
        if (node.type == LEFT_NODE && node.owner->GetXAxisNext() == obj) {
            node.owner->SetXAxisNext(after);
            return;
        }
    }
    ASSERT_MSG(false, "a thing on the xAxisNext chain has a thing before it");
}

void SpaceRegion::DestroyObject(LocationThing* obj) {
    RemoveObject(obj);
    // The id is copied while the thing still exists; it is needed after the delete to free the
    // array entry.
    const ObjId objId = obj->GetId();
    delete obj;
    universe.RemoveFromObjectArray(objId);
}

std::vector<LocationThing*> SpaceRegion::Members() {
    // A snapshot: later joins and removals do not change it, but a pointer in it dangles once its
    // thing is destroyed.
    std::vector<LocationThing*> members;
    members.reserve(size_t(numObjects));
    for (LocationThing* tmp = NextMember(&listsHead); tmp != &listsTail; tmp = NextMember(tmp))
        members.push_back(tmp);
    return members;
}

// ---- The per-cycle passes. ----

void SpaceRegion::Update() {
    // Pilots think, and the screen draws and the sound plays, only where
    // they belong: an inverse they fixed, or a component's place they
    // composed, since the last pass must not steer this one, or a thing moves
    // differently in its own universe than in the others.
    for (LocationThing* tmp = NextMember(&listsHead); tmp != &listsTail; tmp = NextMember(tmp))
        tmp->ForgetInverseTransforms();
    // A second walk, so that no thing updates while another still holds an old inverse. Each thing
    // moves before the next one updates, which makes the result depend on the membership order.
    // The step to the next member reads tmp after its update, so tmp must not be deleted by it.
    for (LocationThing* tmp = NextMember(&listsHead); tmp != &listsTail; tmp = NextMember(tmp)) {
        tmp->Update();
        tmp->Move();
    }
    SortLists();
}

void SpaceRegion::Resort() {
    // From here on the destructor unlinks things in the normal way. Both sentinels and all members
    // are resolved before the sort, which follows the node links in both directions.
    linksResolved = true;
    listsHead.ResolvePointers();
    for (LocationThing* tmp = NextMember(&listsHead); tmp != &listsTail; tmp = NextMember(tmp))
        tmp->ResolvePointers();
    listsTail.ResolvePointers();
    SortLists();
}

// Things move little in a cycle: one insertion pass costs about one
// comparison a node. The xAxisNext chain is rebuilt over the sorted prefix
// as the pass goes, chainEnd being its last thing.
void SpaceRegion::SortLists() {
    // Everything up to lastNode is sorted, and curNode is the first node not yet placed. The
    // head's nodes cannot move, so the pass starts at its right one.
    NodeRef lastNode{&listsHead, RIGHT_NODE};
    NodeRef curNode = lastNode.Next();
    LocationThing* chainEnd = &listsHead;
    ASSERT_AS(*lastNode.Node() < *curNode.Node(), "*lastNode < *curNode");
    while (curNode.HasNext()) {
        // A node in order only extends the prefix. The tail's left node passes here last, which
        // links the final thing of the xAxisNext chain to the tail.
        if (*lastNode.Node() <= *curNode.Node()) {
            lastNode = curNode;
            if (curNode.type == LEFT_NODE) {
                chainEnd->SetXAxisNext(curNode.owner);
                chainEnd = curNode.owner;
            }
            curNode = curNode.Next();
            continue;
        }
        const NodeRef movedNode = curNode;
        // Advanced before the node is unlinked, while its next link still leads onward. lastNode
        // stays as it is, being still the greatest node of the prefix.
        curNode = curNode.Next();
        movedNode.owner->UnlinkNode(movedNode.type);
        // lastNode itself is known to be greater, so the search starts one before it.
        NodeRef priorNode = lastNode.Previous();
        while (*priorNode.Node() > *movedNode.Node()) priorNode = priorNode.Previous();
        LinkAfter(priorNode, movedNode);
        ASSERT_AS(*priorNode.Node() <= *movedNode.Node(), "*priorNode <= *movedNode");
        ASSERT_AS(*movedNode.Node() <= *movedNode.Next().Node(),
                  "*movedNode <= *(movedNodeObj->GetNextNode(movedNode->GetNodeType()))");
        if (movedNode.type != LEFT_NODE) continue;
        // q becomes the nearest left node at or before the new place. Take A's left at 1, B's left
        // at 4, A's right at 5, then C's left at 2: it goes after A's left, A now points at C and
        // C at B. Had C's left been at 4.5, q would be B, the chain's end, and C would become the
        // new end.
        NodeRef q = priorNode;
        while (q.type != LEFT_NODE) q = q.Previous();
        q.owner->SetXAxisNext(movedNode.owner);
        if (q.owner != chainEnd) {
            // This search finds a left node within the prefix, because q's thing is not the
            // chain's end and the end's left node lies further on.
            NodeRef after = movedNode.Next();
            while (after.type != LEFT_NODE) after = after.Next();
            movedNode.owner->SetXAxisNext(after.owner);
        } else {
            chainEnd = movedNode.owner;
        }
    }
    CheckLists();
}

void SpaceRegion::CheckLists() {
    NodeRef node{&listsHead, LEFT_NODE};
    ASSERT_AS(node.Next().owner == &listsHead && node.Next().type == RIGHT_NODE,
              "tmp == tmp->GetNextNodeObject(node->GetNodeType())");
    int leftCount = 0;
    int rightCount = 0;
    LocationThing* lastObject = &listsHead;
    // Starts equal to node, so the first comparison is of the head's left node with itself. After
    // that, each left node met must belong to the xAxisNext of the thing whose left node came
    // before it.
    NodeRef lastNode = node;
    for (;;) {
        if (node.type == LEFT_NODE) {
            if (node.owner != &listsHead)
                ASSERT_AS(lastObject->GetXAxisNext() == node.owner, "lastObject->xAxisNext == tmp");
            lastObject = node.owner;
            leftCount += 1;
        } else {
            rightCount += 1;
        }
        ASSERT_AS(*node.Node() >= *lastNode.Node(), "*node >= *lastNode");
        if (!node.HasNext()) break;
        lastNode = node;
        node = node.Next();
    }
    ASSERT_AS(node.type == RIGHT_NODE, "node->GetNodeType() == RIGHT_NODE");
    ASSERT_AS(leftCount == rightCount, "leftCount == rightCount");
}

void SpaceRegion::Generate() {
    // The region's id shifts the cycle in which the flag is cleared: region 3 clears it at cycles
    // 13, 29 and 45. Regions whose ids differ by less than 16 therefore do so in different cycles.
    if ((id + universe.GameCycle()) % 16 == 0) collisionsDetected = false;
    LocationThing* tmp = listsHead.GetXAxisNext();
    ASSERT_AS(tmp != NULL, "tmp != NULL");
    while (tmp && tmp != &listsTail) {
        if (tmp->IsAlive()) {
            // The proximity class is brought up to date first, because the count below reads the
            // level.
            tmp->UpdateProximityClass(universe.GameCycle());
            if (universe.IsLocal() && tmp->GetProximityLevel() == 0) SimCounters::numCollidable += 1;
            tmp->TestCollisions();
            if (tmp->GetId().IsCurrentUniverse()) tmp->Sample();
        }
        // Fetched only after the thing's tests, so a thing they removed from the region is already
        // off the chain.
        tmp = tmp->GetXAxisNext();
        ASSERT_AS(tmp != NULL, "tmp != NULL");
    }
}

// ---- Enclosure lists. ----

// The things whose X interval holds T's are exactly those still open at T's
// right node that opened before T. The open things are kept in the order
// they opened; a thing that closes leaves a hole (its query mark is its
// place), so closing costs nothing and the holes at the top are dropped.
void SpaceRegion::DetectCollisions() {
    detectionCount += 1;
    ASSERT_AS(listsHead.GetNextNodeObject(LEFT_NODE) == &listsHead,
              "listsHead.GetNextNodeObject(LEFT_NODE) == &listsHead");
    // Static so that its memory is kept from one sweep to the next; being shared by all regions,
    // it allows only one sweep at a time.
    static std::vector<LocationThing*> overlapStack;
    overlapStack.clear();
    LocationThing* first = listsHead.GetXAxisNext();
    ASSERT_AS(first != NULL, "tmp != NULL");
    // Take A from 0 to 10, B from 2 to 8 and C from 5 to 12. They open as places 0, 1 and 2. B
    // closes first and finds A below it, so A encloses B. A closes with nothing below it. C finds
    // only the holes left by A and B, so nothing encloses C, and the stack empties.
    for (NodeRef node{first, LEFT_NODE}; first && node.owner != &listsTail; node = node.Next()) {
        LocationThing* thing = node.owner;
        if (node.type == LEFT_NODE) {
            thing->ClearEnclosing();
            thing->ClearNearbyCache();
            thing->SetQueryMark(uint32_t(overlapStack.size()));
            overlapStack.push_back(thing);
            continue;
        }
        const uint32_t own = thing->GetQueryMark();
        ASSERT(own < overlapStack.size() && overlapStack[own] == thing);
        // Lists for the things that think in this universe, whichever
        // program runs it: a list kept only by the program that owns the
        // thing gave its pilot other neighbours there than in the others'
        // copies, and the programs parted.
        if (thing->GetId().IsCurrentUniverse())
            for (uint32_t i = 0; i < own; ++i)
                if (overlapStack[i]) thing->AddEnclosingObject(overlapStack[i]->GetId());
        // The place is emptied rather than erased, since erasing would shift the things above it
        // and make their query marks wrong.
        overlapStack[own] = nullptr;
        while (!overlapStack.empty() && !overlapStack.back()) overlapStack.pop_back();
        thing->SetQueryMark(0);
    }
    ASSERT_AS(overlapStack.empty(), "overlapStack.IsEmpty()");
    collisionsDetected = true;
}

// ---- Output. ----

bool SpaceRegion::IsVisible(LocationThing* thing, const Vector3d<double>& viewpoint) {
    // Only projectiles are cut off by distance; other things are written however far away they
    // are.
    if (thing->GetGeneralType() != PROJECTILE_GENERAL_TYPE) return true;
    return (thing->GetPosition() - viewpoint).Length() < PROJECTILE_VISIBLE_DISTANCE;
}

void SpaceRegion::WriteObjects(DataBuffer* buffer) {
    ASSERT(buffer != NULL);
    QevDoubleMatrix viewer;
    TheMultiverse().GetPlayerTransform(&viewer);
    const Vector3d<double> viewpoint = viewer.Translation();
    for (LocationThing* tmp = NextMember(&listsHead); tmp != &listsTail; tmp = NextMember(tmp))
        if (tmp->IsAlive() && IsVisible(tmp, viewpoint)) tmp->WriteUpdate(buffer);
    // The end record: a header with the null id and no race.
    struct {
        ObjId id;
        int32_t raceType;
    } end{nullId, INVALID_RACE_TYPE};
    // The record is written as raw bytes, so padding or a larger id type would change what a
    // reader gets.
    static_assert(sizeof end == 8);
    buffer->WriteData(&end, sizeof end);
}

void SpaceRegion::WriteHeader(DataBuffer* buffer) { buffer->Write(int32_t(id), 4); }

void SpaceRegion::WriteObjectCounts(DataBuffer* buffer) const {
    ASSERT(buffer);
    uint32_t raceCounts[RACE_COUNTS] = {};
    uint32_t generalCounts[GENERAL_TYPE_COUNTS] = {};
    uint32_t exactCounts[EXACT_TYPE_COUNTS] = {};
    for (LocationThing* tmp = NextMember(&listsHead); tmp != &listsTail; tmp = NextMember(tmp)) {
        if (!tmp->IsAlive()) continue;
        const int rt = tmp->GetRaceType();
        const int gt = tmp->GetGeneralType();
        const int et = tmp->GetExactType();
        ASSERT(rt != INVALID_RACE_TYPE);
        ASSERT(gt != INVALID_GENERAL_TYPE);
        ASSERT(et != INVALID_EXACT_TYPE);
        // A type outside the tables is refused, not counted.
        const bool inTables = rt >= 0 && rt < RACE_COUNTS && gt >= 0 && gt < GENERAL_TYPE_COUNTS && et >= 0 &&
                              et < EXACT_TYPE_COUNTS;
        // The three types are tested together before any count rises, so the three tables add up
        // to the same number of things.
        if (!inTables) {
            Trace(TRACE_SIM, "Region %d does not count a thing of race %d, general type %d, exact type %d\n", id, rt,
                  gt, et);
            continue;
        }
        raceCounts[rt] += 1;
        generalCounts[gt] += 1;
        exactCounts[et] += 1;
    }
    buffer->Write(int32_t(id), 4);
    buffer->WriteData(raceCounts, sizeof raceCounts);
    buffer->WriteData(generalCounts, sizeof generalCounts);
    buffer->WriteData(exactCounts, sizeof exactCounts);
}

// The reading constructor must take these items in the same order. Members are initialised in the
// order the class declares them, whatever the initialiser list says, so moving a declaration can
// break reading.
void SpaceRegion::Write(DataBuffer* buffer) const {
    buffer->Write(uint32_t(numObjects), 4);
    listsHead.Write(buffer);
    listsTail.Write(buffer);
    buffer->Write(int32_t(id), 4);
    buffer->Write(detectionCount, 4);
    uint32_t index = 0;
    for (LocationThing* tmp = NextMember(&listsHead); tmp != &listsTail; tmp = NextMember(tmp)) {
        buffer->Write(index++, 4);
        tmp->Write(buffer);
    }
}

void SpaceRegion::PropagateTags(HeadsUpTable* table) {
    for (LocationThing* thing : Members())
        if (thing->IsAlive()) PropagateTag(thing, table);
}

void SpaceRegion::PropagateTag(LocationThing* thing, HeadsUpTable* table) {
    const int exactType = thing->GetExactType();
    // Both values index the table, so those outside it are dropped first. The tag is unsigned and
    // needs no lower bound.
    const uint32_t tag = thing->GetPhysicalTag();
    if (exactType < 0 || exactType >= HeadsUpTable::EXACT_TYPES || tag >= uint32_t(HeadsUpTable::PHYSICAL_TAGS))
        return;
    if (!table->IsMarked(exactType, tag)) thing->PropagateTag(table->present);
}

// ---- Hyperspace. ----

bool HyperSpaceRegion::IsVisible(LocationThing* thing, const Vector3d<double>& viewpoint) {
    // The general rule comes first, so a projectile must pass both distances. A beacon is then
    // judged by its flags alone, however near it is.
    if (!SpaceRegion::IsVisible(thing, viewpoint)) return false;
    if (thing->GetExactType() == HYPERSPACE_BEACON_EXACT_TYPE)
        return thing->TestFlag(LOCATION_SELECTED) || thing->TestFlag(LOCATION_TARGETED) ||
               thing->TestFlag(LOCATION_FLAG_7);
    return (thing->GetPosition() - viewpoint).Length() < VISIBLE_DISTANCE;
}

void HyperSpaceRegion::WriteHeader(DataBuffer* buffer) {
    SpaceRegion::WriteHeader(buffer);
    buffer->Write(flashStartTime, 4);
    buffer->Write(flashDuration, 4);
    Vector3d<double> direction = flashDirection;
    // A zero vector is left as it is, since it has no length to divide by. The copy keeps the
    // region's own direction unchanged.
    if (direction.Length() > 0) direction.Normalize();
    const double values[4] = {direction.x, direction.y, direction.z, flashIntensity};
    for (const double& value : values) buffer->WriteData(&value, sizeof value);
}

void HyperSpaceRegion::Update() {
    UpdateFlash();
    SpaceRegion::Update();
}

void HyperSpaceRegion::UpdateFlash() {
    currentTime = plat::TimeGetTime();
    // With a start of 1000, a duration of 400 and a gap of 600, the sound plays on the first later
    // call up to 1400, and a new flash may start from 2001. If no call falls within the duration,
    // that flash passes without a sound.
    const uint32_t flashEnd = flashStartTime + flashDuration;
    if (flashEnd < currentTime || flashSoundPlayed) {
        if (flashEnd + flashGap >= currentTime) return;
        flashSoundPlayed = false;
        // Drawn in separate statements because C++ does not fix the order in which arguments are
        // evaluated; as arguments, the same random sequence could give another direction.
        const double u1 = flashRandom.RandomUnit();
        const double u2 = flashRandom.RandomUnit();
        const double u3 = flashRandom.RandomUnit();
        // Subtracting 0.5 lets components be negative, so the flash can come from either side:
        // draws of 0.9, 0.5 and 0.5 normalise to (1, 0, 0).
        flashDirection = Vector3d<double>(u1 - 0.5, u2 - 0.5, u3 - 0.5);
        if (flashDirection.Length() > 0) flashDirection.Normalize();
        flashStartTime = currentTime;
        flashDuration = uint32_t(flashRandom.RandomInt(300, 500));
        flashGap = uint32_t(flashRandom.RandomInt(0, 2500));
        flashIntensity = 1.0;
        return;
    }
    QevDoubleMatrix viewer;
    TheMultiverse().GetPlayerTransform(&viewer);
    // A new flash sets the intensity to 1.0, which places the sound 2000 units from the viewer
    // along the flash direction; a weaker one would sound from further away.
    const Vector3d<double> noisePosition = viewer.Translation() + flashDirection * (2000.0 / flashIntensity);
    ASSERT(TheCurrentUniverse().SoundManager().PlayHereAndForget(SDE_HYPER_FLASH, GetId(), noisePosition));
    flashSoundPlayed = true;
}
