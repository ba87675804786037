#pragma once
// A space region: the things of one part of a universe, in a membership chain
// (by id, in the order they were added) and in one list of extent nodes
// sorted along X between two sentinels, over which the collision pass and
// the nearby queries walk.
//
// Stand-in: the least the located things need (membership, the per-cycle
// update, re-sort and generate passes, and the sweep that fills the
// enclosing lists) and the least the player universe needs (a saved form, a
// copy and frame records that carry the region's id and sentinels and its
// member count only). The space regions' issue replaces it with the full
// region (hyperspace, members in the frame data, saving and copying).
#include <cstdint>
#include <vector>

#include "world/LocationThing.h"

class PlayerUniverse;
struct HeadsUpTable;

// A sentinel at one end of a region's node list: both its nodes lie at its
// point, and it is never updated, sampled or created by a prototype.
class ListEnd : public LocationThing {
public:
    ListEnd(const Vector3d<double>& point, const ObjId& id);
    // A sentinel read back is a located thing read back.
    explicit ListEnd(DataBuffer* buffer) : LocationThing(buffer) {}

    AbstractThing* Clone() const override { return const_cast<ListEnd*>(this); }
    void Write(DataBuffer* buffer) const override { LocationThing::Write(buffer); }
    void GetInitialState(InitialState* /*state*/) const override {}
    void Sample() override;
    void ApplyDefinition() override;
    void Update() override;
    AbstractThing* CreateFromInitialState(const InitialState* state) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override;
    InitialState* CreateInitialStateFromBuffer(DataBuffer* /*buffer*/) const override { return nullptr; }
    InitialState* CreateInitialState() const override { return nullptr; }
    void WriteUpdate(DataBuffer* buffer) override;
    double GetScale() const override;

private:
    explicit ListEnd(const LocationInitialState& state);
};

class SpaceRegion {
public:
    // Proximity thresholds: (i + 1)^2 x 500.
    static constexpr double PROXIMITY_THRESHOLDS[6] = {500, 2000, 4500, 8000, 12500, 18000};

    // A new, empty region of the given universe; its sentinels take internal
    // ids of that universe.
    SpaceRegion(int id, PlayerUniverse& universe);
    // Read back from its saved form, bound to the universe being restored.
    SpaceRegion(DataBuffer* buffer, PlayerUniverse& universe);
    SpaceRegion(const SpaceRegion&) = delete;
    SpaceRegion& operator=(const SpaceRegion&) = delete;

    int GetId() const { return id; }
    int GetObjectCount() const { return numObjects; }
    ListEnd& GetHead() { return listsHead; }
    ListEnd& GetTail() { return listsTail; }

    void AddObject(LocationThing* obj);
    void AddObjectNear(LocationThing* obj, LocationThing* existingObject);
    void RemoveObject(LocationThing* obj);

    // Once a cycle: every member's Update and Move in membership order, then
    // the re-sort.
    void Update();
    // Once a cycle: the swept flag cleared one cycle in 16; then, for every
    // living member in the order of its left node: proximity, collision pass
    // and, for the current universe's things, the controllers.
    void Generate();
    // One pass of insertion sort over the node list; relinks xAxisNext.
    void SortLists();

    void SweepIfNeeded();
    void SweepExtents();
    bool IsSwept() const { return swept; }

    // The saved form; a copy for another universe, under the same ids.
    void Write(DataBuffer* buffer) const;
    SpaceRegion* Duplicate(PlayerUniverse& target) const;
    // Unlinks the thing, deletes it and removes its id from the universe.
    void DestroyObject(LocationThing* obj);
    void Resort() { SortLists(); }
    // The frame records of the region that the local player sees, and the
    // region's counts for the region summaries.
    void WriteObjects(DataBuffer* buffer);
    void WriteHeader(DataBuffer* buffer);
    void WriteObjectCounts(DataBuffer* buffer) const;

    // Marks every living member (and its components) into a heads-up table.
    void PropagateTags(HeadsUpTable* table);
    // Marks one thing unless its exact type and physical tag are marked
    // already; a pair outside the table marks nothing.
    static void PropagateTag(LocationThing* thing, HeadsUpTable* table);

    // The members in membership order.
    std::vector<LocationThing*> Members();

    // The record the collision pass fills and hands to the handlers.
    static CollisionInfo& PassRecord();

private:
    struct SavedForm {
        int32_t id;
        ObjId head, tail;
    };
    static SavedForm ReadSavedForm(DataBuffer* buffer);
    SpaceRegion(const SavedForm& saved, PlayerUniverse& universe);
    SpaceRegion(int id, PlayerUniverse& universe, const ObjId& headId, const ObjId& tailId);
    LocationThing* Lookup(const ObjId& thingId);
    void Link(LocationThing* obj);

    PlayerUniverse& universe;
    int numObjects = 0;
    ListEnd listsHead;
    ListEnd listsTail;
    int id;
    bool swept = false;
};
