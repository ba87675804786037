/*
 * Runs a one-player game for controller tests and shows them what came of it. The constructor
 * points the process-wide hooks at static fields and builds a definition for each test type; input
 * then goes through the local player, and the resulting actions are read back from the messenger.
 * Because the hooks and their fields are shared by the whole process and the destructor uninstalls
 * them, two games must not overlap.
 */
#include "tests/fakes/ControllerGame.h"

#include "foundation/InputReceivers.h"
#include "sim/Multiverse.h"
#include "sim/SpaceRegion.h"
#include "sound/SfxManager.h"
#include "world/MeridanePlayer.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectTypes.h"
#include "world/SpaceRegionTables.h"

namespace {

bool IsRecordingHook() { return ControllerGame::recording; }
bool VcrNumberHook(int* number) {
    *number = ControllerGame::vcrNumber;
    // The number is written even when negative; the result says whether it counts. The default -1
    // gives false, while 0 is a valid number.
    return ControllerGame::vcrNumber >= 0;
}
void ActivityHook() { ControllerGame::activity += 1; }
void CaptureSimMessage(int type, intptr_t, int, int) { ControllerGame::posted.push_back(type); }

// Installed by address, so it must outlive each game, which its static storage ensures.
const SimulationHooks::Hooks testHooks{IsRecordingHook, VcrNumberHook, ActivityHook};

struct TypeRow {
    int exactType;
    int generic;
    int general;
};
constexpr TypeRow TYPES[] = {
    {ControllerGame::SHIP, SHIP_GENERIC_TYPE, FIGHTER_GENERAL_TYPE},
    {ControllerGame::PLANET, PLANET_GENERIC_TYPE, JUNK_GENERAL_TYPE},
    {ControllerGame::PROJECTILE, WEAPON_GENERIC_TYPE, PROJECTILE_GENERAL_TYPE},
    {ControllerGame::GATE, JUMP_GATE_GENERIC_TYPE, JUNK_GENERAL_TYPE},
    {ControllerGame::BEACON, BEACON_GENERIC_TYPE, BEACON_GENERAL_TYPE},
    {ControllerGame::CAPITAL, SHIP_GENERIC_TYPE, CAPITAL_GENERAL_TYPE},
};

} // namespace

ControllerGame::ControllerGame() {
    // These fields are static and would otherwise carry over what an earlier test left in them.
    recording = false;
    vcrNumber = -1;
    activity = 0;
    posted.clear();
    SimulationHooks::Install(&testHooks);
    InputReceivers::SetSimPoster(CaptureSimMessage);
    TargetCycleMemory::Reset();
    TargetCycleMemory::command = TargetCycleMemory::TARGET_NEXT;
    for (const TypeRow& row : TYPES) {
        auto def = std::make_unique<MoveableDefinition>(row.exactType, row.exactType);
        def->objectClass = SHIP_COMPONENT_CLASS;
        def->genericType = row.generic;
        def->generalType = row.general;
        def->size = 2.0;
        def->baseMaxSpeed = 10.0;
        def->baseMaxAcceleration = 1.0;
        def->mass = def->damagePoints = 1.0;
        def->Prepare();
        definitions.push_back(std::move(def));
    }
}

ControllerGame::~ControllerGame() {
    // The things go first, outside any cycle: nothing is told of their end.
    game.world().ClearCurrentUniverse();
    // Each thing leaves its region before it is freed, or the region would keep a dangling
    // pointer.
    for (auto& thing : things)
        if (SpaceRegion* region = &Universe().GetSpaceRegion(thing->GetSpaceRegionId()))
            region->RemoveObject(thing.get());
    things.clear();
    Sfx2DManager::Destroy();
    SimulationHooks::Install(nullptr);
    InputReceivers::SetSimPoster(nullptr);
    TargetCycleMemory::Reset();
    TargetCycleMemory::command = TargetCycleMemory::TARGET_NEXT;
    for (const SavedGate& saved : savedGates) {
        SpaceRegionDefinition& def = ObjectDatabase::GetSpaceRegionDefinition(saved.region);
        def.hasJumpGate = saved.hasJumpGate;
        def.jumpGateId = saved.jumpGateId;
    }
}

void ControllerGame::SetRegionGate(int region, const ObjId& gate) {
    SpaceRegionDefinition& def = ObjectDatabase::GetSpaceRegionDefinition(region);
    savedGates.push_back({region, def.hasJumpGate, def.jumpGateId});
    // Passing nullId takes the region's gate away.
    def.hasJumpGate = gate != nullId;
    def.jumpGateId = gate;
}

TestShip* ControllerGame::MakePiloted(const Vector3d<double>& position, FakeDataController** data) {
    TestShip* ship = Make(SHIP, position);
    ship->SetHelmEnabled(true);
    // LayOn ends in a dynamic_cast, so the pointer handed back is null if the ship's controller is
    // of another class.
    auto* pilot = LayOn<FakeDataController>(ship, AI_DO_NOTHING_CONTROLLER_CLASS);
    if (data)
        *data = pilot;
    return ship;
}

void ControllerGame::Deliver(const GenericInputEvent& event) {
    MeridanePlayer& player = TheLocalPlayer();
    player.BeginUserInput();
    player.ProcessUserInput(&event);
    player.EndUserInput();
}

void ControllerGame::Press(int gie, bool pressed) {
    GenericInputEvent event;
    event.gie = gie;
    event.value.pressed = pressed ? 1 : 0;
    Deliver(event);
}

void ControllerGame::Axis(int gie, double value) {
    GenericInputEvent event;
    event.gie = gie;
    event.value.asDouble = value;
    Deliver(event);
}

// A failed cycle is recorded but does not stop the test, and the checksum is still taken. The
// local universe is selected just for that sum and deselected again afterwards.
uint32_t ControllerGame::RunCycle() {
    EXPECT_TRUE(game.RunCycle());
    Select();
    const uint32_t sum = Universe().Checksum();
    game.world().ClearCurrentUniverse();
    return sum;
}

// Unlike RunCycle, this leaves the local universe selected when it returns.
void ControllerGame::Step(BaseController* controller) {
    Select();
    controller->Sample();
}

std::vector<Action*> ControllerGame::Outgoing() {
    std::vector<Action*> out;
    // The next cycle's number is what separates this from Sent: with the local cycle at 7, this
    // reads the actions for 8 and Sent those for 7. The pointers refer to actions the caller does
    // not own.
    ActionIterator it = Messenger().GetExternalActions(0, Messenger().GetLocalGameCycle() + 1);
    for (it.First(); !it.IsDone(); it.Next())
        out.push_back(&it.CurrentAction());
    return out;
}

std::vector<Action*> ControllerGame::Sent() {
    std::vector<Action*> out;
    ActionIterator it = Messenger().GetExternalActions(0, Messenger().GetLocalGameCycle());
    for (it.First(); !it.IsDone(); it.Next())
        out.push_back(&it.CurrentAction());
    return out;
}
