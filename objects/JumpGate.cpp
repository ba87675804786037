/*
 * Runs a jump gate from a request to an open vortex and back to rest. Activate accepts a request
 * when the gate is idle; Update then steps the state through a delay, six flashes and a surge to
 * open, spending and regaining power on the way. Sample acts on the state Update left: it sends
 * the actions that create and close the vortex pair, and warns things near the gate. The two
 * halves share gateState, vortexId and vortexOpen, where vortexOpen means that a vortex has been
 * asked for and not yet told to close. The definition's record and the gate's saved form are read
 * and written here too, at fixed offsets and in a fixed order.
 */
#include "objects/JumpGate.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "foundation/Trace.h"
#include "net/Messenger.h"
#include "objects/HyperspaceTransitInfo.h"
#include "sim/CollisionModel.h"
#include "sim/GameEvent.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/MeridanePlayer.h"
#include "world/MoveableThing.h"
#include "world/NearbyInfo.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"
#include "world/RecordForms.h"
#include "world/SpaceRegionTables.h"

namespace {

JumpGate gatePrototype(JUMP_GATE_CLASS);
JumpGateDefinition gateDefinition(KORDAN_JUMPGATE1_EXACT_TYPE, JUMP_GATE_DEFINITION_ID);

// The distance from the player's ship at which the gate's signal has faded to nothing. The fade is
// linear: at 15000 a band of 80 is received as 40.
constexpr double SIGNAL_DISTANCE = 30000.0;

// An id word as the program makes one for a thing: a root's index in the
// array, under the universe that index belongs to; or the null id.
bool IsIdWord(const ObjId& id) {
    // With 4 players, for example, index 10 must carry player number 2, since 10 % 4 is 2.
    return id.Word() == 0 || (id.Value() < ObjectArray::NUM_OBJECTS && id.ComponentId() == 0 &&
                              id.GetPlayerNum() == id.Value() % ObjId::GetNumPlayers());
}
constexpr int WARNING_SEND_CYCLES = 8;
constexpr int WARNING_REFRESH_CYCLES = 80;
constexpr int NEAR_WARNING_CYCLES = 80;
constexpr int FAR_WARNING_CYCLES = 160;

// Null when the local player has no ship, or when the ship's id no longer leads to a thing in the
// universe.
LocationThing* LocalPlayerShip() {
    PlayerUniverse& universe = TheCurrentUniverse();
    ObjId shipId;
    if (!universe.GetLocalPlayer().GetPlayerShipId(&shipId) || shipId.IsNull()) return nullptr;
    LocationThing* ship = nullptr;
    return universe.GetPointer(shipId, &ship) ? ship : nullptr;
}

} // namespace

// ---- JumpGateDefinition ----

JumpGateDefinition::JumpGateDefinition(int exactType, int definitionId) : PhysicalDefinition(exactType, definitionId) {
    for (GateFlashRing& ring : flashRings) {
        ring.componentType = 16;
        // Matches the six stage points that each ring's record holds.
        ring.stageCount = 6;
        ring.size = 600.0;
    }
}

// Must stay the mirror of WriteRecord, offset for offset. The gap words are carried along as they
// are, so that a record read and written again keeps them.
void JumpGateDefinition::CopyFrom(const RecordReader& data) {
    ASSERT_AS(data.Bytes(), "data");
    data.GetXYZ<double>(OFFSET_FLASH_OFFSET, flashOffset);
    stageCycles = data.Get<int32_t>(OFFSET_STAGE_CYCLES);
    for (int i = 0; i < 3; ++i) words[i] = data.Get<int32_t>(OFFSET_WORDS + 4 * unsigned(i));
    activationDelay = data.Get<int32_t>(OFFSET_ACTIVATION_DELAY);
    gap1 = data.Get<uint32_t>(OFFSET_GAP_1);
    for (unsigned r = 0; r < 4; ++r) {
        // Within a ring's record the six points take 24 bytes each, which fills bytes 0 to 143;
        // the two counts follow at 144 and 148 and the size at 152. Point 2 of a ring thus starts
        // 48 bytes into it.
        const unsigned at = OFFSET_FLASH_RINGS + r * GateFlashRing::RECORD_SIZE;
        for (unsigned p = 0; p < 6; ++p) data.GetXYZ<double>(at + 24 * p, flashRings[r].stagePoints[p]);
        flashRings[r].componentType = data.Get<int32_t>(at + 144);
        flashRings[r].stageCount = data.Get<int32_t>(at + 148);
        flashRings[r].size = data.Get<double>(at + 152);
    }
    numberOfWarningLights = data.Get<int32_t>(OFFSET_NUMBER_OF_WARNING_LIGHTS);
    // The count may not exceed the fixed table of lights. The loop below reads every slot whatever
    // the count, so unused slots also survive a rewrite.
    ASSERT_AS(numberOfWarningLights <= MAX_NUMBER_OF_WARNING_LIGHTS,
              "numberOfWarningLights <= MAX_NUMBER_OF_WARNING_LIGHTS");
    gap2 = data.Get<uint32_t>(OFFSET_GAP_2);
    for (unsigned i = 0; i < unsigned(MAX_NUMBER_OF_WARNING_LIGHTS); ++i)
        warningLights[i].Read(data, OFFSET_WARNING_LIGHTS + i * LIGHT_RECORD_SIZE);
    lightType = data.Get<uint32_t>(OFFSET_LIGHT_TYPE);
    for (unsigned i = 0; i < 4; ++i) lightColor[i] = data.Get<float>(OFFSET_LIGHT_COLOR + 4 * i);
    lightRange = data.Get<float>(OFFSET_LIGHT_RANGE);
    lightFalloff = data.Get<float>(OFFSET_LIGHT_FALLOFF);
    for (unsigned i = 0; i < 3; ++i) lightAttenuation[i] = data.Get<float>(OFFSET_LIGHT_ATTENUATION + 4 * i);
    PhysicalDefinition::CopyFrom(data);
}

void JumpGateDefinition::WriteRecord(RecordWriter& record) const {
    PhysicalDefinition::WriteRecord(record);
    record.Put<double>(OFFSET_FLASH_OFFSET, flashOffset.x);
    record.Put<double>(OFFSET_FLASH_OFFSET + 8, flashOffset.y);
    record.Put<double>(OFFSET_FLASH_OFFSET + 16, flashOffset.z);
    record.Put<int32_t>(OFFSET_STAGE_CYCLES, stageCycles);
    for (unsigned i = 0; i < 3; ++i) record.Put<int32_t>(OFFSET_WORDS + 4 * i, words[i]);
    record.Put<int32_t>(OFFSET_ACTIVATION_DELAY, activationDelay);
    record.Put<uint32_t>(OFFSET_GAP_1, gap1);
    for (unsigned r = 0; r < 4; ++r) {
        const unsigned at = OFFSET_FLASH_RINGS + r * GateFlashRing::RECORD_SIZE;
        for (unsigned p = 0; p < 6; ++p) {
            record.Put<double>(at + 24 * p, flashRings[r].stagePoints[p].x);
            record.Put<double>(at + 24 * p + 8, flashRings[r].stagePoints[p].y);
            record.Put<double>(at + 24 * p + 16, flashRings[r].stagePoints[p].z);
        }
        record.Put<int32_t>(at + 144, flashRings[r].componentType);
        record.Put<int32_t>(at + 148, flashRings[r].stageCount);
        record.Put<double>(at + 152, flashRings[r].size);
    }
    record.Put<int32_t>(OFFSET_NUMBER_OF_WARNING_LIGHTS, numberOfWarningLights);
    record.Put<uint32_t>(OFFSET_GAP_2, gap2);
    for (unsigned i = 0; i < unsigned(MAX_NUMBER_OF_WARNING_LIGHTS); ++i)
        warningLights[i].Write(record, OFFSET_WARNING_LIGHTS + i * LIGHT_RECORD_SIZE);
    record.Put<uint32_t>(OFFSET_LIGHT_TYPE, lightType);
    for (unsigned i = 0; i < 4; ++i) record.Put<float>(OFFSET_LIGHT_COLOR + 4 * i, lightColor[i]);
    record.Put<float>(OFFSET_LIGHT_RANGE, lightRange);
    record.Put<float>(OFFSET_LIGHT_FALLOFF, lightFalloff);
    for (unsigned i = 0; i < 3; ++i) record.Put<float>(OFFSET_LIGHT_ATTENUATION + 4 * i, lightAttenuation[i]);
}

// ---- JumpGate ----

JumpGate::JumpGate(int classType)
    : PhysicalThing(classType), gateState(GATE_IDLE), stateCycles(0), vortexOpen(false), vortexId(nullId),
      power(FULL_POWER), destination(INVALID_SPACE_REGION), callerId(nullId), signalStrength{}, warningCycles(0) {}

// A new gate is idle with full power. Its destination and caller stay unset until Activate, and
// its vortex id until AskForVortex.
JumpGate::JumpGate(const JumpGateInitialState* state)
    : PhysicalThing(INVALID_CLASS_TYPE, state), gateState(GATE_IDLE), stateCycles(0), vortexOpen(false),
      vortexId(nullId), power(FULL_POWER), destination(INVALID_SPACE_REGION), callerId(nullId), signalStrength{},
      warningCycles(0) {}

// The signal strengths are not copied, because Update clears and rebuilds them each cycle. The
// warning list is not copied either; the copy gathers its own at its next RefreshWarnings.
JumpGate::JumpGate(const JumpGate& other)
    : PhysicalThing(other), gateState(other.gateState), stateCycles(other.stateCycles),
      vortexOpen(other.vortexOpen), vortexId(other.vortexId), power(other.power), destination(other.destination),
      callerId(other.callerId), signalStrength{}, warningCycles(other.warningCycles) {}

// Reads the fields in the order in which Write puts them, the flag as a single byte. Signal
// strengths and the warning list are not saved, since both are rebuilt as the gate runs.
JumpGate::JumpGate(DataBuffer* buffer) : PhysicalThing(buffer), signalStrength{} {
    buffer->Read(gateState);
    buffer->Read(stateCycles);
    uint8_t flag = 0;
    buffer->Read(flag);
    vortexOpen = flag != 0;
    buffer->Read(vortexId);
    buffer->Read(power);
    buffer->Read(destination);
    buffer->Read(callerId);
    buffer->Read(warningCycles);
    // The state picks the step, the destination a region's tables, the ids
    // the things asked for and closed: a save must hold what a gate holds.
    std::string wrong;
    // INVALID_SPACE_REGION is the lowest destination accepted, and only for an idle gate, because
    // AskForVortex uses the destination to look up a region's beacon. A gate that claims an open
    // vortex must also name it.
    if (gateState < GATE_IDLE || gateState > GATE_CLOSING) wrong = "state " + std::to_string(gateState);
    else if (destination < INVALID_SPACE_REGION || destination >= NUMBER_OF_SPACE_REGIONS)
        wrong = "destination " + std::to_string(destination);
    else if (gateState != GATE_IDLE && destination == INVALID_SPACE_REGION) wrong = "no destination while working";
    else if (!IsIdWord(vortexId) || !IsIdWord(callerId) || (vortexOpen && vortexId.IsNull()))
        wrong = "vortex id " + std::to_string(vortexId.Word()) + " or caller id " + std::to_string(callerId.Word());
    if (!wrong.empty()) {
        // A checked buffer lets its reader recover from a bad record by catching the error; with
        // any other buffer a bad record ends the program.
        if (buffer->IsChecked()) throw DataBufferError("a jump gate record with " + wrong);
        ReleaseFatal("Corrupt jump gate record: %s", wrong.c_str());
    }
}

void JumpGate::Write(DataBuffer* buffer) const {
    ASSERT(buffer);
    PhysicalThing::Write(buffer);
    buffer->Write(gateState, 4);
    buffer->Write(stateCycles, 4);
    buffer->WriteChar(vortexOpen ? 1 : 0, 1);
    buffer->Write(vortexId, 4);
    buffer->Write(power, 4);
    buffer->Write(destination, 4);
    buffer->Write(callerId, 4);
    buffer->Write(warningCycles, 4);
}

const JumpGateDefinition& JumpGate::GateDefinition() const {
    // The gate's numbers are always those of the one gate type.
    const auto* def = dynamic_cast<const JumpGateDefinition*>(ObjectDef(KORDAN_JUMPGATE1_EXACT_TYPE));
    ASSERT_AS(def, "dynamic_cast<const JumpGateDefinition*>(ObjectDef(KORDAN_JUMPGATE1_EXACT_TYPE))");
    return *def;
}

// The region's gate id is registered whether or not the gate joins the universe. Only a gate with
// flag 11 is added, and Update does nothing for a gate without that flag.
AbstractThing* JumpGate::CreateFromInitialState(const InitialState* info) const {
    const auto* state = dynamic_cast<const JumpGateInitialState*>(info);
    ASSERT_AS(state, "dynamic_cast<const JumpGateInitialState*>(info)");
    ASSERT(state);
    auto* gate = new JumpGate(state);
    gate->ApplyDefinition();
    ObjectDatabase::SetRegionJumpGateId(gate->GetSpaceRegionId(), gate->GetId());
    if (gate->TestFlag11()) TheCurrentUniverse().AddObject(gate);
    return gate;
}

// Registers the gate for its region as CreateFromInitialState does, but neither applies the
// definition nor adds the gate to the universe.
AbstractThing* JumpGate::CreateFromBuffer(DataBuffer* buffer) const {
    auto* gate = new JumpGate(buffer);
    ObjectDatabase::SetRegionJumpGateId(gate->GetSpaceRegionId(), gate->GetId());
    return gate;
}

// Works out half extents and passes them on as a box centred on the gate's origin. Without a model
// the box is a cube as wide as the radius: a radius of 1000 gives -500 to 500 on each axis. With a
// model, the model is first scaled to the radius, and its scaled extents are used instead.
void JumpGate::ApplyDefinition() {
    const double r = GetRadius();
    Vector3d<double> e(0.5 * r, 0.5 * r, 0.5 * r);
    if (GetLocationDefinition()->GetModelFlag()) {
        CollisionModel* model = GetCollisionModel();
        model->SetScale(r);
        e = model->GetScaledExtents();
    }
    FindObjectsInVolume(-e.x, -e.y, -e.z, e.x, e.y, e.z);
    PhysicalThing::ApplyDefinition();
}

// Only an idle gate accepts a request; in any other state the answer is false and the running
// request keeps its destination and caller. The arguments are asserted only once the request is
// accepted.
bool JumpGate::Activate(int32_t destinationRegion, const ObjId& callId) {
    if (gateState != GATE_IDLE) return false;
    stateCycles = 0;
    gateState = GATE_ACTIVATED;
    ASSERT_AS(destinationRegion != INVALID_SPACE_REGION, "destination != INVALID_SPACE_REGION");
    destination = destinationRegion;
    ASSERT_AS(callId != nullId, "callId != nullId");
    callerId = callId;
    return true;
}

// Takes an open gate straight to idle without the closing state, and leaves the power as it is.
// Any other state answers false.
bool JumpGate::FinishRecharge() {
    if (gateState != GATE_OPEN) return false;
    stateCycles = 0;
    gateState = GATE_IDLE;
    return true;
}

// An idle gate counts as ready only when it can pay for the flashes; below that it reports
// recharging, as a closing gate does. The default covers the delay, the flashes and the surge.
int JumpGate::GetStatus() const {
    switch (gateState) {
    case GATE_IDLE:
        return power >= FLASH_POWER ? GATE_READY : GATE_RECHARGING;
    case GATE_CLOSING:
        return GATE_RECHARGING;
    case GATE_OPEN:
        return GATE_IS_OPEN;
    default:
        return GATE_OPENING;
    }
}

// Stores the value as well as answering it, after clamping it to the signal range. As band is
// unsigned, a negative number converted to it becomes huge and fails the assertion.
int16_t JumpGate::GetSignalStrength(unsigned band, int value) {
    value = std::clamp(value, MIN_SIGNAL_STRENGTH, MAX_SIGNAL_STRENGTH);
    ASSERT_AS(band < unsigned(MAX_FREQUENCY_SPECTRUM_BANDS),
              "frequencyBand >= 0 && frequencyBand < MAX_FREQUENCY_SPECTRUM_BANDS");
    signalStrength[band] = int16_t(value);
    return signalStrength[band];
}

void JumpGate::Recharge() { power = std::min(power + RECHARGE_PER_CYCLE, FULL_POWER); }

void JumpGate::Update() {
    if (!TestFlag11()) return;
    PhysicalThing::Update();
    // Cleared on each cycle, so a band is heard only in the cycles whose state writes it again
    // below.
    std::memset(signalStrength, 0, sizeof signalStrength);
    const JumpGateDefinition& def = GateDefinition();
    PlayerUniverse& universe = TheCurrentUniverse();
    // The part of the current stage still to run, which makes the signal of a flash or surge fade.
    // With 20 stage cycles and 5 gone it is 0.75, so a level of 100 is stored as 75; in the last
    // cycle it is 0.
    const double f = double(def.stageCycles - stateCycles) / def.stageCycles;
    const auto flash = [&] {
        ASSERT_AS(TheHyperspaceServices().PlayHereAndForget(universe, SDE_GATE_FLASH, GetSpaceRegionId(),
                                                            GetPosition()),
                  "TheCurrentUniverse().SoundManager().PlayHereAndForget(SDE_GATE_FLASH, GetSpaceRegionId(), "
                  "GetPosition())");
    };
    switch (gateState) {
    case GATE_CLOSING:
        // The gate rests only when its old vortex has left the universe, so a new request cannot
        // overlap the old pair. This is why vortexId is kept after the close action is sent.
        if (!universe.Contains(vortexId)) gateState = GATE_IDLE;
        Recharge();
        break;
    case GATE_IDLE:
        Recharge();
        break;
    case GATE_ACTIVATED:
        Recharge();
        if (stateCycles >= def.activationDelay) {
            stateCycles = 0;
            gateState = GATE_FLASH_1;
            // The whole price of the flashes is paid here. There is no recharging from now until
            // the gate closes, so a gate that was full opens with FULL_POWER less FLASH_POWER.
            power -= FLASH_POWER;
            Trace(TRACE_SIM, "GATE: Actually Opening\n");
            flash();
        }
        break;
    case GATE_SURGE: {
        const double levels[] = {20, 40, 60, 80, 100, 80, 60, 40, 20};
        for (unsigned i = 0; i < 9; ++i) GetSignalStrength(3 + i, int16_t(levels[i] * f));
        if (stateCycles >= def.stageCycles) {
            stateCycles = 0;
            gateState = GATE_OPEN;
        }
        break;
    }
    case GATE_OPEN:
        // The power left over sets how long the gate stays open: one DRAIN_PER_CYCLE goes each
        // cycle until none is left.
        power -= DRAIN_PER_CYCLE;
        if (power <= 0) {
            power = 0;
            gateState = GATE_CLOSING;
            stateCycles = 0;
        }
        break;
    default:
        if (gateState >= GATE_FLASH_1 && gateState <= GATE_FLASH_6) {
            const double levels[] = {50, 75, 100, 75, 50};
            for (unsigned i = 0; i < 5; ++i) GetSignalStrength(5 + i, int16_t(levels[i] * f));
            if (stateCycles >= def.stageCycles) {
                stateCycles = 0;
                // One flash is played at the start of each of the six stages: the first on leaving
                // GATE_ACTIVATED, the other five here. The end of the sixth stage plays none.
                if (gateState != GATE_FLASH_6) flash();
                // Relies on the flash states having consecutive values, with the state that
                // follows the flashes right after GATE_FLASH_6.
                ++gateState;
            }
        } else {
            stateCycles = 0;
        }
        break;
    }
    // Counted after the switch, so a stage entered in this cycle sees 1 in the next and lasts
    // exactly stageCycles updates.
    ++stateCycles;
    ++warningCycles;
}

void JumpGate::Sample() {
    PhysicalThing::Sample();
    // The counter is reset only by the refresh below, so from 8 cycles on this runs at every
    // Sample until then. What limits the warnings is the age kept in each entry.
    if (warningCycles >= WARNING_SEND_CYCLES) SendWarnings();
    if (gateState == GATE_CLOSING && vortexOpen) {
        // The gate names itself as the caller because only the opener may close a vortex, and
        // AskForVortex put this gate's id in openerId.
        const CloseVortexInfo info(vortexId, GetId());
        TheMessenger().SendAction(ObjectDatabase::CreateAction(CLOSE_VORTEX_ACTION_TYPE, info));
        vortexOpen = false;
    } else if (gateState == GATE_OPEN && !vortexOpen) {
        AskForVortex();
    }
    if (warningCycles >= WARNING_REFRESH_CYCLES) {
        RefreshWarnings();
        warningCycles = 0;
    }
}

// Fills in the state of the origin vortex and sends it off as a create action. For destination 0
// the origin stands at the gate's own region's jump gate position; for any other it stands in
// region 0, at the destination's beacon, and the twin takes its orientation from the gate.
void JumpGate::AskForVortex() {
    PlayerUniverse& universe = TheCurrentUniverse();
    HyperspaceVortexInitialState state;
    state.exactType = HYPERSPACE_VORTEX_EXACT_TYPE;
    state.scale = 1.0;
    state.destinationRegion = destination;
    const int region = GetSpaceRegionId();
    if (destination == 0) {
        state.transform = GetTransform();
        state.transform.SetTranslation(SpaceRegionDef(region).jumpGatePosition);
        state.transform.RotateAboutYAxis(180.0);
        state.spaceRegionId = region;
        state.physicalTag = 0;
    } else {
        // The caller may be gone by now (destroyed in the ~200 cycles of
        // the charge-up): the gate opens all the same, its mouth then
        // turned as the gate is.
        AbstractThing* thing = nullptr;
        // A caller that exists but is not a MoveableThing is treated like one that is gone.
        auto* caller = universe.GetPointer(callerId, &thing) ? dynamic_cast<MoveableThing*>(thing) : nullptr;
        const Vector3d<double> at = ObjectDatabase::GetHyperspaceBeaconDefinition(destination).position;
        if (caller) {
            const ObjId beaconId = ObjectDatabase::GetRegionBeaconId(region);
            ASSERT_AS(universe.GetPointer(beaconId, &thing), "TheCurrentUniverse().GetPointer(beaconId, &thing)");
            auto* beacon = static_cast<LocationThing*>(thing);
            // Builds the vortex's axes so that z points from the beacon to the caller, x lies
            // level and y completes the set. For a caller straight along +x of the beacon, z is
            // (1,0,0), x is (0,0,-1) and y is (0,1,0).
            const Vector3d<double> z = (caller->GetPosition() - beacon->GetPosition()).Normalized();
            const Vector3d<double> x = (Vector3d<double>(0, 1, 0) ^ z).Normalized();
            const Vector3d<double> y = (z ^ x).Normalized();
            state.transform = QevDoubleMatrix(x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z, at.x, at.y, at.z);
        } else {
            Trace(TRACE_SIM, "GATE: its caller is gone; opening without it\n");
            state.transform = GetTransform();
            state.transform.SetTranslation(at);
        }
        state.spaceRegionId = 0;
        state.physicalTag = 2;
        state.useExitTransform = true;
        state.exitTransform = GetTransform();
        state.exitTransform.RotateAboutYAxis(180.0);
    }
    // Both ids are reserved before either vortex exists, so the gate and the two ends can refer to
    // each other from the start.
    state.objectId = universe.GetInternalId();
    state.cloneId = universe.GetInternalId();
    state.openerId = GetId();
    // Both ends are the gate's side's: every located thing has one, and the
    // region's counts stop on a thing without.
    state.raceType = GetRaceType();
    state.createTwin = true;
    vortexId = state.objectId;
    TheMessenger().SendAction(ObjectDatabase::CreateAction(CREATE_OBJECT_ACTION_TYPE, state));
    // Set as soon as the action is sent, without waiting for the vortex to appear; otherwise the
    // next Sample would ask for a second pair.
    vortexOpen = true;
}

void JumpGate::RefreshWarnings() {
    PlayerUniverse& universe = TheCurrentUniverse();
    // Drops things that have gone or moved out of range before new ones are gathered.
    std::erase_if(warningList, [&](const JumpgateWarningInfo& entry) {
        LocationThing* thing = nullptr;
        return !universe.GetPointer(entry.id, &thing) ||
               (thing->GetPosition() - GetPosition()).Length() > WARNING_DISTANCE;
    });
    NearbyList* list = nullptr;
    const unsigned count = FindNearbyObjects(WARNING_DISTANCE, &list);
    const int cycle = universe.GameCycle();
    unsigned seen = 0;
    // Index 0 marks the end of the list, and the count bounds the walk as well.
    for (uint16_t i = list && count ? list->GetFirst() : 0; i != 0 && seen < count; i = list->GetNext(i), ++seen) {
        const JumpgateWarningInfo info{list->GetItem(i).id, cycle};
        // An entry already listed keeps its last cycle. A new one starts with the current cycle,
        // so something that arrives at cycle 1000 is first warned at 1080 if it is near, or at
        // 1160 if it is far.
        if (std::find(warningList.begin(), warningList.end(), info) == warningList.end()) warningList.push_back(info);
    }
}

void JumpGate::SendWarnings() {
    PlayerUniverse& universe = TheCurrentUniverse();
    const int cycle = universe.GameCycle();
    for (JumpgateWarningInfo& entry : warningList) {
        LocationThing* thing = nullptr;
        if (!universe.GetPointer(entry.id, &thing)) continue;
        const double d = (thing->GetPosition() - GetPosition()).Length();
        const int age = cycle - entry.lastCycle;
        int notification = -1;
        // The near case is tested first, so a near thing gets notification 1 and never 0. A thing
        // farther out that was warned 100 cycles ago gets nothing yet.
        if (age >= NEAR_WARNING_CYCLES && d <= NEAR_WARNING_DISTANCE)
            notification = 1;
        else if (age >= FAR_WARNING_CYCLES && d <= WARNING_DISTANCE)
            notification = 0;
        if (notification < 0) continue;
        // Set only when a warning is really sent, which restarts the waiting time for this thing
        // alone.
        entry.lastCycle = cycle;
        const GameEventActionInfo info(INTERNAL_GAME_EVENT_ACTION_TYPE, GetId(), entry.id,
                                       new NotifyGameEvent(notification));
        TheMessenger().SendAction(ObjectDatabase::CreateAction(INTERNAL_GAME_EVENT_ACTION_TYPE, info));
    }
}

// Lets a ship pass through the gate while the gate's vortex has it in transit. Between the request
// and the vortex's creation the lookup fails, and ships collide as usual.
bool JumpGate::CanCollideWith(LocationThing* other) {
    if (other->GetDefinitionClass() == JUMP_POINT_GENERIC_TYPE) return false;
    if (other->IsShip() && vortexOpen) {
        HyperspaceVortex* vortex = nullptr;
        if (TheCurrentUniverse().GetTypedPointer(vortexId, &vortex) && vortex->IsShipInTransit(other->GetId()))
            return false;
    }
    return true;
}

// When the answer is false, strengths is left untouched. That happens when all bands are silent or
// there is no local ship to measure the distance from.
bool JumpGate::IsSignalSource(int* strengths) {
    if (std::all_of(std::begin(signalStrength), std::end(signalStrength), [](int16_t v) { return v == 0; }))
        return false;
    LocationThing* ship = LocalPlayerShip();
    if (!ship) return false;
    const double d = (ship->GetPosition() - GetPosition()).Length();
    for (int band = 0; band < MAX_FREQUENCY_SPECTRUM_BANDS; ++band) {
        const int v = signalStrength[band];
        strengths[band] = v == 0 ? 0 : int16_t(double(v) * (SIGNAL_DISTANCE - d) / SIGNAL_DISTANCE);
    }
    return true;
}
