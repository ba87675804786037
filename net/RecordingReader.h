#pragma once
// Reads a game recording back cycle record by cycle record (the layout is in
// net/GameRecording.h). A recording is outside input: the reader checks every
// length, count and type before it makes anything, and a record it cannot
// read ends the recording with a message naming the cycle and the fault.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/ObjId.h"

class DataBuffer;
class SendableAction;

// One cycle record, as read back.
struct RecordedCycle {
    uint32_t cycle = 0;
    std::vector<std::unique_ptr<SendableAction>> actions;
    ObjId target;
};

class RecordingReader {
public:
    enum Result { CYCLE_READ, END_OF_RECORDING, MALFORMED };

    // Makes the action of a record from the buffer, reading it whole; null
    // (having read nothing) for a type it refuses.
    using ActionReader = SendableAction* (*)(int type, DataBuffer* buffer);

    explicit RecordingReader(ActionReader readAction);
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    // The whole file (a path as the system takes it); false with the reason
    // when it is no recording.
    bool LoadFile(const std::string& path, std::string* error);
    // A recording's stream (what follows the byte count), copied.
    void LoadStream(const uint8_t* bytes, size_t size);
    bool IsLoaded() const { return buffer != nullptr; }
    bool IsDone() const;

    // The next cycle record. MALFORMED leaves the reason in `error` and the
    // reader done: nothing after a bad record is trusted.
    Result ReadCycle(RecordedCycle* out, std::string* error);

private:
    ActionReader readAction;
    std::vector<uint8_t> bytes;
    std::unique_ptr<DataBuffer> buffer;
    bool failed = false;
};
