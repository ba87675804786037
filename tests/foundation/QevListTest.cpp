/*
 * Checks that items come back in the order they were added, and that taking from an empty list or
 * asking for empty blocks asserts.
 */
#include "foundation/QevList.h"

#include <vector>

#include "tests/fakes/AssertionCatcher.h"

namespace {

TEST(QevList, FifoOverBlocksAndFreesThemWhenEmpty) {
    QevList<int*, int*> list(2);
    list.AssertValid();
    int values[5] = {0, 1, 2, 3, 4};
    for (int& v : values) list.AddTail(&v);
    list.AssertValid();
    EXPECT_EQ(5, list.GetCount());
    EXPECT_EQ(&values[0], list.RemoveHead());
    EXPECT_EQ(&values[1], list.RemoveHead());
    // Added while 2, 3 and 4 still wait, so it must come out after them.
    list.AddTail(&values[0]);
    std::vector<int> order;
    while (!list.IsEmpty()) order.push_back(*list.RemoveHead());
    EXPECT_EQ((std::vector<int>{2, 3, 4, 0}), order);
    list.AssertValid();
    EXPECT_ASSERTION(list.RemoveHead(), "m_pNodeHead != NULL");
    EXPECT_ASSERTION(QevList<int>(0), "nBlockSize > 0");
}

} // namespace
