#pragma once
// A small located world for the tests of located and moveable things: one
// moveable definition per collision type (size 2, so radius 2 and bounding
// sphere 1 at scale 1; the model types with a box model of half-extents
// 0.5), a moveable test class, the destroy action, a one-universe world,
// and things made in a space region of it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/CollisionInfo.h"
#include "sim/CollisionModel.h"
#include "sim/SpaceRegion.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/TestWorld.h"
#include "tests/world/TestThings.h"
#include "tests/fakes/FakeDataController.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"

// A moveable thing that counts the collision calls it gets.
class TestMover : public MoveableThing {
public:
    explicit TestMover(int classType) : MoveableThing(classType) {}
    explicit TestMover(const MoveableInitialState* state) : MoveableThing(INVALID_CLASS_TYPE, state) {}
    TestMover(const TestMover&) = default;
    explicit TestMover(DataBuffer* buffer) : MoveableThing(buffer) {}

    AbstractThing* Clone() const override { return new TestMover(*this); }
    AbstractThing* CreateFromInitialState(const InitialState* state) const override {
        return new TestMover(static_cast<const MoveableInitialState*>(state));
    }
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new TestMover(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer* buffer) const override {
        return new MoveableInitialState(buffer);
    }
    InitialState* CreateInitialState() const override { return new MoveableInitialState; }
    void WriteUpdate(DataBuffer* /*buffer*/) override {}
    void CheckCollision(LocationThing* /*other*/, CollisionInfo& record) override {
        ++checks;
        sides.push_back(record.GetSide());
    }
    void HandleCollision(CollisionInfo& /*record*/) override { ++handles; }

    int checks = 0;
    int handles = 0;
    std::vector<int> sides;
};

// A controller of a located thing's chain.
class TestPhysicalController : public FakeDataController {
public:
    TestPhysicalController(int classType, bool human) : FakeDataController(classType), human(human) {
        SetSampleFrequency(SAMPLE_EVERY_CYCLE);
    }
    TestPhysicalController(const TestPhysicalController& prototype, AbstractThing* owner)
        : FakeDataController(prototype, owner), human(prototype.human) {}

    void Enable() override { ++enables; }
    void Write(DataBuffer* buffer) const override { BaseController::Write(buffer); }
    BaseController* Clone(AbstractThing* owner) const override { return new TestPhysicalController(*this, owner); }
    PhysicalThing* GetPhysicalOwner() override { return nullptr; }
    bool IsHuman() const override { return human; }
    void HandleGameEvent(GameEvent* /*event*/, const ObjId& /*senderId*/) override { ++events; }
    void ReceiveDirective(Directive* /*directive*/) override { ++directives; }
    void ReceiveReport(Report* /*report*/) override {}
    void UserHook(int /*first*/, int /*second*/) override {}
    void ProcessUserInput(const GenericInputEvent* /*input*/) override {}
    void BeginUserInput() override {}
    void EndUserInput() override {}
    void PostAction(Action* /*action*/) override {}
    BaseController* CreateFor(AbstractThing* owner) const override { return new TestPhysicalController(*this, owner); }
    BaseController* CreateFor(AbstractThing* owner, DataBuffer* /*buffer*/) const override {
        return new TestPhysicalController(*this, owner);
    }
    void ClearTarget() override {
        ++targetsCleared;
        PhysicalController::ClearTarget();
    }

    bool human;
    int enables = 0, events = 0, directives = 0;
    static inline int targetsCleared = 0;
};

class LocatedWorld : public testing::Test {
protected:
    static constexpr int FIRST_TYPE = 10;
    static constexpr int REGION = 1;
    static int TypeOf(int collisionType) { return FIRST_TYPE + collisionType; }

    explicit LocatedWorld(int universes = 1, int localPlayer = 0) : world(universes, localPlayer) {
        for (int c = 0; c < NUMBER_OF_COLLISION_TYPES; ++c) {
            auto def = std::make_unique<MoveableDefinition>(TypeOf(c), c);
            def->objectClass = SHIP_COMPONENT_CLASS;
            def->collisionType = c;
            def->size = 2.0;
            def->baseMaxSpeed = 10.0;
            def->baseMaxAcceleration = 1.0;
            def->mass = def->damagePoints = 1.0;
            if (c <= TESTABLE_BUT_NOT_COLLIDEABLE) {
                models.push_back(std::make_unique<CollisionModel>(Vector3d<double>(0.5, 0.5, 0.5)));
                ObjectDatabaseTestAccess::SetCollisionModel(TypeOf(c), models.back().get());
                def->hasCollisionModel = true;
            }
            def->Prepare();
            definitions.push_back(std::move(def));
        }
        world.SetCurrent(0);
    }
    ~LocatedWorld() override { EndWorld(); }

    // Ends the universes while every definition is still there: a region
    // deletes the things it still holds, and finds them through their types.
    // A fixture whose definitions are its own members calls it first.
    void EndWorld() {
        if (ended)
            return;
        ended = true;
        // The fixture owns its things: a region would delete those it holds
        // (a thing made for a region but never added has no neighbours).
        for (auto& thing : things)
            if (thing->GetSpaceRegionId() >= 0 && !thing->GetNextId().IsNull())
                Region(thing->GetSpaceRegionId()).RemoveObject(thing.get());
        things.clear();
        world.multiverse().DestroyUniverses();
        ObjectDatabaseTestAccess::ClearCollisionModels();
    }

    PlayerUniverse& Universe() { return world.Universe(0); }
    SpaceRegion& Region(int id = REGION) { return Universe().GetSpaceRegion(id); }
    MoveableDefinition& Definition(int collisionType) { return *definitions[collisionType]; }

    // A free thing of a collision type at a position, entered in the
    // universe and (unless the region is -1) in a region, extents set.
    TestMover* Make(int collisionType, const Vector3d<double>& position,
                    const Vector3d<double>& velocity = Vector3d<double>(0, 0, 0), int region = REGION) {
        MoveableInitialState state;
        state.exactType = TypeOf(collisionType);
        state.objectId = Universe().GetExternalId();
        state.transform.SetTranslation(position);
        state.velocity = velocity;
        state.spaceRegionId = region;
        auto thing = std::make_unique<TestMover>(&state);
        TestMover* raw = thing.get();
        things.push_back(std::move(thing));
        Universe().AddLocationPointer(raw->GetId(), raw);
        raw->Move();
        if (region >= 0) Region(region).AddObject(raw);
        return raw;
    }

    // A component of a root thing, placed relative to its parent-to-be;
    // the parent owns it once attached.
    TestMover* MakeComponent(const ObjId& rootId, int collisionType, const Vector3d<double>& localPosition) {
        MoveableInitialState state;
        state.exactType = TypeOf(collisionType);
        state.objectId = ObjectArray::NextComponentIdOf(rootId);
        state.localTransform.SetTranslation(localPosition);
        state.addToUniverse = 0;
        return new TestMover(&state);
    }

    // The thing's ids in the order of a result list.
    static std::vector<int> Ids(NearbyList* list, unsigned count) {
        std::vector<int> ids;
        for (uint16_t i = list ? list->GetFirst() : 0; i != 0 && ids.size() < count; i = list->GetNext(i))
            ids.push_back(list->GetItem(i).id.Value());
        return ids;
    }

    ObjectDatabaseSandbox sandbox;
    std::vector<std::unique_ptr<CollisionModel>> models;
    std::vector<std::unique_ptr<MoveableDefinition>> definitions;
    TestInternalAction destroyAction{DESTROY_OBJECT_ACTION_TYPE};
    TestMover prototype{SHIP_COMPONENT_CLASS};
    TestPhysicalController aiController{AI_DO_NOTHING_CONTROLLER_CLASS, false};
    TestPhysicalController humanController{HUMAN_FIGHTER_CONTROLLER_CLASS, true};
    TestWorld world;
    bool ended = false;
    std::vector<std::unique_ptr<TestMover>> things;
};
