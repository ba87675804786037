#pragma once
// What the game's lower layers ask of the simulation thread's owner (the
// shell's Sim, which they cannot name): whether the game is being recorded,
// which recording a playback replays, that a player (or a playback) is
// active, and the messages posted to the simulation thread. Sim installs the
// hooks when it starts; without them (tests, tools) nothing records, no
// recording is chosen and activity goes nowhere.
class Multiverse;

namespace SimulationHooks {

struct Hooks {
    // The record switch, as the simulation set it at the start of the cycle.
    bool (*isRecording)() = nullptr;
    // The number of the recording to replay; false unless playback mode is on
    // and a recording exists.
    bool (*getCurrentVcrNumber)(int* number) = nullptr;
    // The simulation's last-activity cycle becomes the current cycle.
    void (*markActivity)() = nullptr;
    // The resets the simulation has received since the count last wrapped.
    unsigned (*getResetCount)() = nullptr;
    // Installs a multiverse as the game's, deleting the one installed.
    void (*replaceMultiverse)(Multiverse* multiverse) = nullptr;
};

// Null removes them.
void Install(const Hooks* hooks);

bool IsRecording();
bool GetCurrentVcrNumber(int* number);
void MarkActivity();
// 0 without a simulation thread.
unsigned GetResetCount();
// Without a simulation thread the multiverse accessors' one is replaced.
void ReplaceMultiverse(Multiverse* multiverse);
// A message without data to the simulation thread's queue.
void PostMessage(int type);

} // namespace SimulationHooks
