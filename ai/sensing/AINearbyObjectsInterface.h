#pragma once
// A ship AI's picture of its surroundings: six lists of nearby objects (id
// and distance, nearest first), sorted out of one query of the ship's space
// region. The lists are rebuilt only when the region has run a new sweep of
// its extent lists since the last rebuild (the region counts its sweeps), so
// however many behaviours and strategies ask in a cycle, sensing costs at
// most one query per sweep.
//
// The lists are as fresh as the region's sweep they were rebuilt on, so they
// cannot be rebuilt from the world at a later cycle: they are saved with the
// game (a restored pilot with empty lists, or lists rebuilt from where the
// things had moved since, chose other targets than the saved game's). A copy
// of the controller starts empty and out of date.
#include <cstdint>

#include "world/NearbyInfo.h"

class AIPhysicalController;
class DataBuffer;
class Ship;

class AINearbyObjectsInterface {
public:
    // The short range is the ship's maximum speed times this (plus its own
    // scaled radius for a capital ship); the long range is fixed.
    static constexpr double SENSING_RANGE_FACTOR = 1600.0;
    static constexpr double LONG_RANGE = 50000.0;

    enum ListIndex {
        ALL_NEARBY = 0,
        SQUADRON_MATES,
        CONTACTS_A,
        OTHERS_NEARBY,
        CONTACTS_B,
        LONG_RANGE_LIST,
        NUMBER_OF_LISTS
    };

    AINearbyObjectsInterface() = default;
    // Never copied: a copy starts empty and out of date.
    AINearbyObjectsInterface(const AINearbyObjectsInterface&) : AINearbyObjectsInterface() {}
    AINearbyObjectsInterface& operator=(const AINearbyObjectsInterface&) = delete;

    // Lists 1 to 5 rebuilt, when the owner's region swept again since the
    // last rebuild (of these or of the long-range list).
    void Refresh(AIPhysicalController* controller);
    // The long-range list rebuilt under the same condition.
    void RefreshLongRange(AIPhysicalController* controller);

    // Every kept object within the short range (the query's order, less the
    // vanished objects and the kinds the owner's rules drop).
    NearbyList& GetAllNearby() { return lists[ALL_NEARBY]; }
    // Ships with the owner's superior and squadron.
    NearbyList& GetSquadronMates() { return lists[SQUADRON_MATES]; }
    // Ships of the two contact kinds: nothing is one yet, so both stay empty.
    NearbyList& GetContactsA() { return lists[CONTACTS_A]; }
    NearbyList& GetContactsB() { return lists[CONTACTS_B]; }
    // The kept objects other than squadron mates, contacts and the current
    // target.
    NearbyList& GetOthersNearby() { return lists[OTHERS_NEARBY]; }
    // Everything within the long range.
    NearbyList& GetLongRange() { return lists[LONG_RANGE_LIST]; }
    NearbyList& GetList(ListIndex which) { return lists[which]; }

    // The region sweep count of the last rebuild; 0 before the first.
    uint32_t GetPassStamp() const { return passStamp; }

    // Whether anything would be saved: a stamp or an entry.
    bool IsEmpty() const;
    // The saved form: the stamp, then the six lists in order. Reading
    // replaces both; a damaged list throws DataBufferError and leaves the
    // lists as they were.
    void Write(DataBuffer* buffer) const;
    void Read(DataBuffer* buffer);

    // The contact predicates; no ship is a contact of any kind yet.
    static bool IsContactA(const Ship* /*ship*/) { return false; }
    static bool IsContactB(const Ship* /*ship*/) { return false; }
    static bool IsContactC(const Ship* /*ship*/) { return false; }

private:
    // Steps shared by both refreshes: false when the lists are current, else
    // the stamp taken.
    bool TakeNewPass(AIPhysicalController* controller);
    void RefreshFighterLists(AIPhysicalController* controller);
    void RefreshCapitalShipLists(AIPhysicalController* controller);
    void FillLongRangeList(AIPhysicalController* controller);
    // The first count entries of the region query within range, into list 1.
    static unsigned QueryInto(Ship* owner, double range, NearbyList* into);

    uint32_t passStamp = 0;
    NearbyList lists[NUMBER_OF_LISTS] = {NearbyList(2), NearbyList(2), NearbyList(2),
                                         NearbyList(2), NearbyList(2), NearbyList(2)};
};
