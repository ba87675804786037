/*
 * Checks how a PlayerUniverse turns an id into a pointer. A root is taken straight from the object
 * array, while a component is reached by asking its root's FindComponent, so it resolves only
 * while the root is entered. The test things live on the stack: roots are entered by
 * AddLocationPointer and taken out before they go out of scope.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/TestWorld.h"
#include "tests/world/TestThings.h"
#include "world/LocationThing.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"

namespace {

constexpr int SHIP_TYPE = 30;
constexpr int CAPTAIN_TYPE = 120;

// A located thing with one component, found by its own search.
class Hull : public LocationThing {
public:
    Hull(const ObjId& id, int exactType) : LocationThing(INVALID_CLASS_TYPE, &StateOf(id, exactType)) {}

    AbstractThing* Clone() const override { return nullptr; }
    void Write(DataBuffer* buffer) const override { AbstractThing::Write(buffer); }
    bool RemoveController(BaseController*) override { return false; }
    void Update() override {}
    void WriteUpdate(DataBuffer*) override {}
    double GetScale() const override { return 1.0; }
    AbstractThing* CreateFromInitialState(const InitialState*) const override { return nullptr; }
    AbstractThing* CreateFromBuffer(DataBuffer*) const override { return nullptr; }
    InitialState* CreateInitialStateFromBuffer(DataBuffer*) const override { return nullptr; }
    InitialState* CreateInitialState() const override { return nullptr; }
    // Counts each call, which lets a test tell a plain array lookup from a search.
    bool FindComponent(const ObjId& id, LocationThing** objPtr) override {
        ++searches;
        if (component && id == component->GetId()) {
            *objPtr = component;
            return true;
        }
        return LocationThing::FindComponent(id, objPtr);
    }

    Hull* component = nullptr;
    int searches = 0;

private:
    // The base constructor is given the address of this one shared state, so it has to outlast the
    // call; the next thing made overwrites it.
    static const LocationInitialState& StateOf(const ObjId& id, int exactType) {
        static LocationInitialState state;
        state.objectId = id;
        state.exactType = exactType;
        return state;
    }
};

// Differs from Hull only in type, which is what the typed lookup must tell apart.
class Turret : public Hull {
public:
    using Hull::Hull;
};

class LocationLookupTest : public testing::Test {
protected:
    LocationLookupTest() {
        shipDef.isLocationThing = true;
        captainDef.objectClass = CAPTAIN_CLASS;
    }

    // Members go in reverse order: the world ends first, while the definitions and the sandbox are
    // still there.
    ObjectDatabaseSandbox sandbox;
    SuperiorDefinition shipDef{SHIP_TYPE, 1};
    SuperiorDefinition captainDef{CAPTAIN_TYPE, 2};
    TestWorld world{1};
};

} // namespace

TEST_F(LocationLookupTest, RootsAndComponentsResolve) {
    PlayerUniverse& universe = world.Universe(0);
    const ObjId rootId = universe.GetExternalId();
    Hull hull(rootId, SHIP_TYPE);
    // NextComponentId counts on from the base set here, so this comes first; otherwise the
    // turret's id would not belong to this root.
    ObjectArray::SetBaseComponentId(rootId);
    Turret turret(ObjectArray::NextComponentId(), SHIP_TYPE);
    hull.component = &turret;
    universe.AddLocationPointer(rootId, &hull);

    LocationThing* found = nullptr;
    EXPECT_TRUE(universe.GetPointer(rootId, &found));
    EXPECT_EQ(&hull, found);
    EXPECT_EQ(0, hull.searches);
    EXPECT_TRUE(universe.GetPointer(turret.GetId(), &found));
    EXPECT_EQ(&turret, found);
    Turret* typed = nullptr;
    EXPECT_TRUE(universe.GetTypedPointer(turret.GetId(), &typed));
    EXPECT_EQ(&turret, typed);
    EXPECT_FALSE(universe.GetTypedPointer(rootId, &typed));
    EXPECT_TRUE(turret.GetId().IsValid());
    EXPECT_TRUE(rootId.IsLocalValid());
    // The same value with another second number is a different, unknown id.
    EXPECT_FALSE(ObjId(rootId.Value(), 9).IsValid());

    universe.RemoveFromObjectArray(rootId);
    EXPECT_FALSE(rootId.IsValid());
    const int searches = hull.searches;
    // A component whose root is absent is not searched for.
    EXPECT_FALSE(universe.GetPointer(turret.GetId(), &found));
    // A failed lookup clears the pointer, which still held the turret.
    EXPECT_EQ(nullptr, found);
    EXPECT_EQ(searches, hull.searches);
}

TEST_F(LocationLookupTest, ALocatedLookupOfANonLocatedThingIsAnError) {
    PlayerUniverse& universe = world.Universe(0);
    NonLocationInitialState state;
    state.exactType = CAPTAIN_TYPE;
    state.objectId = universe.GetExternalId();
    TestThing captain(CAPTAIN_CLASS, &state);
    universe.AddLocationPointer(captain.GetId(), &captain);
    LocationThing* found = nullptr;
    // The captain is entered, but its definition is not marked as located, so the located lookup
    // asserts instead of answering false.
    EXPECT_ASSERTION(universe.GetPointer(captain.GetId(), &found), "IsLocationThingPtr(objects[id.Value()])");
    AbstractThing* any = nullptr;
    EXPECT_TRUE(universe.GetPointer(captain.GetId(), &any));
    universe.RemoveFromObjectArray(captain.GetId());
}
