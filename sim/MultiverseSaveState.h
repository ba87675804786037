#pragma once
// A snapshot of the running game that puts itself back: made, it keeps a
// copy of the multiverse and the process-wide id state and sample schedule
// that go with it; destroyed, it installs the copy as the game's multiverse
// and restores the id state and schedule, so that the game goes on from the
// moment the snapshot was taken.
#include "foundation/DataBuffer.h"

class Multiverse;

class MultiverseSaveState : public DataBuffer {
public:
    MultiverseSaveState();
    ~MultiverseSaveState() override;
    MultiverseSaveState(const MultiverseSaveState&) = delete;
    MultiverseSaveState& operator=(const MultiverseSaveState&) = delete;

private:
    Multiverse* multiverse;
};
