#pragma once
// The burning of a dying thing. An explosion is a component of the thing it
// burns on (its owner); it spreads up to three layers of fires over the
// owner's surface, adds and removes them over time as its explosion entry
// prescribes, has the owner removed at the entry's time to remove the ship
// and ends itself when the entry's longest layer is over.
//
// The explosion owns its fires: each place of a layer holds one fire, made
// unattached at the start, added to the explosion's component chain while it
// burns and taken out again afterwards, so that it can burn again later.
// Every random choice is drawn from generators seeded by the explosion's id
// and the game cycle, so every universe, every program and every restored
// game burns alike; a copied or restored explosion keeps its fires.
#include <cstdint>
#include <memory>

#include "foundation/RandomNumberGenerator.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"

class Fire;
struct ExplosionEntry;

class ExplosionInitialState : public MoveableInitialState {
public:
    // The creators give the explosion the index of the explosion's
    // entry and its owner; the other values describe the blast for them.
    ExplosionInitialState() { addToUniverse = 1; }
    ExplosionInitialState(const ExplosionInitialState& other) = default;
    explicit ExplosionInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new ExplosionInitialState(*this); }

    Vector3d<double> position{0, 0, 0};
    ObjId ownerId = nullId;
    uint8_t firstFlag = 0;
    double innerRadius = 0.0;
    double outerRadius = 0.0;
    uint8_t secondFlag = 0;
    int32_t explosionIndex = 0;
};

class ExplosionDefinition : public MoveableDefinition {
public:
    static constexpr unsigned OFFSET_FIRST_WORD = 8216;
    static constexpr unsigned OFFSET_SECOND_WORD = 8220;
    static constexpr unsigned RECORD_SIZE = 8224;
    static_assert(OFFSET_FIRST_WORD == MoveableDefinition::RECORD_SIZE);

    ExplosionDefinition(int exactType, int definitionId) : MoveableDefinition(exactType, definitionId) {}

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void WriteRecord(RecordWriter& record) const override;

    int32_t firstWord = 1;
    int32_t secondWord = 1;
};

class Explosion : public MoveableThing {
public:
    static constexpr int MAX_LAYERS = 3;
    static constexpr int MAX_FIRES = 20;
    // The most fires a layer keeps burning at once.
    static constexpr int MAX_ACTIVE_FIRES[MAX_LAYERS] = {2, 3, 5};
    // A fire's scale: the explosion's radius times the layer's factor.
    static constexpr double FIRE_SCALES[MAX_LAYERS] = {0.1, 0.05, 0.01};

    struct FireTracker {
        Fire* fire = nullptr; // owned by the tracker while not active
        int32_t removalCycle = 0;
        bool active = false;  // in the explosion's component chain
        bool created = false;
    };
    struct LayerTracker {
        int32_t timeToStart = 0;
        int32_t timeToStopAdding = 0;
        int32_t timeToKill = 0;
        int32_t numActiveFires = 0;
        int32_t numberOfFires = 0;
    };

    explicit Explosion(int classType);
    explicit Explosion(const ExplosionInitialState* state);
    Explosion(const Explosion& other);
    explicit Explosion(DataBuffer* buffer);
    Explosion& operator=(const Explosion&) = delete;

    // ---- Overrides, in slot order. ----
    ~Explosion() override;
    AbstractThing* Clone() const override { return new Explosion(*this); }
    void Write(DataBuffer* buffer) const override;
    void Sample() override;
    void Update() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new Explosion(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new ExplosionInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new ExplosionInitialState; }

    int32_t GetExplosionIndex() const { return explosionIndex; }
    const ObjId& GetOwnerId() const { return ownerId; }
    bool IsOwnerRemovalSent() const { return ownerRemovalSent; }
    int32_t GetStartCycle() const { return startCycle; }
    const FireTracker& GetFireTracker(int layer, int place) const { return explosionTrackers[layer][place]; }
    const LayerTracker& GetLayerTracker(int layer) const { return layerTrackers[layer]; }

private:
    // The explosion's entry; null when the database holds none by its index.
    std::shared_ptr<const ExplosionEntry> Entry() const;
    void SetUpLayers(PhysicalThing& owner);
    void RemoveFires(int now);
    void AddFires(int now);
    // The generator of the draws made at one cycle for one purpose.
    RandomNumberGenerator Draws(int cycle, unsigned purpose) const;
    // Points the trackers of active fires at the fires of the own chain,
    // and copies the fires kept aside, after a copy.
    void TakeTrackersFrom(const Explosion& other);
    void DeleteFiresAside();

    FireTracker explosionTrackers[MAX_LAYERS][MAX_FIRES];
    LayerTracker layerTrackers[MAX_LAYERS];
    int32_t reservedWord;
    int32_t explosionIndex;
    ObjId ownerId;
    bool ownerRemovalSent;
    // The cycle the explosion began, kept with it: it ages by this.
    int32_t startCycle;
};
