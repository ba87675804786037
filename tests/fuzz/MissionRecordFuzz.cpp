// A story's mission as saved states and recordings hold it, in tagged or
// untagged buffers: any bytes, read from a checked buffer, are either one
// mission of a known type (whose record writes back into bytes that read
// back the same) or refused with DataBufferError. Any assertion or fatal
// error is a fault.
// fuzz-sources: command/Mission.cpp command/TestMission.cpp command/Report.cpp foundation/DataBuffer.cpp world/RecordForms.cpp foundation/QevDoubleMatrix.cpp
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "command/Mission.h"
#include "command/TestMission.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void ReleaseFatal(const char*, ...) { __builtin_trap(); }
int ObjId::numPlayers = 1;
const ObjId nullId;
// No universe: the mission clock stands at 0. Traces go nowhere.
class PlayerUniverse;
PlayerUniverse* TheCurrentUniversePtr() { return nullptr; }
void Trace(unsigned, const char*, ...) {}
void DebugTrace(const char*, ...) {}
// Reading and writing a record never sends orders or looks for objects.
void Mission::SendMetaDirective(MetaDirective*) { __builtin_trap(); }
void TestMission::FindObjIds() { __builtin_trap(); }
void TestMission::DoStageOne() { __builtin_trap(); }
void TestMission::DoStageTwo() { __builtin_trap(); }
void TestMission::DoStageThree() { __builtin_trap(); }
void TestMission::DoStageFour() { __builtin_trap(); }
void TestMission::DoStageFiveA() { __builtin_trap(); }
void TestMission::DoStageFiveB() { __builtin_trap(); }
void TestMission::DoStageSixA() { __builtin_trap(); }
void TestMission::DoStageSixB() { __builtin_trap(); }

namespace {

bool untagged = false;

std::vector<unsigned char> Written(const Mission& mission) {
    DataBuffer out;
    if (untagged)
        out.SetUntagged();
    mission.Write(&out);
    return {out.Data(), out.Data() + out.StoredDataSize()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    RegisterMissions();
    untagged = (data[0] & 0x80) != 0;
    DataBuffer in(data + 1, unsigned(size - 1));
    if (untagged)
        in.SetUntagged();
    in.SetChecked(true);
    try {
        std::unique_ptr<Mission> mission(Mission::CreateFromBuffer(&in));
        const std::vector<unsigned char> bytes = Written(*mission);
        DataBuffer again(bytes.data(), unsigned(bytes.size()));
        if (untagged)
            again.SetUntagged();
        again.SetChecked(true);
        std::unique_ptr<Mission> back(Mission::CreateFromBuffer(&again));
        if (!again.IsReadDone() || Written(*back) != bytes)
            __builtin_trap();
    } catch (const DataBufferError&) {
    }
    return 0;
}
