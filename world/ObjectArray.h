#pragma once
// One universe's table from object index to object, and the id bookkeeping
// that every universe's table shares. Every universe runs the same actions,
// so an index must name the same object everywhere: a universe hands out only
// indices whose remainder modulo the universe count is its own number, and an
// index becomes free again only after every universe has counted both its
// creation and its deletion. Freed indices go to the tail of their list, so
// they are reused as late as possible.
#include <cstdint>

#include "world/ObjId.h"

class AbstractThing;
class LocationThing;
class DataBuffer;

class ObjectArray {
public:
    static constexpr int NUM_OBJECTS = 65535;
    static constexpr uint16_t NULL_ID = 0;
    static constexpr int MAX_UNIVERSES = 16;

    explicit ObjectArray(int playerNumber);
    ObjectArray(const ObjectArray&) = delete;
    ObjectArray& operator=(const ObjectArray&) = delete;

    int GetPlayerNumber() const { return playerNumber; }

    ObjId GetExternalId();
    ObjId GetInternalId();
    // An external id drawn for an action that is made now and runs in a
    // later cycle (an ejection's pieces). Until the action first runs, no
    // thing and no saved action holds the id, so a state saved meanwhile
    // could not give it back to the action: no game is saved while one is
    // outstanding. The action settles the id when it first runs or goes.
    ObjId GetExternalIdAhead();
    static void SettleIdDrawnAhead(const ObjId& id);
    static bool HasIdsDrawnAhead();
    // Takes a given free index of the external range off its universe's free
    // list, as GetExternalId would have taken it there: for a program that
    // reads an id another program drew. False, changing nothing, when the
    // index is outside the range or not free (or one of the last two of its
    // list, which are never handed out).
    static bool ClaimExternalId(const ObjId& id);

    void Add(const ObjId& id, AbstractThing* obj);
    void AddPointer(const ObjId& id, AbstractThing* obj);
    void Remove(const ObjId& id);
    void ReleaseId(const ObjId& id);

    bool GetPointer(const ObjId& id, AbstractThing** objPtr) const;
    bool GetLocationPointer(const ObjId& id, LocationThing** objPtr) const;
    // The located lookup for a subclass of LocationThing; false when the
    // thing found is not of that class.
    template <class T>
    bool GetTypedPointer(const ObjId& id, T** objPtr) const {
        LocationThing* found = nullptr;
        *objPtr = nullptr;
        if (!GetLocationPointer(id, &found))
            return false;
        *objPtr = dynamic_cast<T*>(found);
        return *objPtr != nullptr;
    }
    static bool IsLocationThingPtr(AbstractThing* obj);

    // The shared id tables.
    static void InitIds();
    static void ResetIds();
    static void WriteIds(DataBuffer* buffer);
    // Replaces the tables with a saved state. The state comes from a file or
    // a peer: it is checked whole first, and a bad one changes nothing and
    // answers false with a trace line saying what is wrong.
    static bool ReadIds(DataBuffer* buffer);
    static void SetBaseComponentId(const ObjId& root);
    static ObjId NextComponentId();
    static ObjId NextComponentIdOf(const ObjId& root);
    // The id of a part a living root gains (a fire, a beam's emitter), drawn
    // by one universe for an action every universe runs: no other universe
    // draws it for the same root.
    static ObjId NextGainedComponentIdOf(const ObjId& root);
    static void FreeId(const ObjId& id);

    // Read access for tests and the debug overlay.
    static bool IsInited();
    static int UniverseCount();
    static int NumberOfIds();
    static int FirstExternalId();
    static int LastExternalId();
    static int FirstInternalId();
    static int LastInternalId();

private:
    ObjId TakeId(uint16_t* heads, const uint16_t* tails, const char* emptyText);

    int playerNumber;
    AbstractThing* objects[NUM_OBJECTS];
};
