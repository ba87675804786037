#pragma once
// Fixed-capacity stack (the matrix stacks of rendering).
#include <memory>
#include <new>

#include "foundation/Assert.h"

template <class T>
class Stack {
public:
    explicit Stack(int size) : size(size) {
        ASSERT(size > 0);
        stack.reset(new (std::nothrow) T[size]);
        ASSERT(stack);
    }
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;

    void Push(const T& item) {
        ASSERT(pos + 1 < size);
        stack[++pos] = item;
    }
    // Removes the top element and returns it; it stays valid until the next push.
    T* Pop() {
        ASSERT(pos >= 0);
        return &stack[pos--];
    }
    T& Top() {
        ASSERT(pos >= 0);
        return stack[pos];
    }
    void Clear() { pos = -1; }
    bool IsEmpty() const { return pos < 0; }

private:
    std::unique_ptr<T[]> stack;
    int size;
    int pos = -1;
};
