/*
 * Saves and restores what the last sweeps left behind, as three runs in one buffer: a swept byte
 * per region, the things with a sweep state, and the ship AI controllers whose nearby lists are
 * not empty. The writer walks the universe's object array, gathers the entries and puts their
 * count before them. The reader takes the runs in the same order and finds a thing again by its id
 * and a controller by its depth in that thing's chain, so both must exist before it runs. A
 * refusal throws with the entries before it already applied.
 */
#include "sim/SensingRecord.h"

#include <string>
#include <vector>

#include "ai/AIPhysicalController.h"
#include "foundation/DataBuffer.h"
#include "objects/controllers/BaseController.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "world/LocationThing.h"
#include "world/MoveableThing.h"
#include "world/ObjectArray.h"
#include "world/PhysicalThing.h"

namespace {

[[noreturn]] void Refuse(const std::string& what) {
    throw UniverseRecordError("saved universe refused: its sensing record " + what);
}

// The smallest entries the record can hold, without the buffer's tags: a
// count beyond the bytes left is no count.
constexpr unsigned MIN_THING_ENTRY = 4 + 4 + 8 + 4;
// An entry opens with the thing's id word and the depth, 4 bytes each. The sum is 36, so with 100
// bytes left a count of 2 passes and 3 is refused.
constexpr unsigned MIN_PILOT_ENTRY = 4 + 4 + 4 + 6 * 4;

// A thing and its components, every one.
template <class Visit>
void VisitWithComponents(LocationThing* thing, Visit& visit) {
    visit(thing);
    auto* physical = dynamic_cast<PhysicalThing*>(thing);
    if (!physical)
        return;
    // Components hang as a first child with a chain of siblings, so one recursion takes the child
    // and another the sibling. A thing is visited before its components.
    if (MoveableThing* first = physical->GetFirstComponent())
        VisitWithComponents(first, visit);
    if (MoveableThing* next = physical->GetNextComponent())
        VisitWithComponents(next, visit);
}

template <class Visit>
void VisitEveryThing(PlayerUniverse& universe, Visit visit) {
    const ObjectArray* array = universe.GetObjectArray();
    for (int index = 1; index < ObjectArray::NUM_OBJECTS; ++index) {
        AbstractThing* root = nullptr;
        if (!array->GetPointer(ObjId(index), &root) || !root)
            continue;
        if (auto* located = dynamic_cast<LocationThing*>(root))
            VisitWithComponents(located, visit);
    }
}

// The ship AI controllers of a thing's chain, outermost first.
std::vector<AIPhysicalController*> PilotsOf(const LocationThing* thing) {
    // The position in this vector is the depth the record saves. Controllers of other kinds are
    // walked through but not counted: an AI controller inside one of another kind is still depth
    // 0.
    std::vector<AIPhysicalController*> pilots;
    for (BaseController* controller = thing->GetMyController(); controller;) {
        if (auto* pilot = dynamic_cast<AIPhysicalController*>(controller))
            pilots.push_back(pilot);
        auto* abstract = dynamic_cast<AbstractController*>(controller);
        controller = abstract ? abstract->GetInnerController() : nullptr;
    }
    return pilots;
}

uint32_t ReadCount(DataBuffer* buffer, unsigned minEntry, const char* what) {
    uint32_t count = 0;
    buffer->Read(count);
    // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
    // overflowing the test.
    const uint32_t remaining = buffer->StoredDataSize() - buffer->DataRead();
    if (count > remaining / minEntry)
        Refuse("holds " + std::to_string(count) + " " + what + " in " + std::to_string(remaining) + " bytes");
    return count;
}

// The located thing (or component) of an id read from the record; the
// root is looked up first, so that an id of another kind of thing is
// refused rather than taken for a located one.
LocationThing* ThingNamed(PlayerUniverse& universe, uint32_t word) {
    const ObjId id = ObjId::FromWord(word);
    AbstractThing* root = nullptr;
    LocationThing* thing = nullptr;
    if (universe.GetPointer(id, &root) && root)
        thing = dynamic_cast<LocationThing*>(root);
    // A component's id also leads to its root, so a failed component search must clear the result,
    // or the root would be returned in its place.
    if (thing && id.ComponentId() != 0 && !thing->FindComponent(id, &thing))
        thing = nullptr;
    if (!thing)
        Refuse("names thing " + std::to_string(word) + ", which the universe does not hold");
    return thing;
}

} // namespace

void WriteSensingRecord(PlayerUniverse& universe, DataBuffer* buffer) {
    const uint32_t regions = uint32_t(universe.GetSpaceRegionCount());
    buffer->Write(regions, 4);
    if (regions > 0) {
        // Chars rather than bools, since vector<bool> has no contiguous bytes to hand to
        // WriteData.
        std::vector<char> swept(regions);
        for (uint32_t r = 0; r < regions; ++r)
            swept[r] = universe.GetSpaceRegion(int(r)).IsSwept() ? 1 : 0;
        buffer->WriteData(swept.data(), regions);
    }

    // Entries are gathered before anything is written because their counts stand ahead of them in
    // the buffer.
    std::vector<LocationThing*> things;
    std::vector<std::pair<LocationThing*, uint32_t>> pilots;
    VisitEveryThing(universe, [&](LocationThing* thing) {
        if (thing->HasSweepState())
            things.push_back(thing);
        const std::vector<AIPhysicalController*> chain = PilotsOf(thing);
        // Controllers with empty lists are left out but still take up a depth: if the first of two
        // is empty, the second is saved as depth 1.
        for (uint32_t depth = 0; depth < chain.size(); ++depth)
            if (!chain[depth]->GetNearbyObjectsInterface().IsEmpty())
                pilots.emplace_back(thing, depth);
    });
    buffer->Write(uint32_t(things.size()), 4);
    for (LocationThing* thing : things) {
        buffer->Write(thing->GetId().Word(), 4);
        thing->WriteSweepState(buffer);
    }
    buffer->Write(uint32_t(pilots.size()), 4);
    for (const auto& [thing, depth] : pilots) {
        buffer->Write(thing->GetId().Word(), 4);
        buffer->Write(depth, 4);
        PilotsOf(thing)[depth]->GetNearbyObjectsInterface().Write(buffer);
    }
}

void ReadSensingRecord(PlayerUniverse& universe, DataBuffer* buffer) {
    uint32_t regions = 0;
    buffer->Read(regions);
    // Checked first because the count also decides how many bytes are taken and which regions are
    // indexed below.
    if (regions != uint32_t(universe.GetSpaceRegionCount()))
        Refuse("has " + std::to_string(regions) + " regions, the universe " +
               std::to_string(universe.GetSpaceRegionCount()));
    if (regions > 0) {
        const auto* swept = static_cast<const char*>(buffer->ReadData(regions));
        for (uint32_t r = 0; r < regions; ++r) {
            if (swept[r] != 0 && swept[r] != 1)
                Refuse("marks region " + std::to_string(r) + " " + std::to_string(int(swept[r])));
            universe.GetSpaceRegion(int(r)).SetSwept(swept[r] == 1);
        }
    }

    const uint32_t things = ReadCount(buffer, MIN_THING_ENTRY, "things");
    for (uint32_t i = 0; i < things; ++i) {
        uint32_t word = 0;
        buffer->Read(word);
        ThingNamed(universe, word)->ReadSweepState(buffer);
    }
    const uint32_t pilots = ReadCount(buffer, MIN_PILOT_ENTRY, "pilots");
    for (uint32_t i = 0; i < pilots; ++i) {
        uint32_t word = 0;
        uint32_t depth = 0;
        buffer->Read(word);
        buffer->Read(depth);
        const std::vector<AIPhysicalController*> chain = PilotsOf(ThingNamed(universe, word));
        // The depth comes from the buffer and the chain from the restored thing, so it is checked
        // before it is used as an index.
        if (depth >= chain.size())
            Refuse("names pilot " + std::to_string(depth) + " of thing " + std::to_string(word) + ", which has " +
                   std::to_string(chain.size()));
        chain[depth]->GetNearbyObjectsInterface().Read(buffer);
    }
}
