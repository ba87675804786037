#pragma once
// The hand-placed melee layout every new game starts with: station, capital
// ships, transports, fighter wings and the command hierarchy, as the records
// of their initial states. The game start writes them into "#regions.lyt"
// and creates one object per record read back.

class DataBuffer;

// Writes the layout into an untagged buffer: per record its exact type (4
// bytes) and the record of its initial state; then the exact type -1.
void WriteMeleeLayout(DataBuffer* buffer);
