// What the generator gives the renderer to dress a type's model with, as
// the program reads it back from the definition files: the behaviours each
// type asks for and the content those behaviours draw.
#include <gtest/gtest.h>

#include <bit>

#include "tests/world/GeneratedEffectTypes.h"

namespace {

// The renderer's behaviours, by their bit in a definition's mask.
constexpr uint32_t ENGINE_JETS = 1, PLASMA_BALLS = 2, BEAM = 4, GATE_SHOW = 8, VORTEX_FLASH = 16, SPRITE_LIGHTS = 32;

class RenderEffectContent : public ::testing::Test, public GeneratedEffectTypes {};

TEST_F(RenderEffectContent, EachTypeAsksForTheBehavioursOfItsEffects) {
    const struct {
        const PhysicalDefinition& def;
        uint32_t mask;
    } cases[] = {
        {fighter, ENGINE_JETS}, {plasmaShot, PLASMA_BALLS}, {bolt, 0},          {beamEmitter, BEAM},  {station, SPRITE_LIGHTS},
        {capitalShip, SPRITE_LIGHTS}, {gate, GATE_SHOW}, {vortex, VORTEX_FLASH},
    };
    for (const auto& c : cases) EXPECT_EQ(c.mask, c.def.word200) << "type " << c.def.exactType;
}

TEST_F(RenderEffectContent, AFightersMainDriveBurnsBehindItWhileItFliesForward) {
    EXPECT_EQ(1, fighter.jetBehaviour) << "the main-drive style";
    const JetEntry& flame = fighter.jets[0];
    EXPECT_GE(flame.jetType, 0);
    EXPECT_LT(flame.jetType, 15) << "an engine flame";
    EXPECT_EQ(0x02, flame.flag) << "burns for forward speed";
    EXPECT_LT(flame.first.z, 0.0f) << "behind the fighter";
    EXPECT_GT(flame.second.z, 0.0f);
    for (int i = 1; i < MoveableDefinition::NUM_JETS; ++i) EXPECT_EQ(-1, fighter.jets[i].jetType) << i;
    EXPECT_EQ(0, bolt.jetBehaviour);
}

TEST_F(RenderEffectContent, APlasmaShotsBallsSitOnItsPathAndShowAnEffectsLook) {
    const ProjectileDefinition::PlasmaLayer& lead = plasmaShot.plasmaLayers[0];
    const ProjectileDefinition::PlasmaLayer& trail = plasmaShot.plasmaLayers[1];
    // The layers' doubles are read as the balls' offsets in the shot's frame.
    EXPECT_EQ(Vector3d<double>(0, 0, 0), lead.colour);
    EXPECT_EQ(0.0, trail.colour.x);
    EXPECT_EQ(0.0, trail.colour.y);
    EXPECT_LT(trail.colour.z, 0.0) << "behind the shot";
    EXPECT_GT(trail.colour.z, -plasmaShot.size) << "within its length";
    // Their ints name the attachments, past the engine jets and the sprite lights'.
    for (const auto* layer : {&lead, &trail}) {
        EXPECT_TRUE(layer->style == 15 || (layer->style >= 22 && layer->style <= 24)) << layer->style;
        EXPECT_EQ(lead.style, layer->style);
    }
    EXPECT_GT(trail.size, lead.size) << "the sizes stay as the cannons' content has them";
}

TEST_F(RenderEffectContent, StationsAndCapitalShipsBlinkOnTheirHulls) {
    for (const PhysicalDefinition* def : {static_cast<const PhysicalDefinition*>(&station),
                                          static_cast<const PhysicalDefinition*>(&capitalShip)}) {
        ASSERT_GT(def->numSpriteLights, 0u) << def->exactType;
        for (uint32_t i = 0; i < def->numSpriteLights; ++i) {
            const SpriteLight& light = def->spriteLights[i];
            EXPECT_GE(light.type, 0);
            EXPECT_LE(light.type, 3);
            // The model's largest coordinate is half the size: on the hull, away from its centre.
            EXPECT_GT(light.position.Length(), 0.15 * def->size) << "away from its centre";
            EXPECT_LE(light.position.Length(), 0.55 * def->size) << "on the hull, not beside it";
            EXPECT_GT(std::bit_cast<float>(light.word120), 0.0f) << "a visible sprite";
            EXPECT_GT(light.words[0], 0u) << "a rise: the light is animated";
            EXPECT_GT(light.words[1], 0u) << "a fall";
            EXPECT_LE(light.word124, 3u) << "a start phase";
        }
    }
    EXPECT_EQ(0u, bolt.numSpriteLights);
}

TEST_F(RenderEffectContent, TheGatesFlashesCloseInOnItsCentreWhereTheVortexOpens) {
    EXPECT_EQ(Vector3d<double>(0, 0, 0), gate.flashOffset);
    for (const GateFlashRing& ring : gate.flashRings) {
        ASSERT_EQ(6, ring.stageCount);
        for (int s = 1; s < 6; ++s)
            EXPECT_LT(ring.stagePoints[s].Length(), ring.stagePoints[s - 1].Length()) << "stage " << s;
        EXPECT_GT(ring.stagePoints[5].Length(), 0.0);
    }
    ASSERT_GT(gate.numberOfWarningLights, 0);
    for (int i = 0; i < gate.numberOfWarningLights; ++i) {
        EXPECT_GT(gate.warningLights[i].words[0], 0u);
        EXPECT_GT(std::bit_cast<float>(gate.warningLights[i].word120), 0.0f);
    }
    EXPECT_EQ(1u, gate.lightType) << "the flashes light what is near them";
    EXPECT_GT(vortex.lightRange, 0.0f) << "the vortex flash has a size";
}

} // namespace
