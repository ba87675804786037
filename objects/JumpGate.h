#pragma once
// A jump gate: the fixed structure of a normal space region through which
// ships travel to and from hyperspace. Activated, it charges up through six
// flashes and a surge, asks for a vortex pair, holds it open while its power
// lasts, then asks the pair to close and recharges. It also warns the things
// around it, more often the nearer they come.
#include <cstdint>
#include <vector>

#include "foundation/Vector3d.h"
#include "objects/HyperspaceVortex.h"
#include "objects/controllers/JumpGateAccess.h"
#include "world/InitialState.h"
#include "world/PhysicalDefinition.h"
#include "world/PhysicalThing.h"

constexpr int KORDAN_JUMPGATE1_EXACT_TYPE = 58;
constexpr int JUMP_GATE_DEFINITION_ID = 991020;
constexpr int MAX_NUMBER_OF_WARNING_LIGHTS = 12;

class JumpGateInitialState : public PhysicalInitialState {
public:
    using PhysicalInitialState::PhysicalInitialState;
    InitialState* Clone() const override { return new JumpGateInitialState(*this); }
};

// One ring of the gate's flash: six stage points, the component it shows,
// its stage count and its size; 160 bytes in a record.
struct GateFlashRing {
    static constexpr unsigned RECORD_SIZE = 160;
    Vector3d<double> stagePoints[6] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    int32_t componentType = 16;
    int32_t stageCount = 0;
    double size = 1.0;
};

class JumpGateDefinition : public PhysicalDefinition {
public:
    static constexpr unsigned OFFSET_FLASH_OFFSET = 7576;
    static constexpr unsigned OFFSET_STAGE_CYCLES = 7600;
    static constexpr unsigned OFFSET_WORDS = 7604;
    static constexpr unsigned OFFSET_ACTIVATION_DELAY = 7616;
    static constexpr unsigned OFFSET_GAP_1 = 7620;
    static constexpr unsigned OFFSET_FLASH_RINGS = 7624;
    static constexpr unsigned OFFSET_NUMBER_OF_WARNING_LIGHTS = 8264;
    static constexpr unsigned OFFSET_GAP_2 = 8268;
    static constexpr unsigned OFFSET_WARNING_LIGHTS = 8272;
    static constexpr unsigned LIGHT_RECORD_SIZE = SpriteLight::RECORD_SIZE;
    static constexpr unsigned OFFSET_LIGHT_TYPE = 10000;
    static constexpr unsigned OFFSET_LIGHT_COLOR = 10004;
    static constexpr unsigned OFFSET_LIGHT_RANGE = 10020;
    static constexpr unsigned OFFSET_LIGHT_FALLOFF = 10024;
    static constexpr unsigned OFFSET_LIGHT_ATTENUATION = 10028;
    static constexpr unsigned RECORD_SIZE = 10040;
    static_assert(OFFSET_FLASH_OFFSET == PhysicalDefinition::RECORD_SIZE);
    static_assert(OFFSET_FLASH_RINGS + 4 * GateFlashRing::RECORD_SIZE == OFFSET_NUMBER_OF_WARNING_LIGHTS);
    static_assert(OFFSET_WARNING_LIGHTS + MAX_NUMBER_OF_WARNING_LIGHTS * LIGHT_RECORD_SIZE == OFFSET_LIGHT_TYPE);
    static_assert(OFFSET_LIGHT_ATTENUATION + 12 == RECORD_SIZE);

    JumpGateDefinition(int exactType, int definitionId);

    unsigned GetSize() const override { return RECORD_SIZE; }
    void CopyFrom(const RecordReader& data) override;
    void WriteRecord(RecordWriter& record) const override;

    // The values the definition generator writes.
    Vector3d<double> flashOffset{0, 0, 0};
    int32_t stageCycles = 6;
    int32_t words[3] = {6, 320, 160};
    int32_t activationDelay = 160;
    uint32_t gap1 = 0;
    GateFlashRing flashRings[4];
    int32_t numberOfWarningLights = 8;
    uint32_t gap2 = 0;
    // The warning lights, drawn as sprite lights by the renderer.
    SpriteLight warningLights[MAX_NUMBER_OF_WARNING_LIGHTS];
    uint32_t lightType = 0;
    float lightColor[4] = {};
    float lightRange = 0.0f;
    float lightFalloff = 0.0f;
    float lightAttenuation[3] = {};
};

struct JumpgateWarningInfo {
    ObjId id;
    int32_t lastCycle = 0;
    bool operator==(const JumpgateWarningInfo& other) const { return id == other.id; }
};

class JumpGate : public PhysicalThing, public JumpGateAccess {
public:
    enum GateState {
        GATE_IDLE = 0,
        GATE_ACTIVATED = 1,
        GATE_FLASH_1 = 2,
        GATE_FLASH_6 = 7,
        GATE_SURGE = 8,
        GATE_OPEN = 9,
        GATE_CLOSING = 10,
    };
    // What GetStatus answers (the controllers' JumpGateStatus).
    enum GateStatus {
        GATE_READY = JUMPGATE_READY,
        GATE_RECHARGING = JUMPGATE_RECHARGING,
        GATE_OPENING = JUMPGATE_OPENING,
        GATE_IS_OPEN = JUMPGATE_OPEN,
    };
    static constexpr int32_t FULL_POWER = 10000;
    static constexpr int32_t FLASH_POWER = 5000;
    // Per cycle: 640 and 128 a second.
    static constexpr int32_t RECHARGE_PER_CYCLE = int32_t(640 * (1.0 / 16));
    static constexpr int32_t DRAIN_PER_CYCLE = int32_t(128 * (1.0 / 16));
    static constexpr double WARNING_DISTANCE = 5000.0;
    static constexpr double NEAR_WARNING_DISTANCE = 2500.0;

    explicit JumpGate(int classType);
    explicit JumpGate(const JumpGateInitialState* state);
    JumpGate(const JumpGate& other);
    explicit JumpGate(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~JumpGate() override = default;
    AbstractThing* Clone() const override { return new JumpGate(*this); }
    void Write(DataBuffer* buffer) const override;
    void Sample() override;
    void ApplyDefinition() override;
    void Update() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override;
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new JumpGateInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new JumpGateInitialState; }
    bool CanCollideWith(LocationThing* other) override;
    bool IsSignalSource(int* strengths) override;
    void SetSignalStrength(int band, int strength) override { GetSignalStrength(unsigned(band), strength); }
    int32_t GetLinkedRegion() const override { return gateState; }

    // Starts the charge towards a destination (0: hyperspace, else the
    // gate's own region); false unless the gate is idle.
    bool Activate(int32_t destinationRegion, const ObjId& callId);
    // Returns an open gate to idle, leaving its vortex open.
    bool FinishRecharge();
    int GetStatus() const override;
    int16_t GetSignalStrength(unsigned band, int value);

    int GetGateState() const { return gateState; }
    int GetStateCycles() const { return stateCycles; }
    int32_t GetPower() const { return power; }
    bool IsVortexOpen() const { return vortexOpen; }
    const ObjId& GetVortexId() const { return vortexId; }
    const std::vector<JumpgateWarningInfo>& WarningList() const { return warningList; }
    const int16_t* SignalStrengths() const { return signalStrength; }

private:
    const JumpGateDefinition& GateDefinition() const;
    void Recharge();
    void AskForVortex();
    void RefreshWarnings();
    void SendWarnings();

    int32_t gateState;
    int32_t stateCycles;
    bool vortexOpen;
    ObjId vortexId;
    int32_t power;
    int32_t destination;
    ObjId callerId;
    int16_t signalStrength[MAX_FREQUENCY_SPECTRUM_BANDS];
    int32_t warningCycles;
    std::vector<JumpgateWarningInfo> warningList;
};
