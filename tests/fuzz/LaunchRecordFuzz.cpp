// The missile weapons' records as a saved or exchanged weapon set carries
// them. The first byte picks what the rest is read as: the 384-byte launch
// record image (a record that indexes outside the placements, regions or
// types is refused; an accepted one writes back into an image that reads
// back into the same record, and its buffer form reads back whole), or a
// missile rack's or a missile weapon's record (refused with DataBufferError
// or read whole; a record read writes back into the same bytes). Any
// assertion reached here is a fault.
// fuzz-sources: foundation/*.cpp world/*.cpp sim/*.cpp objects/*.cpp objects/controllers/*.cpp command/*.cpp net/ActionIterator.cpp net/GameRecording.cpp net/Messenger.cpp net/MultiMessenger.cpp net/RecordingReader.cpp net/Metapacket.cpp net/ResendTracking.cpp net/NetworkFraming.cpp sound/SfxManager.cpp ai/*.cpp ai/sensing/*.cpp ai/behaviors/*.cpp ai/navigation/*.cpp platform/sys/*.cpp platform/archive/*.cpp platform/heap/Heap.cpp platform/input/KeyCodes.cpp platform/video/SoftwareGl.cpp
// fuzz-flags: -I/usr/include/SDL2 -fno-sanitize=vptr -Wno-everything -lSDL2 -lenet -lmpg123 -lfreetype -ldl -lpthread
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/Assert.h"
#include "foundation/DataBuffer.h"
#include "foundation/RecordImage.h"
#include "objects/Missile.h"
#include "objects/MissileWeapons.h"
#include "world/ObjectDatabase.h"

// The thread table names the session library's thread; no session runs here.
extern "C" int GetEnsemThreadID() { return 0; }

namespace {

[[noreturn]] void Stop(const AssertInfo& info) {
    std::fprintf(stderr, "assertion %s:%d [%s] %s\n", info.file, info.line, info.condition ? info.condition : "",
                 info.message ? info.message : "");
    __builtin_trap();
}

} // namespace

// A weapon record read back writes the same bytes.
void ReadWeaponRecord(int weaponType, int classType, const uint8_t* data, size_t size) {
    WeaponDefinition* def = ObjectDatabase::GetWeaponDefinition(weaponType);
    def->weaponType = weaponType;
    def->weaponClassType = classType;
    DataBuffer buffer(data, unsigned(size));
    buffer.SetChecked(true);
    Weapon* weapon = nullptr;
    try {
        weapon = ObjectDatabase::ReadWeapon(nullptr, weaponType, &buffer);
    } catch (const DataBufferError&) {
        return;
    }
    DataBuffer written;
    weapon->Write(&written);
    DataBuffer again;
    written.BeginRead();
    Weapon* reread = ObjectDatabase::ReadWeapon(nullptr, weaponType, &written);
    reread->Write(&again);
    if (again.StoredDataSize() != written.StoredDataSize() ||
        std::memcmp(again.Data(), written.Data(), written.StoredDataSize()) != 0)
        __builtin_trap();
    delete reread;
    delete weapon;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const AssertHandler installed = SetAssertHandler(Stop);
    (void)installed;
    if (size > 0 && data[0] % 3 == 1) {
        ReadWeaponRecord(MISSILE_RACK_WEAPON_TYPE, MISSILE_RACK_WEAPON_CLASS, data + 1, unsigned(size - 1));
        return 0;
    }
    if (size > 0 && data[0] % 3 == 2) {
        ReadWeaponRecord(MISSILE_WEAPON_TYPE, MISSILE_WEAPON_CLASS, data + 1, unsigned(size - 1));
        return 0;
    }
    unsigned char bytes[MissileInitialState::IMAGE_SIZE] = {};
    std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
    const RecordReader image(bytes, sizeof bytes);
    MissileInitialState state;
    std::string reason;
    if (!MissileInitialState::FromImage(image, &state, &reason)) {
        if (reason.empty()) __builtin_trap();
        return 0;
    }
    RecordImage again(MissileInitialState::IMAGE_SIZE);
    RecordWriter writer = again.Writer();
    state.PutImage(writer);
    MissileInitialState reread;
    if (!MissileInitialState::FromImage(again.Reader(), &reread, &reason)) __builtin_trap();
    if (reread.placementNumber != state.placementNumber || reread.ownerId.Word() != state.ownerId.Word() ||
        reread.exactType != state.exactType || reread.spaceRegionId != state.spaceRegionId)
        __builtin_trap();
    DataBuffer buffer;
    state.Write(&buffer);
    buffer.BeginRead();
    const MissileInitialState fromBuffer(&buffer);
    if (!buffer.IsReadDone() || fromBuffer.pilot != state.pilot) __builtin_trap();
    return 0;
}
