// A peer's packet of sendable records: any bytes are read as the messenger
// reads them (every record type, checked), and every record it files is run
// on both universes of a small two-player world (ships of both players, a
// commander of each; the ids are printed for an empty input). Reading either files the record or drops it and the
// rest of the packet; running it changes the world or is a traced no-op.
// Every filed record also writes back into bytes that read back into the
// same bytes. Any assertion or fatal error reached here is a fault, but for
// the lock-step check's own "Mis-Match" stop, which a verify record with a
// wrong checksum is meant to reach.
// fuzz-sources: foundation/*.cpp world/*.cpp sim/*.cpp objects/*.cpp objects/controllers/*.cpp command/*.cpp net/ActionIterator.cpp net/GameRecording.cpp net/Messenger.cpp net/MultiMessenger.cpp net/RecordingReader.cpp net/Metapacket.cpp net/ResendTracking.cpp net/NetworkFraming.cpp sound/SfxManager.cpp ai/*.cpp ai/sensing/*.cpp ai/behaviors/*.cpp ai/navigation/*.cpp platform/sys/*.cpp platform/archive/*.cpp platform/heap/Heap.cpp tests/fakes/TestWorld.cpp platform/input/KeyCodes.cpp platform/video/SoftwareGl.cpp
// fuzz-flags: -I/usr/include/SDL2 -fno-sanitize=vptr -Wno-everything -lSDL2 -lenet -lmpg123 -lfreetype -ldl -lpthread
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "net/MultiMessenger.h"
#include "sim/SendableActions.h"
#include "sim/WeaponControls.h"
#include "tests/fakes/TestWorld.h"
#include "world/InitialState.h"
#include "world/MoveableDefinition.h"
#include "world/MoveableThing.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"
#include "world/SuperiorThing.h"

// The thread table names the session library's thread; no session runs here.
extern "C" int GetEnsemThreadID() { return 0; }

namespace {

// Every exact type has a definition of the game's own: the target's things
// take a plain ship component's type and the story's, whose definitions it
// sets up for them.
constexpr int SHIP_TYPE = 122;
constexpr int COMMANDER_TYPE = 141;

struct MisMatch {};

[[noreturn]] void Stop(const AssertInfo& info) {
    if (info.kind == AssertKind::Fatal && info.message && std::strcmp(info.message, "Mis-Match\n") == 0)
        throw MisMatch{};
    std::fprintf(stderr, "assertion %s:%d [%s] %s\n", info.file, info.line, info.condition ? info.condition : "",
                 info.message ? info.message : "");
    __builtin_trap();
}

// (Named apart from the game's own ship class, which the world links in.)
class WorldShip : public MoveableThing {
public:
    explicit WorldShip(const MoveableInitialState* state) : MoveableThing(INVALID_CLASS_TYPE, state) {}
    AbstractThing* Clone() const override { return nullptr; }
    AbstractThing* CreateFromInitialState(const InitialState*) const override { return nullptr; }
    AbstractThing* CreateFromBuffer(DataBuffer*) const override { return nullptr; }
    InitialState* CreateInitialStateFromBuffer(DataBuffer*) const override { return nullptr; }
    InitialState* CreateInitialState() const override { return nullptr; }
    void WriteUpdate(DataBuffer*) override {}
    void SetPrimaryFiring(bool) override {}
    void SetSecondaryFiring(bool) override {}
    void NextPrimaryWeapon() override {}
    void PreviousPrimaryWeapon() override {}
    void NextSecondaryWeapon() override {}
    void PreviousSecondaryWeapon() override {}
};

class Commander : public SuperiorThing {
public:
    explicit Commander(const NonLocationInitialState* state) : SuperiorThing(INVALID_CLASS_TYPE, state) {}
    AbstractThing* Clone() const override { return nullptr; }
    bool RemoveController(BaseController*) override { return false; }
    AbstractThing* CreateFromInitialState(const InitialState*) const override { return nullptr; }
    AbstractThing* CreateFromBuffer(DataBuffer*) const override { return nullptr; }
    InitialState* CreateInitialStateFromBuffer(DataBuffer*) const override { return nullptr; }
    InitialState* CreateInitialState() const override { return nullptr; }
};

// The definitions are set up once, for the program's life.
void Define() {
    static bool done = false;
    if (done)
        return;
    auto* ship = dynamic_cast<MoveableDefinition*>(ObjectDatabase::FindObjectDefinition(SHIP_TYPE));
    auto* commander = dynamic_cast<SuperiorDefinition*>(ObjectDatabase::FindObjectDefinition(COMMANDER_TYPE));
    if (!ship || !commander)
        __builtin_trap();
    ship->objectClass = SHIP_COMPONENT_CLASS;
    ship->size = 2.0;
    ship->baseMaxSpeed = 10.0;
    ship->baseMaxAcceleration = 1.0;
    ship->mass = ship->damagePoints = 1.0;
    ship->Prepare();
    commander->subordinateClass = SHIP_COMPONENT_CLASS;
    done = true;
}

// The ids of the world, drawn from the shared tables as each owner's
// universe draws them: ships of player 1, 0 and 1; commanders of 0 and 1.
struct Ids {
    ObjId ships[3];
    ObjId commanders[2];
};

Ids DrawIds(TestWorld& world) {
    Ids ids;
    const int shipOwners[3] = {1, 0, 1};
    for (int i = 0; i < 3; ++i) {
        world.SetCurrent(shipOwners[i]);
        ids.ships[i] = world.Universe(shipOwners[i]).GetExternalId();
    }
    for (int p = 0; p < 2; ++p) {
        world.SetCurrent(p);
        ids.commanders[p] = world.Universe(p).GetExternalId();
    }
    return ids;
}

// The same things under the same ids in every universe.
std::vector<WorldShip*> Populate(PlayerUniverse& universe, const Ids& ids) {
    std::vector<WorldShip*> ships;
    for (const ObjId& id : ids.ships) {
        MoveableInitialState state;
        state.exactType = SHIP_TYPE;
        state.objectId = id;
        state.spaceRegionId = 1;
        ships.push_back(new WorldShip(&state));
        universe.AddLocationPointer(id, ships.back());
    }
    for (const ObjId& id : ids.commanders) {
        NonLocationInitialState state;
        state.exactType = COMMANDER_TYPE;
        state.objectId = id;
        universe.AddNonLocationObject(new Commander(&state));
    }
    return ships;
}

std::vector<unsigned char> Written(const SendableAction& action) {
    DataBuffer out;
    action.Write(&out);
    return {out.Data(), out.Data() + out.StoredDataSize()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetAssertHandler(Stop);
    Define();
    TestWorld world(2, 0, true);
    const Ids ids = DrawIds(world);
    std::vector<WorldShip*> ships[2];
    for (int u = 0; u < 2; ++u) {
        world.SetCurrent(u);
        ships[u] = Populate(world.Universe(u), ids);
        // At cycle 0, as a started game's universes are: records that file
        // actions of their own (notices) file them for the next cycle.
        world.Universe(u).IncrementGameCycle();
    }
    if (size == 0) {
        for (const ObjId& id : ids.ships)
            std::fprintf(stderr, "ship %d\n", id.Value());
        for (const ObjId& id : ids.commanders)
            std::fprintf(stderr, "commander %d\n", id.Value());
    }
    world.SetCurrent(0);

    auto& messenger = static_cast<MultiMessenger&>(TheMessenger());
    const int cycle = world.Universe(1).GameCycle();
    DataBuffer packet(data, unsigned(size));
    messenger.FileRemotePacket(1, cycle, &packet);

    ActionIterator filed = messenger.GetExternalActions(1, cycle + 1);
    for (filed.First(); !filed.IsDone(); filed.Next()) {
        auto& action = static_cast<SendableAction&>(filed.CurrentAction());
        // What a program writes, every program reads back into the same bytes.
        const std::vector<unsigned char> bytes = Written(action);
        DataBuffer in(bytes.data(), unsigned(bytes.size()));
        in.SetChecked(true);
        std::unique_ptr<SendableAction> back(ObjectDatabase::CreateSendableAction(action.GetType(), &in));
        if (!in.IsReadDone() || Written(*back) != bytes)
            __builtin_trap();
        for (int u = 0; u < 2; ++u) {
            world.SetCurrent(u);
            try {
                action.Run(&world.Universe(u));
            } catch (const MisMatch&) {
            }
        }
    }
    for (int u = 0; u < 2; ++u) {
        world.SetCurrent(u);
        for (WorldShip* ship : ships[u])
            delete ship;
    }
    world.SetCurrent(0);
    return 0;
}
