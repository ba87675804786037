#pragma once
// Reading the melee layout file back. The file is outside input: the whole
// layout is read and checked before anything of it is created, so that a bad
// file leaves the game without its layout rather than half-built.
#include <memory>
#include <string>
#include <vector>

class DataBuffer;
class InitialState;

// Reads the records of an untagged layout buffer (per record a 4-byte exact
// type and its initial state; the exact type -1 closes the list). A layout
// holds only what creating it can take: exact types with a class, records
// of their own type, no ids (they are given when the things are created),
// object keys given once, superior keys that an earlier record gave,
// located records in a space region and physical tags within the heads-up
// table. False, with the reason in `error` and `records` emptied, for a
// buffer that breaks any of that or ends before the -1.
bool ReadMeleeLayout(DataBuffer* buffer, std::vector<std::unique_ptr<InitialState>>* records, std::string* error);
