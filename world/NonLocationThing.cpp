/*
 * Links non-location things by id and runs the list that owns them. Following a link is a lookup
 * in the current universe, so a list can be walked only while its own universe is current and its
 * things are registered there. The constructors register both sentinels, and when loading or
 * copying also the things; Add expects a thing that is registered separately. Remove unlinks,
 * deletes and then clears the id's slot. Events, directives and reports go to a thing's controller
 * and are dropped when it has none.
 */
#include "world/NonLocationThing.h"

#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "objects/controllers/BaseController.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/InitialState.h"
#include "world/ObjectDatabase.h"

NonLocationThing::NonLocationThing(int classType) : AbstractThing(classType), prev(nullId), next(nullId) {}

NonLocationThing::NonLocationThing(int classType, const NonLocationInitialState* info)
    : AbstractThing(classType, info), prev(nullId), next(nullId) {}

// The links are copied as ids, so in the target universe they resolve to the copied neighbours
// once those are registered.
NonLocationThing::NonLocationThing(const NonLocationThing& other)
    : AbstractThing(other), prev(other.prev), next(other.next) {}

NonLocationThing::NonLocationThing(DataBuffer* buffer) : AbstractThing(buffer) {
    buffer->Read(prev);
    buffer->Read(next);
}

void NonLocationThing::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    AbstractThing::Write(buffer);
    buffer->Write(prev, 4);
    buffer->Write(next, 4);
}

void NonLocationThing::GetInitialState(InitialState* state) const {
    ASSERT(dynamic_cast<NonLocationInitialState*>(state));
    AbstractThing::GetInitialState(state);
}

void NonLocationThing::ReceiveGameEvent(GameEvent* event, const ObjId& senderId) {
    if (GetMyController())
        GetMyController()->HandleGameEvent(event, senderId);
}

void NonLocationThing::ReceiveDirective(Directive* directive) {
    if (GetMyController())
        GetMyController()->ReceiveDirective(directive);
}

void NonLocationThing::ReceiveReport(Report* report) {
    if (GetMyController())
        GetMyController()->ReceiveReport(report);
}

// Must not be called on the tail: its next id is null, the lookup finds nothing and the assertion
// fails. Walks compare with the tail first.
NonLocationThing* NonLocationThing::GetNext() const {
    AbstractThing* nextObj = nullptr;
    ASSERT(TheCurrentUniverse().GetPointer(next,&nextObj));
    ASSERT(dynamic_cast<NonLocationThing*>(nextObj));
    return static_cast<NonLocationThing*>(nextObj);
}

NonLocationThing* NonLocationThing::GetPrevious() const {
    AbstractThing* prevObj = nullptr;
    ASSERT(TheCurrentUniverse().GetPointer(prev,&prevObj));
    ASSERT(dynamic_cast<NonLocationThing*>(prevObj));
    return static_cast<NonLocationThing*>(prevObj);
}

void NonLocationThing::SetNext(NonLocationThing* nextObj) {
    ASSERT(nextObj);
    next = nextObj->GetId();
}

void NonLocationThing::SetPrevious(NonLocationThing* prevObj) {
    ASSERT(prevObj);
    prev = prevObj->GetId();
}

NonLocationListEnd::NonLocationListEnd(const NonLocationListEndInitialState* info)
    : NonLocationThing(INVALID_CLASS_TYPE, info) {}

void NonLocationListEnd::Sample() { ASSERT(false); }

void NonLocationListEnd::Update() { ASSERT(false); }

void NonLocationListEnd::ApplyDefinition() { ASSERT(false); }

AbstractThing* NonLocationListEnd::CreateFromInitialState(const InitialState* /*state*/) const {
    ASSERT(false);
    return nullptr;
}

AbstractThing* NonLocationListEnd::CreateFromBuffer(DataBuffer* /*buffer*/) const {
    ASSERT(false);
    return nullptr;
}

namespace {

// Each call draws another internal id, so head and tail get different ones.
NonLocationListEndInitialState SentinelState() {
    return NonLocationListEndInitialState(TheCurrentUniverse().GetInternalId());
}

} // namespace

NonLocationList::NonLocationList() : numNonLocations(0), head(SentinelState()), tail(SentinelState()) {
    // Add reaches the head by looking up its id, so the sentinels must be registered first. Their
    // addresses are stored, so the list must stay where it was built.
    TheCurrentUniverse().AddLocationPointer(head.GetId(), &head);
    TheCurrentUniverse().AddLocationPointer(tail.GetId(), &tail);
    head.SetPreviousId(nullId);
    head.SetNextId(tail.GetId());
    tail.SetPreviousId(head.GetId());
    tail.SetNextId(nullId);
}

// The saved form starts with the count, so the comma expression reads it before the head. This
// relies on the members being declared in the order count, head, tail.
NonLocationList::NonLocationList(DataBuffer* buffer, PlayerUniverse* universe)
    : numNonLocations(0), head((buffer->Read(numNonLocations), buffer)), tail(buffer) {
    universe->AddPointer(head.GetId(), &head);
    universe->AddPointer(tail.GetId(), &tail);
    // The things bring their saved links with them, so registering is enough; calling Add would
    // count them twice.
    for (uint32_t i = 0; i < numNonLocations; ++i) {
        // A saved list is outside input: a record of no known class ends it.
        AbstractThing* thing = ObjectDatabase::TryReadClassInstance(buffer);
        if (!thing)
            throw DataBufferError("a saved non-location thing has no known class");
        universe->AddPointer(thing->GetId(), thing);
    }
}

NonLocationList::NonLocationList(const NonLocationList& other, PlayerUniverse* target)
    : numNonLocations(other.numNonLocations), head(other.head), tail(other.tail) {
    target->AddPointer(head.GetId(), &head);
    target->AddPointer(tail.GetId(), &tail);
    // The walk looks ids up in the current universe, which must therefore be the source's, while
    // the clones go into the target.
    for (NonLocationThing* thing = other.head.GetNext(); thing != &other.tail; thing = thing->GetNext()) {
        AbstractThing* copy = thing->Clone();
        target->AddPointer(copy->GetId(), copy);
    }
}

NonLocationList::~NonLocationList() {
    // Compares ids, so an empty list needs no lookup to end the loop.
    while (head.GetNextId() != tail.GetId())
        Remove(head.GetNext());
    ASSERT(numNonLocations == 0);
}

void NonLocationList::Add(NonLocationThing* obj) {
    ASSERT(obj != NULL);
    NonLocationThing* last = tail.GetPrevious();
    obj->SetPrevious(last);
    obj->SetNext(&tail);
    last->SetNext(obj);
    tail.SetPrevious(obj);
    numNonLocations += 1;
}

// The sentinels guarantee a neighbour on both sides, so the ends need no special case. The thing
// is neither deleted nor unregistered.
void NonLocationList::Unlink(NonLocationThing* obj) {
    ASSERT(obj != NULL);
    NonLocationThing* prevObj = obj->GetPrevious();
    NonLocationThing* nextObj = obj->GetNext();
    prevObj->SetNext(nextObj);
    nextObj->SetPrevious(prevObj);
    obj->SetPreviousId(nullId);
    obj->SetNextId(nullId);
    numNonLocations -= 1;
}

void NonLocationList::Remove(NonLocationThing* obj) {
    ASSERT(obj != NULL);
    Unlink(obj);
    // Copied because the id is part of the object deleted next.
    const ObjId id = obj->GetId();
    delete obj;
    TheCurrentUniverse().RemoveFromObjectArray(id);
}

void NonLocationList::SampleAll() {
    for (NonLocationThing* obj = head.GetNext(); obj != &tail; obj = obj->GetNext()) {
        ASSERT(obj != NULL);
        // Only things whose ids belong to the current universe are sampled, whereas UpdateAll
        // updates every thing in the list.
        if (obj->GetId().IsCurrentUniverse())
            obj->Sample();
    }
}

void NonLocationList::UpdateAll() {
    // The next link is read after Update returns, so an Update must not unlink or delete its own
    // thing.
    for (NonLocationThing* obj = head.GetNext(); obj != &tail; obj = obj->GetNext()) {
        ASSERT(obj != NULL);
        obj->Update();
    }
}

void NonLocationList::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    // Count, head, tail, then the things: the loading constructor reads in exactly this order.
    buffer->Write(numNonLocations, 4);
    head.Write(buffer);
    tail.Write(buffer);
    for (const NonLocationThing* obj = head.GetNext(); obj != &tail; obj = obj->GetNext())
        obj->Write(buffer);
}
