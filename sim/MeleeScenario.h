#pragma once
// The hand-placed melee layout every new game starts with: station, capital
// ships, transports, defensive platforms, fighter wings and the command
// hierarchy, as the records of their initial states. The game start writes
// them into "#regions.lyt" and creates one object per record read back.
//
// Records tie things to their superiors by 16-bit keys, since ids are only
// drawn when the create actions run: a record registers its thing under its
// `key`, and one with a `superiorKey` is put under the thing registered with
// that key. A superior therefore comes before its subordinates.
#include <cstdint>

class DataBuffer;

// The exact types the layout checks the definitions of.
constexpr int CORVANE_CRUISER_EXACT_TYPE = 22;
constexpr int STORMVANE_EXACT_TYPE = 39;
constexpr int ITHARI_CRUISER_EXACT_TYPE = 77;
constexpr int ITHARI_FIGHTER_EXACT_TYPE = 78;
constexpr int DROVAN_CRUISER_EXACT_TYPE = 83;
constexpr int QUELVAR_FIGHTER_EXACT_TYPE = 101;

// The raiders' fleet waits in hyperspace a few thousand units short of this
// point, the hyperspace beacon of the region the test mission sends it
// against (region 8); the sample hyperspace map puts that beacon here.
constexpr double RAIDER_BEACON_POINT[3] = {-49545.0, -31886.0, 25573.0};
constexpr int RAIDER_BEACON_REGION = 8;

// The number of records the layout holds.
constexpr int MELEE_LAYOUT_RECORDS = 145;

// A key of the command hierarchy: key + rankKey x 100 + faction x 1000.
// rankKey names the level (8 faction, 7 battle group, 6 task group,
// 5 captain, 4 capital ship or station, 3 squadron, 2 formation, 1 fighter),
// faction the side. A key of 100 or more, a rank of 10 or more or a faction
// of 64 or more is reported; the sum is answered all the same.
uint16_t MakeSuperiorKey(uint16_t key, int rankKey, int faction);

// Writes the layout into an untagged buffer: per record its exact type (4
// bytes) and the record of its initial state; then the exact type -1.
void WriteMeleeLayout(DataBuffer* buffer);
