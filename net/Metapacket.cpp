/*
 * Turns lock-step messages into bytes and back. Parse walks one received message with a single
 * read position that its checks keep within the message, and fails at the first field that does
 * not fit; ReadResendEntries then unpacks what Parse let through. Writer goes the other way: each
 * section method appends to one body and Header counts it, until Finish puts the count in front.
 * Both sides must keep the same field order: header, sub-command, length, transmission, cycle,
 * payload.
 */
#include "net/Metapacket.h"

#include <cstdio>

namespace metapacket {

namespace {

bool Fail(std::string* error, const char* what, size_t at) {
    if (error) {
        char line[120];
        std::snprintf(line, sizeof line, "%s at byte %zu", what, at);
        *error = line;
    }
    return false;
}

} // namespace

// On failure `sections` may hold those read before the fault, so callers go by the result. The
// payloads point into `data`, which must outlive them. A lone count byte of 0 is well formed and
// gives no sections.
bool Parse(const uint8_t* data, size_t size, int sender, std::vector<Section>* sections, std::string* error) {
    sections->clear();
    if (!data || size < 1)
        return Fail(error, "empty metapacket", 0);
    size_t at = 0;
    const int count = data[at++];
    bool transmissionSeen = false;
    bool cycleSeen = false;
    for (int i = 0; i < count; ++i) {
        Section s;
        if (at >= size)
            return Fail(error, "section header past the end", at);
        const uint8_t header = data[at++];
        s.player = header & PLAYER_MASK;
        s.command = header >> COMMAND_SHIFT;
        if (s.player != sender)
            return Fail(error, "section of another player", at - 1);
        if (s.command == EXTENDED) {
            if (at >= size)
                return Fail(error, "sub-command past the end", at);
            s.subCommand = data[at++];
            if (s.subCommand != QUIT && s.subCommand != OBSERVER)
                return Fail(error, "unknown extended command", at - 1);
        }
        if (at >= size)
            return Fail(error, "length past the end", at);
        // The first byte holds seven bits, and its top bit says that another byte follows: hex AC
        // 02 gives 44 | (2 << 7) = 300.
        int length = data[at++];
        if (length & 0x80) {
            if (at >= size)
                return Fail(error, "second length byte past the end", at);
            length = (length & 0x7F) | (int(data[at++]) << 7);
        }
        if ((header & HAS_TRANSMISSION) != 0) {
            if (transmissionSeen)
                return Fail(error, "second transmission number", at);
            if (size - at < 2)
                return Fail(error, "transmission number past the end", at);
            s.hasTransmission = true;
            s.transmission = uint16_t(data[at] | (data[at + 1] << 8));
            transmissionSeen = true;
            at += 2;
        }
        if ((header & HAS_CYCLE) != 0) {
            if (size - at < 2)
                return Fail(error, "cycle past the end", at);
            s.hasCycle = true;
            s.cycle = uint16_t(data[at] | (data[at + 1] << 8));
            cycleSeen = true;
            at += 2;
        }
        // The checks above keep `at` from exceeding `size`, so the subtraction cannot wrap round.
        if (size_t(length) > size - at)
            return Fail(error, "payload past the end", at);
        s.length = length;
        s.payload = length > 0 ? data + at : nullptr;
        at += size_t(length);
        switch (s.command) {
        case DATA:
        case OPTIONAL_DATA:
            // The cycle may stand in this section or an earlier one, since this section's own
            // field was read above.
            if (!cycleSeen)
                return Fail(error, "data before any cycle", at);
            break;
        case RESEND_REQUEST:
            if (length % 3 != 0)
                return Fail(error, "resend request length no multiple of 3", at);
            for (int k = 0; k < length; k += 3)
                if (s.payload[k] >= 16)
                    return Fail(error, "resend request for a player beyond 15", at);
            break;
        case EXTENDED:
            if (length != 0)
                return Fail(error, "extended command with a payload", at);
            break;
        }
        sections->push_back(s);
    }
    if (at != size)
        return Fail(error, "bytes after the last section", at);
    return true;
}

// Hex bytes 05 2C 01 give player 5, transmission 300. The loop's bound leaves out an incomplete
// last triple.
std::vector<ResendEntry> ReadResendEntries(const Section& section) {
    std::vector<ResendEntry> entries;
    for (int k = 0; k + 2 < section.length; k += 3) {
        ResendEntry e;
        e.player = section.payload[k];
        e.transmission = uint16_t(section.payload[k + 1] | (section.payload[k + 2] << 8));
        entries.push_back(e);
    }
    return entries;
}

int LengthFieldSize(int length) { return length < TWO_BYTE_LENGTH ? 1 : 2; }

// In hex, player 3's data section with both fields gets 03 | 10 | 20 = 33, and its resend request
// 43. Counting here keeps the count byte in step with the sections written.
void Writer::Header(int command, bool withTransmission, bool withCycle) {
    body.push_back(uint8_t((player & PLAYER_MASK) | (withCycle ? HAS_CYCLE : 0) |
                           (withTransmission ? HAS_TRANSMISSION : 0) | (command << COMMAND_SHIFT)));
    count += 1;
}

// `length` must lie in 0 .. MAX_LENGTH, the most that 7 + 8 bits hold; 300 goes out as hex AC 02.
void Writer::Length(int length) {
    if (length < TWO_BYTE_LENGTH) {
        body.push_back(uint8_t(length));
    } else {
        body.push_back(uint8_t((length & 0x7F) | 0x80));
        body.push_back(uint8_t(length >> 7));
    }
}

void Writer::U16(uint16_t value) {
    body.push_back(uint8_t(value & 0xFF));
    body.push_back(uint8_t(value >> 8));
}

void Writer::Data(const uint8_t* payload, int length, bool withTransmission, uint16_t transmission,
                  bool withCycle, uint16_t cycle) {
    Header(DATA, withTransmission, withCycle);
    Length(length);
    if (withTransmission)
        U16(transmission);
    if (withCycle)
        U16(cycle);
    if (length > 0)
        body.insert(body.end(), payload, payload + length);
}

// Writes no cycle, so a section with one must come earlier in the same metapacket or Parse refuses
// it.
void Writer::Optional(const uint8_t* payload, int length) {
    Header(OPTIONAL_DATA, false, false);
    Length(length);
    body.insert(body.end(), payload, payload + length);
}

void Writer::ResendRequest(const std::vector<ResendEntry>& entries) {
    Header(RESEND_REQUEST, false, false);
    Length(int(entries.size() * 3));
    for (const ResendEntry& e : entries) {
        body.push_back(uint8_t(e.player));
        U16(e.transmission);
    }
}

// Player 3's QUIT goes out as hex C3 01 00; the zero length is required, as Parse refuses a
// payload here.
void Writer::Extended(int subCommand) {
    Header(EXTENDED, false, false);
    // The sub-command comes before the length.
    body.push_back(uint8_t(subCommand));
    Length(0);
}

std::vector<uint8_t> Writer::Finish() const {
    std::vector<uint8_t> out;
    out.reserve(body.size() + 1);
    out.push_back(uint8_t(count));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace metapacket
