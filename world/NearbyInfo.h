#pragma once
// One entry of a nearby query's result or of a segment's hit list: an object
// and its distance (a squared distance in the hit lists). Result lists are
// kept in ascending order of distance; equal distances keep arrival order.
#include "foundation/Table.h"
#include "world/ObjId.h"

struct NearbyInfo {
    NearbyInfo() = default;
    NearbyInfo(const ObjId& id, double distance) : id(id), distance(distance) {}

    ObjId id;
    double distance = 0.0;
};

using NearbyList = Table<NearbyInfo>;

class DataBuffer;

// The saved form of a list: its entry count, then every entry's id word and
// distance in list order. Reading replaces the list's entries; a count the
// buffer cannot hold, or one beyond what a table indexes, throws
// DataBufferError before anything is taken.
void WriteNearbyList(DataBuffer* buffer, const NearbyList& list);
void ReadNearbyList(DataBuffer* buffer, NearbyList* list);
