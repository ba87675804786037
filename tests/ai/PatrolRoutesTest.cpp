// The squadrons' wired-in patrol routes: which squadrons have one, what the
// record handed out holds, and that every route can be flown.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "ai/strategies/PatrolRoutes.h"
#include "ai/tasks/AITaskRecords.h"
#include "ai/tasks/NavigationTasks.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

using V = Vector3d<double>;

// The record handed out for a squadron, or null.
std::unique_ptr<AIPilotPatrolLoopTaskData> Route(int32_t squadron, int32_t region = 3) {
    // Stays -1 unless the call writes a type, and the caller's null check then shows that no
    // patrol record came back.
    int type = -1;
    AITaskData* data = nullptr;
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only return from a void
    // function.
    EXPECT_TRUE(AssignHardwiredPatrolData(squadron, region, type, &data)) << squadron;
    // Ownership is taken before the type is looked at, so a record of another type is freed on the
    // early return.
    std::unique_ptr<AITaskData> owned(data);
    if (type != DEMO_PATROL_LOOP_TASK)
        return nullptr;
    return std::unique_ptr<AIPilotPatrolLoopTaskData>(dynamic_cast<AIPilotPatrolLoopTaskData*>(owned.release()));
}

// Copies only the slots in use, so two routes compare equal by the points flown, whatever their
// region.
std::vector<V> Points(const AIPilotPatrolLoopTaskData& route) {
    return std::vector<V>(route.waypoints.begin(), route.waypoints.begin() + route.numberOfWaypoints);
}

TEST(PatrolRoutesTest, SeventyEntriesOfTwoToNineWaypointsOrNone) {
    ASSERT_EQ(70, PatrolRouteCount());
    std::map<int, int> counts;
    for (int i = 0; i < PatrolRouteCount(); ++i) {
        const PatrolRouteEntry entry = PatrolRouteAt(i);
        // A second entry for the same squadron would overwrite the first and leave the map smaller
        // than 70, which the size check below catches.
        counts[entry.squadronId] = entry.numberOfWaypoints;
        if (entry.squadronId > 1) {
            EXPECT_GE(entry.numberOfWaypoints, 2) << entry.squadronId;
            EXPECT_LE(entry.numberOfWaypoints, 9) << entry.squadronId;
        }
    }
    EXPECT_EQ(70u, counts.size()) << "one entry per squadron";
    const std::map<int, int> some = {{0, 0}, {1, 0}, {2, 4}, {110, 5}, {120, 2}, {201, 8}, {210, 9},
                                     {303, 7}, {413, 8}, {610, 2}, {612, 4}, {637, 6}};
    // at() throws for a squadron without an entry, where operator[] would quietly add a zero and
    // match the idle squadrons' count.
    for (const auto& [squadron, count] : some)
        EXPECT_EQ(count, counts.at(squadron)) << squadron;
}

TEST(PatrolRoutesTest, IdleSquadronsGetADoNothingTaskAndOthersTheirRoute) {
    for (int32_t squadron : {0, 1}) {
        int type = -1;
        AITaskData* data = nullptr;
        ASSERT_TRUE(AssignHardwiredPatrolData(squadron, 3, type, &data));
        // Owns the record from here on; the raw pointer stays usable for the cast below while this
        // lives.
        std::unique_ptr<AITaskData> owned(data);
        EXPECT_EQ(DO_NOTHING_TASK, type);
        EXPECT_NE(nullptr, dynamic_cast<AIDoNothingTaskData*>(data));
    }
    // Region 7 differs from the helper's default of 3, so the region check proves that the
    // argument reaches the record.
    auto two = Route(2, 7);
    ASSERT_NE(nullptr, two);
    EXPECT_EQ(DEMO_PATROL_LOOP_TASK, two->type);
    EXPECT_EQ(7, two->patrolRegionId);
    EXPECT_EQ((std::vector<V>{V(500, 100, 2000), V(1000, -100, -1000), V(-500, -500, -1500), V(-1000, 300, 1000)}),
              Points(*two));
    // Squadron 2 flies four points, so slots 4 and up must be zero.
    for (int slot = 4; slot < MAX_NUM_PATROL_WAYPOINTS; ++slot)
        EXPECT_EQ(V(0, 0, 0), two->waypoints[slot]);
    EXPECT_EQ((std::vector<V>{V(0, 0, 4000), V(-13000, 0, 10000)}), Points(*Route(120)));
    EXPECT_EQ(9, Route(210)->numberOfWaypoints);
    EXPECT_EQ(V(-3500, -1000, 500), Route(210)->waypoints[8]);

    // Families share a route; the region only rides along.
    for (int dd = 32; dd <= 37; ++dd)
        for (int family : {200, 300, 400, 600})
            EXPECT_EQ(Points(*Route(100 + dd)), Points(*Route(family + dd))) << family + dd;
    EXPECT_EQ(Points(*Route(211)), Points(*Route(212)));
    // Guards the family comparison above, which would also hold if every squadron had the same
    // route.
    EXPECT_NE(Points(*Route(132)), Points(*Route(133)));
    auto here = Route(132, 3), there = Route(632, 9);
    EXPECT_EQ(Points(*here), Points(*there));
    EXPECT_NE(here->patrolRegionId, there->patrolRegionId);
}

TEST(PatrolRoutesTest, AnUnknownSquadronIsReportedAndGetsNothing) {
    for (int32_t squadron : {100, -1, 638, 3}) {
        // A marker value: finding it and the null pointer unchanged afterwards shows that the
        // refused call wrote neither output.
        int type = 1234;
        AITaskData* data = nullptr;
        bool answer = true;
        EXPECT_ASSERTION(answer = AssignHardwiredPatrolData(squadron, 3, type, &data), "Strtgy unkwn sqdId\n");
        (void)answer;
        EXPECT_EQ(1234, type) << squadron;
        EXPECT_EQ(nullptr, data) << squadron;
    }
}

// Every route can be flown: its points lie within the regions' bounds, clear
// of the sample regions' jump gate and of their largest planet, and each leg
// is longer than the distance at which a patrolling ship turns for the next
// point.
TEST(PatrolRoutesTest, EveryRouteCanBeFlown) {
    for (int i = 0; i < PatrolRouteCount(); ++i) {
        const PatrolRouteEntry entry = PatrolRouteAt(i);
        // Idle squadrons get no patrol record, so the helper would return null for them.
        if (entry.numberOfWaypoints == 0)
            continue;
        auto route = Route(entry.squadronId);
        ASSERT_NE(nullptr, route);
        const std::vector<V> points = Points(*route);
        for (size_t p = 0; p < points.size(); ++p) {
            // Each axis is bounded by itself, so the limit is a cube and not a sphere.
            for (double c : {points[p].x, points[p].y, points[p].z})
                EXPECT_LE(std::fabs(c), 40000.0) << entry.squadronId;
            // Squadron 120's second point, (-13000, 0, 10000), is 4500 from the gate and passes by
            // 500.
            EXPECT_GT((points[p] - V(-17500, 0, 10000)).Length(), 4000.0) << entry.squadronId << " by the gate";
            EXPECT_GT((points[p] - V(30000, 0, 0)).Length(), 15500.0) << entry.squadronId << " in the planet";
            // The index wraps, so the leg from the last point back to the first is measured too:
            // with two points, p = 1 gives (1 + 1) % 2 = 0.
            const V next = points[(p + 1) % points.size()];
            EXPECT_GT((next - points[p]).Length(), AIDemoPatrolLoopTask::WAYPOINT_SWITCH_DISTANCE)
                << entry.squadronId << " leg " << p;
        }
    }
}

} // namespace
