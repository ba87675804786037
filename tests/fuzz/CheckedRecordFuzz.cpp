// Peers' action packets are read checked: any bytes walked as a packet of
// records (a 16-bit type item, then a few 4-byte items that the type decides)
// either read or end in DataBufferError, without an assertion firing and
// without the cursor leaving the content. Any assertion or fatal error
// reached here is a fault.
// fuzz-sources: foundation/DataBuffer.cpp
#include <cstddef>
#include <cstdint>

#include "foundation/DataBuffer.h"

void Assert(const char*, int, const char*, const char*, bool) { __builtin_trap(); }
void ReleaseFatal(const char*, ...) { __builtin_trap(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DataBuffer packet(data, unsigned(size));
    packet.SetChecked(true);
    try {
        while (!packet.IsEmpty() && !packet.IsReadDone()) {
            const uint16_t type = packet.Peek<uint16_t>();
            uint16_t again = 0;
            packet.Read(again);
            if (again != type)
                __builtin_trap();
            for (int i = 0; i < type % 5; ++i) {
                int32_t word = 0;
                packet.Read(word);
            }
            if (type % 7 == 0)
                packet.ReadData(type % 64);
            if (packet.DataRead() > packet.StoredDataSize())
                __builtin_trap();
        }
    } catch (const DataBufferError&) {
    }
    return 0;
}
