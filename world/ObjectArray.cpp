#include "world/ObjectArray.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/AbstractThing.h"
#include "world/LocationThing.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"

namespace {

struct IdRecord {
    uint8_t createCount = 0; // low 4 bits of the stored byte
    uint8_t deleteCount = 0; // high 4 bits
    uint16_t next = ObjectArray::NULL_ID;
};

constexpr int MAX_UNIVERSES = ObjectArray::MAX_UNIVERSES;
constexpr int NUM_IDS = ObjectArray::NUM_OBJECTS;

// The id state shared by every universe's array.
struct IdTables {
    bool inited = false;
    int32_t universeCount = 0;
    int32_t idsPerUniverse = 0;
    int32_t numberOfIds = 0;
    int32_t firstExternalId = 0;
    int32_t lastExternalId = 0;
    int32_t firstInternalId = 0;
    int32_t lastInternalId = 0;
    int32_t baseComponentId = 0;
    IdRecord ids[NUM_IDS];
    uint16_t componentCounters[NUM_IDS];
    uint16_t externalFreeListHeads[MAX_UNIVERSES];
    uint16_t externalFreeListTails[MAX_UNIVERSES];
    uint16_t internalFreeListHeads[MAX_UNIVERSES];
    uint16_t internalFreeListTails[MAX_UNIVERSES];
};

IdTables tables;

// The component numbers each universe hands out. A root gains components
// long after it was made (fires, explosions, beams) and every universe makes
// them, each at its own time: a program runs its own universe some cycles
// ahead of the others, so one counter for all universes would number the
// same fire differently in each program. Each universe counts for itself;
// the tables hold the counters only in their saved form.
struct ComponentNumbering {
    int32_t baseComponentId = 0;
    uint16_t componentCounters[NUM_IDS];
};
ComponentNumbering numbering[MAX_UNIVERSES];

// The ids drawn for actions that have not run yet. They belong to this
// program's running game, not to its saved form: a restore leaves them alone
// (a refused one puts the running game back with its actions).
std::vector<uint16_t> drawnAhead;

// The numbering of the universe being run; the first when none is.
ComponentNumbering& CurrentNumbering() {
    const PlayerUniverse* universe = TheCurrentUniversePtr();
    const int n = universe ? universe->GetPlayerNum() : 0;
    ASSERT(n >= 0 && n < MAX_UNIVERSES);
    return numbering[n];
}

// Short names that keep the checks' texts as the design writes them.
IdRecord* const ids = tables.ids;
int32_t& universeCount = tables.universeCount;
int32_t& numberOfIds = tables.numberOfIds;

// Chains the ids of one range in steps of the universe count and gives every
// universe its head and tail in that range.
void InitRange(int first, int last, uint16_t* heads, uint16_t* tails) {
    for (int i = first; i <= last; ++i) {
        ASSERT(i%universeCount == (i + universeCount)%universeCount);
        ids[i] = IdRecord{0, 0, static_cast<uint16_t>(i + universeCount)};
    }
    for (int j = 0; j < universeCount; ++j) {
        heads[j] = static_cast<uint16_t>(first + j);
        const int i = last - (universeCount - 1) + j;
        ASSERT(i%universeCount == j);
        ids[i].next = ObjectArray::NULL_ID;
        tails[j] = static_cast<uint16_t>(i);
    }
}

void AppendToList(int idIndex, uint16_t* tails) {
    const int p = idIndex % universeCount;
    ids[tails[p]].next = static_cast<uint16_t>(idIndex);
    tails[p] = static_cast<uint16_t>(idIndex);
}

// The bounds of both ranges for a universe count.
struct Ranges {
    int32_t numberOfIds, idsPerUniverse, firstExternal, lastExternal, firstInternal, lastInternal;
};

Ranges RangesFor(int count) {
    Ranges r;
    r.numberOfIds = 65536 - count;
    r.idsPerUniverse = r.numberOfIds / count;
    r.firstExternal = count;
    r.lastExternal = 32766 - (32767 % count);
    r.firstInternal = r.lastExternal + 1;
    r.lastInternal = 65534 - (65535 % count);
    return r;
}

} // namespace

ObjectArray::ObjectArray(int playerNumber) : playerNumber(playerNumber), objects{} {
    InitIds();
}

void ObjectArray::InitIds() {
    if (tables.inited)
        return;
    // The keys of the initial states name ids of these tables: a game whose
    // tables start afresh starts without the keys an earlier game of the
    // process left (its things, built again, are given other ids).
    AbstractThing::ClearSuperiorKeyMap();
    universeCount = TheMultiverse().UniverseCount();
    // Indices outside both ranges are never used; they are cleared all the
    // same, so the written id state holds nothing left from an earlier game.
    std::fill(std::begin(tables.ids), std::end(tables.ids), IdRecord{});
    std::memset(tables.componentCounters, 0, sizeof(tables.componentCounters));
    tables.baseComponentId = 0;
    for (ComponentNumbering& each : numbering) {
        std::memset(each.componentCounters, 0, sizeof(each.componentCounters));
        each.baseComponentId = 0;
    }
    ObjId::SetNumPlayers(universeCount);
    const Ranges r = RangesFor(universeCount);
    numberOfIds = r.numberOfIds;
    tables.idsPerUniverse = r.idsPerUniverse;
    tables.firstExternalId = r.firstExternal;
    tables.lastExternalId = r.lastExternal;
    tables.firstInternalId = r.firstInternal;
    tables.lastInternalId = r.lastInternal;
    ASSERT_AS(r.firstExternal % universeCount == 0, "firstExternalId%universeCount == 0");
    ASSERT_AS(r.lastExternal % universeCount == universeCount - 1, "lastExternalId%universeCount == universeCount-1");
    ASSERT_AS(r.firstInternal % universeCount == 0, "firstInternalId%universeCount == 0");
    ASSERT_AS(r.lastInternal % universeCount == universeCount - 1, "lastInternalId%universeCount == universeCount-1");
    InitRange(r.firstExternal, r.lastExternal, tables.externalFreeListHeads, tables.externalFreeListTails);
    InitRange(r.firstInternal, r.lastInternal, tables.internalFreeListHeads, tables.internalFreeListTails);
    drawnAhead.clear();
    tables.inited = true;
}

void ObjectArray::ResetIds() { tables.inited = false; }

ObjId ObjectArray::TakeId(uint16_t* heads, const uint16_t* tails, const char* emptyText) {
    const int idIndex = heads[playerNumber];
    // The list is never drawn down to its tail, which stays in place for
    // appending: the take is refused before anything changes.
    ASSERT_AS(ids[idIndex].next != tails[playerNumber], emptyText);
    heads[playerNumber] = ids[idIndex].next;
    ids[idIndex].next = NULL_ID;
    ASSERT(objects[idIndex] == NULL);
    ASSERT(ObjId(idIndex).IsCurrentUniverse());
    return ObjId(idIndex);
}

ObjId ObjectArray::GetExternalId() {
    return TakeId(tables.externalFreeListHeads, tables.externalFreeListTails,
                  "externalFreeListHeads[playerNumber] != externalFreeListTails[playerNumber]");
}

ObjId ObjectArray::GetInternalId() {
    return TakeId(tables.internalFreeListHeads, tables.internalFreeListTails,
                  "internalFreeListHeads[playerNumber] != internalFreeListTails[playerNumber]");
}

ObjId ObjectArray::GetExternalIdAhead() {
    const ObjId id = GetExternalId();
    drawnAhead.push_back(static_cast<uint16_t>(id.Value()));
    return id;
}

void ObjectArray::SettleIdDrawnAhead(const ObjId& id) {
    const auto found = std::find(drawnAhead.begin(), drawnAhead.end(), id.Value());
    if (found != drawnAhead.end())
        drawnAhead.erase(found);
}

bool ObjectArray::HasIdsDrawnAhead() { return !drawnAhead.empty(); }

bool ObjectArray::ClaimExternalId(const ObjId& id) {
    const int index = id.Value();
    if (!tables.inited || id.ComponentId() != 0 || index < tables.firstExternalId || index > tables.lastExternalId)
        return false;
    const int p = index % universeCount;
    uint16_t* const heads = tables.externalFreeListHeads;
    // An index in use has no successor; only the tail of a list has none
    // among the free ones. The last two of a list are never handed out.
    const uint16_t tail = tables.externalFreeListTails[p];
    if (ids[index].next == NULL_ID || index == tail || ids[index].next == tail)
        return false;
    if (heads[p] == index) {
        heads[p] = ids[index].next;
    } else {
        int before = heads[p];
        while (before != NULL_ID && ids[before].next != index)
            before = ids[before].next;
        if (before == NULL_ID)
            return false;
        ids[before].next = ids[index].next;
    }
    ids[index].next = NULL_ID;
    return true;
}

void ObjectArray::Add(const ObjId& id, AbstractThing* obj) {
    ASSERT(obj);
    ASSERT(!id.IsNull());
    ASSERT(id.ComponentId() == 0);
    ASSERT(id.Value() < numberOfIds);
    ASSERT(!objects[id.Value()]);
    ASSERT(ids[id.Value()].next == NULL_ID);
    objects[id.Value()] = obj;
    ids[id.Value()].createCount += 1;
    ASSERT(ids[id.Value()].createCount <= universeCount);
}

void ObjectArray::AddPointer(const ObjId& id, AbstractThing* obj) {
    ASSERT(obj);
    ASSERT(!id.IsNull());
    ASSERT(id.Value() < numberOfIds);
    ASSERT(!objects[id.Value()]);
    ASSERT(ids[id.Value()].next == NULL_ID);
    objects[id.Value()] = obj;
}

void ObjectArray::Remove(const ObjId& id) {
    const int value = id.Value();
    ASSERT(value < numberOfIds);
    ASSERT(objects[value]);
    objects[value] = nullptr;
    ids[value].deleteCount += 1;
    ASSERT(ids[value].deleteCount <= universeCount);
    if (ids[value].createCount == universeCount && ids[value].deleteCount == universeCount)
        FreeId(id);
}

void ObjectArray::ReleaseId(const ObjId& id) {
    const int value = id.Value();
    ASSERT(value < numberOfIds);
    ASSERT(objects[value] == NULL);
    ids[value].deleteCount += 1;
    ids[value].createCount += 1;
    if (ids[value].createCount == universeCount && ids[value].deleteCount == universeCount)
        FreeId(id);
}

void ObjectArray::FreeId(const ObjId& id) {
    const int idIndex = id.Value();
    ASSERT(idIndex < numberOfIds && idIndex > 0);
    ASSERT(ids[idIndex].next == NULL_ID);
    ids[idIndex].createCount = 0;
    ids[idIndex].deleteCount = 0;
    AppendToList(idIndex, idIndex < tables.firstInternalId ? tables.externalFreeListTails
                                                            : tables.internalFreeListTails);
}

bool ObjectArray::GetPointer(const ObjId& id, AbstractThing** objPtr) const {
    ASSERT(objPtr != NULL);
    // An id may come from a peer: index 65535 has no slot.
    *objPtr = id.Value() < NUM_OBJECTS ? objects[id.Value()] : nullptr;
    return *objPtr != nullptr;
}

bool ObjectArray::GetLocationPointer(const ObjId& id, LocationThing** objPtr) const {
    ASSERT(objPtr != NULL);
    *objPtr = nullptr;
    if (id.Value() >= NUM_OBJECTS)
        return false;
    ASSERT(IsLocationThingPtr(objects[id.Value()]));
    AbstractThing* root = objects[id.Value()];
    if (!root)
        return false;
    *objPtr = static_cast<LocationThing*>(root);
    if (id.ComponentId() == 0)
        return true;
    return (*objPtr)->FindComponent(id, objPtr);
}

bool ObjectArray::IsLocationThingPtr(AbstractThing* obj) {
    return obj == nullptr || ObjectDef(obj->GetExactType())->isLocationThing;
}

// A base is set when a thing is made under its id: the count of an earlier
// thing with that index is no longer its own, and every universe making the
// thing must number its components alike. A part made on its own (a fire
// where a ship is hit) carries its root's index and goes on from the root's
// count, and the previous base keeps its count: a root's later parts must
// never take the numbers of the turrets and bays it was built with.
void ObjectArray::SetBaseComponentId(const ObjId& root) {
    ComponentNumbering& current = CurrentNumbering();
    int32_t& baseComponentId = current.baseComponentId;
    uint16_t* const componentCounters = current.componentCounters;
    baseComponentId = root.Value();
    ASSERT(baseComponentId > 0);
    if (root.ComponentId() == 0)
        componentCounters[baseComponentId] = 0;
}

// Whether a part of the universe being run holds the id (its root alive,
// a thing with parts, and one of them under that id).
static bool ComponentHeld(const ObjId& id) {
    const PlayerUniverse* universe = TheCurrentUniversePtr();
    if (!universe)
        return false;
    const ObjectArray& things = *universe->GetObjectArray();
    AbstractThing* root = nullptr;
    if (!things.GetPointer(ObjId(id.Value()), &root) || !ObjectArray::IsLocationThingPtr(root))
        return false;
    LocationThing* part = nullptr;
    return things.GetLocationPointer(id, &part) && part;
}

// The component part of an id has 12 bits while the counter has 16: after
// component 4095 the numbers go round from 1 (never 0, the root's own id),
// past those its parts still hold. A root that lives the whole game takes a
// number for every fire where it is hit (a station under fire reaches 4095
// in minutes); those fires are long gone when the numbers come round.
//
// The parts a root is built with are numbered in every universe as it is
// built there, alike. A part it gains later (a fire where it is hit, a beam
// weapon's emitter) is numbered once, by the universe whose thing made it,
// and the action that makes it carries the number to every universe. Those
// numbers are each universe's own class, the numbers that leave the
// universe's index when divided by the universe count. Two universes whose
// things hit one station in the same few cycles draw from their own counters,
// each before the other's part has reached it: apart, the classes never give
// both the same number, so no universe holds two parts under one id (the
// first to go out would take the other away).
static ObjId NextComponentOf(int rootIndex, bool ownClass) {
    const PlayerUniverse* universe = TheCurrentUniversePtr();
    const unsigned classes = ownClass && universeCount > 1 ? unsigned(universeCount) : 1;
    const unsigned own = universe ? unsigned(universe->GetPlayerNum()) % classes : 0;
    uint16_t& counter = CurrentNumbering().componentCounters[rootIndex];
    for (unsigned tries = 0; tries < ObjId::MAX_COMPONENT_ID; ++tries) {
        counter = counter >= ObjId::MAX_COMPONENT_ID ? 1 : uint16_t(counter + 1);
        if (counter % classes != own)
            continue;
        const ObjId id(rootIndex, counter);
        if (!ComponentHeld(id))
            return id;
    }
    ASSERT_AS(false, "a root with a free component number");
    return ObjId(rootIndex, counter);
}

ObjId ObjectArray::NextComponentId() { return NextComponentOf(CurrentNumbering().baseComponentId, false); }

ObjId ObjectArray::NextComponentIdOf(const ObjId& root) { return NextComponentOf(root.Value(), false); }

ObjId ObjectArray::NextGainedComponentIdOf(const ObjId& root) { return NextComponentOf(root.Value(), true); }

bool ObjectArray::IsInited() { return tables.inited; }
int ObjectArray::UniverseCount() { return universeCount; }
int ObjectArray::NumberOfIds() { return numberOfIds; }
int ObjectArray::FirstExternalId() { return tables.firstExternalId; }
int ObjectArray::LastExternalId() { return tables.lastExternalId; }
int ObjectArray::FirstInternalId() { return tables.firstInternalId; }
int ObjectArray::LastInternalId() { return tables.lastInternalId; }

// The id state in a data buffer: eight 4-byte items, then the id records,
// the component counters and the four head and tail tables, each one item.

namespace {

constexpr unsigned ID_RECORDS_SIZE = NUM_IDS * 4;
constexpr unsigned COUNTERS_SIZE = NUM_IDS * 2;
constexpr unsigned LIST_TABLE_SIZE = MAX_UNIVERSES * 2;

void WriteU16Table(DataBuffer* buffer, const uint16_t* table, int count) {
    std::vector<unsigned char> bytes(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(table[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(table[i] >> 8);
    }
    buffer->WriteData(bytes.data(), static_cast<unsigned>(bytes.size()));
}

void ReadU16Table(DataBuffer* buffer, uint16_t* table, int count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer->ReadData(static_cast<unsigned>(count) * 2));
    for (int i = 0; i < count; ++i)
        table[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

// The sizes of the id state's items, in their order.
constexpr unsigned ID_STATE_ITEMS[] = {4, 4, 4, 4, 4, 4, 4, 4, ID_RECORDS_SIZE, COUNTERS_SIZE,
                                       LIST_TABLE_SIZE, LIST_TABLE_SIZE, LIST_TABLE_SIZE, LIST_TABLE_SIZE};

// Whether the buffer holds the id state's items from its read position on.
// A saved state is looked at before anything is read from it, so a short or
// misframed one is refused instead of stopping the program in the reader.
bool HoldsIdStateItems(const DataBuffer* buffer) {
    const unsigned tagSize = buffer->IsUntagged() ? 0 : 4;
    uint64_t at = buffer->IsReading() ? buffer->DataRead() : 0;
    for (unsigned size : ID_STATE_ITEMS) {
        if (at + tagSize + size > buffer->StoredDataSize())
            return false;
        uint32_t tag = size;
        if (tagSize)
            std::memcpy(&tag, buffer->Data() + at, sizeof tag);
        if (tag != size)
            return false;
        at += tagSize + size;
    }
    return true;
}

// Checks one free list of a saved state: it starts at the head, stays in its
// universe's part of its range, ends at the tail and contains no cycle.
// Every index met is marked, so no index lies on two lists.
bool CheckFreeList(const IdTables& t, int universe, int first, int last, uint16_t head, uint16_t tail,
                   std::vector<bool>& onList, const char** why) {
    auto inRange = [&](int i) { return i >= first && i <= last && i % t.universeCount == universe; };
    if (!inRange(head) || !inRange(tail)) {
        *why = "a free list's head or tail lies outside its universe's range";
        return false;
    }
    int i = head;
    for (int steps = 0; steps <= last - first + 1; ++steps) {
        if (!inRange(i) || onList[i]) {
            *why = "a free list leaves its range or meets an index twice";
            return false;
        }
        onList[i] = true;
        if (i == tail) {
            if (t.ids[i].next != ObjectArray::NULL_ID) {
                *why = "a free list's tail has a successor";
                return false;
            }
            return true;
        }
        i = t.ids[i].next;
    }
    *why = "a free list does not reach its tail";
    return false;
}

// Everything a restored state must satisfy before it may replace the tables.
bool CheckIdState(const IdTables& t, const char** why) {
    if (t.universeCount < 1 || t.universeCount >= MAX_UNIVERSES) {
        *why = "the universe count is outside 1..15";
        return false;
    }
    const Ranges r = RangesFor(t.universeCount);
    if (t.numberOfIds != r.numberOfIds || t.idsPerUniverse != r.idsPerUniverse ||
        t.firstExternalId != r.firstExternal || t.lastExternalId != r.lastExternal ||
        t.firstInternalId != r.firstInternal || t.lastInternalId != r.lastInternal) {
        *why = "the id ranges do not match the universe count";
        return false;
    }
    if (t.baseComponentId < 0 || t.baseComponentId >= t.numberOfIds) {
        *why = "the component base index is out of range";
        return false;
    }
    // The internal range may end beyond the id count (three universes: 65534
    // against 65533), and its last links lead there.
    for (int i = 0; i < NUM_IDS; ++i) {
        if (t.ids[i].createCount > t.universeCount || t.ids[i].deleteCount > t.universeCount ||
            t.ids[i].next > t.lastInternalId || (t.ids[i].next != 0 && t.ids[i].next % t.universeCount != i % t.universeCount)) {
            *why = "an id record holds a count or a link out of range";
            return false;
        }
        if (t.componentCounters[i] > ObjId::MAX_COMPONENT_ID) {
            *why = "a component counter is beyond the last component number";
            return false;
        }
    }
    std::vector<bool> onList(NUM_IDS, false);
    for (int j = 0; j < t.universeCount; ++j) {
        if (!CheckFreeList(t, j, t.firstExternalId, t.lastExternalId, t.externalFreeListHeads[j],
                           t.externalFreeListTails[j], onList, why) ||
            !CheckFreeList(t, j, t.firstInternalId, t.lastInternalId, t.internalFreeListHeads[j],
                           t.internalFreeListTails[j], onList, why))
            return false;
    }
    // A free index starts its life again with no counts; an index that is
    // not free (held, being created, or outside both ranges) has no successor,
    // or adding, restoring or freeing it would stop the program later.
    for (int i = 0; i < NUM_IDS; ++i) {
        if (onList[i] && (t.ids[i].createCount != 0 || t.ids[i].deleteCount != 0)) {
            *why = "a free id carries creation or deletion counts";
            return false;
        }
        if (!onList[i] && t.ids[i].next != ObjectArray::NULL_ID) {
            *why = "an id that is not free has a successor";
            return false;
        }
    }
    return true;
}

} // namespace

// The saved form holds one universe's component numbering: the current
// one's (a game is written with its local universe current). A game read
// back starts every universe from it.
void ObjectArray::WriteIds(DataBuffer* buffer) {
    ASSERT_AS(tables.inited, "inited");
    const ComponentNumbering& current = CurrentNumbering();
    tables.baseComponentId = current.baseComponentId;
    std::memcpy(tables.componentCounters, current.componentCounters, sizeof(tables.componentCounters));
    for (int32_t value : {tables.universeCount, tables.idsPerUniverse, tables.numberOfIds, tables.firstExternalId,
                          tables.lastExternalId, tables.firstInternalId, tables.lastInternalId,
                          tables.baseComponentId})
        buffer->Write(value, 4);
    std::vector<unsigned char> records(ID_RECORDS_SIZE);
    for (int i = 0; i < NUM_IDS; ++i) {
        records[4 * i] = static_cast<unsigned char>((ids[i].createCount & 0xF) | (ids[i].deleteCount << 4));
        records[4 * i + 1] = 0;
        records[4 * i + 2] = static_cast<unsigned char>(ids[i].next & 0xFF);
        records[4 * i + 3] = static_cast<unsigned char>(ids[i].next >> 8);
    }
    buffer->WriteData(records.data(), ID_RECORDS_SIZE);
    WriteU16Table(buffer, tables.componentCounters, NUM_IDS);
    WriteU16Table(buffer, tables.externalFreeListHeads, MAX_UNIVERSES);
    WriteU16Table(buffer, tables.externalFreeListTails, MAX_UNIVERSES);
    WriteU16Table(buffer, tables.internalFreeListHeads, MAX_UNIVERSES);
    WriteU16Table(buffer, tables.internalFreeListTails, MAX_UNIVERSES);
}

bool ObjectArray::ReadIds(DataBuffer* buffer) {
    if (!HoldsIdStateItems(buffer)) {
        Trace(TRACE_ALWAYS, "Saved id state rejected: the data is short or not framed as an id state\n");
        return false;
    }
    static IdTables restored; // large: kept out of the stack
    for (int32_t* value : {&restored.universeCount, &restored.idsPerUniverse, &restored.numberOfIds,
                           &restored.firstExternalId, &restored.lastExternalId, &restored.firstInternalId,
                           &restored.lastInternalId, &restored.baseComponentId})
        buffer->Read(*value);
    const auto* records = static_cast<const unsigned char*>(buffer->ReadData(ID_RECORDS_SIZE));
    bool recordsSound = true;
    for (int i = 0; i < NUM_IDS; ++i) {
        restored.ids[i].createCount = records[4 * i] & 0xF;
        restored.ids[i].deleteCount = records[4 * i] >> 4;
        recordsSound = recordsSound && records[4 * i + 1] == 0;
        restored.ids[i].next = static_cast<uint16_t>(records[4 * i + 2] | (records[4 * i + 3] << 8));
    }
    ReadU16Table(buffer, restored.componentCounters, NUM_IDS);
    ReadU16Table(buffer, restored.externalFreeListHeads, MAX_UNIVERSES);
    ReadU16Table(buffer, restored.externalFreeListTails, MAX_UNIVERSES);
    ReadU16Table(buffer, restored.internalFreeListHeads, MAX_UNIVERSES);
    ReadU16Table(buffer, restored.internalFreeListTails, MAX_UNIVERSES);

    const char* why = "an id record's second byte is not 0";
    if (!recordsSound || !CheckIdState(restored, &why)) {
        Trace(TRACE_ALWAYS, "Saved id state rejected: %s\n", why);
        return false;
    }
    restored.inited = true;
    tables = restored;
    for (ComponentNumbering& each : numbering) {
        each.baseComponentId = tables.baseComponentId;
        std::memcpy(each.componentCounters, tables.componentCounters, sizeof(each.componentCounters));
    }
    return true;
}
