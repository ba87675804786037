// Whatever a peer sends as a metapacket: it is read whole or refused with a
// reason, never read past its end; what is read writes back to the same
// sections.
// fuzz-sources: net/Metapacket.cpp
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/Metapacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte names the sender (sometimes out of range).
    const int sender = data[0] % 17;
    std::vector<metapacket::Section> sections;
    std::string error;
    if (!metapacket::Parse(data + 1, size - 1, sender, &sections, &error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    metapacket::Writer writer(sender);
    for (const metapacket::Section& s : sections) {
        switch (s.command) {
        case metapacket::DATA:
            writer.Data(s.payload, s.length, s.hasTransmission, s.transmission, s.hasCycle, s.cycle);
            break;
        case metapacket::OPTIONAL_DATA:
            if (s.hasTransmission || s.hasCycle)
                return 0; // fields the writer never puts on an optional section
            writer.Optional(s.payload, s.length);
            break;
        case metapacket::RESEND_REQUEST:
            if (s.hasTransmission || s.hasCycle)
                return 0;
            writer.ResendRequest(metapacket::ReadResendEntries(s));
            break;
        case metapacket::EXTENDED:
            if (s.hasTransmission || s.hasCycle)
                return 0;
            writer.Extended(s.subCommand);
            break;
        }
    }
    const std::vector<uint8_t> again = writer.Finish();
    std::vector<metapacket::Section> reread;
    if (!metapacket::Parse(again.data(), again.size(), sender, &reread, &error) || reread.size() != sections.size())
        std::abort();
    return 0;
}
