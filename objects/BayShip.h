#pragma once
// The ships that bays, bay queues, launch dummies and bay watchers hold,
// and the checked reading of the ship records nested in their own records.
#include <cstdint>
#include <vector>

#include "objects/Ship.h"
#include "world/ObjId.h"

class DataBuffer;

// A ship's squadron as the number the watchers file it under.
inline int SquadronOf(const Ship& ship) { return ship.GetSquadronId().Value(); }

// Reads `count` nested ship records of a saved record. The count and each
// record come from outside: a count the rest of the buffer cannot hold, a
// record that is no thing, or a thing that is no ship refuses the whole
// record (DataBufferError), leaving nothing behind.
std::vector<Ship*> ReadNestedShips(DataBuffer* buffer, uint32_t count, const char* holder);
// A copy of a held ship for the copy of its holder.
Ship* CloneHeldShip(const Ship& ship);
// Deletes a ship that leaves the world with its holder, releasing its id
// from the current universe's object array first.
void DeleteHeldShip(Ship* ship);
