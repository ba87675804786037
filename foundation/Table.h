#pragma once
// Index-linked table: items live in numbered entries that keep their index
// while other entries come and go. Used entries form a chain in insertion
// order, free entries a second chain; index 0 is the null index of both, so
// a table of n entries holds at most n - 1 items. The table grows by half when
// its last free entry is taken, and never shrinks. Freed indices go to the end
// of the free chain and are reused last.
#include <algorithm>
#include <cstdint>
#include <memory>

#include "foundation/Assert.h"

// Checks that index i names a used entry, reporting the design's condition
// text; the index is checked against the table first so that a stale index
// cannot read past it.
#define ASSERT_USED(i, text) \
    ((i) < tableSize && table[i].inUse ? (void)0 : Assert(__FILE__, __LINE__, (text), nullptr, true))

template <class T>
class Table {
public:
    static constexpr uint16_t MIN_TABLE_SIZE = 2;
    static constexpr uint16_t MAX_TABLE_TABLE_SIZE = 65534;
    static constexpr uint16_t DEFAULT_TABLE_SIZE = 20;

    explicit Table(uint16_t initialSize = DEFAULT_TABLE_SIZE) : tableSize(initialSize) {
        ASSERT(initialSize >= MIN_TABLE_SIZE);
        table = std::make_unique<Entry[]>(tableSize);
        ChainFree(1, tableSize);
    }
    Table(const Table& oldTable) { CopyFrom(oldTable); }
    Table& operator=(const Table& other) {
        if (this != &other) {
            RemoveAll();
            CopyFrom(other);
        }
        return *this;
    }

    uint16_t AddToEnd(const T& item) {
        const uint16_t index = TakeFreeEntry(item);
        Entry& e = table[index];
        e.prev = inUseTail;
        e.next = 0;
        if (inUseHead == 0) {
            ASSERT(inUseTail == 0);
            inUseHead = index;
        } else {
            table[inUseTail].next = index;
        }
        inUseTail = index;
        return index;
    }

    uint16_t AddToFront(const T& item) {
        const uint16_t index = TakeFreeEntry(item);
        Entry& e = table[index];
        e.prev = 0;
        e.next = inUseHead;
        if (inUseHead == 0) {
            ASSERT(inUseTail == 0);
            inUseTail = index;
        } else {
            table[inUseHead].prev = index;
        }
        inUseHead = index;
        return index;
    }

    uint16_t AddBefore(uint16_t index, const T& item) {
        ASSERT(index != 0);
        ASSERT_USED(index, "table[index].inUse == true");
        const uint16_t added = TakeFreeEntry(item);
        Entry& e = table[added];
        e.next = index;
        e.prev = table[index].prev;
        if (e.prev == 0) inUseHead = added;
        else table[e.prev].next = added;
        table[index].prev = added;
        return added;
    }

    void Remove(uint16_t index) {
        ASSERT_USED(index, "table[index].inUse == true");
        --listSize;
        FreeEntry(index);
    }

    void RemoveAll() {
        while (inUseHead != 0) Remove(inUseHead);
        ASSERT(listSize == 0);
    }

    uint16_t GetFirst() const { return inUseHead; }
    uint16_t GetLast() const { return inUseTail; }
    uint16_t GetNext(uint16_t cur) const {
        ASSERT(cur!=0);
        ASSERT_USED(cur, "table[cur].inUse");
        return uint16_t(table[cur].next);
    }
    uint16_t GetPrevious(uint16_t cur) const {
        ASSERT(cur!=0);
        ASSERT_USED(cur, "table[cur].inUse");
        return uint16_t(table[cur].prev);
    }

    uint16_t GetCount() const { return listSize; }
    uint16_t GetSize() const { return listSize; }
    // Entries allocated, index 0 included.
    uint16_t GetTableSize() const { return tableSize; }
    bool IsEmpty() const { return inUseHead == 0; }

    T& GetItem(uint16_t index) {
        ASSERT(index < tableSize);
        return table[index].data;
    }
    const T& GetItem(uint16_t index) const {
        ASSERT(index < tableSize);
        return table[index].data;
    }
    T& operator[](uint16_t index) { return GetItem(index); }
    const T& operator[](uint16_t index) const { return GetItem(index); }
    void SetItem(uint16_t offset, const T& item) {
        ASSERT_USED(offset, "table[offset].inUse");
        table[offset].data = item;
    }

    // The first used index whose item equals value, in insertion order; 0 when none.
    uint16_t Find(const T& value) const {
        for (uint16_t i = inUseHead; i != 0; i = uint16_t(table[i].next))
            if (table[i].data == value) return i;
        return 0;
    }
    bool Contains(const T& value) const { return Find(value) != 0; }

    // A cursor over the used entries in insertion order.
    class Iterator {
    public:
        explicit Iterator(Table& t) : table(t), index(t.GetFirst()) {}
        void First() { index = table.GetFirst(); }
        bool IsDone() const { return index == 0; }
        void Next() { index = table.GetNext(index); }
        uint16_t Index() const { return index; }
        T& Current() const {
            ASSERT(index != 0);
            return table.GetItem(index);
        }

    private:
        Table& table;
        uint16_t index;
    };

private:
    struct Entry {
        T data{};
        uint32_t prev = 0;
        uint32_t next = 0;
        bool inUse = false;
    };

    // Chains entries [from, to) as free entries and makes them the free chain.
    void ChainFree(uint16_t from, uint16_t to) {
        for (uint32_t i = from; i < to; ++i) {
            table[i].prev = i - 1;
            table[i].next = i + 1 < to ? i + 1 : 0;
        }
        freeHead = from;
        freeTail = uint16_t(to - 1);
    }

    uint16_t TakeFreeEntry(const T& item) {
        const uint16_t index = freeHead;
        freeHead = uint16_t(table[index].next);
        if (freeHead == 0) Grow();
        table[index].data = item;
        table[index].inUse = true;
        ++listSize;
        return index;
    }

    void Grow() {
        ASSERT(tableSize < MAX_TABLE_TABLE_SIZE);
        const uint16_t oldSize = tableSize;
        tableSize = uint16_t(std::min(oldSize + oldSize / 2, int(MAX_TABLE_TABLE_SIZE)));
        auto grown = std::make_unique<Entry[]>(tableSize);
        std::copy(table.get(), table.get() + oldSize, grown.get());
        table = std::move(grown);
        ChainFree(oldSize, tableSize);
    }

    void FreeEntry(uint16_t index) {
        Entry& e = table[index];
        table[e.next].prev = e.prev;
        table[e.prev].next = e.next;
        if (inUseHead == index) inUseHead = uint16_t(e.next);
        if (inUseTail == index) inUseTail = uint16_t(e.prev);
        table[0].prev = table[0].next = 0;
        e.inUse = false;
        e.next = 0;
        e.prev = freeTail;
        if (freeTail == 0) freeHead = index;
        else table[freeTail].next = index;
        freeTail = index;
    }

    void CopyFrom(const Table& oldTable) {
        ASSERT(oldTable.table != NULL);
        freeHead = oldTable.freeHead;
        freeTail = oldTable.freeTail;
        inUseHead = oldTable.inUseHead;
        inUseTail = oldTable.inUseTail;
        tableSize = oldTable.tableSize;
        listSize = oldTable.listSize;
        table = std::make_unique<Entry[]>(tableSize);
        std::copy(oldTable.table.get(), oldTable.table.get() + tableSize, table.get());
    }
    uint16_t freeHead = 0;
    uint16_t freeTail = 0;
    uint16_t inUseHead = 0;
    uint16_t inUseTail = 0;
    uint16_t tableSize = 0;
    uint16_t listSize = 0;
    std::unique_ptr<Entry[]> table;
};

#undef ASSERT_USED
