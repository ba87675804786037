#pragma once
// Whole games for tests, started as the simulation thread starts them.
//
// GameData: the program's object database loaded from a sample game data
// directory (definitions, region and beacon tables, collision models, fires),
// written once per test program and loaded for the fixture's life; the
// settings are a table of the fixture's own whose file directories point
// into a fresh directory (RegionFiles "regions", VCRFiles "vcrfiles").
//
// StartedGame: on top of it the messenger and a melee multiverse of n
// players, installed and started; cycles run as the simulation thread runs
// them. Everything is torn down and the process-wide state reset at the end.
#include <filesystem>
#include <memory>

#include "foundation/ApplicationSettings.h"
#include "sim/Multiverse.h"
#include "sim/SimulationHooks.h"
#include "tests/fakes/TempDirectory.h"
#include "world/ObjectDatabase.h"

// The sample data directory of the test program (data/, mod/, collide/,
// fires/), and its collision models for fixtures with a directory of their
// own: every type whose definition has a collision model needs its file.
const std::filesystem::path& SampleDataDirectory();
std::filesystem::path SampleCollideDirectory();

// A directory for the definition generator to write into: the string and
// region tables it reads, with the sample collision models for the loader.
DatabaseFiles GeneratorDirectory(const std::filesystem::path& dir);

// Loads the program's object database from the sample data directory (for
// fixtures with settings of their own); ObjectDatabase::ReleaseDatabase
// undoes it.
void LoadSampleDatabase();

class GameData {
public:
    GameData();
    ~GameData();
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    ApplicationSettings& Settings() { return settings; }
    // The fixture's own directory (regions/, vcrfiles/ go there).
    const std::filesystem::path& Path() const { return dir.Path(); }
    std::filesystem::path RegionFiles() const { return dir.Path() / "regions"; }
    std::filesystem::path VcrFiles() const { return dir.Path() / "vcrfiles"; }

private:
    TempDir dir;
    ApplicationSettings settings{std::string()};
    ApplicationSettings* previousSettings;
};

class StartedGame {
public:
    // The game the simulation thread would start with (numPlayers,
    // localPlayer, regionId), in the mode the settings name.
    StartedGame(GameData& data, int numPlayers, int localPlayer = 0, int regionId = -1);
    ~StartedGame();
    StartedGame(const StartedGame&) = delete;
    StartedGame& operator=(const StartedGame&) = delete;

    // The installed multiverse (a snapshot may have replaced the first one).
    MultiverseMelee& World();
    PlayerUniverse& Universe(int i) { return World().GetUniverse(i); }
    int LocalCycle();
    // One cycle of the simulation thread: Process, then unless MustWait the
    // update, generate and finish phases. False when it had to wait.
    bool RunCycle();
    void RunCycles(int n);
    // Every universe's world checksum, in universe order.
    std::vector<uint32_t> Checksums();

    // The hooks a game start asks: the reset count and the recording played.
    static unsigned resetCount;
    static int vcrNumber; // -1: not in playback

private:
    static bool VcrNumberHook(int* number);
    static unsigned ResetCountHook() { return resetCount; }
    uint16_t previousSeed;
};
