#pragma once
// The lock-step exchange's wire format. Every message a program sends to the
// others during a game is a metapacket: a count byte, then that many
// sections back to back. A section carries the sender's player number and a
// command in its header byte, a sub-command byte for extended commands, a
// one- or two-byte payload length, optionally the low 16 bits of the
// sender's transmission number and of a game cycle, then the payload.
//
// This file only reads and writes bytes; it depends on nothing else so that
// the parser can be fuzzed on its own. Received bytes come from other
// machines: the reader checks every count, length and field against the
// message's size and refuses the whole metapacket otherwise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace metapacket {

enum Command : int { DATA = 0, RESEND_REQUEST = 1, OPTIONAL_DATA = 2, EXTENDED = 3 };
enum SubCommand : int { QUIT = 1, OBSERVER = 2 };

constexpr uint8_t PLAYER_MASK = 0x0F;
constexpr uint8_t HAS_CYCLE = 0x10;
constexpr uint8_t HAS_TRANSMISSION = 0x20;
constexpr int COMMAND_SHIFT = 6;
// A length needs two bytes from this value on, and cannot reach the next.
constexpr int TWO_BYTE_LENGTH = 128;
constexpr int MAX_LENGTH = 32767;

// One section as read: the payload points into the message.
struct Section {
    int player = 0;
    int command = DATA;
    int subCommand = 0;
    bool hasTransmission = false;
    uint16_t transmission = 0;
    bool hasCycle = false;
    uint16_t cycle = 0;
    const uint8_t* payload = nullptr;
    int length = 0;
};

// One entry of a resend request: the player asked and the (16-bit) number.
struct ResendEntry {
    int player = 0;
    uint16_t transmission = 0;
};

// Reads a metapacket from `sender` (0..15). False, with the reason in
// `error`, when it is malformed: a section that runs past the end, bytes left
// over after the last section, a header naming another player, a second
// transmission field, a data section before any cycle field, a resend
// request whose length is no multiple of 3 or asks a player beyond 15, an
// extended command with a payload or an unknown sub-command.
bool Parse(const uint8_t* data, size_t size, int sender, std::vector<Section>* sections, std::string* error);

// The entries of a resend-request section (its length already checked).
std::vector<ResendEntry> ReadResendEntries(const Section& section);

// Builds metapackets section by section.
class Writer {
public:
    explicit Writer(int player) : player(player) {}

    // A data section: header bits for the fields that follow.
    void Data(const uint8_t* payload, int length, bool withTransmission, uint16_t transmission, bool withCycle,
              uint16_t cycle);
    void Optional(const uint8_t* payload, int length);
    void ResendRequest(const std::vector<ResendEntry>& entries);
    void Extended(int subCommand);

    // The count byte, then the sections.
    std::vector<uint8_t> Finish() const;
    int SectionCount() const { return count; }

private:
    void Header(int command, bool withTransmission, bool withCycle);
    void Length(int length);
    void U16(uint16_t value);

    int player;
    int count = 0;
    std::vector<uint8_t> body;
};

// The bytes of a length field: one byte below 128, else two.
int LengthFieldSize(int length);

} // namespace metapacket
