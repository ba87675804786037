#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DataBuffer.h"
#include "foundation/RecordImage.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/objects/HyperspaceWorld.h"
#include "tests/objects/RegionPacket.h"
#include "tests/objects/RoundTrip.h"
#include "world/ObjectDatabase.h"

namespace {

class JumpGateTest : public HyperspaceWorld {
protected:
    JumpGateTest() {
        JumpGateInitialState state;
        state.exactType = KORDAN_JUMPGATE1_EXACT_TYPE;
        state.objectId = Universe().GetInternalId();
        state.spaceRegionId = REGION;
        state.raceType = 3;
        state.transform.SetTranslation(Vector3d<double>(1000, 0, 2000));
        gate = dynamic_cast<JumpGate*>(ObjectDatabase::CreateClassInstance(JUMP_GATE_CLASS, &state));
        // In front of the gate's vortex (which faces -z), just beyond the
        // depth of its mouth while it opens.
        caller = Make(POLYGON_COLLISION, Vector3d<double>(1000, 0, -4800));
    }

    // One cycle: every vortex and the gate sample and update, then the
    // actions filed run.
    void Cycle() {
        std::vector<HyperspaceVortex*> vortices;
        for (const ObjId& id : {gate->GetVortexId(), vortexClone})
            if (HyperspaceVortex* v = id.IsNull() ? nullptr : Find(id)) vortices.push_back(v);
        SortRegions();
        for (HyperspaceVortex* v : vortices) v->Sample();
        gate->Sample();
        for (HyperspaceVortex* v : vortices) v->Update();
        gate->Update();
        RunFiled();
        // The destroy action's work (the test world's only marks them).
        for (HyperspaceVortex* v : vortices)
            if (!v->IsAlive()) Universe().DestroyObject(v->GetId());
        if (HyperspaceVortex* origin = gate->GetVortexId().IsNull() ? nullptr : Find(gate->GetVortexId()))
            vortexClone = origin->GetCloneId();
        checksums.push_back(Universe().Checksum());
    }

    JumpGate* gate = nullptr;
    TestMover* caller = nullptr;
    ObjId vortexClone;
    std::vector<uint32_t> checksums;
};

} // namespace

TEST_F(JumpGateTest, AGateActivatedAtFullPowerOpensAfter203UpdatesAndClosesWhenItsPowerIsSpent) {
    EXPECT_EQ(JumpGate::GATE_READY, gate->GetStatus());
    ASSERT_TRUE(gate->Activate(0, caller->GetId()));
    EXPECT_FALSE(gate->Activate(0, caller->GetId()));
    int updates = 0;
    std::vector<int> flashesAt;
    while (gate->GetGateState() != JumpGate::GATE_OPEN && updates < 400) {
        const size_t played = services.played.size();
        gate->Update();
        ++updates;
        if (services.played.size() > played) flashesAt.push_back(updates);
        EXPECT_LE(gate->GetPower(), JumpGate::FULL_POWER);
        if (updates == 160) {
            EXPECT_EQ(JumpGate::GATE_ACTIVATED, gate->GetGateState());
        } else if (updates == 161) {
            EXPECT_EQ(JumpGate::GATE_FLASH_1, gate->GetGateState());
        }
    }
    EXPECT_EQ(203, updates);
    EXPECT_EQ((std::vector<int>{161, 167, 173, 179, 185, 191}), flashesAt);
    EXPECT_EQ(5000, gate->GetPower());
    EXPECT_EQ(JumpGate::GATE_IS_OPEN, gate->GetStatus());
    int open = 0;
    while (gate->GetGateState() == JumpGate::GATE_OPEN) {
        gate->Update();
        ++open;
    }
    EXPECT_EQ(625, open);
    EXPECT_EQ(JumpGate::GATE_CLOSING, gate->GetGateState());
    EXPECT_EQ(0, gate->GetPower());
    EXPECT_EQ(JumpGate::GATE_RECHARGING, gate->GetStatus());
    // No vortex was asked for, so none is there: the gate goes idle.
    gate->Update();
    EXPECT_EQ(JumpGate::GATE_IDLE, gate->GetGateState());
    EXPECT_EQ(JumpGate::RECHARGE_PER_CYCLE, gate->GetPower());
}

TEST_F(JumpGateTest, TheFlashesAndTheSurgeRadiateFadingSignals) {
    gate->Activate(0, caller->GetId());
    for (int i = 0; i < 161; ++i) gate->Update();
    ASSERT_EQ(JumpGate::GATE_FLASH_1, gate->GetGateState());
    gate->Update(); // stateCycles 1 of 6: five sixths left
    EXPECT_EQ(83, gate->SignalStrengths()[7]);
    EXPECT_EQ(41, gate->SignalStrengths()[5]);
    for (int i = 0; i < 6 * 6 - 1; ++i) gate->Update();
    ASSERT_EQ(JumpGate::GATE_SURGE, gate->GetGateState());
    gate->Update();
    EXPECT_EQ(83, gate->SignalStrengths()[7]);
    EXPECT_EQ(16, gate->SignalStrengths()[3]);
}

TEST_F(JumpGateTest, FinishRechargeReturnsAnOpenGateToIdleAndLeavesItsVortex) {
    EXPECT_FALSE(gate->FinishRecharge());
    gate->Activate(0, caller->GetId());
    while (gate->GetGateState() != JumpGate::GATE_OPEN) Cycle();
    Cycle(); // the first sample asks for the pair
    ASSERT_TRUE(gate->IsVortexOpen());
    EXPECT_TRUE(gate->FinishRecharge());
    EXPECT_EQ(JumpGate::GATE_IDLE, gate->GetGateState());
    EXPECT_TRUE(gate->IsVortexOpen());
    EXPECT_NE(nullptr, Find(gate->GetVortexId()));
}

TEST_F(JumpGateTest, ASavedGateReadsBackWithoutItsWarningsAndSignal) {
    gate->Activate(0, caller->GetId());
    for (int i = 0; i < 170; ++i) gate->Update();
    const std::unique_ptr<JumpGate> restored = RoundTrip(*gate);
    ASSERT_NE(nullptr, restored);
    EXPECT_EQ(gate->GetGateState(), restored->GetGateState());
    EXPECT_EQ(gate->GetStateCycles(), restored->GetStateCycles());
    EXPECT_EQ(gate->GetPower(), restored->GetPower());
    EXPECT_TRUE(restored->WarningList().empty());
    for (int b = 0; b < MAX_FREQUENCY_SPECTRUM_BANDS; ++b) EXPECT_EQ(0, restored->SignalStrengths()[b]);
}

// The gate's signal fades with the distance to the local player's ship and
// turns negative beyond 30000 units.
TEST_F(JumpGateTest, TheGatesSignalFadesWithDistanceAndTurnsNegativeBeyondItsRange) {
    gate->Activate(0, caller->GetId());
    for (int i = 0; i < 162; ++i) gate->Update();
    ASSERT_EQ(83, gate->SignalStrengths()[7]);
    Universe().GetLocalPlayer().SetAlive();
    Universe().SetPlayerShip(caller);
    int bands[MAX_FREQUENCY_SPECTRUM_BANDS] = {};
    caller->ResetToPosition(gate->GetPosition() + Vector3d<double>(15000, 0, 0));
    ASSERT_TRUE(gate->IsSignalSource(bands));
    EXPECT_EQ(41, bands[7]);
    caller->ResetToPosition(gate->GetPosition() + Vector3d<double>(45000, 0, 0));
    ASSERT_TRUE(gate->IsSignalSource(bands));
    EXPECT_EQ(-41, bands[7]);
}

// The warning lights are sprite lights: the definition writes each with the
// sprite light's defaults at its offset (the light's two float triples at
// 52 and 64) and reads a changed one back.
TEST_F(JumpGateTest, TheWarningLightsAreSpriteLightsOfTheDefinitionRecord) {
    JumpGateDefinition& def = gateDefinition;
    def.warningLights[11].position = Vector3d<double>(1, 2, 3);
    def.warningLights[11].type = 4;
    RecordImage image(def.GetSize());
    RecordWriter writer = image.Writer();
    def.WriteRecord(writer);
    const RecordReader r = image.Reader();
    const unsigned first = JumpGateDefinition::OFFSET_WARNING_LIGHTS;
    EXPECT_EQ(-1, r.Get<int32_t>(first));
    EXPECT_EQ(1.0, r.Get<double>(first + 16));
    EXPECT_EQ(1.0f, r.Get<float>(first + 56));
    EXPECT_EQ(1.0f, r.Get<float>(first + 68));
    EXPECT_EQ(2u, r.Get<uint32_t>(first + 124));
    def.warningLights[11] = SpriteLight();
    def.CopyFrom(r);
    EXPECT_EQ(4, def.warningLights[11].type);
    EXPECT_EQ(Vector3d<double>(1, 2, 3), def.warningLights[11].position);
    EXPECT_EQ(-1, def.warningLights[10].type);
}

TEST_F(JumpGateTest, TheGateReachesItsRegionsFramePacket) {
    ASSERT_NE(nullptr, gate);
    EXPECT_EQ(std::vector<int32_t>{KORDAN_JUMPGATE1_EXACT_TYPE}, RecordsOf(ThingsInPacket(Region()), gate->GetId()));
}

// A ship that called the gate from hyperspace may be destroyed during the
// charge-up: the gate opens its pair all the same, at the region's place in
// hyperspace.
TEST_F(JumpGateTest, AGateCalledFromHyperspaceOpensWhenItsCallerIsGone) {
    const ObjId gone = Universe().GetInternalId();
    ASSERT_TRUE(gate->Activate(REGION, gone));
    while (gate->GetGateState() != JumpGate::GATE_OPEN) gate->Update();
    Cycle();
    ASSERT_TRUE(gate->IsVortexOpen());
    HyperspaceVortex* vortex = Find(gate->GetVortexId());
    ASSERT_NE(nullptr, vortex);
    EXPECT_EQ(0, vortex->GetSpaceRegionId());
    EXPECT_TRUE(vortex->GetPosition() == ObjectDatabase::GetHyperspaceBeaconDefinition(REGION).position);
    // Both ends are the gate's side's, as the region's counts need.
    HyperspaceVortex* twin = Find(vortex->GetCloneId());
    ASSERT_NE(nullptr, twin);
    EXPECT_EQ(3, vortex->GetRaceType());
    EXPECT_EQ(3, twin->GetRaceType());
}

// A saved gate's state, destination and ids pick its steps and the things
// it asks for: a record that no gate could hold is refused.
TEST_F(JumpGateTest, ASavedGateWithAStateDestinationOrIdNoGateHoldsIsRefused) {
    gate->Activate(0, caller->GetId());
    for (int i = 0; i < 170; ++i) gate->Update();
    DataBuffer good;
    gate->Write(&good);
    const std::vector<unsigned char> bytes(good.Data(), good.Data() + good.StoredDataSize());
    // From the record's end: warningCycles, callerId, destination, power,
    // vortexId (tag and word each), vortexOpen (tag and byte), stateCycles,
    // gateState.
    const unsigned end = unsigned(bytes.size());
    const unsigned callerAt = end - 12, destinationAt = end - 20, vortexAt = end - 36, openAt = end - 41,
                   stateAt = end - 57;
    uint32_t state = 0;
    std::memcpy(&state, bytes.data() + stateAt, 4);
    ASSERT_EQ(uint32_t(gate->GetGateState()), state) << "the layout is as this test reads it";
    const struct {
        unsigned at;
        unsigned width;
        uint32_t value;
        const char* says;
    } cases[] = {
        {stateAt, 4, 11, "state 11"},
        {stateAt, 4, uint32_t(-1), "state -1"},
        {destinationAt, 4, NUMBER_OF_SPACE_REGIONS, "destination 172"},
        {destinationAt, 4, uint32_t(-1), "no destination while working"},
        {openAt, 1, 1, "vortex id 0"},
        {callerAt, 4, caller->GetId().Word() | (5u << 20), "caller id"},
        {vortexAt, 4, 7u | (9u << 16), "vortex id"},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bad = bytes;
        std::memcpy(bad.data() + c.at, &c.value, c.width);
        DataBuffer input(bad.data(), unsigned(bad.size()));
        input.SetChecked(true);
        try {
            std::unique_ptr<AbstractThing> read(ObjectDatabase::ReadClassInstance(&input));
            ADD_FAILURE() << c.says << " was accepted";
        } catch (const DataBufferError& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(c.says)) << error.what();
        }
    }
}
