#pragma once
// The located thing that has a body: a scale, damage points spread over the
// damage sections of its collision model, a definition with mass and
// inertia, a chain of attached components, the three records an AI
// controller reports for it, and the frame records the renderer reads. Every
// solid thing of the world derives from it.
#include <cstdint>
#include <utility>
#include <vector>

#include "ai/ControllerData.h"
#include "sim/WeaponControls.h"
#include "objects/UpdateObject.h"
#include "world/JetState.h"
#include "world/LocationThing.h"

class BayWatcher;
class CollisionInfo;
class MoveableThing;
class PhysicalDefinition;
struct FallApartRule;
class PhysicalInitialState;
class WeaponInfo;

// The section types a collision model can mark its triangles with.
constexpr int NUMBER_OF_DAMAGEABLE_SECTION_TYPES = 122;

// The render-component types of the frame records (the fire's, 2, stands
// with the fire).
constexpr int32_t PHYSICAL_RENDERCOMPONENT_TYPE = 0;
constexpr int32_t FALLAPART_RENDERCOMPONENT_TYPE = 1;

// The frame record the renderer reads for a thing and for each of its
// components (little-endian; offsets in bytes). The fall-apart chunk and the
// fire write the long form, with the type's extra word.
struct RenderComponentData {
    static constexpr unsigned OFFSET_OBJECT_NUMBER = 0;
    static constexpr unsigned OFFSET_TRANSFORM = 8;          // 12 doubles (rows), then the rotation count
    static constexpr unsigned OFFSET_ROTATION_COUNT = 104;
    static constexpr unsigned OFFSET_EXACT_TYPE = 112;
    static constexpr unsigned OFFSET_ZERO = 116;
    static constexpr unsigned OFFSET_HAS_COMPONENTS = 117;
    static constexpr unsigned OFFSET_SPEED = 120;            // float
    static constexpr unsigned OFFSET_ROTATION_RATES = 128;
    static constexpr unsigned OFFSET_LINKED_REGION = 152;
    static constexpr unsigned OFFSET_JET_BEHAVIOUR = 156;    // two words
    static constexpr unsigned OFFSET_LINEAR_VELOCITY = 168;
    static constexpr unsigned OFFSET_LINEAR_ACCELERATION = 192;
    static constexpr unsigned OFFSET_ANGULAR_VELOCITY = 216;
    static constexpr unsigned OFFSET_ANGULAR_ACCELERATION = 240;
    static constexpr unsigned OFFSET_RADIUS = 264;
    static constexpr unsigned OFFSET_TRANSIT = 272;          // double
    static constexpr unsigned OFFSET_FLAG_4 = 280;
    static constexpr unsigned OFFSET_PHYSICAL_TAG = 284;
    static constexpr unsigned OFFSET_STATE_BITS = 288;
    static constexpr unsigned OFFSET_EXTRA_DATA = 292;
    static constexpr unsigned OFFSET_IS_SIGNAL_SOURCE = 296;
    static constexpr unsigned OFFSET_SIGNAL_DATA = 298;
    static constexpr unsigned OFFSET_TYPE = 364;
    static constexpr unsigned OFFSET_EXTRA_WORD = 368;
    static constexpr unsigned SIZE = 368;
    static constexpr unsigned LONG_SIZE = 376;
    // State bits at OFFSET_STATE_BITS.
    static constexpr uint32_t STATE_FLAG_5 = 0x1;
    static constexpr uint32_t STATE_SELECTED = 0x2;
    static constexpr uint32_t STATE_FLAG_7 = 0x4;
    static constexpr uint32_t STATE_FLAG_10 = 0x80;
};

// What a thing that breaks apart hands the maker of its container: the
// container's id (drawn before the blow-apart was sent, so every universe
// uses the same), the broken type and the rule its chunks follow, where the
// chunks sit, and how the container moves.
struct ContainerSetup {
    static constexpr int CONTAINER_EXACT_TYPE = 135;
    static constexpr int MAX_CHUNKS = 10;

    ObjId id;
    int exactType = CONTAINER_EXACT_TYPE;
    int brokenExactType = -1;
    int rule = -1;
    int numChunks = 0;
    Vector3d<double> chunkOffsets[MAX_CHUNKS];
    QevDoubleMatrix transform;
    int spaceRegionId = 0;
    double scale = 1.0;
    Vector3d<double> linearVelocity{0, 0, 0};
    Vector3d<double> angularVelocity{0, 0, 0};
};

// The ids a blow-apart gives its containers, one per broken thing, in the
// order the walk of the component tree reaches them.
class ContainerIds {
public:
    ContainerIds() = default;
    explicit ContainerIds(std::vector<ObjId> ids) : ids(std::move(ids)) {}
    bool Empty() const { return next >= ids.size(); }
    ObjId Take() { return Empty() ? nullId : ids[next++]; }
    const std::vector<ObjId>& All() const { return ids; }

private:
    std::vector<ObjId> ids;
    size_t next = 0;
};

// The 8-byte item that starts a thing's part of the frame: its id and race.
struct ObjectHeader {
    uint32_t id;
    int32_t raceType;
};
static_assert(sizeof(ObjectHeader) == 8);

class PhysicalThing : public LocationThing, public WeaponControls {
public:
    explicit PhysicalThing(int classType);
    PhysicalThing(int classType, const PhysicalInitialState* state);
    PhysicalThing(const PhysicalThing& other);
    explicit PhysicalThing(DataBuffer* buffer);

    // ---- Overrides of the located slots. ----
    ~PhysicalThing() override;
    void Write(DataBuffer* buffer) const override = 0;
    void GetInitialState(InitialState* state) const override;
    void Sample() override;
    void ReceiveGameEvent(GameEvent* event, const ObjId& senderId) override;
    void ReceiveDirective(Directive* directive) override;
    void ReceiveReport(Report* report) override;
    void Update() override;
    void ForgetInverseTransforms() override;
    double GetScale() const override { return scale; }
    uint32_t GetPhysicalTag() const override { return physicalTag; }
    ObjId GetCurrentTargetId() const override { return targetingData.currentTarget; }
    bool GetCurrentTargetObject(LocationThing** target) override;
    double GetCurrentTargetRange() const override { return targetingData.currentTargetRange; }
    Vector3d<double> GetPointVelocity(const Vector3d<double>& point) override;
    void Destroy() override;
    ObjId GetRootObjectId() const override;
    bool FindComponent(const ObjId& id, LocationThing** objPtr) override;
    void SetComponentParents() override;
    bool TestSegment(LocationThing* other, CollisionInfo& record) override;
    bool RemoveComponent(const ObjId& id) override;
    void SetSpaceRegionId(int id) override;
    void SetDockData(const ControllerDockData* data) override { dockData = *data; }
    void SetNavigationData(const ControllerNavigationData* data) override { navigationData = *data; }
    void SetTargetingData(const ControllerTargetingData* data) override { targetingData = *data; }
    void SetTargetId(const ObjId& id) override { targetId = id; }
    void ApplyDefinition() override;
    void WriteUpdate(DataBuffer* buffer) override;
    void CheckCollision(LocationThing* other, CollisionInfo& record) override;
    void HandleCollision(CollisionInfo& record) override;
    void PropagateTag(unsigned char* tags) override;

    // ---- Slots the physical things add. ----
    virtual double GetSpeed() { return 0.0; }
    virtual JetState GetJetBehaviour() const { return JetState(0, 0); }
    virtual int32_t GetLinkedRegion() const { return 0; }
    virtual PhysicalThing* GetParent() const { return nullptr; }
    virtual Vector3d<double> GetRotationRates() const;
    virtual BayWatcher* GetBayWatcher() const { return nullptr; }
    virtual MoveableThing* GetNextComponent() const { return nullptr; }
    virtual bool DestroyComponent(const ObjId& id);
    virtual unsigned AddAccelerationImpulse(uint8_t /*cycles*/, const Vector3d<double>& /*linear*/,
                                            const Vector3d<double>& /*angular*/) {
        return 0;
    }
    virtual void SetPhysicalTag(uint32_t tag) { physicalTag = tag; }
    virtual void SetScale(double newScale);
    // Frame output: the thing's render record (and its components').
    virtual void WriteState(DataBuffer* buffer);
    virtual unsigned char* WriteExtraData(DataBuffer* buffer);
    virtual void UpdateRenderData(unsigned char* record);
    // Writes a render-component type and reserves its record of `size`
    // bytes, zeroed but for the type; answers the record.
    static unsigned char* WriteRenderRecord(DataBuffer* buffer, int32_t type, unsigned size);
    // The damage model: a hit on a section type costs that section the whole
    // damage and the thing its factor of it; a type the thing lacks costs the
    // thing the whole damage.
    virtual void ApplyHit(const ObjId& attackerId, float damage, unsigned char playerNumber, int sectionType);
    virtual double GetDamageSectionFactor(int sectionType) const;
    virtual void TraceHit(int sectionType, double pointsLeft);
    // The response of the thing that was hit: the record's impulse for the
    // current side becomes a velocity change, an angular velocity change and
    // a hit, sent as an action for the next cycle.
    virtual void TestCollision(unsigned char playerNumber, const ObjId& attackerId, int hitSound,
                               CollisionInfo& record);
    // Breaks the thing (and each of its components with chunks) into a
    // container of its fall-apart chunks, each under the next of the ids.
    virtual void BlowApart(int damagedChunk, ContainerIds& ids);
    // The rule a freshly broken thing starts with, -1 when no single one applies.
    virtual int ChooseChunkSet(int damagedChunk);

    // The number of containers a blow-apart of this thing makes: one for it
    // and for each component whose type has chunks.
    int CountBlowApartContainers() const;
    // The ids a blow-apart of this thing hands out: one per container, and
    // for each container the ids its first break under its rule takes.
    virtual int CountBlowApartIds(int damagedChunk);

    // Who makes the containers and who picks the rule: the container and the
    // rule base are built elsewhere. Without a maker nothing is made. The
    // maker breaks the fresh container at once, with the ids that follow.
    using ContainerMaker = void (*)(const ContainerSetup& setup, ContainerIds& ids);
    using ChunkSetChooser = int (*)(const std::vector<FallApartRule>& rules, unsigned numChunks, int damagedChunk);
    static ContainerMaker SetContainerMaker(ContainerMaker maker);
    static ChunkSetChooser SetChunkSetChooser(ChunkSetChooser chooser);

    // One damage section: the points it has left and its type; 16 bytes in
    // the stored form.
    struct DamageSectionRecord {
        double value = 1.0;
        int32_t sectionType = 0;
    };

    // Attaches a component at the end of the chain (or deletes it while the
    // thing discards its components).
    void AddComponent(MoveableThing* component);
    // The index of the section with the fewest points; -1 without sections.
    int GetWeakestDamageSection() const;
    const std::vector<DamageSectionRecord>& GetDamageSections() const { return damageSections; }
    double GetDamagePoints() const { return damagePoints; }
    void SetDamagePoints(double points) { damagePoints = points; }
    float GetTransitValue() const { return transitValue; }
    void SetTransitValue(double value) { transitValue = float(value); }
    // The transit value is the scale change per cycle the renderer
    // extrapolates; the vortex journey sets it by this name.
    void SetScaleRate(double rate) { SetTransitValue(rate); }
    // Puts an update object at the head of the pending list, which owns it;
    // Update applies it each cycle until it is done.
    void PushPendingRecord(UpdateObject* object) { pendingUpdates.Push(object); }
    const PendingUpdates& GetPendingUpdates() const { return pendingUpdates; }
    bool DiscardsComponents() const { return physicalFlag != 0; }
    const ObjId& GetReportedId() const { return reportedId; }
    void SetReportedId(const ObjId& id) { reportedId = id; }
    const PhysicalDefinition* GetPhysicalDefinition() const;
    // The display name of a section type (string table 2), "" when unknown.
    static const char* SectionTypeName(int sectionType);

    // The weapon set, made from the definition's weapon mounts when it has
    // weapons; null otherwise. Trigger and selection commands and the charge
    // levels do nothing (answer 0) without one.
    WeaponInfo* GetWeaponInfo() const { return weapons; }
    void SetPrimaryFiring(bool firing) override;
    void SetSecondaryFiring(bool firing) override;
    void NextPrimaryWeapon() override;
    void PreviousPrimaryWeapon() override;
    void NextSecondaryWeapon() override;
    void PreviousSecondaryWeapon() override;
    double GetPrimaryCharge() const;
    double GetSecondaryCharge() const;

    MoveableThing* GetFirstComponent() const { return firstComponent; }
    void SetFirstComponent(MoveableThing* component) { firstComponent = component; }
    // The root of the component tree this thing belongs to.
    PhysicalThing* GetRootObject();
    const PhysicalThing* GetRootObject() const;
    void CheckComponentParents();
    const ObjId& GetTargetId() const { return targetId; }

private:
    double scale;
    MoveableThing* firstComponent;
    double damagePoints;
    float transitValue;
    uint32_t physicalTag;
    uint8_t physicalFlag; // discard components
    std::vector<DamageSectionRecord> damageSections;
    ControllerDockData dockData;
    ControllerNavigationData navigationData;
    ControllerTargetingData targetingData;
    ObjId targetId;
    ObjId reportedId;
    WeaponInfo* weapons = nullptr;
    PendingUpdates pendingUpdates;

    static ContainerMaker containerMaker;
    static ChunkSetChooser chunkSetChooser;
};
