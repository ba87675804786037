#pragma once
// A located world for the hyperspace things' tests: the located test world
// with the point, beacon, vortex and gate prototypes and definitions
// registered in its sandbox, sized as the definition generator writes them,
// the vortex controller and update, and either the journey's real exit,
// enter and close actions or stand-ins that only note what they were asked.
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "net/Messenger.h"
#include "objects/HyperspaceBeacon.h"
#include "objects/HyperspaceServices.h"
#include "objects/HyperspaceTransitInfo.h"
#include "objects/HyperspaceVortex.h"
#include "objects/JumpGate.h"
#include "objects/Point.h"
#include "objects/controllers/VortexController.h"
#include "sim/HyperspaceActions.h"
#include "tests/world/LocatedWorld.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"
#include "world/SpaceRegionTables.h"

// Services that count the sounds and keep the pushes and hits.
class RecordingHyperspaceServices : public HyperspaceServices {
public:
    struct Push {
        ObjId id;
        int cycles;
        Vector3d<double> force, point;
    };
    struct Hit {
        ObjId id;
        float damage;
        int hitPart, hitSound;
    };
    bool PlayHereAndForget(PlayerUniverse&, int sound, int, const Vector3d<double>&) override {
        played.push_back(sound);
        return true;
    }
    // The same sound at the same place gets the same id, however often.
    PlacedSoundId CreateSoundHere(PlayerUniverse&, int sound, int region, const Vector3d<double>&) override {
        created.push_back(sound);
        return PlacedSoundId(100 + sound + region);
    }
    bool Play(PlayerUniverse&, PlacedSoundId sound, bool loop) override {
        looping.push_back(sound);
        EXPECT_TRUE(loop);
        return true;
    }
    bool Stop(PlayerUniverse&, PlacedSoundId sound) override {
        stopped.push_back(sound);
        return true;
    }
    bool DestroySound(PlayerUniverse&, PlacedSoundId sound) override {
        destroyed.push_back(sound);
        return true;
    }
    void PostApplyForce(const ObjId& id, uint8_t cycles, const Vector3d<double>& force,
                        const Vector3d<double>& point) override {
        pushes.push_back({id, cycles, force, point});
    }
    void PostObjectCollide(const ObjId& id, const Vector3d<double>&, float damage, uint8_t, const Vector3d<double>&,
                           int32_t hitPart, int32_t hitSound, uint8_t, const ObjId&) override {
        hits.push_back({id, damage, hitPart, hitSound});
    }

    std::vector<int> played, created;
    std::vector<PlacedSoundId> looping, stopped, destroyed;
    std::vector<Push> pushes;
    std::vector<Hit> hits;
};

// Stand-ins of the journey's actions: creation makes the thing of its
// record; an exit is kept for the test to look at and only puts the ship in
// transit; a close request closes the vortex it names.
class FakeCreateObjectAction : public InternalAction {
public:
    explicit FakeCreateObjectAction(ActionType type) : InternalAction(type) {}
    explicit FakeCreateObjectAction(const InitialState& state)
        : InternalAction(ActionInfo(CREATE_OBJECT_ACTION_TYPE)), state(state.Clone()) {}
    Action* Create(const ActionInfo& info) const override {
        return new FakeCreateObjectAction(dynamic_cast<const InitialState&>(info));
    }
    int GetPlayerNum() const override { return state->objectId.GetPlayerNum(); }
    bool Execute(PlayerUniverse*) override {
        ObjectDatabase::CreateClassInstance(ObjectDef(state->exactType)->objectClass, state.get());
        return true;
    }
    std::unique_ptr<InitialState> state;
};

class FakeExitAction : public InternalAction {
public:
    explicit FakeExitAction(ActionType type) : InternalAction(type) {}
    explicit FakeExitAction(const ExitSpaceRegionInfo& info) : InternalAction(info) { exits.push_back(info); }
    Action* Create(const ActionInfo& info) const override {
        return new FakeExitAction(dynamic_cast<const ExitSpaceRegionInfo&>(info));
    }
    int GetPlayerNum() const override { return 0; }
    // The ship is in transit from now on (the action also shrinks it and
    // lays the vortex controller on it).
    bool Execute(PlayerUniverse* universe) override {
        HyperspaceVortex* vortex = nullptr;
        if (universe->GetTypedPointer(exits.back().vortexId, &vortex)) vortex->AddShipInTransit(exits.back().id);
        return true;
    }
    static inline std::vector<ExitSpaceRegionInfo> exits;
};

class FakeCloseVortexAction : public InternalAction {
public:
    explicit FakeCloseVortexAction(ActionType type) : InternalAction(type), info(nullId, nullId) {}
    explicit FakeCloseVortexAction(const CloseVortexInfo& info) : InternalAction(info), info(info) {}
    Action* Create(const ActionInfo& record) const override {
        return new FakeCloseVortexAction(dynamic_cast<const CloseVortexInfo&>(record));
    }
    int GetPlayerNum() const override { return info.id.GetPlayerNum(); }
    bool Execute(PlayerUniverse* universe) override {
        HyperspaceVortex* vortex = nullptr;
        if (universe->GetTypedPointer(info.id, &vortex)) vortex->Close(info.callerId);
        return true;
    }
    CloseVortexInfo info;
};

class HyperspaceWorld : public LocatedWorld {
protected:
    enum class JourneyActions { STAND_INS, REAL };

    explicit HyperspaceWorld(JourneyActions journey = JourneyActions::STAND_INS) {
        if (journey == JourneyActions::REAL) {
            journeyActions.push_back(std::make_unique<ExitSpaceRegionAction>(EXIT_SPACE_REGION_ACTION_TYPE));
            journeyActions.push_back(std::make_unique<EnterSpaceRegionAction>(ENTER_SPACE_REGION_ACTION_TYPE));
            journeyActions.push_back(std::make_unique<CloseVortexAction>(CLOSE_VORTEX_ACTION_TYPE));
        } else {
            journeyActions.push_back(std::make_unique<FakeExitAction>(EXIT_SPACE_REGION_ACTION_TYPE));
            journeyActions.push_back(std::make_unique<FakeCloseVortexAction>(CLOSE_VORTEX_ACTION_TYPE));
        }
        Define(pointDefinition, POINT_CLASS, POINT_GENERAL_TYPE, 1.0);
        Define(beaconDefinition, HYPERSPACE_BEACON_CLASS, BEACON_GENERAL_TYPE, 2.0);
        Define(vortexDefinition, HYPERSPACE_VORTEX_CLASS, JUMP_POINT_GENERAL_TYPE, 9000.0);
        vortexDefinition.genericType = JUMP_POINT_GENERIC_TYPE;
        Define(gateDefinition, JUMP_GATE_CLASS, JUMP_GATE_GENERAL_TYPE, 5000.0);
        gateDefinition.genericType = JUMP_GATE_GENERIC_TYPE;
        Definition(POLYGON_COLLISION).isShip = true;
        // The test world's messenger keeps a window of cycles from 0; the
        // tests run their cycles in cycle 0 (nothing here ages by the cycle).
        if (Universe().GameCycle() < 0) Universe().IncrementGameCycle();
        previousServices = SetHyperspaceServices(&services);
        FakeExitAction::exits.clear();
        // The region tables are the program's: what the tests change in them
        // (vortex points, beacon positions, the gates the gates record) is
        // put back at the end.
        for (int r : {0, int(REGION), OTHER_REGION})
            savedRegions.emplace_back(r, SpaceRegionDef(r), ObjectDatabase::GetHyperspaceBeaconDefinition(r));
        SpaceRegionDef(REGION).jumpGatePosition = Vector3d<double>(1000, 0, 0);
        ObjectDatabase::GetHyperspaceBeaconDefinition(REGION).position = Vector3d<double>(-50000, 0, 20000);
    }
    ~HyperspaceWorld() override {
        EndWorld();
        SetHyperspaceServices(previousServices);
        for (const auto& [r, region, beacon] : savedRegions) {
            SpaceRegionDef(r) = region;
            ObjectDatabase::GetHyperspaceBeaconDefinition(r) = beacon;
        }
    }

    // Runs what the current universe filed for now (immediate) and for its
    // next cycle, in filing order, and what those file in turn; then
    // forgets the lists.
    void RunFiled() {
        PlayerUniverse& universe = TheCurrentUniverse();
        const int cycle = universe.GameCycle();
        std::set<Action*> done;
        for (bool ran = true; ran;) {
            ran = false;
            std::vector<Action*> actions;
            ActionIterator now = TheMessenger().GetImmediateActions(universe.GetPlayerNum(), cycle);
            for (now.First(); !now.IsDone(); now.Next()) actions.push_back(&now.CurrentAction());
            for (Action* next : world.Pending()) actions.push_back(next);
            for (Action* action : actions)
                if (done.insert(action).second) {
                    action->Execute(&universe);
                    ran = true;
                }
        }
        world.ClearPending();
    }

    // Sorts the regions' lists, as every cycle's pass does: nearby queries
    // walk them.
    void SortRegions() {
        for (int r : {0, int(REGION)}) Region(r).SortLists();
    }

    // An origin vortex at `at` in the test region, facing +z, opened by
    // `opener` towards hyperspace; its twin is created too.
    HyperspaceVortex* OpenPair(const Vector3d<double>& at, const ObjId& opener) {
        HyperspaceVortexInitialState state;
        state.exactType = HYPERSPACE_VORTEX_EXACT_TYPE;
        state.objectId = Universe().GetInternalId();
        state.cloneId = Universe().GetInternalId();
        state.openerId = opener;
        state.spaceRegionId = REGION;
        state.transform.SetTranslation(at);
        state.destinationRegion = 0;
        state.createTwin = true;
        auto* origin = dynamic_cast<HyperspaceVortex*>(ObjectDatabase::CreateClassInstance(HYPERSPACE_VORTEX_CLASS, &state));
        RunFiled();
        return origin;
    }
    HyperspaceVortex* Find(const ObjId& id) {
        HyperspaceVortex* vortex = nullptr;
        return Universe().GetTypedPointer(id, &vortex) ? vortex : nullptr;
    }

    template <class D>
    static void Define(D& def, int objectClass, int generalType, double size) {
        def.objectClass = objectClass;
        def.generalType = generalType;
        def.size = size;
        def.halfSize = size / 2;
        // The full physical definition refuses a type without mass or damage points.
        if constexpr (requires { def.damagePoints; }) def.damagePoints = 100.0;
        if constexpr (requires { def.mass; }) def.mass = 1.0;
        def.Prepare();
    }

    Point pointPrototype{POINT_CLASS};
    PointDefinition pointDefinition{POINT_EXACT_TYPE, POINT_DEFINITION_ID};
    HyperspaceBeacon beaconPrototype{HYPERSPACE_BEACON_CLASS};
    HSpaceBeaconDefinition beaconDefinition{HYPERSPACE_BEACON_EXACT_TYPE, HYPERSPACE_BEACON_DEFINITION_ID};
    HyperspaceVortex vortexPrototype{HYPERSPACE_VORTEX_CLASS};
    HyperspaceVortexDefinition vortexDefinition{HYPERSPACE_VORTEX_EXACT_TYPE, HYPERSPACE_VORTEX_DEFINITION_ID};
    JumpGate gatePrototype{JUMP_GATE_CLASS};
    JumpGateDefinition gateDefinition{KORDAN_JUMPGATE1_EXACT_TYPE, JUMP_GATE_DEFINITION_ID};
    FakeCreateObjectAction createAction{CREATE_OBJECT_ACTION_TYPE};
    VortexController vortexControllerPrototype{VORTEX_CONTROLLER_CLASS};
    VortexUpdateObject vortexUpdatePrototype{VORTEX_UPDATE_OBJECT_TYPE};
    std::vector<std::unique_ptr<Action>> journeyActions;
    RecordingHyperspaceServices services;
    HyperspaceServices* previousServices = nullptr;
    static constexpr int OTHER_REGION = 2;
    std::vector<std::tuple<int, SpaceRegionDefinition, HyperspaceBeaconDefinition>> savedRegions;
};
