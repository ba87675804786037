#pragma once
// Things with a place in space: a space region, a transform (object to world)
// with a per-cycle cache of its inverse, a race, location flags, the two
// extent nodes through which the region keeps its things sorted along X, the
// bookkeeping of the region's sweep and of the nearby queries, and the chain
// of controllers that drive the thing. The defaults of the located virtual
// operations live here; the physical and moveable things override most.
#include <cstdint>
#include <vector>

#include "foundation/BitFlags.h"
#include "foundation/QevDoubleMatrix.h"
#include "foundation/Vector3d.h"
#include "world/AbstractThing.h"
#include "world/CollisionType.h"
#include "world/ExtentNode.h"
#include "world/NearbyInfo.h"

class CollisionInfo;
class CollisionModel;
class LocationDefinition;
class LocationInitialState;
class PhysicalController;
struct ControllerDockData;
struct ControllerNavigationData;
struct ControllerTargetingData;

constexpr int INVALID_RACE_TYPE = -1;
constexpr int NUMBER_OF_SPACE_REGIONS = 172;
// Proximity levels run from 0 (another thing within 500 units) to 5.
constexpr unsigned MAX_PROXIMITY_LEVEL = 5;

// Location flag bits.
enum LocationFlag {
    LOCATION_ALIVE = 0,
    LOCATION_FLAG_1 = 1,
    LOCATION_FLAG_2 = 2,
    LOCATION_CHANGED = 3,
    LOCATION_FLAG_4 = 4,
    LOCATION_TARGETED = 5,
    LOCATION_SELECTED = 6,
    LOCATION_FLAG_7 = 7,
    LOCATION_SELECTABLE = 8,
    LOCATION_SHOWS_TARGET_MARK = 9,
    LOCATION_FLAG_10 = 10,
    LOCATION_FLAG_11 = 11,
    LOCATION_FLAG_12 = 12,
    LOCATION_INVERSE_VALID = 13,
    LOCATION_FLAG_14 = 14,
    NUMBER_OF_LOCATION_FLAGS = 15
};

class LocationThing : public AbstractThing {
public:
    // The collision tests of the 9 x 9 table and the pre-tests.
    using CollisionTest = bool (*)(LocationThing* first, LocationThing* second, CollisionInfo& record);
    using PreTest = bool (*)(LocationThing* first, LocationThing* second);

    explicit LocationThing(int classType);
    LocationThing(int classType, const LocationInitialState* state);
    LocationThing(const LocationThing& other);
    explicit LocationThing(DataBuffer* buffer);

    // ---- The virtual operations, in slot order. ----
    ~LocationThing() override;
    // Writes the located part; every concrete class writes its own after it.
    void Write(DataBuffer* buffer) const override = 0;
    void GetInitialState(InitialState* state) const override;
    void ReceiveGameEvent(GameEvent* event, const ObjId& senderId) override;
    void AddController(BaseController* controller) override;
    void DeleteController() override;
    bool RemoveController(BaseController* controller) override;
    void ApplyDefinition() override;
    void Update() override;
    void ResolvePointers() override;
    int GetFaction() const override { return raceType; }

    virtual const Vector3d<double>& GetPosition();
    virtual QevDoubleMatrix& GetTransform();
    virtual QevDoubleMatrix& GetInverseTransform();
    // Drops the inverse that requests since the last motion pass fixed
    // (its components' too), before the next motion pass.
    virtual void ForgetInverseTransforms() { locationFlags.Clear(LOCATION_INVERSE_VALID); }
    virtual QevDoubleMatrix& GetFrameTransform();
    virtual void WriteUpdate(DataBuffer* buffer) = 0;
    virtual double GetScale() const = 0;
    virtual uint32_t GetPhysicalTag() const { return 0; }
    virtual void PropagateTag(unsigned char* /*tags*/) {}
    virtual void* GetExtraData() { return nullptr; }
    virtual Vector3d<double> GetExtents() const;
    virtual ObjId GetCurrentTargetId() const { return nullId; }
    virtual bool GetCurrentTargetObject(LocationThing** /*target*/) { return false; }
    virtual double GetCurrentTargetRange() const { return 0.0; }
    virtual Vector3d<double> GetDisplacement();
    virtual Vector3d<double> GetPositionAfter(double seconds);
    virtual const Vector3d<double>& GetLinearVelocity();
    virtual const Vector3d<double>& GetAngularVelocity();
    virtual const Vector3d<double>& GetLinearAcceleration();
    virtual const Vector3d<double>& GetAngularAcceleration();
    virtual Vector3d<double> GetPointVelocity(const Vector3d<double>& point);
    virtual double GetRadius() const;
    virtual void Destroy();
    virtual void Kill(int /*how*/) { Destroy(); }
    virtual void SetLocationFlag1() { locationFlags.Set(LOCATION_FLAG_1); }
    virtual void ClearLocationFlag1() { locationFlags.Clear(LOCATION_FLAG_1); }
    virtual ObjId GetRootObjectId() const { return GetId(); }
    virtual bool FindComponent(const ObjId& id, LocationThing** objPtr);
    virtual PhysicalController* GetPhysicalController() const;
    virtual void SetLinearVelocity(const Vector3d<double>& v);
    virtual void SetAngularVelocity(const Vector3d<double>& v);
    virtual void SetLinearAcceleration(const Vector3d<double>& a);
    virtual void SetAngularAcceleration(const Vector3d<double>& a);
    virtual void SetComponentParents() {}
    virtual void CheckCollision(LocationThing* /*other*/, CollisionInfo& /*record*/) {}
    virtual void HandleCollision(CollisionInfo& /*record*/) {}
    virtual bool CanCollideWith(LocationThing* /*other*/) { return true; }
    virtual bool TestSegment(LocationThing* other, CollisionInfo& record);
    virtual void SetOrientation(double x, double y, double z);
    virtual void ResetToPosition(const Vector3d<double>& position);
    virtual void Move() {}
    virtual void SetPosition(const Vector3d<double>& position);
    virtual void SetTransform(const Vector3d<double>& position);
    virtual bool RemoveComponent(const ObjId& /*id*/) { return false; }
    virtual void SetSpaceRegionId(int id) { spaceRegionId = id; }
    virtual void InsertBefore(LocationThing* other);
    // Fills the 32 signal strengths of a signal source.
    virtual bool IsSignalSource(int* /*strengths*/) { return false; }
    virtual void SetSignalStrength(int /*band*/, int /*strength*/) {}
    virtual void SetDockData(const ControllerDockData* /*data*/) {}
    virtual void SetNavigationData(const ControllerNavigationData* /*data*/) {}
    virtual void SetTargetingData(const ControllerTargetingData* /*data*/) {}
    virtual void SetTargetId(const ObjId& /*id*/) {}
    virtual int GetPieceIndex() const { return -1; }

    // ---- Place and transforms. ----
    QevDoubleMatrix& TransformMatrix() { return transform; }
    const QevDoubleMatrix& TransformMatrix() const { return transform; }
    int GetSpaceRegionId() const { return spaceRegionId; }
    int GetRaceType() const { return raceType; }
    void TransformToWorld(Vector3d<double>& point) { point *= GetTransform(); }
    void TransformToLocal(Vector3d<double>& point) { point *= GetInverseTransform(); }
    void TransformByOrientation(Vector3d<double>& direction) { direction.RotateBy(GetTransform()); }
    void TransformByInverseOrientation(Vector3d<double>& direction) { direction.RotateBy(GetInverseTransform()); }
    // The three angles, in degrees, of a direction in a thing's own frame; the
    // thing's state plays no part.
    static Qev3dAngle DirectionToAngles(const Vector3d<double>& direction) {
        return QevDoubleMatrix::DirectionToAngles(direction);
    }
    // The angles of a world point as seen from this thing (in its own frame).
    Qev3dAngle AnglesTo(Vector3d<double> point) {
        TransformToLocal(point);
        return DirectionToAngles(point);
    }
    Vector3d<double> GetNextPosition() { return GetPosition() + GetDisplacement(); }
    // The other parts of the program call it by this name.
    void PlaceAt(const Vector3d<double>& position) { ResetToPosition(position); }

    // ---- The definition. ----
    const LocationDefinition* GetLocationDefinition() const;
    int GetCollisionType() const override;
    double GetScaledSize() const;
    double GetScaledRadius() const;
    bool IsPhysical() const;
    bool IsShip() const;
    bool IsDamageable() const;
    bool HasOneSidedCollision() const;
    bool GetDefinitionFlag82() const { return IsDamageable(); }
    bool GetDefinitionFlag83() const { return HasOneSidedCollision(); }
    bool UsesFallApartModel() const;
    CollisionModel* GetCollisionModel() const;

    // ---- Extents and the sorted node list. ----
    void SetExtents(const Vector3d<double>& left, const Vector3d<double>& right);
    void SetExtentsFrom(const Vector3d<double>& left, const Vector3d<double>& right) { SetExtents(left, right); }
    void SetExtentsFromBox(const double& x0, const double& y0, const double& z0, const double& x1, const double& y1,
                           const double& z1);
    void FindObjectsInVolume(const double& x0, const double& y0, const double& z0, const double& x1,
                             const double& y1, const double& z1) {
        SetExtentsFromBox(x0, y0, z0, x1, y1, z1);
    }
    const Vector3d<double>& GetLeftExtent() const { return edgeNodes[LEFT_NODE].GetPosition(); }
    const Vector3d<double>& GetRightExtent() const { return edgeNodes[RIGHT_NODE].GetPosition(); }
    ExtentNode* GetNode(int type) { return &edgeNodes[type]; }
    const ExtentNode* GetNode(int type) const { return &edgeNodes[type]; }
    LocationThing* GetNextNodeObject(int type) const { return edgeNodes[type].GetNextObject(); }
    LocationThing* GetPreviousNodeObject(int type) const { return edgeNodes[type].GetPreviousObject(); }
    ExtentNode* GetNextNode(int type) const;
    ExtentNode* GetPreviousNode(int type) const;
    void InsertAfter(LocationThing* other) { InsertBefore(other); }
    // Joins the node's neighbours to each other.
    void UnlinkNode(int type);
    void UnlinkNodes() {
        UnlinkNode(LEFT_NODE);
        UnlinkNode(RIGHT_NODE);
    }
    LocationThing* GetXAxisNext() const { return xAxisNext; }
    void SetXAxisNext(LocationThing* thing) { xAxisNext = thing; }

    // ---- Region membership. ----
    const ObjId& GetPreviousId() const { return previous; }
    const ObjId& GetNextId() const { return next; }
    void SetPreviousId(const ObjId& id) { previous = id; }
    void SetNextId(const ObjId& id) { next = id; }
    void MoveToSpaceRegion(int newRegion, LocationThing* nearbyObject);
    void UpdateRegionSound(int newRegion, LocationThing* nearbyObject) { MoveToSpaceRegion(newRegion, nearbyObject); }

    // ---- Controllers. ----
    bool IsHumanControlled() const;

    // ---- Flags and life. ----
    bool IsAlive() const { return locationFlags.IsSet(LOCATION_ALIVE); }
    void ClearAlive() { locationFlags.Clear(LOCATION_ALIVE); }
    void SetChanged() { locationFlags.Set(LOCATION_CHANGED); }
    bool IsChanged() const { return locationFlags.IsSet(LOCATION_CHANGED); }
    bool TestFlag(int flag) const { return locationFlags.IsSet(flag); }
    bool TestFlag1() const { return locationFlags.IsSet(LOCATION_FLAG_1); }
    bool TestFlag2() const { return locationFlags.IsSet(LOCATION_FLAG_2); }
    // The killed mark: a thing that carries it is not killed again.
    void SetFlag2() { locationFlags.Set(LOCATION_FLAG_2); }
    bool TestFlag4() const { return locationFlags.IsSet(LOCATION_FLAG_4); }
    void SetFlag4() { locationFlags.Set(LOCATION_FLAG_4); }
    bool TestFlag11() const { return locationFlags.IsSet(LOCATION_FLAG_11); }
    void SetFlag11() { locationFlags.Set(LOCATION_FLAG_11); }
    void ClearFlag11() { locationFlags.Clear(LOCATION_FLAG_11); }
    bool TestFlag14() const { return locationFlags.IsSet(LOCATION_FLAG_14); }
    void ClearFlag14() { locationFlags.Clear(LOCATION_FLAG_14); }
    void SetSelectable() { locationFlags.Set(LOCATION_SELECTABLE); }
    void ClearSelectable() { locationFlags.Clear(LOCATION_SELECTABLE); }
    void SetShowsTargetMark() { locationFlags.Set(LOCATION_SHOWS_TARGET_MARK); }
    void ClearShowsTargetMark() { locationFlags.Clear(LOCATION_SHOWS_TARGET_MARK); }
    // The player's selection and target marks; a thing that cannot be
    // selected, or shows no target marks, ignores them.
    bool IsSelectable() const { return locationFlags.IsSet(LOCATION_SELECTABLE); }
    bool IsSelected() const { return locationFlags.IsSet(LOCATION_SELECTED); }
    void MarkSelected() {
        if (IsSelectable()) locationFlags.Set(LOCATION_SELECTED);
    }
    void UnmarkSelected() { locationFlags.Clear(LOCATION_SELECTED); }
    bool ShowsTargetMark() const { return locationFlags.IsSet(LOCATION_SHOWS_TARGET_MARK); }
    bool IsTargeted() const { return locationFlags.IsSet(LOCATION_TARGETED); }
    void MarkTargeted() {
        if (ShowsTargetMark()) locationFlags.Set(LOCATION_TARGETED);
    }
    void UnmarkTargeted() { locationFlags.Clear(LOCATION_TARGETED); }
    bool IsInverseCacheValid() const { return locationFlags.IsSet(LOCATION_INVERSE_VALID); }

    // ---- The region's per-cycle passes over its things. ----
    unsigned GetProximityLevel() const { return proximityLevel; }
    void SetProximityLevel(unsigned level) { proximityLevel = level; }
    void UpdateProximityLevel(int gameCycle);
    void UpdateProximityClass(int gameCycle) { UpdateProximityLevel(gameCycle); }
    // The maximum-norm distance from this thing's position to the nearest
    // other thing's extent box of its region; the largest double when alone.
    double NearestObjectDistance();
    void TestCollisions();
    bool OverlapsYZ(const LocationThing* other) const;
    double GetSampleStep(LocationThing* other);
    // The region's sweep: its open-list index as query mark, then 0; the
    // enclosing list and the nearby cache emptied; enclosing things appended.
    uint32_t GetQueryMark() const { return queryMark; }
    void SetQueryMark(uint32_t mark) { queryMark = mark; }
    void ClearEnclosing() { enclosing.clear(); }
    void ClearNearbyCache();
    void AppendEnclosing(const ObjId& id);
    void AddEnclosingObject(const ObjId& id) { AppendEnclosing(id); }
    const std::vector<ObjId>& GetEnclosing() const { return enclosing; }
    // What the last sweep and the queries since left for the queries to
    // come (the enclosing things, the last answer and its distance), saved
    // with the game: a restored region that answered afresh from the things'
    // places at the restore would answer otherwise than the saved game's,
    // which swept them up to 15 cycles before. Reading replaces it; a count
    // the buffer cannot hold throws DataBufferError.
    bool HasSweepState() const;
    void WriteSweepState(DataBuffer* buffer) const;
    void ReadSweepState(DataBuffer* buffer);

    // ---- Nearby queries. ----
    unsigned FindNearbyObjects(double distance, NearbyList** list);
    bool AddNearbyInfo(const NearbyInfo& info);
    double DistanceToExtent(const Vector3d<double>& point) const;
    void EnsureRegionSwept();
    double GetNearbyCacheDistance() const { return nearbyCacheDistance; }
    static uint32_t GetQueryStamp() { return queryStamp; }
    static void SetQueryStamp(uint32_t stamp) { queryStamp = stamp; }

    // ---- Segment tests. ----
    static bool IntersectRay(LocationThing* obj, const Vector3d<double>& start, const Vector3d<double>& end,
                             double* hitDistSquared, Vector3d<double>* hitNormal);
    static void SegmentHitsComponents(LocationThing* obj, const Vector3d<double>& start, const Vector3d<double>& end,
                                      Vector3d<double>* hitNormal, double* hitDistSquared, LocationThing** hitObject);
    static bool RayHitsExtentBox(LocationThing* obj, const Vector3d<double>& start, const Vector3d<double>& end,
                                 double* hitDistSquared);
    static bool SegmentHitsBox(const Vector3d<double>& start, const Vector3d<double>& direction,
                               const Vector3d<double>& halfExtents, Vector3d<double>* hitPoint);
    static bool WithinFace(double u, double v, double du, double dv, double eu, double ev, double t);
    static bool FindRayHitsByExtent(NearbyList* objects, const Vector3d<double>& start, const Vector3d<double>& end,
                                    NearbyList** hitObjects);
    static bool FindRayHits(NearbyList* objects, const Vector3d<double>& start, const Vector3d<double>& end,
                            NearbyList** hitObjects);

    // ---- Collision tests. ----
    static bool ExtentBoxTest(LocationThing* first, LocationThing* second);
    static bool DispatchCollisionTest(LocationThing* first, LocationThing* second, CollisionInfo& record);
    bool SphereSweepContact(LocationThing* otherObject, double unused, Vector3d<double>* out,
                            Vector3d<double>* collisionPointOnSphere);
    static bool TestVectorVersusModel(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static bool TestVectorVersusPolygon(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static bool TestBeamVersusModel(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static bool TestPolygonVersusPolygon(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static bool TestBoxVersusBox(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static bool TestBoxVersusPolygon(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static bool TestSphere(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static bool TestExtentOverlap(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static bool TestNever(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static bool MirrorVectorVersusModel(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static bool MirrorVectorVersusPolygon(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static bool MirrorBeamVersusModel(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static bool MirrorSphere(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static bool MirrorBoxVersusPolygon(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static bool MirrorExtentOverlap(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static bool MirrorPolygonVersusPolygon(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static bool MirrorBoxVersusBox(LocationThing* a, LocationThing* b, CollisionInfo& record);
    static void SegmentHitsModelTree(LocationThing* a, LocationThing* b, CollisionInfo& record, double* bound,
                                     LocationThing** hit);
    // The pre-tests, also known by the names the region's pass uses.
    static bool ExtentBoxesOverlap(LocationThing* a, LocationThing* b);
    static bool SegmentMeetsExtentBox(LocationThing* a, LocationThing* b);
    static bool PreTestPass(LocationThing* a, LocationThing* b);
    static bool BoxOverlapPretest(LocationThing* a, LocationThing* b) { return ExtentBoxesOverlap(a, b); }
    static bool PathPretest(LocationThing* a, LocationThing* b) { return SegmentMeetsExtentBox(a, b); }
    static bool AlwaysPretest(LocationThing* a, LocationThing* b) { return PreTestPass(a, b); }

    static const CollisionTest collisionTestTable[NUMBER_OF_COLLISION_TYPES][NUMBER_OF_COLLISION_TYPES];
    static const PreTest CollisionPrefilter[NUMBER_OF_COLLISION_TYPES];
    // True while a mirrored entry runs its test with the objects exchanged.
    static bool swapFlag;
    // The fraction of this cycle's displacement at which the box tests place
    // the objects.
    static double curSubSampleDivision;
    // The record the segment tests fill before copying it to the caller's.
    static CollisionInfo& ScratchRecord();

private:
    void ResolveLink(NodeLink& link, const char* text);
    // Marks the thing with the current query stamp; false when it was marked.
    bool MarkVisited() {
        if (queryMark == queryStamp) return false;
        queryMark = queryStamp;
        return true;
    }

    int32_t raceType;
    BitFlags locationFlags;
    ExtentNode edgeNodes[2];
    ObjId previous;
    ObjId next;
    int32_t spaceRegionId;
    QevDoubleMatrix transform;
    QevDoubleMatrix inverseTransform;
    uint32_t proximityLevel;
    // The stamp of the last walk that visited this thing: as wide as the
    // stamp itself, so that the two stay in step however many walks run.
    uint32_t queryMark = 0;
    std::vector<ObjId> enclosing;
    LocationThing* xAxisNext = nullptr;
    double nearbyCacheDistance = 0.0;
    NearbyList* nearbyObjects = nullptr;

    static uint32_t queryStamp;
};

// A node of a region's list named by its owner and its type: the form in
// which the walks step from node to node.
struct NodeRef {
    LocationThing* owner;
    int type;

    ExtentNode* Node() const { return owner->GetNode(type); }
    bool HasNext() const { return Node()->GetNextObject() != nullptr; }
    bool HasPrevious() const { return Node()->GetPreviousObject() != nullptr; }
    NodeRef Next() const { return {Node()->GetNextObject(), Node()->GetNextNodeType()}; }
    NodeRef Previous() const { return {Node()->GetPreviousObject(), Node()->GetPreviousNodeType()}; }
    double X() const { return Node()->GetPosition().x; }
};
