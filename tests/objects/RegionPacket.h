#pragma once
// What a region writes into the frame packet, read back as the renderer
// walks it: per thing its header and the records of the thing and of its
// components (each record, then its components, then its next sibling).
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/DataBuffer.h"
#include "sim/SpaceRegion.h"
#include "world/PhysicalThing.h"

struct PacketThing {
    uint32_t id = 0;
    int32_t raceType = 0;
    std::vector<int32_t> exactTypes; // of its records, in packet order
};

inline void ReadPacketRecords(DataBuffer& packet, PacketThing& thing) {
    using R = RenderComponentData;
    for (;;) {
        int32_t type = 0;
        packet.Read(type);
        const auto* record =
            static_cast<const unsigned char*>(packet.ReadData(type == PHYSICAL_RENDERCOMPONENT_TYPE ? R::SIZE : R::LONG_SIZE));
        int32_t exactType = 0;
        std::memcpy(&exactType, record + R::OFFSET_EXACT_TYPE, 4);
        thing.exactTypes.push_back(exactType);
        const bool hasNext = record[R::OFFSET_ZERO] != 0;
        if (record[R::OFFSET_HAS_COMPONENTS]) ReadPacketRecords(packet, thing);
        if (!hasNext) return;
    }
}

// The things of a frame packet's region part, up to its end header.
inline std::vector<PacketThing> ThingsInPacket(DataBuffer& packet) {
    packet.BeginRead();
    std::vector<PacketThing> things;
    for (;;) {
        ObjectHeader header{};
        std::memcpy(&header, packet.ReadData(sizeof header), sizeof header);
        if (header.id == nullId.Word()) break;
        PacketThing& thing = things.emplace_back();
        thing.id = header.id;
        thing.raceType = header.raceType;
        ReadPacketRecords(packet, thing);
    }
    EXPECT_TRUE(packet.IsReadDone());
    return things;
}

inline std::vector<PacketThing> ThingsInPacket(SpaceRegion& region) {
    DataBuffer packet;
    region.WriteObjects(&packet);
    return ThingsInPacket(packet);
}

// The records of one thing as its own writer puts them in the packet (for
// the tests' own things, which leave the region's packet alone).
inline std::vector<int32_t> RecordsWrittenBy(PhysicalThing& thing) {
    DataBuffer packet;
    thing.PhysicalThing::WriteUpdate(&packet);
    const ObjectHeader end{nullId.Word(), -1};
    packet.WriteData(&end, sizeof end);
    const std::vector<PacketThing> things = ThingsInPacket(packet);
    return things.size() == 1 ? things[0].exactTypes : std::vector<int32_t>{};
}

// The exact types of the thing's records, or none when the packet lacks it.
inline std::vector<int32_t> RecordsOf(const std::vector<PacketThing>& things, const ObjId& id) {
    for (const PacketThing& t : things)
        if (t.id == id.Word()) return t.exactTypes;
    return {};
}
