#pragma once
// A launch dummy: the component a bay makes to carry a leaving ship out.
// While the ship sits in the bay the dummy keeps the ship's transform and
// motion equal to its own and is drawn as that ship; once released it
// accelerates out along its own z axis and, after its hold time, gives the
// ship its motion, puts it into the carrier's region at full throttle and has
// itself removed from the bay.
#include <cstdint>

#include "objects/BayShip.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"

constexpr int DUMMY_COMPONENT_EXACT_TYPE = 0;
constexpr int DUMMY_COMPONENT_DEFINITION_ID = 602003;

class DummyComponentInitialState : public MoveableInitialState {
public:
    DummyComponentInitialState() = default;
    DummyComponentInitialState(const DummyComponentInitialState& other) = default;
    explicit DummyComponentInitialState(const QevDoubleMatrix& parentRelative) { localTransform = parentRelative; }
    explicit DummyComponentInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new DummyComponentInitialState(*this); }

    int32_t holdCycles = 0;
};

class DummyComponentDefinition : public MoveableDefinition {
public:
    DummyComponentDefinition(int exactType, int definitionId) : MoveableDefinition(exactType, definitionId) {}
};

class DummyComponent : public MoveableThing {
public:
    explicit DummyComponent(int classType);
    explicit DummyComponent(const DummyComponentInitialState* state);
    DummyComponent(const DummyComponent& other);
    explicit DummyComponent(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    // A ship still held goes with the dummy, its id with it.
    ~DummyComponent() override;
    AbstractThing* Clone() const override { return new DummyComponent(*this); }
    void Write(DataBuffer* buffer) const override;
    void GetInitialState(InitialState* state) const override { MoveableThing::GetInitialState(state); }
    void Update() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new DummyComponent(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new DummyComponentInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new DummyComponentInitialState; }
    void Destroy() override;
    // Drawn as the ship it carries.
    void WriteState(DataBuffer* buffer) override;

    void HoldShip(Ship* theShip);
    void BeginRelease();
    // Lets the ship go at once (a new launch of the bay needs the dummy's id).
    void ReleaseNow();

    Ship* GetShip() const { return ship; }
    int GetReleasedCycles() const { return releasedCycles; }
    int GetHoldCycles() const { return holdCycles; }
    bool IsReleasing() const { return isReleasing != 0; }

private:
    void FollowShip();
    void ReleaseShip();

    Ship* ship;
    int32_t releasedCycles;
    int32_t holdCycles;
    uint8_t isReleasing;
};
