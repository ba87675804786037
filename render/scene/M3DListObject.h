#pragma once
// Intrusive list nodes. M3DListObject chains objects through `next` and
// holds a sub-list of its own; it owns both, so deleting the head of a chain
// deletes everything reachable from it. M3DDoubleListObject is the doubly
// linked node of the texture manager's slot lists.

class M3DListObject {
public:
    M3DListObject() = default;
    virtual ~M3DListObject();
    M3DListObject(const M3DListObject&) = delete;
    M3DListObject& operator=(const M3DListObject&) = delete;

    // Links `o` and the chain it heads behind the last object of this chain.
    virtual void Append(M3DListObject* o);
    // Puts `o` at the front of this object's sub-list.
    virtual void AddToFront(M3DListObject* o);
    // Puts `o` at the end of this object's sub-list.
    virtual void AddToEnd(M3DListObject* o);
    void InsertBefore(M3DListObject* o) { Append(o); }

    M3DListObject* GetNext() const { return next; }
    M3DListObject* GetLast() const { return last; }
    M3DListObject* GetFirstChild() const { return firstChild; }
    M3DListObject* GetLastChild() const { return lastChild; }

protected:
    M3DListObject* last = this;
    M3DListObject* next = nullptr;
    M3DListObject* firstChild = nullptr;
    M3DListObject* lastChild = nullptr;
};

class M3DDoubleListObject {
public:
    M3DDoubleListObject() = default;
    virtual ~M3DDoubleListObject();
    M3DDoubleListObject(const M3DDoubleListObject&) = delete;
    M3DDoubleListObject& operator=(const M3DDoubleListObject&) = delete;

    M3DDoubleListObject* GetNext() const { return next; }
    M3DDoubleListObject* GetPrevious() const { return previous; }
    M3DDoubleListObject* GetLast() const { return last; }
    // Called on the head of a chain.
    void Append(M3DDoubleListObject* o);
    void Unlink();

private:
    M3DDoubleListObject* next = nullptr;
    M3DDoubleListObject* previous = nullptr;
    M3DDoubleListObject* last = this;
};
