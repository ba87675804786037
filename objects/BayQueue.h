#pragma once
// The ships waiting to be launched through one bay, first in, first out.
// The queue owns them: whole ships, out of every region's lists while they
// wait, whose ids stay registered in the universe's object array.
#include <cstdint>
#include <deque>

#include "objects/BayShip.h"

class DataBuffer;

class BayQueue {
public:
    BayQueue() = default;
    // Clones every ship of the other queue, in order.
    BayQueue(const BayQueue& other);
    // The record: a count, then each ship's record (refused whole when the
    // count or a record is bad).
    explicit BayQueue(DataBuffer* buffer);
    BayQueue& operator=(const BayQueue&) = delete;
    // Ships still waiting go with the queue, their ids with them.
    ~BayQueue();

    void Push(Ship* ship);
    // The first ship, or null when none waits.
    Ship* Pop();
    bool IsEmpty() const { return ships.empty(); }
    int GetCount() const { return int(ships.size()); }
    const Ship* At(int index) const { return ships[size_t(index)]; }
    void Write(DataBuffer* buffer) const;

private:
    std::deque<Ship*> ships;
};
