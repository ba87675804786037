// Loading the object database: the generator writes the definition files,
// then every file is read back and checked, so that what the game runs on is
// provably what was generated (or, in a read-only game directory, what was
// shipped).
#include <cstdio>
#include <cstring>

#include "foundation/ApplicationSettings.h"
#include "foundation/AssertAs.h"
#include "foundation/StringDatabase.h"
#include "foundation/Trace.h"
#include "objects/Weapon.h"
#include "platform/sys/Files.h"
#include "sim/CollisionModel.h"
#include "world/LocationDefinition.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"

DatabaseFiles ObjectDatabase::files;
bool ObjectDatabase::filesKnown = false;
std::unordered_map<int, ObjectDefinition*> ObjectDatabase::definitionsById;

namespace {

// One entry of a definition file: the stored checksum (objects.def only),
// the size word and the record's bytes.
struct FileEntry {
    uint32_t checksum = 0;
    uint32_t size = 0;
    const uint8_t* record = nullptr;
};

// The bytes of a data file, read whole.
struct DataFileBytes {
    std::string name; // as the messages name it
    std::vector<uint8_t> bytes;
    size_t at = 0;

    [[noreturn]] void Truncated() const {
        ReleaseFatal("%s is truncated: it ends after %zu bytes", name.c_str(), bytes.size());
    }
    uint32_t Word() {
        if (bytes.size() - at < 4)
            Truncated();
        uint32_t value;
        std::memcpy(&value, bytes.data() + at, 4);
        at += 4;
        return value;
    }
    const uint8_t* Take(uint32_t count) {
        if (bytes.size() - at < count)
            Truncated();
        const uint8_t* taken = bytes.data() + at;
        at += count;
        return taken;
    }
};

// A sorted list of numbers as ranges: "0-7, 9, 12-13".
std::string Ranges(const std::vector<int>& numbers) {
    std::string text;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        if (!text.empty())
            text += ", ";
        text += std::to_string(numbers[i]);
        if (j > i)
            text += "-" + std::to_string(numbers[j]);
        i = j + 1;
    }
    return text;
}

template <class T, int N>
void ListEmpty(T* const (&table)[N], const char* what, std::vector<std::string>& lines) {
    std::vector<int> empty;
    for (int i = 0; i < N; ++i)
        if (table[i] == nullptr)
            empty.push_back(i);
    if (!empty.empty())
        lines.push_back(std::string(what) + " " + Ranges(empty));
}

} // namespace

DatabaseFiles DatabaseFiles::FromSettings() {
    const ApplicationSettings& settings = TheApplicationSettings();
    DatabaseFiles f;
    f.dataPath = settings.GetObjectData();
    f.modelFiles = settings.GetModelFiles();
    f.collideDirectory = settings.GetCollide();
    f.modelLevel = settings.GetModelLevel();
    f.readSwitchPoints = settings.GetReadSwitchPoints();
    return f;
}

const char* ObjectDatabase::GetDataPath() {
    ASSERT(filesKnown);
    return files.dataPath.c_str();
}

std::string ObjectDatabase::DataFile(const char* name) { return plat::JoinPath(files.dataPath, name); }

ObjectDefinition* ObjectDatabase::FindDefinitionById(int definitionId) {
    const auto found = definitionsById.find(definitionId);
    return found == definitionsById.end() ? nullptr : found->second;
}

std::vector<std::string> ObjectDatabase::MissingRegistrations() {
    // The action, controller and update-object registries are not required.
    std::vector<std::string> lines;
    ListEmpty(objectDefinitions, "definitions of exact types", lines);
    ListEmpty(registeredClasses, "thing classes", lines);
    ListEmpty(weaponClasses, "weapon classes", lines);
    ListEmpty(weaponDefinitions, "weapon definitions of weapon types", lines);
    ListEmpty(aiStrategies, "AI strategies", lines);
    ListEmpty(aiTasks, "AI tasks", lines);
    return lines;
}

void ObjectDatabase::LoadDatabase() { LoadDatabase(DatabaseFiles::FromSettings()); }

void ObjectDatabase::LoadDatabase(const DatabaseFiles& databaseFiles) {
    // Two definitions with one id would make look-ups by id ambiguous: stop
    // before any file is written.
    definitionsById.clear();
    for (ObjectDefinition* def : objectDefinitions) {
        if (def == nullptr)
            continue;
        if (!definitionsById.emplace(def->definitionId, def).second)
            ReleaseFatal("We got a problem");
    }
    Dump("Loading Object Database\n");
    UseDatabaseFiles(databaseFiles);
    WriteDefinitionFiles();

    // Until every class of the game is built, the program runs on what
    // exists and says what does not.
    for (const std::string& line : MissingRegistrations()) {
        Trace(TRACE_SYSTEM, "Object database: no %s\n", line.c_str());
        DebugTrace("Object database: no %s\n", line.c_str());
        Dump("Object database: no %s\n", line.c_str());
    }

    ReadObjectDefinitions();
    ReadWeaponDefinitions();
    LoadCollisionModels();
    ReadSpaceRegionDefinitions();
    ReadHyperspaceBeaconDefinitions();
    PrepareDefinitions();
    // The fire and explosion descriptions load here once effects exist.
    StringDatabase::Load(files.dataPath, {});
}

void ObjectDatabase::ReleaseDatabase() {
    Dump("Releasing Object Database\n");
    for (CollisionModel*& model : collisionModels) {
        delete model;
        model = nullptr;
    }
    for (CollisionModel* model : fallApartCollisionModels)
        delete model;
    fallApartCollisionModels.clear();
    StringDatabase::Release();
    definitionsById.clear();
    for (ObjId& id : regionBeaconIds)
        id = nullId;
}

// Reads a definition file whole; a file that does not open stops the program
// with its message.
static DataFileBytes ReadDataFile(const std::string& path, const char* name, const char* missingMessage) {
    auto bytes = plat::ReadWholeFile(path);
    if (!bytes)
        ReleaseFatal("%s", missingMessage);
    return DataFileBytes{name, std::move(*bytes)};
}

void ObjectDatabase::ReadObjectDefinitions() {
    DataFileBytes file = ReadDataFile(DataFile("objects.def"), "objects.def", "Unable to locate object definition file!");
    uint32_t expected = 0;
    for (const ObjectDefinition* def : objectDefinitions)
        if (def)
            expected += def->GetSize();
    expected ^= NUMBER_OF_EXACT_TYPES;
    if (file.Word() != expected)
        ReleaseFatal("Invalid object database file!");

    for (int type = 0; type < NUMBER_OF_EXACT_TYPES; ++type) {
        FileEntry entry;
        entry.checksum = file.Word();
        entry.size = file.Word();
        ObjectDefinition* def = objectDefinitions[type];
        // A type whose definition is not built yet has an empty entry.
        const unsigned size = def ? def->GetSize() : 0;
        ASSERT(size < READ_BUFFER_SIZE);
        if (entry.size != size)
            ReleaseFatal("Data size mis-match reading object data for type %d", type);
        if (def == nullptr)
            continue;
        entry.record = file.Take(entry.size);
        def->CopyFrom(RecordReader(entry.record, entry.size));
        // The definition as it now stands, over the record's own filler: a
        // value the copy did not take from the file, or did not reproduce,
        // changes the sum.
        std::vector<unsigned char> image(entry.record, entry.record + entry.size);
        RecordWriter writer(image.data(), entry.size);
        def->WriteRecord(writer);
        const uint32_t computed = DataChecksum(image.data() + 4, entry.size - 4);
        if (computed != entry.checksum)
            ReleaseFatal("Checksum mis-match reading object data for type %d: %d vs %d", type,
                         static_cast<int>(entry.checksum), static_cast<int>(computed));
    }
}

void ObjectDatabase::ReadWeaponDefinitions() {
    DataFileBytes file = ReadDataFile(DataFile("weapons.def"), "weapons.def", "Unable to locate weapon definition file!");
    uint32_t expected = 0;
    for (const WeaponDefinition* def : weaponDefinitions)
        if (def)
            expected += def->GetSize();
    expected ^= NUMBER_OF_WEAPON_TYPES;
    if (file.Word() != expected)
        ReleaseFatal("Invalid weapon database file!");

    for (int type = 0; type < NUMBER_OF_WEAPON_TYPES; ++type) {
        const uint32_t size = file.Word();
        WeaponDefinition* def = weaponDefinitions[type];
        const unsigned expectedSize = def ? def->GetSize() : 0;
        ASSERT(expectedSize < READ_BUFFER_SIZE);
        if (size != expectedSize)
            ReleaseFatal("Data size mis-match reading weapon data for type %d", type);
        if (def == nullptr)
            continue;
        def->CopyFrom(RecordReader(file.Take(size), size));
    }
}

// The collision model of the file `name`; fatal when it does not load.
static bool LoadModel(CollisionModel* model, const std::string& name) {
    return model->Load(plat::JoinPath(ObjectDatabase::GetDatabaseFiles().collideDirectory, name));
}

void ObjectDatabase::LoadCollisionModels() {
    for (int type = 0; type < NUMBER_OF_EXACT_TYPES; ++type) {
        const auto* def = dynamic_cast<const LocationDefinition*>(objectDefinitions[type]);
        if (def == nullptr || !def->GetModelFlag())
            continue;
        ASSERT(def->GetModelName() != nullptr);
        auto* model = new CollisionModel;
        collisionModels[type] = model;
        std::string name = std::string(def->GetModelName()) + (files.modelLevel == 0 ? "k" : "c");
        bool loaded = LoadModel(model, name);
        if (!loaded && files.modelLevel == 0) {
            name = std::string(def->GetModelName()) + "c";
            loaded = LoadModel(model, name);
        }
        if (!loaded)
            ReleaseFatal("Error loading collision model %s.", name.c_str());
    }
}

int ObjectDatabase::AddFallApartCollisionModel(const char* collisionName) {
    ASSERT_AS(collisionName != nullptr, "collisionName");
    auto* model = new CollisionModel;
    fallApartCollisionModels.push_back(model);
    if (!LoadModel(model, collisionName))
        ReleaseFatal("Error loading collision model %s.", collisionName);
    return static_cast<int>(fallApartCollisionModels.size()) - 1;
}

void ObjectDatabase::PrepareDefinitions() {
    for (ObjectDefinition* def : objectDefinitions)
        if (def)
            def->Prepare();
}
