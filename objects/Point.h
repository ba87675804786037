#pragma once
// A point: a cube of a given half-size about a position that takes no part
// in collisions. The space region's radius query makes a short-lived one at
// the query position to find what lies near it.
#include "foundation/Vector3d.h"
#include "world/InitialState.h"
#include "world/PhysicalDefinition.h"
#include "world/PhysicalThing.h"

constexpr int POINT_EXACT_TYPE = 8;
constexpr int POINT_DEFINITION_ID = 993000;

class PointInitialState : public PhysicalInitialState {
public:
    PointInitialState() = default;
    PointInitialState(const PointInitialState& other) = default;
    explicit PointInitialState(DataBuffer* buffer);
    void Write(DataBuffer* buffer) const override;
    InitialState* Clone() const override { return new PointInitialState(*this); }

    // Carried with the record (the radius query's position); the point
    // itself stands where the location part of the record puts it.
    Vector3d<double> centre{0, 0, 0};
    double size = 0.0;
};

class PointDefinition : public PhysicalDefinition {
public:
    PointDefinition(int exactType, int definitionId) : PhysicalDefinition(exactType, definitionId) {}
};

class Point : public PhysicalThing {
public:
    explicit Point(int classType);
    explicit Point(const PointInitialState* state);
    Point(const Point& other) = default;
    explicit Point(DataBuffer* buffer);

    // ---- Overrides, in slot order. ----
    ~Point() override = default;
    AbstractThing* Clone() const override { return new Point(*this); }
    void Write(DataBuffer* buffer) const override;
    // A point has nothing of its own to put into a creation record: the
    // physical part is filled, the size stays the record's.
    void GetInitialState(InitialState* state) const override { PhysicalThing::GetInitialState(state); }
    void ApplyDefinition() override;
    AbstractThing* CreateFromInitialState(const InitialState* info) const override;
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new Point(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new PointInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new PointInitialState; }
    void CheckCollision(LocationThing* /*other*/, CollisionInfo& /*record*/) override {}
    bool CanCollideWith(LocationThing* /*other*/) override { return false; }

    double GetSize() const { return size; }

private:
    double size;
};
