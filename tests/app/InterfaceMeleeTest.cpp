// The sample melee's frame packets, as the simulation thread writes them,
// read by the interface's application manager: the player's region and its
// scene, the observed ship with its place in the flight path, and the
// cockpit record of the player's fighter.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/Sim.h"
#include "objects/Fire.h"
#include "objects/Ship.h"
#include "render/scene/M3DRenderableComponent.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "world/MeridanePlayer.h"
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

// The player's own death burns in the frames as another fighter's does: the
// player's fighter and a computer's fighter of its type, killed in the same
// cycle, each carry their explosion with its fires for as many packets, the
// player's seen from its own camera all the while, and each goes, fires and
// all, in the same packet (a fighter's explosion lasts as long as it takes
// to remove the fighter).
TEST_F(InterfaceMeleeTest, ThePlayersOwnDeathBurnsInTheFramesAsAnotherFightersDoes) {
    WholeGame game(1);
    CaughtFramePacket caught(game);
    AppManager manager(nullptr);
    manager.ProcessEvents();
    const auto cycle = [&] {
        caught.written = false;
        game.RunCycle();
        clock->operator*().Advance(Sim::CYCLE_MS);
        if (caught.written)
            manager.ProcessPacket(&caught.packet);
        return caught.written;
    };
    for (int c = 0; c < 50; ++c)
        cycle();
    // Hits no fighter outlives, as the simulation takes hits.
    game.World().SelectLocalUniverse();
    PlayerUniverse& universe = game.Universe(0);
    ObjId playerId;
    ASSERT_TRUE(universe.GetPlayer(0).GetPlayerShipId(&playerId));
    LocationThing* players = nullptr;
    ASSERT_TRUE(universe.GetPointer(playerId, &players));
    LocationThing* others = nullptr;
    for (LocationThing* thing : universe.GetSpaceRegion(players->GetSpaceRegionId()).Members())
        if (!others && thing != players && thing->GetExactType() == players->GetExactType())
            others = thing;
    ASSERT_NE(nullptr, others) << "another fighter of the player's type";
    const ObjId otherId = others->GetId();
    for (LocationThing* ship : {players, others})
        static_cast<PhysicalThing*>(ship)->ApplyHit(ObjId(), 1e6f, 0, 1);
    game.World().ClearCurrentUniverse();
    ASSERT_FALSE(universe.GetPlayer(0).IsAlive());

    struct Burning {
        ObjId id;
        int packets = 0;   // with its explosion on it
        int mostFires = 0; // at once
        int goneAt = -1;   // the packet it is gone from
    } burning[2] = {{playerId}, {otherId}};
    for (int packet = 0; packet < 80; ++packet) {
        if (!cycle())
            continue;
        for (Burning& b : burning) {
            M3DShip* ship = manager.GetPlayerSceneList()->FindShip(b.id);
            if (!ship) {
                if (b.goneAt < 0)
                    b.goneAt = packet;
                continue;
            }
            if (b.id == playerId) {
                EXPECT_EQ(ship, manager.GetPlayerSceneList()->GetObserver()) << "packet " << packet;
            }
            auto* hull = dynamic_cast<M3DRenderableComponent*>(ship->GetChild(0));
            ASSERT_NE(nullptr, hull);
            for (uint32_t i = 0; i < hull->GetChildCount(); ++i) {
                auto* explosion = dynamic_cast<M3DRenderableComponent*>(hull->GetChild(i));
                if (!explosion || explosion->GetType() != Ship::EXPLOSION_EXACT_TYPE)
                    continue;
                int fires = 0;
                for (uint32_t f = 0; f < explosion->GetChildCount(); ++f) {
                    auto* fire = dynamic_cast<M3DRenderableComponent*>(explosion->GetChild(f));
                    fires += fire && fire->GetType() == FIRE_EXACT_TYPE;
                }
                b.packets += 1;
                b.mostFires = std::max(b.mostFires, fires);
            }
        }
    }
    EXPECT_GT(burning[0].packets, 10) << "the player's fighter burns";
    EXPECT_GT(burning[0].mostFires, 2);
    EXPECT_EQ(burning[1].packets, burning[0].packets);
    EXPECT_EQ(burning[1].mostFires, burning[0].mostFires);
    EXPECT_GT(burning[0].goneAt, 0);
    EXPECT_EQ(burning[1].goneAt, burning[0].goneAt);
    // Nor is either explosion left burning on its own where its fighter was.
    M3DSceneList* scene = manager.GetPlayerSceneList();
    for (uint32_t i = 0; i < scene->GetChildCount(); ++i) {
        auto* ship = static_cast<M3DShip*>(scene->GetChild(i));
        auto* first = ship->GetChildCount() ? dynamic_cast<M3DRenderableComponent*>(ship->GetChild(0)) : nullptr;
        EXPECT_FALSE(first && first->GetType() == Ship::EXPLOSION_EXACT_TYPE) << "thing " << ship->GetId().Word();
    }
}

} // namespace
