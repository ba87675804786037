/*
 * Builds the sample game data and runs whole games on it. SampleDataDirectory writes the files
 * once, LoadSampleDatabase reads them, and GameData wraps that load with settings of its own.
 * StartedGame then needs a live GameData: it installs hooks, messenger and multiverse, starts the
 * game, and lets tests step it with RunCycle. Much of this state is process-wide, so games must
 * not overlap.
 */
#include "tests/fakes/StartedGame.h"

#include "foundation/RandomNumberGenerator.h"
#include "net/Messenger.h"
#include "objects/controllers/BaseController.h"
#include "sim/PlayerUniverse.h"
#include "tools/sampledata/CollisionData.h"
#include "tools/sampledata/SampleData.h"
#include "world/AbstractThing.h"
#include "world/ObjectArray.h"
#include "world/ObjectDatabase.h"

// Written at the first use and kept for the test program's life: the
// collision models take a while to make.
const std::filesystem::path& SampleDataDirectory() {
    static TempDir dir;
    static bool written = false;
    if (!written) {
        sampledata::WriteStringTables(dir.Path() / "data");
        sampledata::WriteRegionTables(dir.Path() / "data", dir.Path() / "mod");
        sampledata::WriteCollisionModels(dir.Path() / "collide", dir.Path() / "mod");
        sampledata::WriteFireDescriptions(dir.Path() / "fires");
        // Set last, so that a write that throws is tried again at the next call.
        written = true;
    }
    return dir.Path();
}

std::filesystem::path SampleCollideDirectory() { return SampleDataDirectory() / "collide"; }

DatabaseFiles GeneratorDirectory(const std::filesystem::path& dir) {
    sampledata::WriteStringTables(dir / "data");
    sampledata::WriteRegionTables(dir / "data", dir / "mod");
    DatabaseFiles files;
    files.dataPath = (dir / "data").string();
    files.modelFiles = (dir / "mod").string();
    // Points at the shared collision models instead of making them again under dir.
    files.collideDirectory = SampleCollideDirectory().string();
    return files;
}

void LoadSampleDatabase() {
    const std::filesystem::path& data = SampleDataDirectory();
    DatabaseFiles files;
    files.dataPath = (data / "data").string();
    files.modelFiles = (data / "mod").string();
    files.collideDirectory = (data / "collide").string();
    files.fireFiles = (data / "fires").string();
    ObjectDatabase::LoadDatabase(files);
}

GameData::GameData() {
    // The fixture's settings go in before the database is loaded and come out after it is
    // released. The earlier table is kept for the destructor, so nested fixtures must end in
    // reverse order.
    previousSettings = ApplicationSettings::Install(&settings);
    settings.SetString(SETTING_RegionFiles, RegionFiles().string().c_str());
    settings.SetString(SETTING_VCRFiles, VcrFiles().string().c_str());
    settings.SetString(SETTING_DumpFiles, TestDumpDirectory().string().c_str());
    LoadSampleDatabase();
}

GameData::~GameData() {
    ObjectDatabase::ReleaseDatabase();
    ApplicationSettings::Install(previousSettings);
}

unsigned StartedGame::resetCount = 0;
int StartedGame::vcrNumber = -1;

bool StartedGame::VcrNumberHook(int* number) {
    *number = vcrNumber;
    // A recording number of 0 or more means playback: 3 gives true and 3, while -1 gives false.
    return vcrNumber >= 0;
}

// Set resetCount and vcrNumber before constructing, since the start asks for them through the
// hooks. The destructor puts them back to 0 and -1, so each game needs them set anew. The random
// seed is saved before anything here can change it.
StartedGame::StartedGame(GameData& /*data*/, int numPlayers, int localPlayer, int regionId)
    : previousSeed(GetRandomSeed()) {
    // Static because the hooks are installed by address and are used after this constructor
    // returns.
    static const SimulationHooks::Hooks hooks{nullptr, &VcrNumberHook, nullptr, &ResetCountHook, nullptr};
    SimulationHooks::Install(&hooks);
    ObjectArray::ResetIds();
    AbstractThing::ClearSuperiorKeyMap();
    BaseController::ResetSampleSchedule();
    Messenger::Create(numPlayers);
    Multiverse::SeedNewGame();
    auto* melee = new MultiverseMelee(numPlayers, localPlayer);
    InstallMultiverse(melee);
    // C++ does not run the destructor of an object whose constructor throws, so the cleanup has to
    // be called by hand.
    try {
        melee->Start(regionId);
    } catch (...) {
        // A start that failed its checks leaves nothing behind for the next test.
        this->~StartedGame();
        throw;
    }
    Multiverse::SeedNewGame();
}

StartedGame::~StartedGame() {
    // Deletes whichever multiverse is installed now, which need not be the one the constructor
    // made.
    delete TheMultiversePtr();
    InstallMultiverse(nullptr);
    Messenger::Destroy();
    ObjectArray::ResetIds();
    ObjId::SetNumPlayers(1);
    AbstractThing::ClearSuperiorKeyMap();
    BaseController::ResetSampleSchedule();
    SimulationHooks::Install(nullptr);
    resetCount = 0;
    vcrNumber = -1;
    SetRandomSeed(previousSeed);
}

// The cast is unchecked, so the installed multiverse must be a MultiverseMelee.
MultiverseMelee& StartedGame::World() { return static_cast<MultiverseMelee&>(TheMultiverse()); }

int StartedGame::LocalCycle() { return World().LocalUniverse().GameCycle(); }

bool StartedGame::RunCycle() {
    MultiverseMelee& world = World();
    world.Process();
    if (world.MustWait())
        return false;
    world.Update();
    world.Generate();
    world.Finish();
    return true;
}

void StartedGame::RunCycles(int n) {
    // Counts attempts, not finished cycles: with n = 5 and two waits, only three reach Finish.
    for (int i = 0; i < n; ++i)
        RunCycle();
}

std::vector<uint32_t> StartedGame::Checksums() {
    std::vector<uint32_t> sums;
    for (int i = 0; i < World().UniverseCount(); ++i)
        sums.push_back(World().UniverseChecksum(i));
    return sums;
}
