// The definition generator: at every start it fills the registered
// definitions and the region records from the content authored in code and
// writes objects.def, weapons.def and region.def, which the loader then reads
// back. A file that cannot be written is never silently replaced by an older
// one: either it is read-only on purpose (the shipped file is used) or the
// start stops, naming the file and the reason.
#include <cstdio>
#include <cstring>

#include "foundation/Trace.h"
#include "objects/ShipDefinition.h"
#include "objects/Weapon.h"
#include "platform/sys/Files.h"
#include "world/GeneratedContent.h"
#include "world/LocationDefinition.h"
#include "world/MoveableDefinition.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"

namespace {

// Whether a generated file is to be written: not when the file, or the
// directory it would go to, is read-only on purpose.
bool ShouldWrite(const std::string& path, const char* name) {
    const size_t slash = path.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
    const bool fileReadOnly = plat::FileExists(path) && plat::IsReadOnlyFile(path);
    const bool directoryReadOnly = plat::IsDirectory(directory) && plat::IsReadOnlyFile(directory);
    if (fileReadOnly || directoryReadOnly) {
        Trace(TRACE_SYSTEM, "%s is read-only: the definitions it holds are used as they are\n", name);
        Dump("%s is read-only: the definitions it holds are used as they are\n", name);
        return false;
    }
    return true;
}

void WriteOrStop(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int error = plat::SaveFile(plat::ResolvePath(path), [&](std::FILE* file) {
        return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    });
    if (error != 0) {
        Trace(TRACE_SYSTEM, "Unable to write %s: %s\n", path.c_str(), std::strerror(error));
        ReleaseFatal("Unable to write %s: %s", path.c_str(), std::strerror(error));
    }
}

void PutWord(std::vector<uint8_t>& out, uint32_t value) {
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &value, 4);
}

} // namespace

void ObjectDatabase::WriteDefinitionFiles() {
    BuildObjectDefinitions();
    WriteWeaponDefinitions();
    WriteSpaceRegionDefinitions();
}

void ObjectDatabase::BuildObjectDefinitions() {
    const std::string path = DataFile("objects.def");
    if (!ShouldWrite(path, "objects.def"))
        return;

    // Parents come before their parts: every part's size is authored as a
    // factor of its parent's, and the content tables take the parent's
    // values from the tables themselves, so the exact-type order serves.
    for (ObjectDefinition* def : objectDefinitions) {
        if (def == nullptr)
            continue;
        ApplyIdentityContent(*def);
        if (auto* located = dynamic_cast<LocationDefinition*>(def))
            ApplyLocationContent(*located);
        if (auto* physical = dynamic_cast<PhysicalDefinition*>(def))
            ApplyPhysicalContent(*physical);
        if (auto* moveable = dynamic_cast<MoveableDefinition*>(def)) {
            ApplyMotionContent(*moveable);
            ApplyProjectileContent(*moveable);
        }
        ApplyTurretContent(*def);
        ApplyCapitalShipContent(*def);
        ApplyDefensivePlatformContent(*def);
        if (auto* ship = dynamic_cast<ShipDefinition*>(def))
            ApplyShipContent(*ship);
        ApplyMissileContent(*def);
        if (auto* physical = dynamic_cast<PhysicalDefinition*>(def))
            ApplyRenderEffectContent(*physical);
    }
    ReadSwitchPoints();

    std::vector<uint8_t> out;
    uint32_t header = 0;
    for (const ObjectDefinition* def : objectDefinitions)
        if (def)
            header += def->GetSize();
    PutWord(out, header ^ NUMBER_OF_EXACT_TYPES);
    for (const ObjectDefinition* def : objectDefinitions) {
        // A type without a registered definition (in a program that
        // registers only some) gets an empty entry.
        if (def == nullptr) {
            PutWord(out, 0);
            PutWord(out, 0);
            continue;
        }
        RecordImage image(def->GetSize());
        RecordWriter writer = image.Writer();
        def->WriteRecord(writer);
        PutWord(out, DataChecksum(image.Bytes() + 4, image.Size() - 4));
        PutWord(out, image.Size());
        out.insert(out.end(), image.Bytes(), image.Bytes() + image.Size());
    }
    WriteOrStop(path, out);
}

void ObjectDatabase::WriteWeaponDefinitions() {
    const std::string path = DataFile("weapons.def");
    if (!ShouldWrite(path, "weapons.def"))
        return;

    for (int type : WeaponFillOrder()) {
        WeaponDefinition* def = weaponDefinitions[type];
        if (def == nullptr)
            continue;
        const WeaponContent& content = WeaponTypeContent(type);
        ASSERT_MSG(def->GetSize() == content.recordSize, content.generatorName);
        ApplyWeaponContent(*def, content);
    }

    std::vector<uint8_t> out;
    uint32_t header = 0;
    for (const WeaponDefinition* def : weaponDefinitions)
        if (def)
            header += def->GetSize();
    PutWord(out, header ^ NUMBER_OF_WEAPON_TYPES);
    for (const WeaponDefinition* def : weaponDefinitions) {
        if (def == nullptr) {
            PutWord(out, 0);
            continue;
        }
        RecordImage image(def->GetSize());
        RecordWriter writer = image.Writer();
        def->WriteRecord(writer);
        PutWord(out, image.Size());
        out.insert(out.end(), image.Bytes(), image.Bytes() + image.Size());
    }
    WriteOrStop(path, out);
}

void ObjectDatabase::WriteSpaceRegionDefinitions() {
    const std::string path = DataFile("region.def");
    if (!ShouldWrite(path, "region.def"))
        return;

    for (int region = 0; region < NUMBER_OF_SPACE_REGIONS; ++region) {
        SpaceRegionDefinition& def = spaceRegionDefs[region];
        def = SpaceRegionDefinition();
        FillSpaceRegionContent(region, def);
        // Hyperspace has no lights, whatever its background's file says.
        if (region == HYPER_SPACE_REGION)
            continue;
        const std::string lightsPath = plat::JoinPath(files.modelFiles, std::string(def.nebulaName) + ".nli");
        const auto lights = plat::ReadWholeFile(lightsPath);
        if (!lights)
            continue;
        unsigned dropped = 0;
        if (!ReadLightsFile(lights->data(), lights->size(), def, dropped)) {
            Trace(TRACE_SYSTEM, "%s is shorter than the lights it declares: region %d keeps no lights\n",
                  lightsPath.c_str(), region);
            def.numberOfLights = 0;
        } else if (dropped > 0) {
            Trace(TRACE_SYSTEM, "%s declares %u lights: region %d takes the first %u\n", lightsPath.c_str(),
                  def.numberOfLights + dropped, region, def.numberOfLights);
        }
    }
    WriteOrStop(path, SpaceRegionFile::Image(spaceRegionDefs));
}
