// Whatever reaches the network layer as a game message or as the host's list
// of ids: the framing and the list reader check sizes, types and ranges and
// never read past the bytes.
// fuzz-sources: net/NetworkFraming.cpp
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/NetworkFraming.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int32_t type = 0;
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
    const netframe::FrameError error = netframe::Read(data, size, &type, &payload, &payloadSize);
    if (error == netframe::FrameError::None) {
        if (payloadSize == 0 || payload + payloadSize != data + size)
            std::abort();
        std::vector<netframe::IdRecord> records;
        if (netframe::ReadIdList(payload, payloadSize, &records)) {
            if (netframe::WriteIdList(records) != std::vector<uint8_t>(payload, payload + payloadSize))
                std::abort();
            for (const netframe::IdRecord& r : records)
                if (r.playerNum < 0 || r.playerNum > 15 || r.dpid == 0)
                    std::abort();
        }
    }
    return 0;
}
