// The melee as a combat game starts it: nothing is placed inside anything
// else (no two things of a region that are not parts of one another have
// overlapping extent boxes once the start's creations have run), so nothing
// grinds into anything, and no hit is traced in the first 50 cycles while
// the player fires nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/Trace.h"
#include "platform/sys/Clock.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "tests/fakes/WholeGame.h"
#include "world/ObjectTypes.h"
#include "world/PhysicalThing.h"

namespace {

// The hit lines among the trace lines added since `totalBefore`.
int HitLinesSince(int totalBefore) {
    const int added = std::min(GetTotalTraceMsgs() - totalBefore, GetNumTraceMsgs());
    int hits = 0;
    LockTrace();
    for (int m = 0; m < added; ++m) {
        const char* text = nullptr;
        int length = 0, thread = 0;
        GetTraceMessage(m, &text, &length, &thread);
        const std::string line(text, size_t(std::max(length, 0)));
        if (line.find("HIT DETECTED") != std::string::npos || line.find("HIT REGISTERED") != std::string::npos)
            ++hits;
    }
    UnlockTrace();
    return hits;
}

TEST(MeleeStartTest, NothingStartsInsideAnythingElseAndNothingIsHitUnshot) {
    GameFolder folder;
    folder.Settings().SetApplicationMode(APPLICATIONMODE_COMBAT);
    plat::ScopedManualClock clock(10000);
    WholeGame game(1);
    int traced = GetTotalTraceMsgs();
    ASSERT_TRUE(game.RunCycle()); // the start's creations
    int hits = HitLinesSince(traced);

    game.World().SetCurrentUniverse(0);
    std::vector<std::string> overlapping;
    size_t things = 0;
    for (int r = 0; r < NUMBER_OF_SPACE_REGIONS; ++r) {
        std::vector<LocationThing*> whole;
        for (LocationThing* t : game.Universe(0).GetSpaceRegion(r).Members()) {
            const auto* physical = dynamic_cast<PhysicalThing*>(t);
            if (physical && !physical->GetParent()) whole.push_back(t);
        }
        things += whole.size();
        for (size_t i = 0; i < whole.size(); ++i)
            for (size_t j = i + 1; j < whole.size(); ++j)
                if (LocationThing::ExtentBoxesOverlap(whole[i], whole[j]))
                    overlapping.push_back("region " + std::to_string(r) + ": type " +
                                          std::to_string(whole[i]->GetExactType()) + " at " +
                                          std::to_string(int(whole[i]->GetPosition().x)) + "," +
                                          std::to_string(int(whole[i]->GetPosition().y)) + "," +
                                          std::to_string(int(whole[i]->GetPosition().z)) + " and type " +
                                          std::to_string(whole[j]->GetExactType()) + " at " +
                                          std::to_string(int(whole[j]->GetPosition().x)) + "," +
                                          std::to_string(int(whole[j]->GetPosition().y)) + "," +
                                          std::to_string(int(whole[j]->GetPosition().z)));
    }
    game.World().ClearCurrentUniverse();
    EXPECT_GT(things, 100u);
    EXPECT_EQ(std::vector<std::string>{}, overlapping);

    for (int cycle = 1; cycle < 50; ++cycle) {
        traced = GetTotalTraceMsgs();
        ASSERT_TRUE(game.RunCycle());
        hits += HitLinesSince(traced);
    }
    EXPECT_EQ(0, hits);
}

} // namespace
