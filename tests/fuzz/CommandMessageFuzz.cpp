// Goals, directives and reports as saved states and recordings hold them,
// in tagged or untagged buffers: any bytes, read from a checked buffer, are
// either one record of a known type (which writes back into bytes that read
// back the same) or refused with DataBufferError. Any assertion or fatal
// error is a fault.
// fuzz-sources: command/Goal.cpp command/Directive.cpp command/Report.cpp foundation/DataBuffer.cpp world/RecordForms.cpp foundation/QevDoubleMatrix.cpp
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "command/Directive.h"
#include "command/Goal.h"
#include "command/Report.h"
#include "foundation/DataBuffer.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void ReleaseFatal(const char*, ...) { __builtin_trap(); }
// What the records need of the ids, without the universes behind them.
int ObjId::numPlayers = 1;
const ObjId nullId;

namespace {

bool untagged = false;

template <class Message>
std::vector<unsigned char> Written(const Message& message) {
    DataBuffer out;
    if (untagged)
        out.SetUntagged();
    message.Write(&out);
    return {out.Data(), out.Data() + out.StoredDataSize()};
}

// Reads one message; when accepted, its record must read back into itself.
template <class Message, class Read>
void Check(DataBuffer& in, Read read) {
    std::unique_ptr<Message> message(read(&in));
    const std::vector<unsigned char> bytes = Written(*message);
    DataBuffer again(bytes.data(), unsigned(bytes.size()));
    if (untagged)
        again.SetUntagged();
    again.SetChecked(true);
    std::unique_ptr<Message> back(read(&again));
    if (!again.IsReadDone() || Written(*back) != bytes)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    untagged = (data[0] & 0x80) != 0;
    DataBuffer in(data + 1, unsigned(size - 1));
    if (untagged)
        in.SetUntagged();
    in.SetChecked(true);
    try {
        switch ((data[0] & 0x7f) % 3) {
        case 0:
            Check<Goal>(in, [](DataBuffer* b) { return Goal::CreateFromBuffer(b); });
            break;
        case 1:
            Check<Directive>(in, [](DataBuffer* b) { return Directive::CreateFromBuffer(b); });
            break;
        default:
            Check<Report>(in, [](DataBuffer* b) { return Report::CreateFromBuffer(b); });
            break;
        }
    } catch (const DataBufferError&) {
    }
    return 0;
}
