#pragma once
// The one-universe multiverse: a game of one player without a network. Its
// one universe is at once the current and the local one, so every phase works
// on it without choosing. The running program always plays the melee; this
// form serves a local game of one player and the tests that drive it.
#include <memory>

#include "sim/Multiverse.h"

class ActionIterator;

class MultiverseSinglePlayer : public Multiverse {
public:
    // The player's fighter.
    static constexpr int SKY_VANE_EXACT_TYPE = 34;
    // Where the fighter starts when the game is given no region.
    static constexpr int DEFAULT_START_REGION = 54;

    MultiverseSinglePlayer();
    ~MultiverseSinglePlayer() override;

    // The cycle's phases, as the melee runs its local universe: the lists of
    // the universe's own cycle (internal, external, then immediate), the
    // update, the sampling, and the end of the cycle, which advances it.
    void Update() override;
    void Generate() override;
    void Finish() override;
    void Process() override;
    int UniverseCount() const override { return 1; }
    int LocalPlayerNum() const override { return 0; }
    bool IsNetworked() const override { return false; }
    void DestroyUniverses() override {}
    bool MustWait() override { return false; }
    int GetPlayerScore(int /*i*/) override { return 0; }
    void WriteRegionObjects(DataBuffer* data, int id) override;
    void WriteRegionSummaries(RiffDataBuffer* /*data*/) override {}
    // Builds the universe and its regions at cycle 0 and sends the creation
    // of the player's fighter in `regionId` (the default start region when
    // that is no region), which comes in cycle 1.
    void Start(int regionId) override;
    // A copy of the whole game, for a new object array; its regions link
    // their members when it is installed and resorted (ResortAllRegions).
    MultiverseSinglePlayer* Duplicate() override;
    // The game header, the id state, the controllers' schedule and the
    // universe.
    void Write(DataBuffer* data) override;
    // Replaces the game with a saved one; the multiverse is the installed
    // one (its regions link their members through the current universe).
    // The buffer is outside input: a save that is not a one-player game's,
    // or that does not read as one, throws SavedGameError and leaves the
    // game, the id state, the schedule and the random seed as they were.
    void Read(DataBuffer* data) override;
    void SelectLocalUniverse() override {}
    void ClearCurrentUniverse() override {}
    const PlayerUniverse& CurrentUniverseConst() const override { return Universe(); }
    PlayerUniverse& CurrentUniverse() override { return Universe(); }
    PlayerUniverse* CurrentUniversePtr() override { return &Universe(); }
    const PlayerUniverse& LocalUniverseConst() const override { return Universe(); }
    PlayerUniverse& LocalUniverse() override { return Universe(); }
    PlayerUniverse* LocalUniversePtr() override { return &Universe(); }
    PlayerUniverse& GetUniverse(int i) override;
    void ResortAllRegions() override;
    bool HasCurrentUniverse() const override { return theUniverse != nullptr; }
    bool HasLocalUniverse() const override { return theUniverse != nullptr; }
    uint32_t UniverseChecksum(int i, ChecksumParts* parts = nullptr) override;

    // The object array of the one player, made on first use (the id state
    // it sets up needs the multiverse installed).
    ObjectArray* GetObjectArray(int playerUniverse);

private:
    PlayerUniverse& Universe() const;
    void RunActions(ActionIterator list);
    void DeleteUniverse(std::unique_ptr<PlayerUniverse>& universe);

    std::unique_ptr<ObjectArray> objectArray;
    std::unique_ptr<PlayerUniverse> theUniverse;
};
