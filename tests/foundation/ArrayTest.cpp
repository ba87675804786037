/*
 * Checks through an array of int how capacity grows, how removal shifts later elements down and
 * which condition text a bad index raises.
 */
#include "foundation/Array.h"

#include <vector>

#include "tests/fakes/AssertionCatcher.h"

namespace {

TEST(Array, GrowsByHalfAtLeastByOne) {
    Array<int> a(1);
    std::vector<int> capacities;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(i, a.Add(i * 2));
        if (capacities.empty() || capacities.back() != a.GetCapacity()) capacities.push_back(a.GetCapacity());
    }
    // Growth is half the capacity but at least one: 1 to 2, 2 to 3, 3 to 4, then 4 + 2 = 6 and 6 +
    // 3 = 9.
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 6, 9}), capacities);
    EXPECT_EQ(9, a.Count());
    EXPECT_EQ(16, a[8]);
    EXPECT_ASSERTION(Array<int>(0), "size > 0");
}

TEST(Array, RemoveAtShiftsDownAndIndicesAreChecked) {
    Array<int> a(4);
    for (int i : {10, 11, 12, 13}) a.Add(i);
    a.RemoveAt(1);
    EXPECT_EQ(3, a.GetCount());
    EXPECT_EQ(12, a[1]);
    EXPECT_EQ(13, a[2]);
    EXPECT_ASSERTION(a[3], "(_index >= 0) && (_index < num)");
    EXPECT_ASSERTION(a[-1], "(_index >= 0) && (_index < num)");
    EXPECT_ASSERTION(a.RemoveAt(3), "_index >=0 && _index < num");
    a.RemoveAll();
    EXPECT_EQ(0, a.GetCount());
    EXPECT_EQ(4, a.GetCapacity());
}

} // namespace
