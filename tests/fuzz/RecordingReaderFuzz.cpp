// A game recording is outside input: any bytes, read cycle record by cycle
// record as a playback reads them, either give records whose actions were
// read whole from inside the stream, or end the recording as damaged. The
// actions here are stand-ins that read a few items their type decides, as
// the real records do. Any assertion or fatal error reached here is a fault.
// fuzz-sources: net/RecordingReader.cpp foundation/DataBuffer.cpp sim/Action.cpp
// fuzz-flags: -fno-sanitize=vptr
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/DataBuffer.h"
#include "net/RecordingReader.h"
#include "sim/Action.h"
#include "sim/Multiverse.h"
#include "foundation/BitFlags.h"
#include "world/ObjId.h"
#include "world/ObjectDatabase.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void ReleaseFatal(const char*, ...) { __builtin_trap(); }
// What the actions' code would reach of the game: nothing here may.
void ObjectDatabase::RegisterAction(int, Action*) {}
Multiverse& TheMultiverse() { __builtin_trap(); }
void BitFlags::Set(int) { __builtin_trap(); }
const ObjId nullId;
int ObjId::numPlayers = 1;

namespace {

class FuzzAction : public SendableAction {
public:
    explicit FuzzAction(DataBuffer* buffer) : SendableAction(buffer) {
        for (int i = 0; i < GetType() % 4; ++i) {
            int32_t word = 0;
            buffer->Read(word);
        }
    }
    Action* Create(const ActionInfo&) const override { return nullptr; }
    SendableAction* Create(DataBuffer*) const override { return nullptr; }
    int GetPlayerNum() const override { return 0; }
    bool Execute(PlayerUniverse*) override { return false; }
    void Write(DataBuffer*) const override {}
};

SendableAction* ReadAction(int type, DataBuffer* buffer) {
    if (GetActionKind(type) != ActionKind::Sendable)
        return nullptr;
    return new FuzzAction(buffer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RecordingReader reader(ReadAction);
    reader.LoadStream(data, size);
    RecordedCycle cycle;
    std::string error;
    size_t records = 0;
    for (;;) {
        const RecordingReader::Result result = reader.ReadCycle(&cycle, &error);
        if (result != RecordingReader::CYCLE_READ)
            break;
        records += 1;
        // A record takes at least its three items.
        if (records * 24 > size)
            __builtin_trap();
        for (const auto& action : cycle.actions)
            if (GetActionKind(action->GetType()) != ActionKind::Sendable)
                __builtin_trap();
    }
    if (!reader.IsDone())
        __builtin_trap();
    return 0;
}
