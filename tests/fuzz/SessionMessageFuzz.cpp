// Whatever bytes arrive from the network: the session layer's packets and
// scan datagrams, and the library's message layouts, are either read whole
// (and write back the same) or refused with a reason. Nothing may read past
// the bytes given.
// fuzz-sources: platform/dplay/Wire.cpp ensemMgr/Message.cpp ensemMgr/Check.cpp platform/dplay/Diagnostics.cpp platform/sys/Log.cpp
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ensemMgr/Message.h"
#include "platform/dplay/Wire.h"
#include "platform/sys/MessageBox.h"

// No boxes here; the library's checks only trace.
plat::MessageAnswer plat::MessageBox(const std::string&, const std::string&, plat::MessageButtons) {
    return plat::MessageAnswer::Ok;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dplay::Packet packet;
    const char* why = nullptr;
    if (dplay::DecodePacket(data, size, &packet, &why)) {
        // A packet read whole writes back as the same bytes.
        const std::vector<uint8_t> again = dplay::EncodePacket(packet);
        if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
            __builtin_trap();
    } else if (!why) {
        __builtin_trap();
    }
    dplay::ScanPacket scan;
    if (dplay::DecodeScan(data, size, &scan, &why)) {
        const std::vector<uint8_t> again = dplay::EncodeScan(scan);
        if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
            __builtin_trap();
    }
    // As a message from a peer: checked, then read through CMessage.
    if (ensem::CheckPeerMessage(data, size, &why) && size <= 0x7fffffff) {
        CMessage m;
        if (!m.Create(7, data, int(size)))
            __builtin_trap();
        if (m.IsChatMessage() && std::strlen(reinterpret_cast<const char*>(m.GetBuffer() + 4)) >= kChatTextSize)
            __builtin_trap();
        (void)m.IsReadyMessage();
        (void)m.GetNonSystemType();
        CMessage* copy = m.Duplicate();
        if (copy->GetLength() != m.GetLength())
            __builtin_trap();
        delete copy;
    }
    return 0;
}
