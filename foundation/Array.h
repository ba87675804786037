#pragma once
// Growable array. A full array grows by half its capacity (at least by one);
// elements are default-constructed with the storage and assigned when added.
#include <algorithm>
#include <memory>
#include <new>

#include "foundation/Assert.h"

template <class T>
class Array {
public:
    explicit Array(int size) : size(size) {
        ASSERT(size > 0);
        array.reset(new (std::nothrow) T[size]);
        ASSERT(array);
    }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    // Appends the item and returns its index.
    int Add(const T& item) {
        if (num == size) Grow();
        array[num] = item;
        return num++;
    }
    int GetCount() const { return num; }
    int Count() const { return num; }
    int GetCapacity() const { return size; }

    T& operator[](int _index) {
        ASSERT((_index >= 0) && (_index < num));
        return array[_index];
    }
    const T& operator[](int _index) const {
        ASSERT((_index >= 0) && (_index < num));
        return array[_index];
    }

    // Moves the later elements down one place.
    void RemoveAt(int _index) {
        ASSERT(_index >=0 && _index < num);
        std::move(&array[_index + 1], &array[num], &array[_index]);
        --num;
    }
    // Empties the array; the storage stays.
    void RemoveAll() { num = 0; }

private:
    void Grow() {
        const int newSize = size + std::max(size / 2, 1);
        std::unique_ptr<T[]> newArray(new (std::nothrow) T[newSize]);
        ASSERT(newArray);
        std::move(&array[0], &array[num], &newArray[0]);
        array = std::move(newArray);
        size = newSize;
    }

    int num = 0;
    std::unique_ptr<T[]> array;
    int size;
};
