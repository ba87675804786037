/*
 * Tests a doubly linked list kept in an array, whose entries are addressed by 16-bit indices with
 * 0 meaning no entry. An entry keeps its index while others come and go, so the list order and the
 * index order can differ. The two helpers walk the links forwards and backwards, because an
 * insertion or removal has to repair both directions.
 */
#include "foundation/Table.h"

#include <vector>

#include "tests/fakes/AssertionCatcher.h"

namespace {

std::vector<int> Items(const Table<int>& t) {
    std::vector<int> items;
    for (uint16_t i = t.GetFirst(); i != 0; i = t.GetNext(i)) items.push_back(t.GetItem(i));
    return items;
}

std::vector<int> ItemsBackwards(const Table<int>& t) {
    std::vector<int> items;
    for (uint16_t i = t.GetLast(); i != 0; i = t.GetPrevious(i)) items.push_back(t.GetItem(i));
    return items;
}

// Index 0 is never handed out, so a table of 20 holds 19 items. Adding the 19th takes the last
// free entry and grows the table at once, to 20 + 10 = 30. With size 2 the first add already does
// so, giving 3.
TEST(Table, GrowsByHalfWhenItsLastFreeEntryIsTaken) {
    Table<int> t;
    for (int i = 1; i <= 18; ++i) EXPECT_EQ(i, t.AddToEnd(i * 10));
    EXPECT_EQ(20, t.GetTableSize());
    EXPECT_EQ(19, t.AddToEnd(190));
    EXPECT_EQ(30, t.GetTableSize());
    EXPECT_EQ(20, t.AddToEnd(200));
    EXPECT_EQ(20, t.GetCount());
    EXPECT_EQ(20, t.GetSize());

    Table<int> small(2);
    EXPECT_EQ(1, small.AddToEnd(5));
    EXPECT_EQ(3, small.GetTableSize());
    EXPECT_ASSERTION(Table<int>(1), "initialSize >= MIN_TABLE_SIZE");
}

TEST(Table, StopsAtItsIndexLimit) {
    // Growing by half would give 98299, more than a 16-bit index can reach, so the size stops at
    // 65534. The next add would take the last entry again, and no further growth is allowed.
    Table<int> t(65533);
    for (int i = 1; i < 65532; ++i) t.AddToEnd(i);
    EXPECT_EQ(65532, t.AddToEnd(0)); // takes the last free entry: grows to 65534
    EXPECT_EQ(65534, t.GetTableSize());
    EXPECT_ASSERTION(t.AddToEnd(0), "tableSize < MAX_TABLE_TABLE_SIZE");
}

TEST(Table, FreedIndicesAreReusedLast) {
    Table<int> t;
    for (int i = 1; i <= 10; ++i) t.AddToEnd(i);
    t.Remove(5);
    // Index 5 is free again, but it went to the end of the free chain, so the next add gets 11.
    EXPECT_EQ(11, t.AddToEnd(11));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11}), Items(t));
    EXPECT_EQ((std::vector<int>{11, 10, 9, 8, 7, 6, 4, 3, 2, 1}), ItemsBackwards(t));
    // The entries that stayed kept their indices.
    EXPECT_EQ(6, t.GetItem(6));
    EXPECT_EQ(6, t.Find(6));
    EXPECT_EQ(0, t.Find(5));
    EXPECT_TRUE(t.Contains(11));
    EXPECT_FALSE(t.Contains(5));
}

TEST(Table, LinksAtTheFrontAndBeforeAnEntry) {
    Table<int> t;
    const uint16_t two = t.AddToFront(2);
    t.AddToFront(1);
    t.AddToEnd(4);
    t.AddBefore(two, 15);
    const uint16_t first = t.GetFirst();
    // Inserting before the first entry must also move the head of the list, which the forward walk
    // then checks.
    t.AddBefore(first, 0);
    EXPECT_EQ((std::vector<int>{0, 1, 15, 2, 4}), Items(t));
    EXPECT_EQ((std::vector<int>{4, 2, 15, 1, 0}), ItemsBackwards(t));
    EXPECT_ASSERTION(t.AddBefore(0, 9), "index != 0");
    // 17 lies inside the default table of 20 but was never handed out, so the in-use flag is what
    // rejects it.
    EXPECT_ASSERTION(t.AddBefore(17, 9), "table[index].inUse == true");
}

TEST(Table, ChecksIndicesItIsGiven) {
    Table<int> t;
    const uint16_t a = t.AddToEnd(1);
    const uint16_t b = t.AddToEnd(2);
    EXPECT_EQ(0, t.GetNext(b));
    t.Remove(a);
    EXPECT_ASSERTION(t.GetNext(a), "table[cur].inUse");
    EXPECT_ASSERTION(t.GetPrevious(a), "table[cur].inUse");
    EXPECT_ASSERTION(t.GetNext(0), "cur!=0");
    EXPECT_ASSERTION(t.Remove(a), "table[index].inUse == true");
    EXPECT_ASSERTION(t.Remove(60000), "table[index].inUse == true");
    EXPECT_ASSERTION(t.SetItem(a, 3), "table[offset].inUse");
    t.SetItem(b, 3);
    EXPECT_EQ(3, t[b]);
}

TEST(Table, RemoveAllEmptiesAndCopiesAreDeep) {
    Table<int> t;
    // 25 items force one growth, so the copies are taken from a table that is no longer at its
    // initial size.
    for (int i = 0; i < 25; ++i) t.AddToEnd(i);
    Table<int> copy(t);
    Table<int> assigned;
    assigned.AddToEnd(99);
    assigned = t;
    t.RemoveAll();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(0, t.GetFirst());
    EXPECT_EQ(0, t.GetLast());
    EXPECT_EQ(25, copy.GetCount());
    EXPECT_EQ(Items(copy), Items(assigned));
    EXPECT_EQ(24, copy.GetItem(copy.GetLast()));
    // A cleared table refills from its free chain.
    for (int i = 0; i < 25; ++i) t.AddToEnd(i);
    EXPECT_EQ(Items(copy), Items(t));
}

TEST(Table, IteratorWalksInInsertionOrder) {
    Table<int> t;
    t.AddToEnd(3);
    t.AddToEnd(1);
    t.AddToFront(7);
    std::vector<int> seen;
    Table<int>::Iterator it(t);
    for (it.First(); !it.IsDone(); it.Next()) seen.push_back(it.Current());
    EXPECT_EQ((std::vector<int>{7, 3, 1}), seen);
    EXPECT_ASSERTION(it.Current(), "index != 0");
}

} // namespace
