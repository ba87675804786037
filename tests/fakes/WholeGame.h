#pragma once
// Whole games for the lock-step evidence and the melee benchmark.
//
// A GameFolder is a game directory of its own: a temporary working directory
// with what the object database reads (string tables, region tables,
// collision models, fire descriptions), settings of its own, and the
// program's own definitions loaded from the files the generator writes there,
// as the program loads them at start. Several games can run in it one after
// the other, so that a recording or a saved state made by one is there for
// the next.
//
// A WholeGame is one game built and run as the simulation thread builds and
// runs it: the messenger and the melee multiverse of n universes, started
// with the simulation's start region and random seed; before each cycle the
// local player's input is handed over between BeginUserInput and
// EndUserInput, as the thread's queue hands it over; each cycle runs Process,
// then unless MustWait the update, generate and finish phases, and records
// the world checksums into a checksum log of its own (WorldChecksums). The record switch, the
// playback's recording number and the simulation's messages go through the
// same hooks as the thread's.
//
// Whatever the game's start builds (the players' fighters, the melee layout,
// gates, planets, beacons) is what runs. A start that builds no player
// fighter gets one per player from the harness, made as the start makes them
// (a creation action sent in the player's universe), so that scripted input
// has a ship to fly.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ApplicationSettings.h"
#include "foundation/GenericInputEvent.h"
#include "foundation/Vector3d.h"
#include "tests/fakes/TempDirectory.h"

class DataBuffer;
class MultiverseMelee;
class PlayerUniverse;
class MultiMessenger;

class GameFolder {
public:
    GameFolder();
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    ApplicationSettings& Settings() { return settings; }
    const std::filesystem::path& Path() const { return dir.Path(); }

private:
    TempDir dir{true};
    ApplicationSettings settings{std::string()};
    ApplicationSettings* previousSettings;
};

// One line of the world checksum log: a universe, the cycle it completed and
// its checksum.
struct ChecksumLine {
    int universe;
    int cycle;
    uint32_t checksum;
    bool operator==(const ChecksumLine&) const = default;
};

class WholeGame {
public:
    // The simulation thread's start region for a new game without one.
    static constexpr int NO_START_REGION = -1;
    // The region of the harness's own fighters when the start builds none:
    // the first start slot's.
    static constexpr int FIGHTER_REGION = 54;

    // The game's own random seed, as every program starts with it.
    static constexpr int GAME_SEED = -1;

    // `seed` replaces the game's random seed (0 .. 65535), so that a test
    // can start the same game under other draws.
    explicit WholeGame(int numPlayers, int localPlayer = 0, int startRegion = NO_START_REGION, int seed = GAME_SEED);
    ~WholeGame();
    WholeGame(const WholeGame&) = delete;
    WholeGame& operator=(const WholeGame&) = delete;

    MultiverseMelee& World() { return *melee; }
    MultiMessenger& Messenger();
    PlayerUniverse& Universe(int u);
    int UniverseCount() const;
    int LocalCycle();
    // Whether the start restored a saved game rather than building a new one.
    bool Restored() const { return restored; }

    // The local player's input, handed over before the next cycle.
    void Press(int gie, bool pressed = true);
    void Axis(int gie, double value);
    // The sticks of the next cycle, as a pilot sets them from where the local
    // player's ship is: full throttle, turning towards the first thing of the
    // exact type in the ship's start region (the harness's fighter region).
    void SteerTowards(int exactType);
    // The same towards a point of the region the local player's ship is in
    // (nothing but the throttle when it has no ship).
    void SteerTowardsPoint(const Vector3d<double>& point);

    // One cycle of the simulation thread; false when it had to wait.
    bool RunCycle();
    // Cycles until the local universe reaches the cycle; false when one had
    // to wait.
    bool RunUntil(int cycle);
    // One cycle with the game state written into the buffer where the
    // simulation thread saves it (after the cycle's actions ran; none for a
    // null buffer): the local cycle saved at, or -1 when the cycle had to wait.
    // A save refused at that cycle leaves the buffer empty; the cycle runs on.
    int RunCycleSaving(DataBuffer* save);
    // Called in each cycle that runs where the thread fills the renderer's
    // frame packet: after the generate phase, before the finish phase.
    void OnFramePacket(std::function<void(MultiverseMelee&)> writer) { framePacket = std::move(writer); }
    // The checksum log's lines of every cycle run so far, in the order written.
    std::vector<ChecksumLine> ChecksumLog() const;
    // The lines of universe u, by the cycle it completed.
    std::vector<ChecksumLine> ChecksumsOf(int u) const;
    // Universe u's checksums by the cycle they completed, from its
    // from-th line on.
    std::map<int, uint32_t> ChecksumsByCycle(int u, size_t from = 0) const;

    // A digest of what universe u holds: every thing's exact type and id,
    // and every located thing's transform, velocities and damage; leaving
    // out what tells universes apart: their cycle and player number, the
    // players' records and the internal ids each universe draws for itself.
    uint32_t ThingsDigest(int u);
    int ThingCount(int u);

    // The record switch of the simulation thread: on from the next cycle.
    // Turning it on also saves the game state at that cycle, after Process,
    // as the thread does, into "record%02d.sav" in the VCRFiles directory.
    void SetRecording(bool on);
    // The state save of the whole game into a buffer, between cycles.
    void Write(DataBuffer* buffer);
    // Replaces the game with a saved state read from the buffer's start;
    // false when this game has no way to read one.
    bool Read(DataBuffer* buffer);

    // Lays a playback of recording n on the local player's ship; false when
    // the ship or the recording is missing.
    bool PlayBack(int n);
    // Whether a playback still flies the local player's ship.
    bool IsPlayingBack();

    // What the simulation's hooks saw: the messages posted to its queue,
    // cycles with activity, and the recording a playback is told to replay
    // (-1: none).
    static inline std::vector<int> posted;
    static inline int activity = 0;
    static inline int vcrNumber = -1;

private:
    void AddMissingFighters(int startRegion);
    void DeliverInput();
    void SaveRecordFile();

    std::vector<GenericInputEvent> input;
    std::function<void(MultiverseMelee&)> framePacket;
    std::FILE* checksumFile = nullptr;
    MultiverseMelee* melee = nullptr;
    bool restored = false;
    bool saveRequested = false;
};

// Recording n played back in a new one-universe game of the folder (set to
// playback), restored from the recording's save or run up to its start where
// that has none, until the local cycle end: universe 0's checksums by cycle,
// or none when the playback did not begin at cycle from.
std::map<int, uint32_t> PlayBackRecording(GameFolder& folder, int n, int from, int end);
