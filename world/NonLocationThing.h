#pragma once
// Things without a place in space (above all the commanders), and the list
// through which a universe keeps them: a doubly linked list whose links are
// object ids, closed by two sentinel objects that have ids of their own.
#include <cstdint>

#include "world/AbstractThing.h"

class NonLocationInitialState;
class NonLocationListEndInitialState;
class PlayerUniverse;

class NonLocationThing : public AbstractThing {
public:
    explicit NonLocationThing(int classType);
    NonLocationThing(int classType, const NonLocationInitialState* info);
    NonLocationThing(const NonLocationThing& other);
    explicit NonLocationThing(DataBuffer* buffer);

    ~NonLocationThing() override = default;
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override;
    void ReceiveGameEvent(GameEvent* event, const ObjId& senderId) override;
    void ReceiveDirective(Directive* directive) override;
    void ReceiveReport(Report* report) override;
    void Update() override {}
    virtual void Refresh() {}
    virtual void RefreshFrom(int /*ignored*/) { Refresh(); }

    // The neighbours, looked up in the current universe; they must exist.
    NonLocationThing* GetNext() const;
    NonLocationThing* GetPrevious() const;
    const ObjId& GetNextId() const { return next; }
    const ObjId& GetPreviousId() const { return prev; }
    void SetNext(NonLocationThing* nextObj);
    void SetPrevious(NonLocationThing* prevObj);
    void SetNextId(const ObjId& id) { next = id; }
    void SetPreviousId(const ObjId& id) { prev = id; }

private:
    ObjId prev;
    ObjId next;
};

// A sentinel of the list: never copied, sampled, updated or created by a
// prototype.
class NonLocationListEnd : public NonLocationThing {
public:
    explicit NonLocationListEnd(const NonLocationListEndInitialState* info);
    explicit NonLocationListEnd(const NonLocationListEndInitialState& info) : NonLocationListEnd(&info) {}
    NonLocationListEnd(const NonLocationListEnd& other) = default;
    explicit NonLocationListEnd(DataBuffer* buffer) : NonLocationThing(buffer) {}

    AbstractThing* Clone() const override { return const_cast<NonLocationListEnd*>(this); }
    void GetInitialState(InitialState* /*state*/) const override {}
    bool RemoveController(BaseController* /*controller*/) override { return true; }
    void Sample() override;
    void Update() override;
    void ApplyDefinition() override;
    AbstractThing* CreateFromInitialState(const InitialState* state) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override;
    InitialState* CreateInitialStateFromBuffer(DataBuffer* /*buffer*/) const override { return nullptr; }
    InitialState* CreateInitialState() const override { return nullptr; }
};

class NonLocationList {
public:
    // A new list for the current universe: its sentinels take internal ids.
    NonLocationList();
    NonLocationList(DataBuffer* buffer, PlayerUniverse* universe);
    NonLocationList(const NonLocationList& other, PlayerUniverse* target);
    NonLocationList& operator=(const NonLocationList&) = delete;
    virtual ~NonLocationList();

    void Add(NonLocationThing* obj);
    void Unlink(NonLocationThing* obj);
    void Remove(NonLocationThing* obj);
    void SampleAll();
    void UpdateAll();
    void Write(DataBuffer* buffer) const;

    unsigned GetCount() const { return numNonLocations; }
    const NonLocationListEnd& GetHead() const { return head; }
    const NonLocationListEnd& GetTail() const { return tail; }

private:
    uint32_t numNonLocations;
    NonLocationListEnd head;
    NonLocationListEnd tail;
};
