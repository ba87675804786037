#pragma once
// Game recordings, "record%02d.vcr" in the VCRFiles directory: the local
// player's outgoing actions and its ship's target, cycle by cycle, as the
// messenger's recorder writes them and a playback replays them.
//
// The file is a data buffer's image: a u32 byte count, then tagged items
// (each a u32 length and its bytes). One cycle record after another:
//   u32 game cycle, u32 action count n, n sendable action records (each
//   starting with its u16 type), u32 target id (0 for none).
//
// RecordingReader reads the cycle records back.
#include <string>

class DataBuffer;
class SendableAction;

namespace GameRecording {

constexpr int MAX_FILES = 100;

// The path of recording n (0 .. 99).
std::string FilePath(int n);
// The first number whose file does not exist; 99 when all do.
int FirstFreeNumber();
// A recorded action record as the playback reads it: only a registered
// sendable type; null (nothing read) for any other.
SendableAction* ReadAction(int type, DataBuffer* buffer);

} // namespace GameRecording

