// Two people of a network game, one firing on the other's fighter: both
// programs hold the same copy of every universe, cycle for cycle, while the
// shots strike the other person's fighter, shoot its hull through, and its
// wreck leaves.
//
// The two programs run one after the other in this process, each with its own
// loopback exchange, each fed the other's packets as they were sent. The
// shooter's packets (its gun, throttle and verifies) do not depend on what
// the target's program sends, so: the shooter's program runs first with the
// target sending nothing, the target's program runs on the shooter's packets,
// and the shooter's program runs again on the target's packets; when that
// second run sends what the first did, the last two runs are exactly the two
// programs of one game.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "ai/behaviors/ShipBehaviorPrototypes.h"
#include "foundation/ApplicationSettings.h"
#include "foundation/GenericInputEventId.h"
#include "net/Messenger.h"
#include "sim/LockStepCheck.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "tests/ai/ProgramPilots.h"
#include "tests/fakes/FirstBarrel.h"
#include "tests/fakes/BehaviorDatabaseSandbox.h"
#include "tests/fakes/LoopbackExchange.h"
#include "tests/fakes/WholeGame.h"
#include "world/LocationThing.h"
#include "world/MeridanePlayer.h"
#include "world/MoveableThing.h"
#include "world/ObjectDatabase.h"
#include "world/PhysicalThing.h"

namespace {

constexpr int D = Messenger::CYCLE_DELAY;
constexpr int SHOOTER = 0, TARGET = 1;
// Both fighters are put in place when a universe reaches this cycle, once
// every universe of both programs runs; the shooter fires from then on.
constexpr int PLACE_AT = 2 * D + 4;

// The target fighter's hull where its universe holds it no more.
constexpr double GONE = -1e9;

using Packets = std::map<int, std::vector<unsigned char>>;
using ByUniverseCycle = std::map<std::pair<int, int>, double>;

struct ProgramRun {
    Packets sent;                     // the local player's packet of each cycle
    std::map<std::pair<int, int>, uint32_t> checksums;
    ByUniverseCycle targetHull;       // the target fighter's hull, or GONE
    bool parted = false;
};

PhysicalThing* PlayersShip(WholeGame& game, int u, int player) {
    ObjId id;
    LocationThing* ship = nullptr;
    if (game.Universe(u).GetPlayer(player).GetPlayerShipId(&id))
        game.Universe(u).GetPointer(id, &ship);
    return dynamic_cast<PhysicalThing*>(ship);
}

void HoldStill(PhysicalThing* p, const Vector3d<double>& where) {
    QevDoubleMatrix& m = p->TransformMatrix();
    m = QevDoubleMatrix();
    m.SetTranslation(where);
    p->SetPosition(where);
    if (auto* moving = dynamic_cast<MoveableThing*>(p)) {
        moving->SetLinearVelocity(Vector3d<double>(0, 0, 0));
        moving->SetAngularVelocity(Vector3d<double>(0, 0, 0));
    }
    p->Move();
    // Moved by hand, alike in every copy at the same cycle: a verify of the
    // place computed before the move is not to be made.
    p->SetChanged();
}

// Puts the shooter's fighter, nose +z, where it is, and the target's fighter
// a short way ahead in line with the shooter's first barrel (a fighter's two
// guns straddle one of its size dead ahead).
void PlaceTheFighters(WholeGame& game, int u) {
    game.World().SetCurrentUniverse(u);
    PhysicalThing* shooter = PlayersShip(game, u, SHOOTER);
    PhysicalThing* target = PlayersShip(game, u, TARGET);
    ASSERT_NE(nullptr, shooter) << "universe " << u;
    ASSERT_NE(nullptr, target) << "universe " << u;
    ASSERT_EQ(shooter->GetSpaceRegionId(), target->GetSpaceRegionId());
    const Vector3d<double>* firstBarrel = FirstBarrelOffset(*shooter);
    ASSERT_NE(nullptr, firstBarrel);
    const Vector3d<double> barrel = *firstBarrel;
    const Vector3d<double> at = shooter->GetPosition();
    const double ahead = shooter->GetScaledSize() + target->GetScaledSize() + 60.0;
    HoldStill(shooter, at);
    HoldStill(target, at + Vector3d<double>(barrel.x, barrel.y, ahead));
    game.World().ClearCurrentUniverse();
}

// One program of the game of two people, its person `local`, fed the other
// program's packets (none where `other` has no packet of a cycle).
void RunProgram(int local, int cycles, const Packets& other, ProgramRun* run) {
    LockStepCheck::Reset();
    const int remote = 1 - local;
    LoopbackExchange exchange(1);
    for (int k = 0; k < cycles + 2 * D; ++k) {
        const auto packet = other.find(k);
        exchange.Deliver(remote, k, packet == other.end() ? std::vector<unsigned char>() : packet->second);
    }
    WholeGame game(2, local);
    ASSERT_TRUE(game.World().IsNetworked());
    int lastCompleted[2] = {-1, -1};
    while (game.LocalCycle() < cycles) {
        // The people's keys, as the input thread hands them over: neither
        // flies; the shooter holds the gun once the fighters are in place.
        game.Axis(GIE_THROTTLE, 0.0);
        if (local == SHOOTER)
            game.Press(GIE_PRIMARYGUN, game.LocalCycle() >= PLACE_AT);
        ASSERT_TRUE(game.RunCycle()) << "person " << local << " waited at cycle " << game.LocalCycle();
        for (int u = 0; u < 2; ++u) {
            const int completed = game.Universe(u).GameCycle() - 1;
            if (completed == lastCompleted[u])
                continue;
            lastCompleted[u] = completed;
            game.World().SetCurrentUniverse(u);
            const PhysicalThing* target = PlayersShip(game, u, TARGET);
            run->targetHull[{u, completed}] = target ? target->GetDamagePoints() : GONE;
            game.World().ClearCurrentUniverse();
            if (completed + 1 == PLACE_AT)
                PlaceTheFighters(game, u);
        }
    }
    for (int k = 0; k < cycles; ++k)
        if (const std::vector<unsigned char>* sent = exchange.Submitted(local, k))
            run->sent[k] = *sent;
    for (const ChecksumLine& line : game.ChecksumLog())
        run->checksums[{line.universe, line.cycle}] = line.checksum;
    run->parted = LockStepCheck::Parted();
    LockStepCheck::Reset();
}

// Runs the two programs of the game for `cycles` and checks that they agree:
// the same packets whichever run fed them, no parting found, the same world
// checksum of every (universe, cycle) both ran; the target's fighter is struck
// and shot through (its hull below zero), and its wreck leaves, in both
// universes, with the same hull in both copies of each at every cycle.
void ExpectBothProgramsAgree(int cycles) {
    GameFolder folder;
    // The program's own pilots, the people's ships' stand-in among them.
    BehaviorDatabaseSandbox behaviors;
    ShipBehaviorPrototypes prototypes;
    ProgramPilots pilots{MELEE_PILOT_CLASSES};
    // A network game: every person flies a fighter of its own.
    folder.Settings().SetApplicationMode(APPLICATIONMODE_NETWORK);

    ProgramRun first, target, shooter;
    RunProgram(SHOOTER, cycles, {}, &first);
    ASSERT_FALSE(testing::Test::HasFailure());
    RunProgram(TARGET, cycles, first.sent, &target);
    ASSERT_FALSE(testing::Test::HasFailure());
    RunProgram(SHOOTER, cycles, target.sent, &shooter);
    ASSERT_FALSE(testing::Test::HasFailure());
    ASSERT_EQ(first.sent, shooter.sent) << "the shooter's packets depend on the target's";

    EXPECT_FALSE(shooter.parted) << "the shooter's program found its copy parted";
    EXPECT_FALSE(target.parted) << "the target's program found its copy parted";

    int compared = 0;
    for (const auto& [key, sum] : shooter.checksums) {
        const auto other = target.checksums.find(key);
        if (other == target.checksums.end())
            continue;
        ASSERT_EQ(sum, other->second) << "universe " << key.first << " cycle " << key.second;
        compared += 1;
    }
    EXPECT_GT(compared, 2 * (cycles - 2 * D));

    // In the target's own universe the shooter's gun comes a cycle delay
    // late, and so do the strikes.
    int struckAt[2] = {-1, -1}, shotThroughAt[2] = {-1, -1}, goneAt[2] = {-1, -1};
    for (int u = 0; u < 2; ++u) {
        SCOPED_TRACE(testing::Message() << "universe " << u);
        double before = GONE;
        for (const auto& [key, hull] : shooter.targetHull) {
            if (key.first != u)
                continue;
            const auto other = target.targetHull.find(key);
            if (other != target.targetHull.end()) {
                ASSERT_EQ(hull, other->second) << "cycle " << key.second;
            }
            if (key.second == PLACE_AT - 1)
                before = hull;
            if (key.second >= PLACE_AT && struckAt[u] < 0 && hull != GONE && hull < before)
                struckAt[u] = key.second;
            if (key.second >= PLACE_AT && shotThroughAt[u] < 0 && hull != GONE && hull < 0)
                shotThroughAt[u] = key.second;
            if (shotThroughAt[u] > 0 && goneAt[u] < 0 && hull == GONE)
                goneAt[u] = key.second;
        }
        ASSERT_GT(before, 0) << "the target's fighter flies when it is placed";
        EXPECT_GT(struckAt[u], 0) << "the target's fighter took no hit";
        EXPECT_GT(shotThroughAt[u], struckAt[u]) << "the target's fighter was not shot through";
        EXPECT_GT(goneAt[u], shotThroughAt[u]) << "the wreck never left";
    }
    EXPECT_EQ(struckAt[0] + D, struckAt[1]);
    EXPECT_EQ(shotThroughAt[0] + D, shotThroughAt[1]);
    // The wreck's end is the target's own universe's decision: the other
    // universe runs it a cycle delay later.
    EXPECT_EQ(goneAt[1] + D, goneAt[0]);
}

} // namespace

// The shooter's fighter holds the gun on the target's fighter until the
// target's hull is shot through in both universes of both programs (at about
// cycle 400), and on while the wreck leaves and the target's person waits for
// a new fighter: the player's record forgets the gone ship alike in the
// owner's program and in the other's copy.
TEST(PeopleFightLockStep, APersonShootingThroughAnotherPersonsFighterLeavesBothProgramsInLockStep) {
    ExpectBothProgramsAgree(520);
}
