#pragma once
// The located thing that has a scale, components, a controller with its
// embedded AI records and a current target; the base of every moveable
// thing.
//
// Stand-in for the physical things' issue: the header members (the
// prototype constructor and the one-line operations) and the least of the
// rest that the located and moveable things need: construction, copy and
// stored form of the scale, tag and target, the component tree and the
// operations that walk it. Damage, weapons, the collision response and the
// frame records come with the full class.
#include <cstdint>

#include "ai/ControllerData.h"
#include "world/JetState.h"
#include "world/LocationThing.h"

class BayWatcher;
class MoveableThing;
class PhysicalInitialState;

class PhysicalThing : public LocationThing {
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
    uint32_t physicalTag;
    uint8_t physicalFlag;
    ControllerDockData dockData;
    ControllerNavigationData navigationData;
    ControllerTargetingData targetingData;
    ObjId targetId;
};
