// A game started after another in the same program computes what a program's
// first game computes: what the simulation keeps for the whole program (the
// generator's seed above all, which the multiverse draws its start positions
// and the regions their generators with as they are built) starts every game
// alike; else two programs of one network game, one on its second game and
// one on its first, would part. Compared by the world checksums, cycle by
// cycle.
#include <gtest/gtest.h>

#include <map>

#include "app/Sim.h"
#include "foundation/GenericInputEventId.h"
#include "foundation/RandomNumberGenerator.h"
#include "foundation/RiffDataBuffer.h"
#include "sim/Multiverse.h"
#include "tests/fakes/WholeGame.h"

namespace {

constexpr int CYCLES = 300;
constexpr int PLAYERS = 2;
constexpr int START_REGION = 54;
// The generator's seed when a program starts.
constexpr uint16_t PROGRAM_START_SEED = 0xFFFF;

class NewGameTest : public ::testing::Test {
protected:
    void SetUp() override { previousSeed = GetRandomSeed(); }
    void TearDown() override { SetRandomSeed(previousSeed); }

    // A network game of two players started in region 54, where the players'
    // fighters stand at the multiverse's start positions, flown as a player
    // flies: the target key now and then, the jump key, full throttle, and
    // the renderer's frame packet written every cycle it is due. Universe
    // u's checksums by cycle.
    static std::map<int, uint32_t> Play(int u) {
        GameFolder folder;
        folder.Settings().SetApplicationMode(APPLICATIONMODE_NETWORK);
        WholeGame game(PLAYERS, 0, START_REGION);
        RiffDataBuffer packet;
        game.OnFramePacket([&](MultiverseMelee& world) {
            packet.ResetWrite();
            Sim::FillFramePacket(world, &packet);
        });
        for (int c = 0; c < CYCLES; ++c) {
            if (c % 20 == 5 || c % 20 == 6)
                game.Press(GIE_TARGETNEXT, c % 20 == 5);
            if (c == 40 || c == 41)
                game.Press(GIE_OPENJUMPPOINT, c == 40);
            game.SteerTowardsPoint(Vector3d<double>(-8500, 0, 5500));
            EXPECT_TRUE(game.RunCycle()) << "cycle " << c;
        }
        return game.ChecksumsByCycle(u);
    }

    uint16_t previousSeed = 0;
};

TEST_F(NewGameTest, ASecondGameInTheProgramComputesWhatAProgramsFirstGameComputes) {
    for (int u = 0; u < PLAYERS; ++u) {
        // The first game of a program: the generator as the program starts.
        SetRandomSeed(PROGRAM_START_SEED);
        const std::map<int, uint32_t> first = Play(u);
        const std::map<int, uint32_t> second = Play(u);
        ASSERT_GT(first.size(), size_t(CYCLES / 2)) << "universe " << u;
        ASSERT_EQ(first.size(), second.size()) << "universe " << u;
        for (const auto& [cycle, sum] : first) {
            ASSERT_TRUE(second.count(cycle)) << "universe " << u << ", cycle " << cycle;
            ASSERT_EQ(sum, second.at(cycle)) << "universe " << u << ": the games part at cycle " << cycle;
        }
    }
}

} // namespace
