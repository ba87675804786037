// The vortex flash that greets every ship sent into a vortex, the light
// show of a charging jump gate, and the wire tunnels drawn on the immediate
// path.
#include <gtest/gtest.h>

#include <memory>

#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCameraDX.h"
#include "render/scene/M3DEffects.h"
#include "render/scene/M3DGateFlash.h"
#include "render/scene/M3DLight.h"
#include "render/scene/M3DRenderingList.h"
#include "render/scene/M3DTunnels.h"
#include "render/scene/ObjectRenderRecord.h"
#include "render/scene/RenderTypeInfo.h"
#include "platform/sys/Clock.h"
#include "tests/render/RecordingDeviceFixture.h"
#include "tests/render/SceneBuilder.h"

namespace {

// Drives the vortex and gate behaviours by hand, without a scene: records go in through
// ApplyState, and the tests read scales, positions, flags and light ranges back from the
// components each behaviour owns. VortexTypes replaces the source of type data, so it has to be
// installed before a behaviour is created, and the earlier source is put back afterwards. Gate
// rings get their positions in their first rendering pass, so the gate tests make one before they
// look at a position. Tunnels are drawn straight to the recording device, and its call log is what
// gets counted.
constexpr float FLASH_SIZE = 40.0f;

constexpr int GATE = 58;
constexpr int OTHER_GATE = 59;

// Fills the type data for two gates and the vortex and refuses every other type. Out is reset on
// entry, so nothing from an earlier lookup survives, even when the answer is false.
bool VortexTypes(int exactType, RenderTypeInfo& out) {
    out = RenderTypeInfo{};
    if (exactType == OTHER_GATE) {
        // The second gate is the first with one field changed. The override has to follow this
        // call, because the call resets out and writes its own flashOffset of 100.
        VortexTypes(GATE, out);
        out.gate.flashOffset = {0, 0, 1000};
        return true;
    }
    if (exactType == GATE) {
        out.isJumpGate = true;
        out.size = 2.0;
        out.behaviourMask = 8;
        RenderGateFlash& g = out.gate;
        g.flashOffset = {0, 0, 100};
        g.stageCycles = 4;
        for (int i = 0; i < RenderGateFlash::RINGS; ++i) {
            g.rings[i].stageCount = i == 3 ? 9 : 6; // ring 3's count is out of range
            // Ring sizes are 10, 20, 30 and 40. The 40 of ring 3 is the one the shrink test
            // calculates with.
            g.rings[i].size = 10.0 * (i + 1);
            // Only six points are filled, whatever stageCount says. Stage 4 of ring 1 is (1, 0,
            // 40), and the last stage of each ring lies at z = 50.
            for (int j = 0; j < 6; ++j) g.rings[i].stagePoints[j] = {double(i), 0, 10.0 * j};
        }
        g.lightType = M3DLight::POINT;
        RenderSpriteLight warning;
        warning.riseTime = warning.fallTime = 100;
        g.warningLights = {warning, warning};
        return true;
    }
    if (exactType != M3DVortexBehavior::VORTEX_EXACT_TYPE) return false;
    out.isVortex = true;
    out.vortexFlashSize = FLASH_SIZE;
    out.light.falloff = 2.5f;
    out.behaviourMask = 16;
    return true;
}

// The recording device: each line drawn is one Begin(LineList) ... End.
class DeviceFixture : public RecordingDeviceFixture {
protected:
    // The base SetUp comes first, so that the device exists before the factory makes a camera.
    void SetUp() override {
        RecordingDeviceFixture::SetUp();
        camera.reset(RendererAbstractFactory::CreateCamera());
        AimCamera(*camera, -100, 1, 1, 1, 100000);
    }
    // Reverse order of SetUp: the camera is released while the device is still there.
    void TearDown() override {
        camera.reset();
        RecordingDeviceFixture::TearDown();
    }
    // Clears the log first, so the result counts the lines of this one drawing and not those of
    // earlier ones. RenderTree draws directly; no rendering list takes part.
    size_t LinesDrawn(M3DRenderableComponent& c) {
        device->calls.clear();
        c.RenderTree(*camera);
        return device->CallsStartingWith("Begin(LineList").size();
    }

    std::unique_ptr<M3DCamera> camera;
};

using TunnelTest = DeviceFixture;

class GateFlashTest : public DeviceFixture {
protected:
    // The type source must be in place before RenderTypeOf(GATE) is asked. The behaviour is made
    // separately and then attached, which leaves the test with a typed pointer to it.
    void SetUp() override {
        DeviceFixture::SetUp();
        previous = SetRenderTypeSource(VortexTypes);
        gate = std::make_unique<M3DRenderableComponent>();
        gate->setObjectToWorld(Placed(1000, 0, 0));
        // The cast is unchecked: it relies on mask 8 making a gate flash. The assertion below
        // catches a null result, but not a behaviour of another kind.
        flash = static_cast<M3DGateFlashBehavior*>(RendererAbstractFactory::CreateBehaviour(8, RenderTypeOf(GATE)));
        ASSERT_NE(nullptr, flash);
        gate->AddBehaviour(flash);
    }
    // The gate goes first, taking its behaviour along, while both the type source and the device
    // are still in place. After this the plain pointer flash dangles.
    void TearDown() override {
        gate.reset();
        SetRenderTypeSource(previous);
        DeviceFixture::TearDown();
    }
    // Hands the state straight to the behaviour in the record's linked word. The gate component
    // never sees the record, so only the effect reacts. Each call counts as one step of the
    // animation, even when the state is unchanged.
    void Record(int32_t state) {
        ObjectRenderRecordWriter w;
        w.SetExactType(GATE).SetLinkedWord(state);
        flash->ApplyState(w.View());
    }
    // Makes one rendering pass for its side effects on the behaviour. Whatever was collected is
    // thrown away undrawn.
    void List() {
        M3DRenderingList list;
        flash->AddToRenderingList(list, *camera);
        list.Clear();
    }
    // Components of the stage shown (not hidden), over all rings.
    int Shown(int stage) {
        int n = 0;
        for (int i = 0; i < 4; ++i)
            n += !(flash->GetFlashComponent(i, stage)->GetStateFlags() & M3DRenderableComponent::RC_HIDDEN);
        return n;
    }

    RenderTypeSource previous = nullptr;
    std::unique_ptr<M3DRenderableComponent> gate;
    M3DGateFlashBehavior* flash = nullptr;
};

class VortexFlashTest : public DeviceFixture {
protected:
    // Mask 16 makes the vortex behaviour. The quarter turn given to the vortex lets the test tell
    // an offset along its own z axis from one along the world's.
    void SetUp() override {
        DeviceFixture::SetUp();
        previous = SetRenderTypeSource(VortexTypes);
        vortex.setObjectToWorld(Placed(100, 0, 0, 90)); // its z axis along world x
        flash = static_cast<M3DVortexBehavior*>(
            RendererAbstractFactory::CreateBehaviour(16, RenderTypeOf(M3DVortexBehavior::VORTEX_EXACT_TYPE)));
        ASSERT_NE(nullptr, flash);
        vortex.AddBehaviour(flash);
    }
    void TearDown() override {
        owner.reset(); // its flash and light go while the device is there
        SetRenderTypeSource(previous);
        DeviceFixture::TearDown();
    }

    // The linked word carries the number of ships sent in so far. A changed count starts a flash,
    // while a repeated one only moves the running flash on by a record.
    void Record(int32_t jumpCount) {
        ObjectRenderRecordWriter w;
        w.SetExactType(M3DVortexBehavior::VORTEX_EXACT_TYPE).SetLinkedWord(jumpCount);
        flash->ApplyState(w.View());
    }

    RenderTypeSource previous = nullptr;
    std::unique_ptr<M3DRenderableComponent> owner = std::make_unique<M3DRenderableComponent>();
    // Refers to what owner holds, so owner has to be declared before it, and vortex must not be
    // used once TearDown has reset owner.
    M3DRenderableComponent& vortex = *owner;
    M3DVortexBehavior* flash = nullptr;
};

TEST_F(VortexFlashTest, EachShipSentInGrowsAndShrinksAFlashOverSixteenRecords) {
    M3DRenderableComponent* c = flash->GetFlash();
    EXPECT_EQ(M3DVortexBehavior::FLASH_TYPE, c->GetType());
    // An exact comparison: any additional flag on the flash component fails the test.
    EXPECT_EQ(M3DRenderableComponent::RC_ATTACHMENT | M3DRenderableComponent::RC_BILLBOARD, c->GetStateFlags());
    ASSERT_NE(nullptr, c->GetLight());
    // The light's range is 2 x 40 = 80 until a flash starts. From then on it follows the current
    // scale, three times as large: 3 x 20 = 60 at the first record.
    EXPECT_FLOAT_EQ(2 * FLASH_SIZE, c->GetLight()->GetRange());

    Record(0);
    EXPECT_FALSE(flash->IsFlashVisible()) << "no ship yet";
    Record(1);
    ASSERT_TRUE(flash->IsFlashVisible());
    // 50 along the vortex's own z axis.
    const Vector3d<double> at = c->GetObjectToWorld().Translation();
    // The vortex stands at x = 100 with its z axis along world x, so 50 along that axis gives x =
    // 150 and leaves z at 0.
    EXPECT_NEAR(150, at.x, 1e-9);
    EXPECT_NEAR(0, at.z, 1e-9);
    EXPECT_DOUBLE_EQ(FLASH_SIZE * 0.5, c->GetScale());
    EXPECT_FLOAT_EQ(float(3 * FLASH_SIZE * 0.5), c->GetLight()->GetRange());

    // Each record changes the fraction by 1/16. The record that started the flash showed 0.5;
    // these fifteen climb to 1.0 at the ninth record and come back to 0.5625 at the sixteenth. In
    // size that is 22.5, then 40, then 22.5 again.
    const double expected[] = {0.5625, 0.625, 0.6875, 0.75, 0.8125, 0.875, 0.9375, // growing
                               1.0,    0.9375, 0.875, 0.8125, 0.75, 0.6875, 0.625, 0.5625};
    for (double fraction : expected) {
        Record(1);
        EXPECT_DOUBLE_EQ(FLASH_SIZE * fraction, c->GetScale()) << flash->GetFlashCycle();
        EXPECT_TRUE(flash->IsFlashVisible());
    }
    Record(1);
    EXPECT_FALSE(flash->IsFlashVisible()) << "gone at the 17th record";
    // The count stays at 1, so a finished flash does not start again however many records follow.
    for (int i = 0; i < 40; ++i) Record(1);
    EXPECT_FALSE(flash->IsFlashVisible());

    // Two ships in quick succession: the second restarts the flash from half size.
    Record(2);
    for (int i = 0; i < 5; ++i) Record(2);
    // By now the second flash has grown to 0.5 + 5/16, a size of 32.5. Moving the vortex before
    // the next ship shows that a restart takes the new position as well as the size of 20. Without
    // a turn, the 50 units now lie along world z.
    vortex.setObjectToWorld(Placed(0, 30, 0));
    Record(3);
    EXPECT_DOUBLE_EQ(FLASH_SIZE * 0.5, c->GetScale());
    EXPECT_NEAR(30, c->GetObjectToWorld().Translation().y, 1e-9);
    EXPECT_NEAR(50, c->GetObjectToWorld().Translation().z, 1e-9);
}

TEST_F(VortexFlashTest, AVortexThatAlreadyHadShipsFlashesAtItsFirstRecord) {
    // Nothing was recorded before, so a count of 4 is already a change. One flash answers it, not
    // one for each of the four ships.
    Record(4);
    EXPECT_TRUE(flash->IsFlashVisible());
}

TEST_F(GateFlashTest, StagesLightUpShrinkSwellAndSurgeToTheFlashPointThenRest) {
    // The clock stands still for the whole test, so nothing timed, such as the warning lights,
    // depends on how fast the machine runs. The stages advance by records alone.
    plat::ScopedManualClock clock(5000);
    EXPECT_EQ(2, flash->GetWarningLightCount());
    List(); // the first pass places the rings and adds nothing
    ASSERT_TRUE(flash->IsPositioned());
    // Stage j of ring i at the gate plus (i, 0, 10 j) times the gate's scale 2.
    EXPECT_NEAR(1000 + 2 * 1, flash->GetFlashComponent(1, 4)->GetObjectToWorld().Translation().x, 1e-9);
    EXPECT_NEAR(80, flash->GetFlashComponent(1, 4)->GetObjectToWorld().Translation().z, 1e-9);
    // The last point of ring 0 has z = 50; times the gate's scale of 2 that is 100.
    EXPECT_NEAR(100, flash->GetRestPosition(0).z, 1e-9) << "the last stage";
    // The flash offset of 100 becomes 200 by the same scale. The remaining 100 is spread over
    // stageCycles = 4 records, which makes 25 each.
    EXPECT_NEAR((200 - 100) / 4.0, flash->GetSurgeStep(0).z, 1e-9) << "a quarter of the way a record";

    Record(M3DGateFlashBehavior::GATE_ACTIVATED);
    EXPECT_EQ(M3DGateFlashBehavior::PHASE_ACTIVATED, flash->GetPhase());
    EXPECT_EQ(0, Shown(0));

    // A stage starts at twice the ring's size and shrinks by a step a record.
    const double maxScale = 2.0 * 40, step = (2.0 * 40 - 0.6 * 40) / 4;
    for (int frame = 0; frame < 3; ++frame) {
        Record(M3DGateFlashBehavior::GATE_FLASH_1 + 2);
        EXPECT_EQ(2, flash->GetPhase());
        EXPECT_DOUBLE_EQ(maxScale - frame * step, flash->GetFlashComponent(3, 2)->GetScale()) << frame;
    }
    List();
    // Ring 3 is among the four, so its stage count of 9 does not keep its stages from being shown.
    EXPECT_EQ(4, Shown(2));
    Record(M3DGateFlashBehavior::GATE_FLASH_1 + 3);
    // Stage 2 had come down to 52; stage 3 does not continue from there but begins at 80.
    EXPECT_DOUBLE_EQ(maxScale, flash->GetFlashComponent(3, 3)->GetScale()) << "a new stage starts full";

    // The sixth stage swells by compounding factors.
    const double before = flash->GetFlashComponent(0, 5)->GetScale();
    Record(M3DGateFlashBehavior::GATE_FLASH_6);
    Record(M3DGateFlashBehavior::GATE_FLASH_6);
    // The two records multiply the scale by 1.0 and then by 1.15. The 0.15f has to stay a float:
    // as a double it would differ by about 6e-9, which is more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(before * 1.0 * (1 * 0.15f + 1.0), flash->GetFlashComponent(0, 5)->GetScale());

    List();
    const Vector3d<double> from = flash->GetFlashComponent(0, 5)->GetObjectToWorld().Translation();
    Record(M3DGateFlashBehavior::GATE_SURGE);
    // One record of the surge adds one step, so the ring goes from z = 100 to 125.
    EXPECT_NEAR(from.z + 25, flash->GetFlashComponent(0, 5)->GetObjectToWorld().Translation().z, 1e-9);

    // Open: everything back at rest, nothing shown.
    Record(9);
    EXPECT_EQ(M3DGateFlashBehavior::PHASE_NONE, flash->GetPhase());
    // Back from 125 to the last stage's 100, so a later run starts from the same place.
    EXPECT_NEAR(100, flash->GetFlashComponent(0, 5)->GetObjectToWorld().Translation().z, 1e-9);
    EXPECT_TRUE(flash->GetWarningLight(0)->GetStateFlags() & M3DRenderableComponent::RC_HIDDEN);
    EXPECT_EQ(0, Shown(5));
}

// The rings are already placed here, so it is the missing earlier phases that keep the surge from
// starting, not missing positions.
TEST_F(GateFlashTest, ASurgeSeenFirstMovesNothing) {
    List();
    Record(M3DGateFlashBehavior::GATE_SURGE);
    EXPECT_EQ(M3DGateFlashBehavior::PHASE_NONE, flash->GetPhase());
    for (int j = 0; j < 6; ++j) EXPECT_EQ(0, Shown(j));
}

TEST_F(GateFlashTest, EveryGateSurgesToTheGameGatesFlashPoint) {
    std::unique_ptr<M3DBehaviour> other(RendererAbstractFactory::CreateBehaviour(8, RenderTypeOf(OTHER_GATE)));
    auto* otherFlash = static_cast<M3DGateFlashBehavior*>(other.get());
    M3DRenderableComponent otherGate;
    otherGate.setObjectToWorld(Placed(1000, 0, 0));
    // The gate takes the behaviour over through release(), and otherFlash goes on pointing at it.
    // The gate must therefore outlive the checks below.
    otherGate.AddBehaviour(other.release());
    M3DRenderingList list;
    // The surge step is read only after this first pass, which works out the positions. With the
    // gate's own offset it would be (2000 - 100) / 4 = 475.
    otherFlash->AddToRenderingList(list, *camera);
    EXPECT_NEAR((200 - 100) / 4.0, otherFlash->GetSurgeStep(0).z, 1e-9) << "type 58's offset 100, not its own 1000";
}

using SpriteLightTest = DeviceFixture;

TEST_F(SpriteLightTest, ASpriteLightDrivesItsPointLightWithItsBrightness) {
    plat::ScopedManualClock clock(2000);
    // A light whose priority equals the setting still gets its device light; one above the setting
    // gets none.
    const int priority = settings->GetLightPriority(); // the default
    RenderSpriteLight r;
    r.colourIndex = 2;
    r.priority = priority;
    r.red = 1, r.green = 0.5f, r.blue = 0.25f;
    r.range = 80;
    r.initialFactor = 0.5f;
    r.riseTime = 100, r.holdTime = 50, r.fallTime = 100, r.offTime = 100;
    r.minimumBrightness = 0.0f, r.maximumBrightness = 1.0f;
    M3DSpriteLightComponent sprite(r, plat::TimeGetTime());
    ASSERT_NE(nullptr, sprite.GetLight());
    EXPECT_EQ(M3DLight::POINT, sprite.GetLight()->GetType());
    EXPECT_FLOAT_EQ(40, sprite.GetLight()->GetRange()) << "range times the initial factor";
    M3DRenderableComponent owner;
    sprite.SetOwner(&owner, plat::TimeGetTime());
    const struct {
        uint32_t at;
        float range;
    } steps[] = {{50, 40}, {100, 80}, {140, 80}, {175, 20}, {250, 0}, {400, 40}}; // the period is 350
    for (const auto& s : steps) {
        clock->Set(2000 + s.at);
        sprite.Update(plat::TimeGetTime());
        EXPECT_FLOAT_EQ(s.range, sprite.GetLight()->GetRange()) << s.at;
    }
}

TEST_F(TunnelTest, ATunnelIsALineWithACircleEveryFiveHundredUnits) {
    const struct {
        double length;
        size_t circles;
    } cases[] = {{400, 1}, {500, 1}, {501, 2}, {1200, 3}};
    for (const auto& c : cases) {
        M3DTunnel tunnel({0, 0, 0}, {0, 0, c.length}, 80);
        EXPECT_DOUBLE_EQ(c.length, tunnel.GetLength());
        // The 1 is the line along the axis. Circles number the length divided by 500, rounded up:
        // 500 still has one and 501 has two.
        EXPECT_EQ(1 + c.circles * M3DTunnel::RING_SEGMENTS, LinesDrawn(tunnel)) << c.length;
    }
    // Untextured and green.
    M3DTunnel tunnel({0, 0, 0}, {0, 0, 10}, 5);
    device->calls.clear();
    tunnel.RenderTree(*camera);
    EXPECT_FALSE(device->CallsStartingWith("SetTexture(0,").empty());
    // Its frame looks from the start towards the end.
    M3DTunnel slanted({10, 20, 30}, {10, 20 + 300, 30}, 5);
    // Row 2 is the frame's z axis. For a tunnel running along y it must be the unit vector (0, 1,
    // 0), whatever the length, with the origin at the start point.
    EXPECT_NEAR(1, slanted.GetObjectToOwner().Row(2).y, 1e-12);
    EXPECT_NEAR(20, slanted.GetObjectToOwner().Translation().y, 1e-12);
}

TEST_F(TunnelTest, ASplineTunnelGrowsFromBothEndsUntilTheyAlmostMeet) {
    M3DSplineTunnel still({5, 5, 5}, {5, 5, 5}, {0, 0, 1}, {0, 0, 1});
    EXPECT_EQ(0u, still.GetChildCount()) << "start and end coincide";

    const Vector3d<double> start(0, 0, 0), end(0, 0, 10000);
    M3DSplineTunnel curve(start, end, {1, 0, 0}, {0, 1, 0});
    ASSERT_GT(curve.GetChildCount(), 2u);
    ASSERT_EQ(0u, curve.GetChildCount() % 2) << "pieces come in pairs, one from each end";
    // Even children grow from the start and odd ones from the end, so the first pair shows both
    // end points. Changing the order in which children are added breaks these index checks.
    const auto* first = static_cast<M3DTunnel*>(curve.GetChild(0));
    const auto* second = static_cast<M3DTunnel*>(curve.GetChild(1));
    EXPECT_EQ(start, first->GetFrom());
    EXPECT_EQ(end, second->GetFrom());
    EXPECT_DOUBLE_EQ(M3DSplineTunnel::PIECE_RADIUS, first->GetTubeRadius());
    const auto* lastA = static_cast<M3DTunnel*>(curve.GetChild(curve.GetChildCount() - 2));
    const auto* lastB = static_cast<M3DTunnel*>(curve.GetChild(curve.GetChildCount() - 1));
    // The two halves may leave a gap of up to 5% of the distance, here 500 units.
    EXPECT_LE((lastA->GetTo() - lastB->GetTo()).Length(), 0.05 * 10000 + 1e-6);
    // Every piece is drawn when the tree is, nothing when it is collected.
    EXPECT_EQ(curve.GetChildCount() * (1 + M3DTunnel::RING_SEGMENTS), LinesDrawn(curve));
    M3DRenderingList list;
    // The call reports success although the list stays empty, because tunnels are drawn by
    // RenderTree and not from the list.
    EXPECT_TRUE(curve.AddToRenderingList(list, *camera));
    EXPECT_TRUE(list.IsEmpty());

    // Nearly opposite directions are tilted before building.
    M3DSplineTunnel straight(start, end, {0, 0, 1}, {0, 0, 1});
    EXPECT_GT(straight.GetChildCount(), 2u);
}

} // namespace
