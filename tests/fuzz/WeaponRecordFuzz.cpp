// A saved weapon set and a shot's creation record: any bytes are read as a
// thing's reader reads them (checked), with the cannons' and the beam
// weapon's classes known. Reading either builds the set (or record) or ends
// in DataBufferError; counts, selections, weapon types, barrels and mounts
// that do not fit their arrays are refused before use. A set that was read
// writes back into bytes that read back into the same bytes. Any assertion
// or fatal error reached here is a fault.
// fuzz-sources: foundation/*.cpp world/*.cpp sim/*.cpp objects/*.cpp objects/controllers/*.cpp command/*.cpp net/ActionIterator.cpp net/GameRecording.cpp net/Messenger.cpp net/MultiMessenger.cpp net/RecordingReader.cpp net/Metapacket.cpp net/ResendTracking.cpp net/NetworkFraming.cpp sound/SfxManager.cpp ai/*.cpp ai/sensing/*.cpp ai/behaviors/*.cpp ai/navigation/*.cpp platform/sys/*.cpp platform/archive/*.cpp platform/heap/Heap.cpp platform/input/KeyCodes.cpp platform/video/SoftwareGl.cpp
// fuzz-flags: -I/usr/include/SDL2 -fno-sanitize=vptr -Wno-everything -lSDL2 -lenet -lmpg123 -lfreetype -ldl -lpthread
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "objects/Projectile.h"
#include "objects/WeaponInfo.h"
#include "world/ObjectDatabase.h"

// The thread table names the session library's thread; no session runs here.
extern "C" int GetEnsemThreadID() { return 0; }

namespace {

[[noreturn]] void Stop(const AssertInfo& info) {
    std::fprintf(stderr, "assertion %s:%d [%s] %s\n", info.file, info.line, info.condition ? info.condition : "",
                 info.message ? info.message : "");
    __builtin_trap();
}

// The definitions the file would give: a cannon, a heavy cannon and a beam.
void Define() {
    static bool done = false;
    if (done)
        return;
    const struct {
        int type, weaponClass;
    } weapons[] = {{0, PLASMA_CANNON_WEAPON_CLASS}, {7, HEAVY_PLASMA_CANNON_WEAPON_CLASS}, {8, ENERGY_BEAM_WEAPON_CLASS}};
    for (const auto& w : weapons) {
        WeaponDefinition* def = WeaponDef(w.type);
        def->weaponType = w.type;
        def->weaponClassType = w.weaponClass;
        def->maxEnergy = 600;
    }
    done = true;
}

std::vector<unsigned char> Written(const WeaponInfo& set) {
    DataBuffer out;
    set.Write(&out);
    return {out.Data(), out.Data() + out.StoredDataSize()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetAssertHandler(Stop);
    Define();
    {
        DataBuffer record(data, unsigned(size));
        record.SetChecked(true);
        try {
            WeaponInfo set(nullptr, &record);
            const std::vector<unsigned char> bytes = Written(set);
            DataBuffer again(bytes.data(), unsigned(bytes.size()));
            again.SetChecked(true);
            WeaponInfo back(nullptr, &again);
            if (!again.IsReadDone() || Written(back) != bytes)
                __builtin_trap();
        } catch (const DataBufferError&) {
        }
    }
    {
        DataBuffer record(data, unsigned(size));
        record.SetChecked(true);
        try {
            ProjectileInitialState state(&record);
            if (!state.IsValid())
                __builtin_trap();
        } catch (const DataBufferError&) {
        }
    }
    return 0;
}
