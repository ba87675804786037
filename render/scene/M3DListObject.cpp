#include "render/scene/M3DListObject.h"

#include "foundation/Assert.h"

M3DListObject::~M3DListObject() {
    M3DListObject* n = next;
    M3DListObject* child = firstChild;
    last = this;
    next = firstChild = nullptr;
    // A long chain is taken apart here one link at a time rather than by each
    // object deleting its successor in turn, which would nest as deep as the chain.
    while (n) {
        M3DListObject* after = n->next;
        n->next = nullptr;
        delete n;
        n = after;
    }
    delete child;
    lastChild = nullptr;
}

void M3DListObject::Append(M3DListObject* o) {
    ASSERT(o);
    last->next = o;
    last = o->last;
}

void M3DListObject::AddToFront(M3DListObject* o) {
    ASSERT(o);
    o->next = firstChild;
    firstChild = o;
    if (!lastChild) lastChild = o;
}

void M3DListObject::AddToEnd(M3DListObject* o) {
    ASSERT(o);
    if (lastChild)
        lastChild->next = o;
    else
        firstChild = o; // an empty sub-list starts with it, so its owner frees it
    lastChild = o;
}

M3DDoubleListObject::~M3DDoubleListObject() {
    last = nullptr;
    M3DDoubleListObject* n = next;
    next = nullptr;
    while (n) {
        M3DDoubleListObject* after = n->next;
        n->next = nullptr;
        delete n;
        n = after;
    }
}

void M3DDoubleListObject::Append(M3DDoubleListObject* o) {
    if (!o) return;
    last->next = o;
    o->previous = last;
    last = o->last;
}

void M3DDoubleListObject::Unlink() {
    if (previous) previous->next = next;
    if (next) {
        next->previous = previous;
        next->last = last;
    }
    last = this;
    next = previous = nullptr;
}
