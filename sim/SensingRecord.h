#pragma once
// What a universe's things and pilots sensed, saved after the universe: the
// regions' swept flags, every thing's sweep state (its enclosing things and
// its last nearby answer) and every ship AI's nearby lists with their region
// pass stamp. None of it can be worked out again at a restore: it was taken
// from where the things were at the region's last sweep, up to 15 cycles
// before the save, and the pilots read it until the next sweep. Without it a
// restored region swept once more than the saved one and its pilots chose
// from other (or empty) lists, and the restored game parted from the saved.
class DataBuffer;
class PlayerUniverse;

// Written with the universe current.
void WriteSensingRecord(PlayerUniverse& universe, DataBuffer* buffer);
// Read into a universe just read from the same buffer (current). A count the
// buffer cannot hold, a region count other than the universe's, or an entry
// for a thing or pilot the universe does not hold throws UniverseRecordError.
void ReadSensingRecord(PlayerUniverse& universe, DataBuffer* buffer);
