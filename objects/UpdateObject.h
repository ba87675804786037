#pragma once
// Update objects: changes a physical thing goes through over several cycles
// (a ship shrinking into a vortex and growing out of its twin), made by
// actions through the object database from a data record of their type,
// kept on the thing's pending list and applied once a cycle by its update
// until they say they are done. Each type has a registered prototype.
#include <cstdint>

class DataBuffer;
class PhysicalThing;

constexpr int INVALID_UPDATE_OBJECT_TYPE = -1;
constexpr int VORTEX_UPDATE_OBJECT_TYPE = 0;
constexpr int NUMBER_OF_UPDATE_OBJECT_TYPES = 1;

// What an update object is made from; each type has its own record.
class UpdateObjectData {
public:
    virtual ~UpdateObjectData() = default;
};

class UpdateObject {
public:
    // Prototype: registers itself under its type.
    explicit UpdateObject(int type);
    UpdateObject& operator=(const UpdateObject&) = delete;
    virtual ~UpdateObject() = default;

    // ---- The virtual operations, in slot order. ----
    virtual UpdateObject* CreateFromData(const UpdateObjectData& data) const = 0;
    virtual UpdateObject* CreateFromBuffer(DataBuffer* buffer) const = 0;
    virtual UpdateObject* Clone() const = 0;
    // One cycle's step on the thing.
    virtual void Apply(PhysicalThing& thing) = 0;
    // Whether the object may leave its thing's pending list.
    virtual bool IsDone() const = 0;
    // The record; its first item is the 4-byte type (never -1).
    virtual void Write(DataBuffer* buffer) const = 0;

    int GetType() const { return type; }
    UpdateObject* GetNext() const { return next; }
    void SetNext(UpdateObject* object) { next = object; }

protected:
    UpdateObject() = default;
    // Made by a prototype: the prototype's type.
    UpdateObject(const UpdateObject& other) : type(other.type) {}
    // Read from a record: the type is its first item.
    explicit UpdateObject(DataBuffer* buffer);
    void WriteType(DataBuffer* buffer) const;

private:
    UpdateObject* next = nullptr;
    int32_t type = INVALID_UPDATE_OBJECT_TYPE;
};

// A thing's pending update objects, newest first; the list owns them.
class PendingUpdates {
public:
    PendingUpdates() = default;
    // A clone of every object of the other list, pushed in its order (so the
    // copy runs them the other way round).
    PendingUpdates(const PendingUpdates& other);
    PendingUpdates& operator=(const PendingUpdates&) = delete;
    ~PendingUpdates() { Clear(); }

    void Push(UpdateObject* object);
    // Applies each object to the thing, from the head; one that is done
    // afterwards is unlinked and freed.
    void Run(PhysicalThing& thing);
    // Every object's record, from the head.
    void Write(DataBuffer* buffer) const;
    // Reads records until the next item is `endMark`, pushing each; an
    // unknown type refuses the record before anything is made for it.
    void Read(DataBuffer* buffer, uint32_t endMark);
    void Clear();

    bool Empty() const { return head == nullptr; }
    int Count() const;
    UpdateObject* First() const { return head; }

private:
    UpdateObject* head = nullptr;
};
