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
#include "objects/FireDatabase.h"
#include "objects/Weapon.h"
#include "platform/sys/Files.h"
#include "sim/CollisionModel.h"
#include "world/DefinitionFileFormat.h"
#include "world/LocationDefinition.h"
#include "world/ObjectDatabase.h"
#include "world/ObjectDefinition.h"
#include "world/PhysicalDefinition.h"

DatabaseFiles ObjectDatabase::files;
bool ObjectDatabase::filesKnown = false;
std::unordered_map<int, ObjectDefinition*> ObjectDatabase::definitionsById;

namespace {

// The definition file's framing, or the program stops with the message the
// refusal calls for.
DefinitionFile::Contents ReadFraming(const std::string& path, const char* name, const char* missingMessage,
                                     const char* headerMessage, const char* sizeMessage,
                                     const std::vector<unsigned>& sizes, bool withChecksums,
                                     std::vector<uint8_t>& bytes) {
    auto read = plat::ReadWholeFile(path);
    if (!read)
        ReleaseFatal("%s", missingMessage);
    bytes = std::move(*read);
    DefinitionFile::Contents contents = DefinitionFile::Read(bytes.data(), bytes.size(), sizes, withChecksums);
    switch (contents.refusal) {
    case DefinitionFile::Refusal::None:
        break;
    case DefinitionFile::Refusal::Header:
        ReleaseFatal("%s", headerMessage);
    case DefinitionFile::Refusal::Size:
        ReleaseFatal(sizeMessage, contents.type);
    case DefinitionFile::Refusal::Truncated:
        ReleaseFatal("%s is truncated: it ends after %zu bytes, inside the entry of type %d", name, bytes.size(),
                     contents.type);
    }
    return contents;
}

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
    if (empty.empty())
        return;
    // One trace line holds 100 characters: a long list of ranges goes on
    // over as many lines as it needs, each naming what it lists.
    constexpr size_t MAX_LINE = 72;
    const std::string ranges = Ranges(empty);
    std::string line = std::string(what) + " ";
    size_t start = 0;
    while (start < ranges.size()) {
        size_t end = ranges.find(", ", start);
        if (end == std::string::npos) end = ranges.size();
        const std::string range = ranges.substr(start, end - start);
        const bool first = line.size() == std::strlen(what) + 1;
        if (!first && line.size() + 2 + range.size() > MAX_LINE) {
            lines.push_back(line);
            line = std::string(what) + " " + range;
        } else {
            line += (first ? "" : ", ") + range;
        }
        start = end == ranges.size() ? end : end + 2;
    }
    lines.push_back(line);
}

} // namespace

DatabaseFiles DatabaseFiles::FromSettings() {
    const ApplicationSettings& settings = TheApplicationSettings();
    DatabaseFiles f;
    f.dataPath = settings.GetObjectData();
    f.modelFiles = settings.GetModelFiles();
    f.collideDirectory = settings.GetCollide();
    f.fireFiles = settings.GetFireFiles();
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

namespace {

// A physical type of several sub-types names them in a table of its own,
// "<model code>.sdb": the sub-types are the model's looks.
std::vector<SubTypeTableSource> SubTypeTableSources() {
    std::vector<SubTypeTableSource> sources;
    for (int type = 0; type < NUMBER_OF_EXACT_TYPES; ++type) {
        const auto* def = dynamic_cast<const PhysicalDefinition*>(ObjectDatabase::FindObjectDefinition(type));
        if (def && def->numSubTypes >= 2 && def->GetModelName() && *def->GetModelName())
            sources.push_back({type, def->GetModelName()});
    }
    return sources;
}

} // namespace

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

    // The game registers every class; a program that registers only some
    // (a test with registries of its own) runs on what exists and says
    // what does not.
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
    TheFireDatabase().LoadDatabase(files.fireFiles, FireDatabase::ModelCodes());
    StringDatabase::Load(files.dataPath, SubTypeTableSources());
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
    TheFireDatabase().ReleaseDatabase();
    StringDatabase::Release();
    definitionsById.clear();
    for (ObjId& id : regionBeaconIds)
        id = nullId;
}

void ObjectDatabase::ReadObjectDefinitions() {
    // A type without a registered definition has an empty entry.
    std::vector<unsigned> sizes;
    for (const ObjectDefinition* def : objectDefinitions) {
        sizes.push_back(def ? def->GetSize() : 0);
        ASSERT(sizes.back() < READ_BUFFER_SIZE);
    }
    std::vector<uint8_t> bytes;
    const DefinitionFile::Contents contents =
        ReadFraming(DataFile("objects.def"), "objects.def", "Unable to locate object definition file!",
                    "Invalid object database file!", "Data size mis-match reading object data for type %d", sizes,
                    true, bytes);
    for (int type = 0; type < NUMBER_OF_EXACT_TYPES; ++type) {
        const DefinitionFile::Entry& entry = contents.entries[type];
        ObjectDefinition* def = objectDefinitions[type];
        if (def == nullptr)
            continue;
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
    std::vector<unsigned> sizes;
    for (const WeaponDefinition* def : weaponDefinitions) {
        sizes.push_back(def ? def->GetSize() : 0);
        ASSERT(sizes.back() < READ_BUFFER_SIZE);
    }
    std::vector<uint8_t> bytes;
    const DefinitionFile::Contents contents =
        ReadFraming(DataFile("weapons.def"), "weapons.def", "Unable to locate weapon definition file!",
                    "Invalid weapon database file!", "Data size mis-match reading weapon data for type %d", sizes,
                    false, bytes);
    for (int type = 0; type < NUMBER_OF_WEAPON_TYPES; ++type)
        if (WeaponDefinition* def = weaponDefinitions[type])
            def->CopyFrom(RecordReader(contents.entries[type].record, contents.entries[type].size));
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
        delete collisionModels[type];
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
