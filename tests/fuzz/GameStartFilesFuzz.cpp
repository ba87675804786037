// The files a game start reads: the melee layout and a saved game. Any bytes
// read as a layout either give records that creating the layout can take or
// are refused whole; any bytes read as a save into a running one-player game
// either restore it or are refused with SavedGameError, the game left as it
// was. The first byte picks the reader. Any assertion or fatal error reached
// here is a fault.
// fuzz-sources: foundation/*.cpp world/*.cpp sim/*.cpp objects/*.cpp objects/controllers/*.cpp command/*.cpp net/ActionIterator.cpp net/GameRecording.cpp net/Messenger.cpp net/MultiMessenger.cpp net/RecordingReader.cpp net/Metapacket.cpp net/ResendTracking.cpp net/NetworkFraming.cpp sound/SfxManager.cpp ai/*.cpp ai/sensing/*.cpp ai/behaviors/*.cpp ai/navigation/*.cpp platform/sys/*.cpp platform/archive/*.cpp platform/heap/Heap.cpp tests/fakes/TestWorld.cpp platform/input/KeyCodes.cpp platform/video/SoftwareGl.cpp
// fuzz-flags: -I/usr/include/SDL2 -fno-sanitize=vptr -Wno-everything -lSDL2 -lenet -lmpg123 -lfreetype -ldl -lpthread
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "sim/MeleeLayoutReader.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "tests/fakes/TestWorld.h"
#include "world/InitialState.h"

// The thread table names the session library's thread; no session runs here.
extern "C" int GetEnsemThreadID() { return 0; }

namespace {

[[noreturn]] void Stop(const AssertInfo& info) {
    std::fprintf(stderr, "assertion %s:%d [%s] %s\n", info.file, info.line, info.condition ? info.condition : "",
                 info.message ? info.message : "");
    __builtin_trap();
}

void Layout(const uint8_t* data, size_t size) {
    DataBuffer buffer(data, unsigned(size));
    std::vector<std::unique_ptr<InitialState>> records;
    std::string error;
    const bool read = ReadMeleeLayout(&buffer, &records, &error);
    // Taken without a reason, or refused without one or with records left.
    if (read != error.empty() || (!read && !records.empty()))
        __builtin_trap();
    for (const auto& record : records) {
        const auto* located = dynamic_cast<const LocationInitialState*>(record.get());
        if (located && (located->spaceRegionId < 0 || located->spaceRegionId >= NUMBER_OF_SPACE_REGIONS))
            __builtin_trap();
    }
}

void Save(const uint8_t* data, size_t size) {
    TestWorld world(1, 0, true);
    world.multiverse().ClearCurrentUniverse();
    const uint32_t before = world.multiverse().UniverseChecksum(0);
    DataBuffer buffer(data, unsigned(size));
    try {
        world.multiverse().Read(&buffer);
    } catch (const SavedGameError&) {
        if (world.multiverse().UniverseChecksum(0) != before)
            __builtin_trap();
    }
    world.SetCurrent(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetAssertHandler(Stop);
    if (size == 0)
        return 0;
    if (data[0] & 1)
        Save(data + 1, size - 1);
    else
        Layout(data + 1, size - 1);
    return 0;
}
