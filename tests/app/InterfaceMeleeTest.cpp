// The sample melee's frame packets, as the simulation thread writes them,
// read by the interface's application manager: the player's region and its
// scene, the observed ship with its place in the flight path, and the
// cockpit record of the player's fighter.
#include <gtest/gtest.h>

#include <memory>

#include "app/Sim.h"
#include "foundation/RiffDataBuffer.h"
#include "render/scene/M3DSceneList.h"
#include "sim/Multiverse.h"
#include "tests/app/MeleeDisplayFixture.h"
#include "tests/fakes/WholeGame.h"
#include "ui/core/AppManager.h"
#include "ui/core/AppRootView.h"

namespace {

class InterfaceMeleeTest : public MeleeDisplayFixture {};

TEST_F(InterfaceMeleeTest, TheManagerReadsTheMeleesPacketsIntoThePlayersRegion) {
    WholeGame game(1);
    AppManager manager(nullptr);
    manager.ProcessEvents();
    RiffDataBuffer packet;
    bool written = false;
    game.OnFramePacket([&](MultiverseMelee& world) {
        packet.ResetWrite();
        Sim::FillFramePacket(world, &packet);
        written = true;
    });
    int packets = 0;
    for (int cycle = 1; cycle <= 40; ++cycle) {
        written = false;
        game.RunCycle();
        clock->operator*().Advance(Sim::CYCLE_MS);
        if (written) {
            manager.ProcessPacket(&packet);
            packets += 1;
        }
    }
    ASSERT_GT(packets, 20);
    EXPECT_EQ(WholeGame::FIGHTER_REGION, manager.GetPlayerSpaceRegion());
    M3DSceneList* scene = manager.GetPlayerSceneList();
    ASSERT_NE(nullptr, scene);
    EXPECT_TRUE(scene->GetLastError().empty()) << scene->GetLastError();
    EXPECT_GT(scene->GetChildCount(), 1u);
    ASSERT_NE(nullptr, scene->GetObserver()) << "the player's fighter is observed";
    EXPECT_EQ(AppManager::FLIGHT_PATH_STEPS, manager.GetFlightPath()->GetCount());
    const CockpitInfo& cockpit = manager.GetCockpitInfo();
    EXPECT_GT(cockpit.hullFraction, 0.0);
    EXPECT_LE(cockpit.hullFraction, 1.0);
    EXPECT_EQ(manager.GetPlayerRegionInfo().transform.Row(3).x,
              manager.GetFlightPath()->GetHead()->prev->matrix.Row(3).x)
        << "the newest step is the observer's place";
}

} // namespace
