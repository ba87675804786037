// The navigation map: ships coloured by race, lit by one light at the camera.
#include <gtest/gtest.h>

#include <memory>

#include "render/hud/M3DNavMap.h"
#include "render/model/M3DMaterial.h"
#include "render/projectors/RendererAbstractFactory.h"
#include "render/scene/M3DCamera.h"
#include "render/scene/M3DGroup.h"
#include "render/scene/M3DRenderState.h"
#include "tests/render/RecordingDeviceFixture.h"

namespace {

TEST(NavMapColoursTest, RacesWithoutARowAreWhite) {
    struct Case {
        int race;
        ColorValue diffuse, ambient;
    };
    // Ambient is checked separately because it does not follow from diffuse: race 6 has 0.335
    // beside 0.676, while the others use 0.4 of theirs. Races 4 and -1 have no row and get white,
    // so a number outside the table is harmless.
    const Case cases[] = {
        {1, {0, 1, 1, 1}, {0, 0.4f, 0.4f, 1}},
        {6, {0.676f, 0.641f, 0.953f, 1}, {0.335f, 0.32f, 0.01f, 1}},
        {23, {1, 0, 1, 1}, {0.4f, 0, 0.4f, 1}},
        {4, {1, 1, 1, 1}, {0.4f, 0.4f, 0.4f, 1}},
        {-1, {1, 1, 1, 1}, {0.4f, 0.4f, 0.4f, 1}},
    };
    for (const Case& c : cases) {
        const RaceColours got = M3DNavMap::ColoursOfRace(c.race);
        EXPECT_EQ(got.diffuse, c.diffuse) << c.race;
        EXPECT_EQ(got.ambient, c.ambient) << c.race;
    }
}

class NavMapTest : public RecordingDeviceFixture {};

TEST_F(NavMapTest, TheMaterialKeepsTheLastShipsColours) {
    M3DNavMap map;
    std::unique_ptr<M3DCamera> camera(RendererAbstractFactory::CreateCamera());
    camera->SetViewport(0, 0, 1, 1);
    camera->SetFieldOfView(90);
    camera->SetClipPlanes(1, 100);
    M3DGroup ships;
    // Race 4 is white and race 2 red. With red drawn last, the red material found afterwards shows
    // that each ship overwrites the colours of the one before.
    for (int race : {4, 2}) {
        auto* ship = new M3DShip;
        ship->SetRaceType(race);
        ships.AddChild(ship);
    }
    // The map view draws inside a scene with its render state open.
    M3DRenderState scene(RS_EN_Z_BUFFER | RS_EN_Z_BUFFER_WRITE);
    // Drawing no ships must leave the material at its default colour.
    M3DGroup empty;
    map.Draw(&empty, camera.get());
    EXPECT_EQ(map.GetMaterial()->GetDiffuse(), ColorValue());
    map.Draw(&ships, camera.get());
    EXPECT_EQ(map.GetMaterial()->GetDiffuse(), ColorValue(1, 0, 0, 1));
    EXPECT_EQ(map.GetMaterial()->GetAmbient(), ColorValue(0.4f, 0, 0, 1));
    EXPECT_EQ(0u, projector3D->GetViewport()->Lights().size()) << "the light is switched off again";
    // The ships were made with new and are released through the group; the pointers must not be
    // used after this.
    ships.DeleteChildren();
}

} // namespace
