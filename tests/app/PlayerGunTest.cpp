// The player's fighter of the sample game shoots: its generated definition
// carries a pair of cannons, and the gun held fires them until released.
#include <gtest/gtest.h>

#include "app/input/InputCodes.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "tests/fakes/WholeGame.h"
#include "world/PhysicalThing.h"

namespace {

// The sample fighter's cannons fire the first plasma shot type.
constexpr int PLASMA_SHOT_TYPE = 1;

int ShotsIn(WholeGame& game, int region) {
    int shots = 0;
    for (LocationThing* thing : game.Universe(0).GetSpaceRegion(region).Members())
        shots += thing->GetExactType() == PLASMA_SHOT_TYPE;
    return shots;
}

PhysicalThing* PlayersShip(WholeGame& game) {
    ObjId id;
    LocationThing* ship = nullptr;
    if (game.Universe(0).GetPlayer(0).GetPlayerShipId(&id))
        game.Universe(0).GetPointer(id, &ship);
    return dynamic_cast<PhysicalThing*>(ship);
}

} // namespace

TEST(PlayerGunTest, TheGunHeldFiresTheFightersCannonsUntilReleased) {
    GameFolder folder;
    WholeGame game(1);
    for (int c = 0; c < 10; ++c)
        ASSERT_TRUE(game.RunCycle());
    PhysicalThing* ship = PlayersShip(game);
    ASSERT_NE(nullptr, ship);
    const int region = ship->GetSpaceRegionId();
    EXPECT_EQ(0, ShotsIn(game, region));
    EXPECT_DOUBLE_EQ(1.0, ship->GetPrimaryCharge());

    int most = 0;
    game.Press(GIE_PRIMARYGUN);
    for (int c = 0; c < 30; ++c) {
        ASSERT_TRUE(game.RunCycle());
        most = std::max(most, ShotsIn(game, region));
    }
    EXPECT_GE(most, 3) << "the cannons fire in turn while the gun is held";
    EXPECT_LT(PlayersShip(game)->GetPrimaryCharge(), 1.0) << "each shot spends the cannons' energy";

    // Released, the shots fly out their lifetime and no new one follows.
    game.Press(GIE_PRIMARYGUN, false);
    for (int c = 0; c < 200; ++c)
        ASSERT_TRUE(game.RunCycle());
    EXPECT_EQ(0, ShotsIn(game, region));
}
