#pragma once
// Capital ships: the large ships that carry turrets on their gun placements,
// fixed components, and bays with doors from which a bay watcher launches
// and into which it docks the squadrons of smaller ships it keeps.
#include <cstdint>
#include <memory>

#include "objects/BayPlacement.h"
#include "objects/BayWatcher.h"
#include "objects/Ship.h"
#include "objects/ShipDefinition.h"

class CapitalShipDefinition : public ShipDefinition {
public:
    static constexpr int MAX_BAYS = 10;
    static constexpr unsigned BAY_RECORD_SIZE = 216;
    static constexpr unsigned OFFSET_NUM_BAYS = 12832;
    static constexpr unsigned OFFSET_NUM_SQUADRONS = 12836;
    static constexpr unsigned OFFSET_SQUADRON_LIMIT = 12840;
    static constexpr unsigned OFFSET_BAYS = 12848;
    static constexpr unsigned RECORD_SIZE = 15008;
    static_assert(OFFSET_NUM_BAYS == ShipDefinition::RECORD_SIZE);
    static_assert(BAY_RECORD_SIZE == BayPlacement::RECORD_SIZE);
    static_assert(OFFSET_BAYS + MAX_BAYS * BAY_RECORD_SIZE == RECORD_SIZE);

    // The bay records start with every byte 0, as loading finds them when
    // nothing was written into them.
    CapitalShipDefinition(int exactType, int definitionId);

    unsigned GetSize() const override { return RECORD_SIZE; }
    // A bay count beyond the ten records stops the start, naming the type.
    void CopyFrom(const RecordReader& data) override;
    void WriteRecord(RecordWriter& record) const override;

    int32_t numBays = 0;
    int32_t numSquadrons = 0;  // of the bay watcher
    int32_t squadronLimit = 0; // ships per squadron
    BayPlacement bays[MAX_BAYS];
};

class CapitalShipInitialState : public ShipInitialState {
public:
    CapitalShipInitialState() = default;
    CapitalShipInitialState(const CapitalShipInitialState& other) = default;
    explicit CapitalShipInitialState(DataBuffer* buffer) : ShipInitialState(buffer) {}
    InitialState* Clone() const override { return new CapitalShipInitialState(*this); }
};

class CapitalShip : public Ship {
public:
    // The destroyer that starts the story keeps two squadrons aboard.
    static constexpr int STORY_CARRIER_TYPE = 28;
    static constexpr int STORY_REGION = 54;
    static constexpr int STORY_FIGHTER_TYPE = 34;
    static constexpr uint32_t FIRST_STORY_SQUADRON = 217;
    static constexpr uint32_t SECOND_STORY_SQUADRON = 409;

    explicit CapitalShip(int classType);
    explicit CapitalShip(const CapitalShipInitialState* state);
    CapitalShip(const CapitalShip& other);
    // The ship's record, the reserved word, then the bay watcher's record.
    explicit CapitalShip(DataBuffer* buffer);
    CapitalShip& operator=(const CapitalShip&) = delete;

    // ---- Overrides, in slot order. ----
    // The watcher, and the fighters aboard, go before the bays.
    ~CapitalShip() override;
    AbstractThing* Clone() const override { return new CapitalShip(*this); }
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override { MoveableThing::GetInitialState(state); }
    void Sample() override;
    void Update() override;
    // Builds the ship with its turrets, components and (when it is placed in
    // the world) its bays, the story squadrons of its type and region, and
    // enters it into the universe.
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new CapitalShip(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new CapitalShipInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new CapitalShipInitialState; }
    BayWatcher* GetBayWatcher() const override { return bayWatcher.get(); }

    const CapitalShipDefinition& GetCapitalShipDefinition() const;
    GenericBayWatcher* GetGenericBayWatcher() const { return bayWatcher.get(); }
    int32_t GetReservedValue() const { return reserved; }

private:
    void RegisterStorySquadrons(int squadronLimit);

    int32_t reserved;
    std::unique_ptr<GenericBayWatcher> bayWatcher;
};
