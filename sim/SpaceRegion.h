#pragma once
// A space region: the things of one part of a universe, kept in three orders
// at once: a membership chain (by id, in the order they joined), one list of
// extent nodes sorted along X between two sentinels, and the xAxisNext chain
// of members in the order of their left nodes. The sorted list is the broad
// phase of the collision pass (repaired by an insertion re-sort after every
// cycle's movement) and the walk of the nearby queries, for which the region
// also builds, on demand, each thing's list of enclosing things.
//
// Region 0 is hyperspace, a HyperSpaceRegion; regions 1 to 171 are
// NormalSpaceRegions. A region owns its members: it deletes those it still
// holds when it goes.
#include <cstdint>
#include <vector>

#include "foundation/RandomNumberGenerator.h"
#include "world/InitialState.h"
#include "world/LocationThing.h"
#include "world/SpaceRegionTables.h"

class PlayerUniverse;
struct HeadsUpTable;

// HYPER_SPACE_REGION (0) comes with the region tables.

// The creation record of a sentinel: its point and its id. It is never
// written or copied.
class ListEndInitialState : public LocationInitialState {
public:
    ListEndInitialState(const Vector3d<double>& point, const ObjId& id);
    void Write(DataBuffer* /*buffer*/) const override {}
    InitialState* Clone() const override { return nullptr; }

    Vector3d<double> point;
};

// A sentinel at one end of a region's node list: both its nodes lie at its
// point, and it is never updated, sampled or created by a prototype.
class ListEnd : public LocationThing {
public:
    explicit ListEnd(const ListEndInitialState& state);
    ListEnd(const Vector3d<double>& point, const ObjId& id) : ListEnd(ListEndInitialState(point, id)) {}
    ListEnd(const ListEnd& other) = default;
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
};

class SpaceRegion {
public:
    // Proximity thresholds: (i + 1)^2 x 500.
    static constexpr double PROXIMITY_THRESHOLDS[6] = {500, 2000, 4500, 8000, 12500, 18000};
    // The tables of the region counts, and their record: id and three tables.
    static constexpr int RACE_COUNTS = 26;
    static constexpr int GENERAL_TYPE_COUNTS = 22;
    static constexpr int EXACT_TYPE_COUNTS = 142;
    static constexpr unsigned COUNTS_RECORD_SIZE = 4 * (1 + RACE_COUNTS + GENERAL_TYPE_COUNTS + EXACT_TYPE_COUNTS);
    // Projectiles farther than this from the viewpoint are not drawn.
    static constexpr double PROJECTILE_VISIBLE_DISTANCE = 2000.0;

    SpaceRegion(const SpaceRegion&) = delete;
    SpaceRegion& operator=(const SpaceRegion&) = delete;

    // ---- The virtual operations, in slot order. ----
    // Deletes every member it still holds.
    virtual ~SpaceRegion();
    // Whether the renderer is sent the thing, seen from the viewpoint.
    virtual bool IsVisible(LocationThing* thing, const Vector3d<double>& viewpoint);
    // The frame records of the visible living members, then the end record.
    virtual void WriteObjects(DataBuffer* buffer);
    // A copy of the region whose things are clones registered in the target
    // universe; the current universe is the one copied from.
    virtual SpaceRegion* Duplicate(PlayerUniverse& target) const = 0;
    virtual void WriteHeader(DataBuffer* buffer);
    // Once a cycle: the enclosure lists invalidated one cycle in 16; then,
    // for every living member in the order of its left node: proximity,
    // the pair walk and, for the current universe's things, the controllers.
    virtual void Generate();
    // Once a cycle: every member's Update and Move in membership order, then
    // the re-sort.
    virtual void Update();
    // After a restore or a copy: the node links turned from ids into
    // pointers, then the re-sort.
    virtual void Resort();

    int GetId() const { return id; }
    int GetObjectCount() const { return numObjects; }
    uint32_t GetDetectionCount() const { return detectionCount; }
    ListEnd& GetHead() { return listsHead; }
    ListEnd& GetTail() { return listsTail; }

    // ---- Membership. ----
    void AddObject(LocationThing* obj);
    void AddObjectNear(LocationThing* obj, LocationThing* existingObject);
    // Takes the thing out of the region (and off the xAxisNext chain, so
    // that no walk of this cycle reaches it); it is not deleted.
    void RemoveObject(LocationThing* obj);
    // Removes the thing, deletes it and removes its id from the universe.
    void DestroyObject(LocationThing* obj);

    // One pass of insertion sort over the node list, mending the xAxisNext
    // chain, then the consistency check.
    void SortLists();
    void CheckLists();

    // The enclosure lists of the local universe's members, rebuilt when a
    // nearby query finds them out of date.
    void DetectCollisions();
    void DetectCollisionsIfNeeded() {
        if (!collisionsDetected) DetectCollisions();
    }
    bool AreCollisionsDetected() const { return collisionsDetected; }
    // The names the nearby queries know them by.
    void SweepIfNeeded() { DetectCollisionsIfNeeded(); }
    void SweepExtents() { DetectCollisions(); }
    bool IsSwept() const { return collisionsDetected; }
    // Put back by a restore with the things' sweep state, so that a region
    // the saved game had swept answers from that sweep until its next one.
    void SetSwept(bool swept) { collisionsDetected = swept; }

    // The saved form: count, sentinels, id, detection count, members.
    void Write(DataBuffer* buffer) const;
    // Per-race, per-general-type and per-exact-type counts of the living
    // members: COUNTS_RECORD_SIZE bytes.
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

protected:
    // A new, empty region; its sentinels take internal ids of the universe.
    SpaceRegion(int id, PlayerUniverse& universe);
    // Read back from its saved form into the universe being restored. A
    // record that cannot be what a region writes throws UniverseRecordError.
    SpaceRegion(DataBuffer* buffer, PlayerUniverse& universe);
    // A copy of other whose things are registered in the target universe.
    SpaceRegion(const SpaceRegion& other, PlayerUniverse& target);

    PlayerUniverse& Universe() const { return universe; }

private:
    void ReadMembers(DataBuffer* buffer);
    void RegisterSentinels();
    LocationThing* Lookup(const ObjId& thingId) const;
    LocationThing* NextMember(const LocationThing* thing) const;
    void LinkMember(LocationThing* obj);
    void UnlinkFromXAxisChain(LocationThing* obj);

    PlayerUniverse& universe;
    int numObjects = 0;
    ListEnd listsHead;
    ListEnd listsTail;
    int id;
    uint32_t detectionCount = 1;
    bool collisionsDetected = false;
    // False from reading or copying until Resort turns the node links from
    // ids into pointers.
    bool linksResolved = true;
};

class NormalSpaceRegion : public SpaceRegion {
public:
    NormalSpaceRegion(int id, PlayerUniverse& universe) : SpaceRegion(id, universe) {}
    NormalSpaceRegion(DataBuffer* buffer, PlayerUniverse& universe) : SpaceRegion(buffer, universe) {}
    NormalSpaceRegion(const NormalSpaceRegion& other, PlayerUniverse& target) : SpaceRegion(other, target) {}
    ~NormalSpaceRegion() override = default;

    SpaceRegion* Duplicate(PlayerUniverse& target) const override { return new NormalSpaceRegion(*this, target); }
};

// Hyperspace, with its lightning: flashes of random length, gap and
// direction on the wall clock. The flash feeds only the renderer and the
// sound; it is neither saved nor copied, and differs between programs.
class HyperSpaceRegion : public SpaceRegion {
public:
    // Things other than beacons farther than this from the viewpoint are not
    // drawn.
    static constexpr double VISIBLE_DISTANCE = 16000.0;
    static constexpr int HYPERSPACE_BEACON_EXACT_TYPE = 118;
    // The positional sound of a flash.
    static constexpr int SDE_HYPER_FLASH = 14;

    explicit HyperSpaceRegion(PlayerUniverse& universe) : SpaceRegion(HYPER_SPACE_REGION, universe) {}
    HyperSpaceRegion(DataBuffer* buffer, PlayerUniverse& universe) : SpaceRegion(buffer, universe) {}
    HyperSpaceRegion(const HyperSpaceRegion& other, PlayerUniverse& target) : SpaceRegion(other, target) {}

    bool IsVisible(LocationThing* thing, const Vector3d<double>& viewpoint) override;
    SpaceRegion* Duplicate(PlayerUniverse& target) const override { return new HyperSpaceRegion(*this, target); }
    // The id, then the flash: start, duration, direction (normalised) and
    // intensity.
    void WriteHeader(DataBuffer* buffer) override;
    // The flash first, then the common update.
    void Update() override;

    uint32_t GetFlashStartTime() const { return flashStartTime; }
    uint32_t GetFlashDuration() const { return flashDuration; }
    uint32_t GetFlashGap() const { return flashGap; }
    double GetFlashIntensity() const { return flashIntensity; }
    const Vector3d<double>& GetFlashDirection() const { return flashDirection; }
    bool IsFlashSoundPlayed() const { return flashSoundPlayed; }

private:
    void UpdateFlash();

    uint32_t flashDuration = 0;
    uint32_t flashStartTime = 0;
    uint32_t flashGap = 0;
    uint32_t currentTime = 0;
    double flashIntensity = 0.0;
    RandomNumberGenerator flashRandom{121, 1908, 2001};
    Vector3d<double> flashDirection{0, 0, 0};
    bool flashSoundPlayed = true;
};

// A region of the given id of a new universe: hyperspace for region 0.
SpaceRegion* MakeSpaceRegion(int id, PlayerUniverse& universe);
// A region read back from a saved universe, of the kind its id names.
SpaceRegion* ReadSpaceRegion(int expectedId, DataBuffer* buffer, PlayerUniverse& universe);
