#include "net/ResendTracking.h"

#include <algorithm>

#include "foundation/Assert.h"
#include "foundation/Trace.h"

// --- Vsizenum ---------------------------------------------------------------

void Vsizenum::SetFull(int num) {
    ASSERT(num >= 0);
    fullNumHiBits = num & 0x7FFF0000;
    lastNybble = num & 0xF000;
}

bool Vsizenum::ConvertToFull(int partial, int* full) {
    const int n = partial & 0xF000;
    const int v = partial & 0xFFFF;
    if (n == lastNybble) {
        *full = fullNumHiBits | v;
    } else if (lastNybble != 0xF000 && n == lastNybble + 0x1000) {
        lastNybble = n;
        *full = fullNumHiBits | v;
    } else if (lastNybble != 0 && n == lastNybble - 0x1000) {
        *full = fullNumHiBits | v;
    } else if (lastNybble == 0xF000 && n == 0) {
        lastNybble = 0;
        fullNumHiBits += 0x10000;
        *full = fullNumHiBits | v;
    } else if (lastNybble == 0 && n == 0xF000 && fullNumHiBits > 0) {
        *full = (fullNumHiBits - 0x10000) | v;
    } else {
        DebugTrace("ConvertToFull failed! partial 0x%04x, last block 0x%04x\n", unsigned(v), unsigned(lastNybble));
        return false;
    }
    return true;
}

// --- SentHistory --------------------------------------------------------------

void SentHistory::Store(const uint8_t* buffer, int count, int transNum) {
    ASSERT(buffer != NULL);
    ASSERT(count > 0);
    ASSERT(transNum >= transmitNumOffset);
    if (transNum >= transmitNumOffset + MaxHistory) {
        const int offset = transNum - (transmitNumOffset + MaxHistory) + 1;
        ASSERT(offset > 0);
        const int kept = std::max(MaxHistory - offset, 0);
        for (int i = 0; i < kept; ++i) {
            database[i] = std::move(database[i + offset]);
            stored[i] = stored[i + offset];
        }
        for (int i = kept; i < MaxHistory; ++i) {
            database[i].clear();
            stored[i] = false;
        }
        transmitNumOffset += offset;
    }
    const int i = transNum - transmitNumOffset;
    ASSERT(!stored[i]);
    database[i].assign(buffer, buffer + count);
    stored[i] = true;
}

const std::vector<uint8_t>* SentHistory::Find(int transNum, bool* rangeError) const {
    const int i = transNum - transmitNumOffset;
    *rangeError = i < 0 || i >= MaxHistory;
    if (*rangeError || !stored[i])
        return nullptr;
    return &database[i];
}

void SentHistory::Reset() {
    for (int i = 0; i < MaxHistory; ++i) {
        database[i].clear();
        stored[i] = false;
    }
    transmitNumOffset = 0;
}

// --- ReceivedTracker ----------------------------------------------------------

void ReceivedTracker::Reset() {
    first = 0;
    for (auto& row : array)
        for (Entry& e : row)
            e = Entry();
    for (int p = 0; p < MaxPlayers; ++p) {
        lastReceiveTime[p] = 0;
        lastTransNum[p] = -1;
    }
}

int ReceivedTracker::StateOf(int transNum, int player) const {
    const int r = transNum - first;
    if (r < 0 || r >= MaxArraySize || player < 0 || player >= MaxPlayers)
        return NOTHING;
    return array[r][player].state;
}

void ReceivedTracker::Record(int transNum, int playerNum, uint32_t now) {
    ASSERT(transNum >= 0);
    ASSERT(playerNum >= 0 && playerNum < MaxPlayers);
    if (lastTransNum[playerNum] != -1 && lastTransNum[playerNum] >= transNum)
        DebugTrace("***  Out of order: last %d now: %d\n", lastTransNum[playerNum], transNum);
    lastTransNum[playerNum] = transNum;
    if (transNum < first) {
        DebugTrace("<- Received message too old to record, ignored\n");
        return;
    }
    if (transNum >= first + MaxArraySize - 1) {
        // A number far ahead scrolls everything out; the scroll keeps its
        // offset within what a transmission number can be.
        const std::vector<int> none;
        Scroll(transNum - (first + MaxArraySize - 1) + 1, none);
    }
    const int r = transNum - first;
    ASSERT(r >= 0 && r < MaxArraySize);
    array[r][playerNum].state = RECEIVED;
    array[r][playerNum].time = now;
    lastReceiveTime[playerNum] = now;
}

void ReceivedTracker::Scroll(int offset, const std::vector<int>& participants) {
    ASSERT(offset > 0);
    const int leaving = std::min(offset, MaxArraySize);
    bool traced = false;
    for (int r = 0; r < leaving && !traced; ++r)
        for (int p : participants)
            if (array[r][p].state != RECEIVED) {
                DebugTrace("Scrolling away unreceived data!\n");
                traced = true;
                break;
            }
    const int kept = std::max(MaxArraySize - offset, 0);
    for (int r = 0; r < kept; ++r)
        for (int p = 0; p < MaxPlayers; ++p)
            array[r][p] = array[r + offset][p];
    for (int r = kept; r < MaxArraySize; ++r)
        for (int p = 0; p < MaxPlayers; ++p)
            array[r][p] = Entry();
    first += offset;
}

std::vector<ReceivedTracker::Request> ReceivedTracker::BuildResendRequests(int gameCycle, int delay, uint32_t now,
                                                                          const std::vector<int>& participants) {
    std::vector<Request> requests;
    bool lastRowUsed = false;
    for (int p = 0; p < MaxPlayers; ++p)
        lastRowUsed |= array[MaxArraySize - 1][p].state != NOTHING;
    if (lastRowUsed)
        Scroll(1, participants);
    int lastIndex = gameCycle - first - delay;
    if (lastIndex >= MaxArraySize) {
        Scroll(lastIndex - (MaxArraySize - 2), participants);
        lastIndex = gameCycle - first - delay;
    }
    ASSERT(lastIndex < MaxArraySize);
    if (lastIndex < 0)
        return requests;
    for (int p : participants) {
        Entry& e = array[lastIndex][p];
        bool ask = false;
        if (e.state == NOTHING) {
            if (gameCycle - delay == 0) {
                ask = true;
            } else {
                for (int r = lastIndex + 1; r < MaxArraySize && !ask; ++r)
                    ask = array[r][p].state == RECEIVED;
            }
        } else if (e.state == REQUESTED) {
            ask = e.time + REPEAT_MS < now;
        }
        if (ask && int(requests.size()) < MaxRequests) {
            e.state = REQUESTED;
            e.time = now;
            requests.push_back({first + lastIndex, p});
            DebugTrace("I'm Reqesting: %d  player: %d\n", first + lastIndex, p);
        }
    }
    return requests;
}
