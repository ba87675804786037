// The moving things the simulation benchmarks fill their regions with: boxes
// and spheres bouncing off the walls of a cube, placed from a generator that
// gives the same sequence on every machine.
#pragma once

#include <cmath>

#include "world/InitialState.h"
#include "world/MoveableThing.h"

namespace bench {

constexpr int NUM_THINGS = 1000;
constexpr double CUBE = 4000.0;
constexpr int REGION = 1;
constexpr int BOX_TYPE = 10;
constexpr int SPHERE_TYPE = 11;

class Mover : public MoveableThing {
public:
    explicit Mover(const MoveableInitialState* state, double edge = CUBE)
        : MoveableThing(INVALID_CLASS_TYPE, state), edge(edge) {}

    // Bounces off the walls of a cube of the given edge, about the origin.
    void Update() override {
        MoveableThing::Update();
        const Vector3d<double>& p = GetPosition();
        Vector3d<double> v = GetLinearVelocity();
        if (std::fabs(p.x) > edge / 2 && p.x * v.x > 0) v.x = -v.x;
        if (std::fabs(p.y) > edge / 2 && p.y * v.y > 0) v.y = -v.y;
        if (std::fabs(p.z) > edge / 2 && p.z * v.z > 0) v.z = -v.z;
        SetLinearVelocity(v);
    }
    AbstractThing* Clone() const override { return nullptr; }
    AbstractThing* CreateFromInitialState(const InitialState* /*state*/) const override { return nullptr; }
    AbstractThing* CreateFromBuffer(DataBuffer* /*buffer*/) const override { return nullptr; }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* /*buffer*/) const override { return nullptr; }
    InitialState* CreateInitialState() const override { return nullptr; }
    void WriteUpdate(DataBuffer* /*buffer*/) override {}

private:
    double edge;
};

// The same sequence on every machine.
class Lcg {
public:
    double Next(double range) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (double(state >> 11) / double(1ull << 53) - 0.5) * range;
    }

private:
    unsigned long long state = 12345;
};

} // namespace bench
