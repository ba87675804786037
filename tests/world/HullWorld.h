#pragma once
// The hulls of the running games of physical things: a moveable test class
// whose prototype picks whether one made from an initial state enters the
// world, the box model a hull collides by, and the fighter hull's definition
// that shots, missiles and collisions strike.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/CollisionModel.h"
#include "sim/CollisionModelWriter.h"
#include "sim/PlayerUniverse.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"
#include "world/ObjectTypes.h"

namespace hull_world {

// A hull that only marks itself dead when destroyed (a game's destroy action
// may be a logged one).
class Hull : public MoveableThing {
public:
    // What a hull made from an initial state does next.
    enum Entry {
        MADE_ONLY, // nothing: the game enters it itself
        ENTERED,   // takes its definition, moves and enters the current universe
    };

    explicit Hull(int classType, Entry entry = ENTERED) : MoveableThing(classType), entry(entry) {}
    explicit Hull(const MoveableInitialState* state, Entry entry = MADE_ONLY)
        : MoveableThing(FIGHTER_CLASS, state), entry(entry) {}
    Hull(const Hull&) = default;
    explicit Hull(DataBuffer* buffer) : MoveableThing(buffer) {}

    AbstractThing* Clone() const override { return new Hull(*this); }
    AbstractThing* CreateFromInitialState(const InitialState* state) const override {
        auto* hull = new Hull(static_cast<const MoveableInitialState*>(state), entry);
        if (entry == ENTERED) {
            hull->ApplyDefinition();
            hull->Move();
            TheCurrentUniverse().AddObject(hull);
        }
        return hull;
    }
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new Hull(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new MoveableInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new MoveableInitialState; }
    void Destroy() override { ClearAlive(); }

private:
    Entry entry = MADE_ONLY;
};

// A unit box (half-extents 0.5) of section type 56.
inline std::unique_ptr<CollisionModel> BoxModel() {
    CollisionMesh mesh;
    mesh.AddBox(Vector3d<float>(0, 0, 0), Vector3d<float>(0.5f, 0.5f, 0.5f), 56);
    const auto bytes = WriteCollisionModel(mesh);
    auto model = std::make_unique<CollisionModel>();
    std::string error;
    EXPECT_TRUE(model->Read(bytes.data(), bytes.size(), error)) << error;
    return model;
}

// A damageable fighter hull of size 4 that collides by its box model; the
// caller adds its own and prepares it.
inline void DefineHull(MoveableDefinition& def) {
    def.objectClass = FIGHTER_CLASS;
    def.collisionType = OBB_COLLISION;
    def.size = 4.0;
    def.baseMaxSpeed = 100.0;
    def.baseMaxAcceleration = 10.0;
    def.hasCollisionModel = true;
    def.damageable = true;
    def.mass = 12.0;
    def.damagePoints = 1000.0;
}

} // namespace hull_world
