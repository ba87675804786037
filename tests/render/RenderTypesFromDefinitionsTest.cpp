// What the renderer takes of the object database's definitions: a plasma
// shot's two balls and the full cycle of a sprite light.
#include <gtest/gtest.h>

#include "objects/Projectile.h"
#include "render/scene/RenderTypeInfo.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "world/PhysicalDefinition.h"

namespace {

class RenderTypesFromDefinitionsTest : public ::testing::Test {
protected:
    // Made anew for each test, so type 40 can be defined in two tests without one seeing the
    // other's values.
    ObjectDatabaseSandbox sandbox;
};

TEST_F(RenderTypesFromDefinitionsTest, APlasmaShotCarriesItsTwoBallsWhereItsLayersPlaceThem) {
    // The definition isn't passed to the call below; constructing it is enough for the lookup by
    // type to find it.
    ProjectileDefinition shot(PLASMA_EXACT_TYPE, 301000);
    shot.size = 3.0;
    // The expected results take the first and last value of each layer, as offset and attachment
    // type; the middle one goes unchecked. The opposite offsets and the types 22 and 23 would
    // expose swapped layers.
    shot.plasmaLayers[0] = {{0, 0, 1.5}, 2.0, 22};
    shot.plasmaLayers[1] = {{0, 0, -1.5}, 1.0, 23};
    RenderTypeInfo info;
    ASSERT_TRUE(RenderTypeFromDefinitions(PLASMA_EXACT_TYPE, info));
    EXPECT_TRUE(info.isProjectile);
    EXPECT_EQ(3.0, info.size);
    EXPECT_EQ(Vector3d<double>(0, 0, 1.5), info.plasmaBalls[0].offset);
    EXPECT_EQ(22, info.plasmaBalls[0].attachmentType);
    EXPECT_EQ(Vector3d<double>(0, 0, -1.5), info.plasmaBalls[1].offset);
    EXPECT_EQ(23, info.plasmaBalls[1].attachmentType);
}

TEST_F(RenderTypesFromDefinitionsTest, ATypeWithoutADefinitionHasNothingToDraw) {
    RenderTypeInfo info;
    // A missing definition is an ordinary outcome reported by the return value, not an assertion.
    EXPECT_FALSE(RenderTypeFromDefinitions(41, info));
    EXPECT_FALSE(RenderTypeFromDefinitions(RENDER_EXACT_TYPES, info));
}

TEST_F(RenderTypesFromDefinitionsTest, OtherTypesAreNoProjectiles) {
    PhysicalDefinition hull(40, 4);
    RenderTypeInfo info;
    ASSERT_TRUE(RenderTypeFromDefinitions(40, info));
    EXPECT_FALSE(info.isProjectile);
}

TEST_F(RenderTypesFromDefinitionsTest, ASpriteLightKeepsItsRiseHoldFallAndOffTimes) {
    PhysicalDefinition hull(40, 4);
    hull.numSpriteLights = 1;
    SpriteLight& light = hull.spriteLights[0];
    // The words aren't in cycle order: they hold rise, fall and off, while the hold time comes
    // from word116. Four different values make any mix-up visible.
    light.words[0] = 100;
    light.words[1] = 200;
    light.words[2] = 300;
    light.word116 = 400;
    RenderTypeInfo info;
    ASSERT_TRUE(RenderTypeFromDefinitions(40, info));
    // The size check must stop the test on failure, because the next line takes the first element.
    ASSERT_EQ(1u, info.spriteLights.size());
    const RenderSpriteLight& s = info.spriteLights[0];
    EXPECT_EQ(100u, s.riseTime);
    EXPECT_EQ(200u, s.fallTime);
    EXPECT_EQ(300u, s.offTime);
    EXPECT_EQ(400u, s.holdTime);
}

} // namespace
