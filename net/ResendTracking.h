#pragma once
// What lets the lock-step exchange survive lost datagrams within 16-bit wire
// numbers: the history of the last metapackets sent (for resends on
// request), the tracker of which transmissions arrived from whom (which asks
// again for a due one that is missing, once a second), and the extender that
// rebuilds a full number from the low 16 bits on the wire.
#include <cstdint>
#include <vector>

// Rebuilds full numbers from their low 16 bits, accepting a number in the
// same 4096-block as the last accepted one, one block behind, or one ahead
// (which moves it on); the wrap from 0xFxxx to 0x0xxx starts the next 65536.
class Vsizenum {
public:
    explicit Vsizenum(int start = 0) { SetFull(start); }
    void SetFull(int num);
    // False when the number lies further away than that: a peer's garbage or
    // a stall of minutes; the caller drops what carried it.
    bool ConvertToFull(int partial, int* full);

    // The highest multiple of 65536 a widened number may start from, so that
    // no number a peer sends widens past what an int holds.
    static constexpr int MaxHiBits = 0x7FFF0000;

    int HiBits() const { return fullNumHiBits; }
    int LastNybble() const { return lastNybble; }

private:
    int fullNumHiBits = 0;
    int lastNybble = 0;
};

// The last 100 metapackets sent under a transmission number.
class SentHistory {
public:
    static constexpr int MaxHistory = 100;

    // Keeps a copy under `transNum`, dropping the oldest to make room.
    void Store(const uint8_t* buffer, int count, int transNum);
    // The bytes of a transmission: null when it is out of range or was never
    // kept; `rangeError` tells which.
    const std::vector<uint8_t>* Find(int transNum, bool* rangeError) const;
    void Reset();
    int Offset() const { return transmitNumOffset; }

private:
    std::vector<uint8_t> database[MaxHistory];
    bool stored[MaxHistory] = {};
    int transmitNumOffset = 0;
};

// Receive states of each player's transmissions. Each player has a window of
// its own, so that numbers far ahead from one sender cannot move the others'
// due transmissions out of reach of a resend request.
class ReceivedTracker {
public:
    static constexpr int MaxArraySize = 200;
    static constexpr int MaxPlayers = 16;
    static constexpr int MaxRequests = 320;
    // A request unanswered this long is repeated.
    static constexpr uint32_t REPEAT_MS = 1000;
    enum State { NOTHING = 1, RECEIVED = 2, REQUESTED = 3 };

    struct Request {
        int transNum;
        int player;
    };

    ReceivedTracker() { Reset(); }
    void Reset();
    void Record(int transNum, int playerNum, uint32_t now);
    // Moves `player`'s window on; `participant` traces rows it loses unreceived.
    void Scroll(int player, int offset, bool participant);
    // The transmissions to ask for again at local game cycle `gameCycle` with
    // the cycle delay `delay`: every player sends one per cycle from cycle 0
    // on, so transmission t carries its packet of cycle t. A missing due one
    // is asked for once a later one came, or once nothing at all has come
    // from its sender for REPEAT_MS; then again every REPEAT_MS.
    std::vector<Request> BuildResendRequests(int gameCycle, int delay, uint32_t now,
                                             const std::vector<int>& participants);

    int First(int player) const { return first[player]; }
    int StateOf(int transNum, int player) const;
    int LastTransmission(int player) const { return lastTransNum[player]; }

private:
    struct Entry {
        int state = NOTHING;
        uint32_t time = 0;
    };
    int first[MaxPlayers] = {};
    Entry array[MaxArraySize][MaxPlayers];
    uint32_t lastReceiveTime[MaxPlayers] = {};
    int lastTransNum[MaxPlayers] = {};
};
