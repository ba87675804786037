/*
 * Keeps waiting ships and passes their ownership along: Push takes a ship over, Pop hands it to
 * the caller, and the destructor deletes what remains. The free functions that read, clone and
 * delete held ships also serve the bay watcher, so both holders treat their ships alike.
 */
#include "objects/BayQueue.h"

#include <memory>
#include <string>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/ObjectDatabase.h"

namespace {

// The least a nested thing's record takes: its tagged exact type and a word.
constexpr unsigned MIN_THING_RECORD_SIZE = 16;

} // namespace

std::vector<Ship*> ReadNestedShips(DataBuffer* buffer, uint32_t count, const char* holder) {
    ASSERT_AS(buffer, "buffer");
    const unsigned left = buffer->StoredDataSize() - buffer->DataRead();
    // The product is taken in 64 bits because in 32 bits a count of 0x10000000 times 16 would wrap
    // to 0 and pass.
    if (uint64_t(count) * MIN_THING_RECORD_SIZE > left)
        throw DataBufferError(std::string(holder) + " counts " + std::to_string(count) + " ships in " +
                              std::to_string(left) + " bytes");
    // The ships stay in owning pointers until the last record is read, so a throw midway deletes
    // those already made.
    std::vector<std::unique_ptr<Ship>> read;
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<AbstractThing> thing(ObjectDatabase::TryReadClassInstance(buffer));
        auto* ship = dynamic_cast<Ship*>(thing.get());
        ASSERT_AS(ship || !thing, "dynamic_cast<Ship*>(ship)");
        if (!ship)
            throw DataBufferError(std::string(holder) + " holds a record that is not a ship");
        thing.release();
        read.emplace_back(ship);
    }
    std::vector<Ship*> ships;
    for (auto& ship : read) ships.push_back(ship.release());
    return ships;
}

Ship* CloneHeldShip(const Ship& ship) {
    AbstractThing* copy = ship.Clone();
    ASSERT_AS(dynamic_cast<Ship*>(copy), "dynamic_cast<Ship*>(ship)");
    return static_cast<Ship*>(copy);
}

void DeleteHeldShip(Ship* ship) {
    if (ship == nullptr)
        return;
    if (PlayerUniverse* universe = TheCurrentUniversePtr()) {
        AbstractThing* registered = nullptr;
        // The entry goes only if the id leads to this very ship; another object registered under
        // the same id keeps its place.
        if (universe->GetPointer(ship->GetId(), &registered) && registered == ship)
            universe->RemoveFromObjectArray(ship->GetId());
    }
    delete ship;
}

BayQueue::BayQueue(const BayQueue& other) {
    for (const Ship* ship : other.ships) ships.push_back(CloneHeldShip(*ship));
}

BayQueue::BayQueue(DataBuffer* buffer) {
    uint32_t count = 0;
    buffer->Read(count);
    for (Ship* ship : ReadNestedShips(buffer, count, "a bay queue")) ships.push_back(ship);
}

BayQueue::~BayQueue() {
    for (Ship* ship : ships) DeleteHeldShip(ship);
}

void BayQueue::Push(Ship* ship) {
    ASSERT_AS(ship, "ship");
    if (ship) ships.push_back(ship);
}

Ship* BayQueue::Pop() {
    if (ships.empty())
        return nullptr;
    Ship* ship = ships.front();
    ships.pop_front();
    return ship;
}

void BayQueue::Write(DataBuffer* buffer) const {
    ASSERT_AS(buffer, "buffer");
    // The count goes first because the reading constructor checks it against the bytes left before
    // it makes any ship.
    buffer->Write(uint32_t(ships.size()), 4);
    for (const Ship* ship : ships) ship->Write(buffer);
}
