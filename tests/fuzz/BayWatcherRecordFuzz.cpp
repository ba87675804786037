// A carrier's saved fighters: any bytes read as a bay watcher's record (the
// counts, then each list's nested ship records) either give a watcher whose
// lists hold what its counts say and that writes back into the bytes it
// read, or end in DataBufferError with nothing left behind. Any assertion
// or fatal error reached here is a fault.
// fuzz-sources: foundation/*.cpp world/*.cpp sim/*.cpp objects/*.cpp objects/controllers/*.cpp command/*.cpp net/ActionIterator.cpp net/GameRecording.cpp net/Messenger.cpp net/MultiMessenger.cpp net/RecordingReader.cpp net/Metapacket.cpp net/ResendTracking.cpp net/NetworkFraming.cpp sound/SfxManager.cpp ai/*.cpp ai/sensing/*.cpp ai/behaviors/*.cpp ai/navigation/*.cpp platform/sys/*.cpp platform/archive/*.cpp platform/heap/Heap.cpp tests/fakes/TestWorld.cpp tests/fakes/ObjectDatabaseSandbox.cpp platform/input/KeyCodes.cpp platform/video/SoftwareGl.cpp
// fuzz-flags: -I/usr/include/SDL2 -fno-sanitize=vptr -Wno-everything -lSDL2 -lenet -lmpg123 -lfreetype -ldl -lpthread
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "objects/BayWatcher.h"
#include "tests/fakes/ObjectDatabaseSandbox.h"
#include "tests/fakes/TestWorld.h"
#include "world/MoveableDefinition.h"
#include "world/ObjectDatabase.h"

// The thread table names the session library's thread; no session runs here.
extern "C" int GetEnsemThreadID() { return 0; }

namespace {

[[noreturn]] void Stop(const AssertInfo& info) {
    std::fprintf(stderr, "assertion %s:%d [%s] %s\n", info.file, info.line, info.condition ? info.condition : "",
                 info.message ? info.message : "");
    __builtin_trap();
}

// A fighter whose record is two words: its exact type and its squadron.
class WordShip : public Ship {
public:
    static constexpr int SHIP_TYPE = 34;

    explicit WordShip(int classType) : Ship(classType) {}
    WordShip(const WordShip&) = default;
    explicit WordShip(DataBuffer* buffer) : Ship(INVALID_CLASS_TYPE, &Blank(), nullId) {
        int32_t type = 0;
        buffer->Read(type);
        buffer->Read(squadronWord);
    }
    AbstractThing* Clone() const override { return new WordShip(*this); }
    void Write(DataBuffer* buffer) const override {
        buffer->Write(int32_t(SHIP_TYPE), 4);
        buffer->Write(squadronWord, 4);
    }
    AbstractThing* CreateFromInitialState(const InitialState*) const override { return nullptr; }
    AbstractThing* CreateFromBuffer(DataBuffer* buffer) const override { return new WordShip(buffer); }
    InitialState* CreateInitialStateFromBuffer(DataBuffer*) const override { return nullptr; }
    InitialState* CreateInitialState() const override { return nullptr; }
    void WriteUpdate(DataBuffer*) override {}
    int32_t squadronWord = 0;

private:
    static const MoveableInitialState& Blank() {
        static MoveableInitialState state = [] {
            MoveableInitialState blank;
            blank.exactType = SHIP_TYPE;
            blank.scale = 1.0;
            return blank;
        }();
        return state;
    }
};

void Define() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // Registered once for the program's life, in place of the game's own.
    static ObjectDatabaseSandbox* const sandbox = new ObjectDatabaseSandbox;
    (void)sandbox;
    static MoveableDefinition ship(WordShip::SHIP_TYPE, 1);
    ship.objectClass = FIGHTER_CLASS;
    static WordShip prototype(FIGHTER_CLASS);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetAssertHandler(Stop);
    Define();
    TestWorld world(1);
    world.SetCurrent(0);
    DataBuffer record(data, unsigned(size));
    record.SetChecked(true);
    try {
        GenericBayWatcher watcher(&record);
        for (int list = 0; list < BayWatcher::MAX_SQUADRONS; ++list)
            if (int(watcher.GetShipList(list).size()) != watcher.GetFightersInSquadron(list))
                __builtin_trap();
        DataBuffer out;
        watcher.Write(&out);
        if (out.StoredDataSize() != record.DataRead() || std::memcmp(out.Data(), data, out.StoredDataSize()) != 0)
            __builtin_trap();
    } catch (const DataBufferError&) {
    }
    return 0;
}
