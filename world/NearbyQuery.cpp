// The spatial questions asked of located things: which things of the region
// lie near one, how far a point is from a thing's extent box, and where a
// segment meets a thing's collision model or extent box.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/AssertAs.h"
#include "foundation/DataBuffer.h"
#include "sim/CollisionInfo.h"
#include "sim/CollisionModel.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "sim/SpaceRegion.h"
#include "world/LocationThing.h"
#include "world/MoveableThing.h"
#include "world/PhysicalThing.h"

namespace {

constexpr uint32_t FIRST_QUERY_STAMP = 200;
constexpr uint16_t INITIAL_LIST_SIZE = 2;

// A new stamp for a walk. The sweep leaves every mark at 0, so the stamp
// never takes that value: past the largest one it starts again at the first.
uint32_t NextStamp(uint32_t stamp) { return stamp == UINT32_MAX ? FIRST_QUERY_STAMP : stamp + 1; }

// Inserts in front of the first entry with a greater distance, else at the end.
void InsertByDistance(NearbyList* list, const NearbyInfo& info, const char* beforeText, const char* endText) {
    // Equal distances don't stop the loop, so a new 9 put into 4, 9, 12 lands between the old 9
    // and the 12. Index 0 marks the end of a table walk.
    for (uint16_t cur = list->GetFirst(); cur != 0; cur = list->GetNext(cur)) {
        if (list->GetItem(cur).distance > info.distance) {
            // The insertion is itself the checked expression, so this code relies on ASSERT_AS
            // evaluating its argument in each build.
            ASSERT_AS(list->AddBefore(cur, info), beforeText);
            return;
        }
    }
    ASSERT_AS(list->AddToEnd(info), endText);
}

// The collision types whose model a segment is tested against. A thing of another type is skipped
// itself, but its components are still walked.
bool IsModelTested(int type) {
    return type == OBB_COLLISION || type == POLYGON_COLLISION || type == POLYGON_POLYGON_COLLISION ||
           type == TESTABLE_BUT_NOT_COLLIDEABLE;
}

} // namespace

// One stamp shared by all located things. A walk draws a fresh value, which outdates the marks of
// earlier walks without clearing them, so two walks must not overlap.
uint32_t LocationThing::queryStamp = FIRST_QUERY_STAMP;

// ---- Saved lists. ----

namespace {

// One entry as it is stored: the id word, then the distance.
constexpr unsigned ENTRY_BYTES = 4 + 8;
// A table indexes its entries with 16 bits and keeps index 0 for none.
constexpr uint32_t MAX_SAVED_ENTRIES = 65534;

} // namespace

// Packs the entries into one block: a list of three gives a 4-byte count and one item of 36 bytes,
// an empty list the count alone.
void WriteNearbyList(DataBuffer* buffer, const NearbyList& list) {
    const uint32_t count = list.GetSize();
    buffer->Write(count, 4);
    if (count == 0)
        return;
    std::vector<unsigned char> bytes(count * ENTRY_BYTES);
    unsigned char* at = bytes.data();
    // memcpy is needed because the packed layout leaves doubles unaligned: the first distance
    // starts at byte 4.
    for (uint16_t i = list.GetFirst(); i != 0; i = list.GetNext(i), at += ENTRY_BYTES) {
        const uint32_t word = list.GetItem(i).id.Word();
        std::memcpy(at, &word, 4);
        std::memcpy(at + 4, &list.GetItem(i).distance, 8);
    }
    buffer->WriteData(bytes.data(), unsigned(bytes.size()));
}

void ReadNearbyList(DataBuffer* buffer, NearbyList* list) {
    uint32_t count = 0;
    buffer->Read(count);
    // Taken after the count has been read, so it covers only what follows the count. With 30 bytes
    // left, 30 / 12 admits two entries and a count of three is refused.
    const uint32_t remaining = buffer->StoredDataSize() - buffer->DataRead();
    if (count > MAX_SAVED_ENTRIES || count > remaining / ENTRY_BYTES)
        throw DataBufferError("a nearby list of " + std::to_string(count) + " entries in " +
                              std::to_string(remaining) + " bytes");
    // The old entries go only once the count is accepted, so a throw above leaves the caller's
    // list as it was.
    list->RemoveAll();
    if (count == 0)
        return;
    const auto* at = static_cast<const unsigned char*>(buffer->ReadData(count * ENTRY_BYTES));
    for (uint32_t i = 0; i < count; ++i, at += ENTRY_BYTES) {
        uint32_t word = 0;
        double distance = 0.0;
        std::memcpy(&word, at, 4);
        std::memcpy(&distance, at + 4, 8);
        // Entries are appended as stored, without sorting: the ascending order comes from the list
        // that was written.
        list->AddToEnd(NearbyInfo(ObjId::FromWord(word), distance));
    }
}

// ---- The region's sweep and its bookkeeping. ----

void LocationThing::ClearNearbyCache() {
    // The table itself is kept for reuse. Setting the distance to 0 makes the next query for a
    // positive distance walk again.
    if (nearbyObjects) nearbyObjects->RemoveAll();
    nearbyCacheDistance = 0.0;
}

bool LocationThing::HasSweepState() const {
    return !enclosing.empty() || nearbyCacheDistance != 0.0 || (nearbyObjects && nearbyObjects->GetSize() > 0);
}

// The order here is the order ReadSweepState reads in: enclosing count, raw id words, cached
// distance, nearby list.
void LocationThing::WriteSweepState(DataBuffer* buffer) const {
    const uint32_t count = uint32_t(enclosing.size());
    buffer->Write(count, 4);
    if (count > 0)
        buffer->WriteData(enclosing.data(), unsigned(count * sizeof(ObjId)));
    buffer->WriteData(&nearbyCacheDistance, sizeof nearbyCacheDistance);
    // A missing list is written as an empty one, so after a restore the thing holds an empty table
    // instead of a null pointer.
    WriteNearbyList(buffer, nearbyObjects ? *nearbyObjects : NearbyList(INITIAL_LIST_SIZE));
}

// Reads everything into locals and replaces the members only at the end, so a throw at a bad part
// leaves the thing's own state unchanged.
void LocationThing::ReadSweepState(DataBuffer* buffer) {
    uint32_t count = 0;
    buffer->Read(count);
    const uint32_t remaining = buffer->StoredDataSize() - buffer->DataRead();
    // Dividing avoids an overflow: with a 32-bit size_t, 1073741824 ids times 4 bytes would come
    // out as 0 and pass.
    if (count > remaining / sizeof(ObjId))
        throw DataBufferError("an enclosing list of " + std::to_string(count) + " things in " +
                              std::to_string(remaining) + " bytes");
    std::vector<ObjId> read(count);
    if (count > 0)
        std::memcpy(read.data(), buffer->ReadData(unsigned(count * sizeof(ObjId))), count * sizeof(ObjId));
    double distance = 0.0;
    buffer->Read(distance);
    // Written as a negation so that NaN, which fails both comparisons, is refused too. DBL_MAX is
    // excluded just as in FindNearbyObjects.
    if (!(distance >= 0.0 && distance < DBL_MAX))
        throw DataBufferError("a nearby answer for distance " + std::to_string(distance));
    // Held by a unique_ptr so the table is freed if ReadNearbyList throws.
    auto answer = std::make_unique<NearbyList>(INITIAL_LIST_SIZE);
    ReadNearbyList(buffer, answer.get());
    enclosing = std::move(read);
    nearbyCacheDistance = distance;
    // A list pointer that an earlier FindNearbyObjects handed out is no longer valid after this.
    delete nearbyObjects;
    nearbyObjects = answer.release();
}

void LocationThing::AppendEnclosing(const ObjId& id) {
    LocationThing* obj = nullptr;
    ASSERT(TheCurrentUniverse().GetPointer(id,&obj));
    // An enclosing thing must have its left node at or before this one's and its right node at or
    // after it.
    ASSERT(*obj->GetNode(LEFT_NODE) <= edgeNodes[LEFT_NODE]);
    ASSERT(*obj->GetNode(RIGHT_NODE) >= edgeNodes[RIGHT_NODE]);
    // Grows by half: 5, 7, 10, 15 and so on. At capacity 1, possible after a restore, half rounds
    // to 0 and push_back does the growing.
    if (enclosing.size() == enclosing.capacity())
        enclosing.reserve(enclosing.empty() ? 5 : enclosing.capacity() + enclosing.capacity() / 2);
    enclosing.push_back(id);
}

void LocationThing::EnsureRegionSwept() { TheCurrentUniverse().GetSpaceRegion(GetSpaceRegionId()).SweepIfNeeded(); }

// The result is the largest gap along one axis, not the straight-line distance. For a box from 0
// to 10 on each axis and the point (13, 14, 5) the gaps are 3, 4 and 0, so it returns 4 where the
// straight line is 5. A point inside gives 0.
double LocationThing::DistanceToExtent(const Vector3d<double>& point) const {
    const Vector3d<double>& low = GetLeftExtent();
    const Vector3d<double>& high = GetRightExtent();
    // The gap along one axis: 0 between the faces.
    const auto gap = [](double p, double lo, double hi) { return p < lo ? lo - p : p > hi ? p - hi : 0.0; };
    return std::max(gap(point.x, low.x, high.x), std::max(gap(point.y, low.y, high.y), gap(point.z, low.z, high.z)));
}

// ---- Nearby queries. ----

bool LocationThing::AddNearbyInfo(const NearbyInfo& info) {
    if (!nearbyObjects) nearbyObjects = new NearbyList(INITIAL_LIST_SIZE);
    uint16_t curIndex = nearbyObjects->GetFirst();
    for (; curIndex != 0; curIndex = nearbyObjects->GetNext(curIndex)) {
        const NearbyInfo& entry = nearbyObjects->GetItem(curIndex);
        // The break needs a strictly greater distance. A wider query measures listed things again,
        // and one that has not moved comes out at its old distance; the loop must get past equal
        // distances to find its id and refuse the duplicate.
        if (entry.distance > info.distance) break;
        if (entry.id == info.id) return false;
    }
    if (curIndex != 0) ASSERT(nearbyObjects->AddBefore(curIndex,info));
    else ASSERT(nearbyObjects->AddToEnd(info));
    return true;
}

// Returns how many entries at the front of the list lie within the distance. The list may hold
// more: after a query for 500, one for 100 gets the same table with a smaller count, so callers
// must stop at the count. The table stays owned by this thing.
unsigned LocationThing::FindNearbyObjects(double distance, NearbyList** list) {
    // Has to precede the walk: a sweep sets the marks back to 0, and the walk relies on them.
    EnsureRegionSwept();
    queryStamp = NextStamp(queryStamp);
    const NodeRef left{this, LEFT_NODE};
    // A thing whose node is not linked has no neighbours to walk. *list is not set on this path,
    // so the caller must go by the count of 0.
    if (!left.HasPrevious()) return 0;

    unsigned nearbyCount = 0;
    // The cached list covers this distance, and being in ascending order it can be counted up to
    // the first entry beyond it.
    if (distance <= nearbyCacheDistance) {
        if (nearbyObjects)
            for (uint16_t i = nearbyObjects->GetFirst(); i != 0 && nearbyObjects->GetItem(i).distance <= distance;
                 i = nearbyObjects->GetNext(i))
                ++nearbyCount;
    } else {
        // The sentinels' nodes, at the largest double, end the walks only
        // for a smaller distance.
        ASSERT(distance < DBL_MAX);
        const Vector3d<double> position = GetPosition();
        const auto measure = [&](LocationThing* owner) {
            // A thing can be reached through its left node, its right node and the enclosing list;
            // the mark lets it be measured once per walk.
            if (owner == this || !owner->MarkVisited()) return;
            // The walks compare x alone, so a thing close in x may still be far off in y or z and
            // is dropped here.
            const double e = owner->DistanceToExtent(position);
            if (e <= distance) AddNearbyInfo(NearbyInfo(owner->GetId(), e));
        };
        // The sentinels at the list's ends lie farther than any distance.
        for (NodeRef node = left.Previous(); std::fabs(position.x - node.X()) <= distance; node = node.Previous())
            measure(node.owner);
        for (NodeRef node = left.Next(); std::fabs(position.x - node.X()) <= distance; node = node.Next())
            measure(node.owner);
        // A thing around this one can have both nodes out of the walks' reach: with a position at
        // x 500 and a thing from 0 to 1000, a query for 100 stops long before either node. An id
        // that no longer resolves is passed over.
        for (const ObjId& id : enclosing) {
            LocationThing* obj = nullptr;
            if (TheCurrentUniverse().GetPointer(id, &obj)) measure(obj);
        }
        nearbyCacheDistance = distance;
        // Entries left from earlier, narrower queries lie within the new distance as well, so the
        // table's size is the count.
        nearbyCount = nearbyObjects ? nearbyObjects->GetSize() : 0;
    }
    *list = nearbyObjects;
    ASSERT((nearbyObjects != NULL && nearbyCount <= nearbyObjects->GetSize()) || (nearbyObjects == NULL && nearbyCount == 0));
    return nearbyCount;
}

// Walks outward from the left node in both directions, and stops each way once the x gap alone
// exceeds the best distance so far. It neither uses the cached list nor triggers a sweep.
double LocationThing::NearestObjectDistance() {
    const NodeRef left{this, LEFT_NODE};
    if (!left.HasPrevious()) return 0.0;
    queryStamp = NextStamp(queryStamp);
    const Vector3d<double> p = GetPosition();
    double best = DBL_MAX;
    const auto measure = [&](LocationThing* owner) {
        if (owner != this && owner->MarkVisited()) best = std::min(owner->DistanceToExtent(p), best);
    };
    double gap = 0.0;
    // The gap starts at 0, so the first neighbour gets measured. Stopping on x is enough because
    // DistanceToExtent is at least the gap along x.
    for (NodeRef node = left.Previous(); gap <= best;) {
        measure(node.owner);
        if (!node.HasPrevious()) break;
        node = node.Previous();
        gap = p.x - node.X();
    }
    // The second walk keeps the best distance and the stamp of the first, so it can end sooner and
    // skips things already measured.
    gap = 0.0;
    for (NodeRef node = left.Next(); gap <= best;) {
        measure(node.owner);
        if (!node.HasNext()) break;
        node = node.Next();
        gap = node.X() - p.x;
    }
    return best;
}

void LocationThing::UpdateProximityLevel(int gameCycle) {
    // The farther the nearest thing was, the rarer the measuring: level 0 measures in every 8th
    // cycle, level 5 in every 13th.
    if (gameCycle % int(proximityLevel + 8) != 0) return;
    const double d = NearestObjectDistance();
    unsigned level = 0;
    while (level < 5 && !(d < SpaceRegion::PROXIMITY_THRESHOLDS[level])) ++level;
    proximityLevel = level;
}

// ---- Segment tests. ----

void LocationThing::SegmentHitsComponents(LocationThing* obj, const Vector3d<double>& start,
                                          const Vector3d<double>& end, Vector3d<double>* hitNormal,
                                          double* hitDistSquared, LocationThing** hitObject) {
    // Recurses into the first component and the next sibling before testing obj itself. Called on
    // a component, it therefore covers the siblings after it too.
    if (auto* physical = dynamic_cast<PhysicalThing*>(obj)) {
        if (MoveableThing* first = physical->GetFirstComponent())
            SegmentHitsComponents(first, start, end, hitNormal, hitDistSquared, hitObject);
        if (MoveableThing* nextComponent = physical->GetNextComponent())
            SegmentHitsComponents(nextComponent, start, end, hitNormal, hitDistSquared, hitObject);
    }
    if (!IsModelTested(obj->GetCollisionType())) return;
    CollisionModel* model = obj->GetCollisionModel();
    Vector3d<double> localStart = start, localEnd = end;
    obj->TransformToLocal(localStart);
    obj->TransformToLocal(localEnd);
    model->SetScale(obj->GetRadius());
    CollisionInfo& scratch = ScratchRecord();
    // Narrowing to float comes after the move into local coordinates, where numbers near the thing
    // are small and lose less precision.
    if (!model->SegmentHit(Vector3d<float>(localStart), Vector3d<float>(localEnd), scratch, true)) return;
    // Distances taken in different components' local frames are compared with each other, which
    // requires TransformToLocal to preserve lengths.
    const double q = (scratch.GetPoint() - localStart).LengthSquared();
    // *hitDistSquared is a limit on entry and the result on exit: only a strictly nearer hit
    // replaces it, with its normal and its object.
    if (q < *hitDistSquared) {
        *hitDistSquared = q;
        *hitNormal = scratch.GetNormal();
        *hitObject = obj;
    }
}

// The caller must set *hitDistSquared first, to DBL_MAX for no limit. Without a nearer hit, it and
// the normal stay unchanged.
bool LocationThing::IntersectRay(LocationThing* obj, const Vector3d<double>& start, const Vector3d<double>& end,
                                 double* hitDistSquared, Vector3d<double>* hitNormal) {
    ASSERT(obj != NULL);
    ASSERT(obj->IsPhysical());
    ASSERT(hitDistSquared != NULL);
    LocationThing* hit = nullptr;
    SegmentHitsComponents(obj, start, end, hitNormal, hitDistSquared, &hit);
    if (!hit) return false;
    // The normal is still in the frame of the component that was hit, so that component's
    // orientation turns it, not obj's.
    hit->TransformByOrientation(*hitNormal);
    return true;
}

bool LocationThing::RayHitsExtentBox(LocationThing* obj, const Vector3d<double>& start, const Vector3d<double>& end,
                                     double* hitDistSquared) {
    // One point shared by all calls, so calls must not overlap.
    static Vector3d<double> hitPoint;
    ASSERT(obj != NULL);
    ASSERT(hitDistSquared!=NULL);
    Vector3d<double> p = start;
    obj->TransformToLocal(p);
    Vector3d<double> d = end - start;
    // A direction has no position, so it is only rotated; the start point above takes the full
    // transform.
    obj->TransformByInverseOrientation(d);
    if (!SegmentHitsBox(p, d, obj->GetExtents(), &hitPoint)) return false;
    *hitDistSquared = (hitPoint - p).LengthSquared();
    return true;
}

bool LocationThing::WithinFace(double u, double v, double du, double dv, double eu, double ev, double t) {
    return std::fabs(u + t * du) <= eu && std::fabs(v + t * dv) <= ev;
}

// The box is centred on the origin and the segment runs from start to start + direction. A start
// inside or on the box is itself the hit.
bool LocationThing::SegmentHitsBox(const Vector3d<double>& start, const Vector3d<double>& direction,
                                   const Vector3d<double>& halfExtents, Vector3d<double>* hitPoint) {
    ASSERT(hitPoint != NULL);
    const double p[3] = {start.x, start.y, start.z};
    const double d[3] = {direction.x, direction.y, direction.z};
    const double x[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    if (std::fabs(p[0]) <= x[0] && std::fabs(p[1]) <= x[1] && std::fabs(p[2]) <= x[2]) {
        *hitPoint = start;
        return true;
    }
    // On each axis only the face turned towards the incoming segment can be the entry, so the
    // first one crossed within its bounds gives the hit point.
    for (int axis = 0; axis < 3; ++axis) {
        // c and k are the numerator and denominator of t, signed so that both are at most 0 for a
        // crossing. With p -5, d 10 and half extent 2, c is -3 and k is -10, so t is 0.3 and the
        // crossing lies at -2.
        const double c = d[axis] > 0 ? x[axis] + p[axis] : x[axis] - p[axis];
        const double k = d[axis] > 0 ? -d[axis] : d[axis];
        // c above 0 means the start is already past this face; k above c means the segment ends
        // before it.
        if (!(c <= 0 && k <= c)) continue;
        // A start on the face's plane with no movement along the axis gives 0 / 0. The NaN fails
        // both comparisons in WithinFace, and the next axis is tried.
        const double t = c / k;
        const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
        if (WithinFace(p[u], p[v], d[u], d[v], x[u], x[v], t)) {
            *hitPoint = start + direction * t;
            return true;
        }
    }
    return false;
}

namespace {

// The walk of both hit-list queries: each object of the list found in the
// current universe and accepted by hits gets an entry at the distance it gives.
template <class Hits>
bool CollectRayHits(NearbyList* objects, NearbyList** hitObjects, Hits hits, const char* beforeText,
                    const char* endText) {
    ASSERT(hitObjects != NULL);
    ASSERT(objects != NULL);
    NearbyList* list = nullptr;
    for (uint16_t i = objects->GetFirst(); i != 0; i = objects->GetNext(i)) {
        LocationThing* obj = nullptr;
        double distance = 0;
        // The distances of the input list play no part; an id that does not resolve is skipped.
        if (!TheCurrentUniverse().GetTypedPointer(objects->GetItem(i).id, &obj) || !hits(obj, &distance)) continue;
        // Created at the first hit, so the caller gets NULL when nothing was hit. Otherwise the
        // caller receives the new table and has to delete it.
        if (!list) list = new NearbyList(INITIAL_LIST_SIZE);
        InsertByDistance(list, NearbyInfo(obj->GetId(), distance), beforeText, endText);
    }
    *hitObjects = list;
    return list != nullptr;
}

} // namespace

// The coarse query: it tests extent boxes only, and its entries hold squared distances from the
// segment's start to the box.
bool LocationThing::FindRayHitsByExtent(NearbyList* objects, const Vector3d<double>& start,
                                        const Vector3d<double>& end, NearbyList** hitObjects) {
    return CollectRayHits(
        objects, hitObjects,
        [&](LocationThing* obj, double* hitDistanceSquared) {
            return RayHitsExtentBox(obj, start, end, hitDistanceSquared);
        },
        "hits->AddBefore(curIndex,NearbyInfo(obj->GetId(), hitDistanceSquared))",
        "hits->AddToEnd(NearbyInfo(obj->GetId(), hitDistanceSquared))");
}

bool LocationThing::FindRayHits(NearbyList* objects, const Vector3d<double>& start, const Vector3d<double>& end,
                                NearbyList** hitObjects) {
    // IntersectRay needs somewhere to put the normal; this query does not pass it on.
    static Vector3d<double> hitNormal;
    return CollectRayHits(
        objects, hitObjects,
        [&](LocationThing* obj, double* minHitDistance) {
            double boxDistance = 0;
            *minHitDistance = DBL_MAX;
            // The order matters: IntersectRay asserts a physical thing, and the box test spares
            // the model tests for a segment that misses the box. The box distance is dropped; the
            // entry gets the model's squared distance.
            return obj->IsPhysical() && RayHitsExtentBox(obj, start, end, &boxDistance) &&
                   IntersectRay(obj, start, end, minHitDistance, &hitNormal);
        },
        "hits->AddBefore(curIndex,NearbyInfo(obj->GetId(), minHitDistance))",
        "hits->AddToEnd(NearbyInfo(obj->GetId(), minHitDistance))");
}
