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
// A recording is outside input: the reader checks every length, count and
// type before it makes anything, and a record it cannot read ends the
// recording with a message naming the cycle and the fault.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/ObjId.h"

class DataBuffer;
class SendableAction;

namespace GameRecording {

constexpr int MAX_FILES = 100;

// The path of recording n (0 .. 99).
std::string FilePath(int n);
// The first number whose file does not exist; 99 when all do.
int FirstFreeNumber();

} // namespace GameRecording

// One cycle record, as read back.
struct RecordedCycle {
    uint32_t cycle = 0;
    std::vector<std::unique_ptr<SendableAction>> actions;
    ObjId target;
};

class RecordingReader {
public:
    enum Result { CYCLE_READ, END_OF_RECORDING, MALFORMED };

    RecordingReader();
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    // The whole file; false with the reason when it is no recording.
    bool LoadFile(const std::string& path, std::string* error);
    // A recording's stream (what follows the byte count), copied.
    void LoadStream(const uint8_t* bytes, size_t size);
    bool IsLoaded() const { return buffer != nullptr; }
    bool IsDone() const;

    // The next cycle record. MALFORMED leaves the reason in `error` and the
    // reader done: nothing after a bad record is trusted.
    Result ReadCycle(RecordedCycle* out, std::string* error);

private:
    std::vector<uint8_t> bytes;
    std::unique_ptr<DataBuffer> buffer;
    bool failed = false;
};
