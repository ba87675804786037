/*
 * Replays a recorded game one cycle at a time. A load call puts the stream in a checked buffer,
 * and each ReadCycle then consumes one record from it: the cycle number, the action count, the
 * actions as made by the ActionReader given at construction, and a target id. The first bad record
 * sets `failed`, after which calls answer MALFORMED until something is loaded again.
 */
#include "net/RecordingReader.h"

#include <cstdio>

#include "foundation/DataBuffer.h"
#include "sim/Action.h"

namespace {

// The least a sendable action record takes: its tagged u16 type.
constexpr unsigned MIN_ACTION_RECORD = 4 + 2;

std::string Format(const char* format, unsigned a, unsigned b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

RecordingReader::RecordingReader(ActionReader readAction) : readAction(readAction) {}
RecordingReader::~RecordingReader() = default;

bool RecordingReader::LoadFile(const std::string& path, std::string* error) {
    // Dropping the old buffer first means a failed load leaves the reader unloaded, so ReadCycle
    // answers END_OF_RECORDING instead of going on with the earlier recording.
    buffer.reset();
    failed = false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *error = "cannot be opened";
        return false;
    }
    auto loaded = std::make_unique<DataBuffer>();
    const bool ok = loaded->Load(file);
    std::fclose(file);
    if (!ok) {
        *error = "is shorter than its byte count, or longer than a recording can be";
        return false;
    }
    loaded->SetChecked(true);
    buffer = std::move(loaded);
    return true;
}

void RecordingReader::LoadStream(const uint8_t* data, size_t size) {
    bytes.assign(data, data + size);
    buffer = std::make_unique<DataBuffer>(bytes.data(), unsigned(bytes.size()));
    buffer->SetChecked(true);
    failed = false;
}

bool RecordingReader::IsDone() const { return !buffer || failed || buffer->IsReadDone(); }

RecordingReader::Result RecordingReader::ReadCycle(RecordedCycle* out, std::string* error) {
    if (IsDone())
        return failed ? MALFORMED : END_OF_RECORDING;
    out->actions.clear();
    out->target = nullId;
    uint32_t cycle = 0;
    try {
        buffer->Read(cycle);
        out->cycle = cycle;
        uint32_t count = 0;
        buffer->Read(count);
        // Each record takes bytes: a count beyond what is left is a lie.
        const unsigned left = buffer->StoredDataSize() - buffer->DataRead();
        // Dividing what is left avoids the overflow that multiplying an outside count could cause.
        // With 20 bytes left, 20 / 6 lets 3 actions pass, and a count of 4 is refused before any
        // action is made.
        if (count > left / MIN_ACTION_RECORD) {
            *error = Format("cycle %u claims %u actions, more than the file holds", cycle, count);
            failed = true;
            return MALFORMED;
        }
        for (uint32_t k = 0; k < count; ++k) {
            // The type is peeked, not consumed, because readAction reads the record whole, its
            // type included.
            const int type = buffer->Peek<uint16_t>();
            std::unique_ptr<SendableAction> action(readAction(type, buffer.get()));
            if (!action) {
                *error = Format("cycle %u holds an action of type %u, which no player sends", cycle, unsigned(type));
                failed = true;
                return MALFORMED;
            }
            out->actions.push_back(std::move(action));
        }
        uint32_t target = 0;
        buffer->Read(target);
        // Only the low 16 bits make the id: 0x00020005 gives 5.
        out->target = ObjId(int(target & 0xFFFF));
    } catch (const DataBufferError& fault) {
        *error = Format("cycle %u is cut short or malformed", cycle) + ": " + fault.what();
        out->actions.clear();
        failed = true;
        return MALFORMED;
    }
    return CYCLE_READ;
}
