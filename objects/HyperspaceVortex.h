#pragma once
// A hyperspace vortex: one end of the temporary passage between a normal
// space region and hyperspace. Vortices come in pairs: the origin, which a
// jump gate asks for, creates its twin at the mirrored place at the other
// end. Both grow, stay open while the gate keeps them open, then shrink and
// are destroyed together. While open, the origin captures the ships that fly
// into its mouth and hands them to the exit-space-region action; the twin
// pushes arriving ships clear. A ship caught in the mouth of a vortex that
// is opening or closing is thrown back and destroyed.
#include <cstdint>
#include <vector>

#include "foundation/QevDoubleMatrix.h"
#include "foundation/Vector3d.h"
#include "objects/HyperspaceServices.h"
#include "world/InitialState.h"
#include "world/PhysicalDefinition.h"
#include "world/PhysicalThing.h"

constexpr int HYPERSPACE_VORTEX_EXACT_TYPE = 65;
constexpr int HYPERSPACE_VORTEX_DEFINITION_ID = 991001;
constexpr int MAX_FREQUENCY_SPECTRUM_BANDS = 32;
constexpr int MIN_SIGNAL_STRENGTH = -100;
constexpr int MAX_SIGNAL_STRENGTH = 100;

class HyperspaceVortexInitialState : public PhysicalInitialState {
public:
    HyperspaceVortexInitialState() = default;
    HyperspaceVortexInitialState(const HyperspaceVortexInitialState& other) = default;
    explicit HyperspaceVortexInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new HyperspaceVortexInitialState(*this); }

    QevDoubleMatrix exitTransform; // the twin's orientation, when useExitTransform
    ObjId openerId = nullId;
    ObjId cloneId = nullId; // the twin's id (on the twin's own state: the origin's)
    int32_t destinationRegion = INVALID_SPACE_REGION;
    bool useExitTransform = false;
    bool createTwin = false; // a state for an origin
};

class HyperspaceVortexDefinition : public PhysicalDefinition {
public:
    static constexpr unsigned OFFSET_LIGHT_RANGE = 7576;
    static constexpr unsigned OFFSET_GROW_CYCLES = 7580;
    static constexpr unsigned OFFSET_CLOSE_DELAY = 7584;
    static constexpr unsigned OFFSET_GAP = 7588;
    static constexpr unsigned OFFSET_INITIAL_SCALE = 7592;
    static constexpr unsigned OFFSET_RESERVED = 7600;
    static constexpr unsigned OFFSET_MIN_CAPTURE_RADIUS = 7608;
    static constexpr unsigned OFFSET_MAX_CAPTURE_RADIUS = 7616;
    static constexpr unsigned OFFSET_CAPTURE_RADIUS_STEP = 7624;
    static constexpr unsigned OFFSET_MAX_RADIUS = 7632;
    static constexpr unsigned OFFSET_START_RADIUS = 7640;
    static constexpr unsigned RECORD_SIZE = 7648;
    static_assert(OFFSET_LIGHT_RANGE == PhysicalDefinition::RECORD_SIZE);
    static_assert(OFFSET_START_RADIUS + 8 == RECORD_SIZE);

    HyperspaceVortexDefinition(int exactType, int definitionId) : PhysicalDefinition(exactType, definitionId) {}

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void WriteRecord(RecordWriter& record) const override;
    // Works out the capture radii and publishes the computer pilots' three.
    void Prepare() override;

    // What the computer pilots steer by when they fly into a vortex: the
    // radius inside which they are sure to be caught, the radius of a
    // vortex that has just opened, and a point a tenth of the way between.
    struct PilotRadii {
        double capture = 0.0;
        double start = 0.0;
        double approach = 0.0;
    };
    static const PilotRadii& GetPilotRadii();

    // The values the definition generator writes.
    float lightRange = 4500.0f; // read by the renderer only
    int32_t growCycles = 16;
    int32_t closeDelay = 80;
    uint32_t gap = 0;
    double initialScale = 0.2;
    double reserved = 100.0;
    double minCaptureRadius = 500.0;
    double maxCaptureRadius = 5000.0;
    // Derived by Prepare.
    double captureRadiusStep = 0.0;
    double maxRadius = 0.0;
    double startRadius = 0.0;
};

class HyperspaceVortex : public PhysicalThing {
public:
    enum VortexState { VORTEX_OPENING = 0, VORTEX_OPEN = 1, VORTEX_CLOSING = 2 };
    // Cycles' force of a push: 100 per second.
    static constexpr double FORCE_MAGNITUDE = 100.0 / 16.0;
    // How far around an opening vortex the ships are watched.
    static constexpr double WATCH_DISTANCE = 15000.0;
    // The saved form refuses more ships in transit (or watched) than a
    // table holds.
    static constexpr uint32_t MAX_SHIPS_IN_TRANSIT = 65534;

    explicit HyperspaceVortex(int classType);
    explicit HyperspaceVortex(const HyperspaceVortexInitialState* state);
    HyperspaceVortex(const HyperspaceVortex& other);
    explicit HyperspaceVortex(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~HyperspaceVortex() override = default;
    AbstractThing* Clone() const override { return new HyperspaceVortex(*this); }
    void Write(DataBuffer* buffer) const override;
    void Sample() override;
    void ApplyDefinition() override;
    void Update() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new HyperspaceVortex(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new HyperspaceVortexInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new HyperspaceVortexInitialState; }
    void CheckCollision(LocationThing* other, CollisionInfo& record) override;
    void HandleCollision(CollisionInfo& record) override;
    bool CanCollideWith(LocationThing* other) override;
    bool IsSignalSource(int* strengths) override;
    void SetSignalStrength(int band, int strength) override { GetSignalStrength(unsigned(band), strength); }
    int32_t GetLinkedRegion() const override { return jumpers; }
    // A vortex is not moved or damaged by a hit: the hit is passed on as a
    // collide action of no force and no damage.
    void TestCollision(unsigned char playerNumber, const ObjId& attackerId, int hitSound,
                       CollisionInfo& record) override;

    // Asks the pair to close: the first call marks both, the second (once
    // no ship is in transit) starts the closing. Only the opener may ask.
    void Close(const ObjId& callerId);
    HyperspaceVortex& GetClone() const;
    void AddJumper() { ++jumpers; }
    bool IsShipInTransit(const ObjId& id) const;
    void RemoveShipInTransit(const ObjId& id);
    // The exit-space-region action's entry of a captured ship.
    void AddShipInTransit(const ObjId& id) { shipsInTransit.push_back(id); }
    // Stores a band's value, clamped to the band range; answers it.
    int16_t GetSignalStrength(unsigned band, int value);
    // Whether a world point lies in the vortex's mouth, no deeper than depth.
    bool IsInMouth(Vector3d<double> point, double depth);

    const HyperspaceVortexDefinition& Definition() const;
    int GetVortexState() const { return vortexState; }
    int GetStateCycles() const { return stateCycles; }
    int GetJumpers() const { return jumpers; }
    bool IsOrigin() const { return isOrigin; }
    bool IsCloseRequested() const { return closeRequested; }
    double GetCaptureRadius() const { return captureRadius; }
    const ObjId& GetOpenerId() const { return openerId; }
    const ObjId& GetCloneId() const { return cloneId; }
    PlacedSoundId GetRunSound() const { return vortexRunSound; }
    const std::vector<ObjId>& ShipsInTransit() const { return shipsInTransit; }
    const std::vector<ObjId>& ShipsNearby() const { return shipsNearby; }
    std::vector<ObjId>& ShipsNearbyForTests() { return shipsNearby; }
    const int16_t* SignalStrengths() const { return signalStrength; }

private:
    void Grow(double step);
    void StopRunSound();
    void HeadsUp();
    void CollectNearbyShips();
    void SweepMouth();
    void ApplyForceToShip(LocationThing& ship);
    bool TransferShip(const ObjId& shipId);
    void PushShip(const ObjId& shipId);
    // Forgets ships in transit that no longer exist: they will never arrive.
    void PruneShipsInTransit();

    ObjId openerId;
    ObjId cloneId;
    int32_t stateCycles;
    int32_t jumpers;
    int32_t vortexState;
    PlacedSoundId vortexRunSound;
    bool isOrigin;
    bool closeRequested;
    bool collapsed;
    int16_t signalStrength[MAX_FREQUENCY_SPECTRUM_BANDS];
    double captureRadius;
    std::vector<ObjId> shipsInTransit;
    std::vector<ObjId> shipsNearby;
};
