#pragma once
// The fire database: every fire and explosion description of the fires
// directory, named everywhere by its table offset (from 1; 0 is none). The
// simulation picks entries on its thread and stores the offsets in the
// fires and explosions it makes; the renderer looks the entries up, and
// picks, on the main thread; the combat screens may release and reload the
// database while the game runs. So every read and every change takes the
// database's lock, and an entry handed out stays alive for whoever holds it.
//
// Files are read in the order of their names, so that offsets, and with them
// the default entries and every pick, are the same on every machine. Picks
// draw from the generator the caller passes: the simulation's for the
// simulation, one of its own for the renderer.
#include <memory>
#include <string>
#include <vector>

#include "objects/FireDescriptions.h"
#include "platform/sys/CriticalSection.h"

class RandomNumberGenerator;

class FireDatabase {
public:
    // The most entries a pick chooses among; later candidates are ignored.
    static constexpr int MAX_CANDIDATES = 10;
    // The table's limit (offsets are 16-bit, 0 unused).
    static constexpr int MAX_ENTRIES = 65533;

    // Reads every "FIR*.txt", then every "EXP*.txt" of `directory` (names
    // matched ignoring case, read in name order), matching applies-to lists
    // against `codes`. A file that cannot be read or that breaks the format
    // is left out with a trace and dump line naming it and its line; the
    // others load. Releases what was loaded before. Always true.
    bool LoadDatabase(const std::string& directory, const std::vector<FireModelCode>& codes);
    // The fires directory of the settings, matched against ModelCodes().
    bool LoadDatabase();
    // The model codes of the physical types, in exact-type order.
    static std::vector<FireModelCode> ModelCodes();
    // Forgets every entry and both defaults; a later load numbers its
    // entries from 1 again.
    void ReleaseDatabase();

    // A fire entry for a thing of `exactType` with an organic hull or not:
    // one of the first ten whose hull flags fit and that applies to the
    // type; the default fire when none does (0 when there is no default).
    int PickFire(int exactType, bool organicHull, RandomNumberGenerator& random);
    // An explosion entry for a thing of `exactType`, or the default.
    int PickExplosion(int exactType, RandomNumberGenerator& random);

    // The entry at an offset (asserted not 0); null when the offset names no
    // entry of the present load.
    std::shared_ptr<const FireEntry> GetFire(int offset);
    std::shared_ptr<const ExplosionEntry> GetExplosion(int offset);
    // The longest layer of a fire entry in cycles; 0 when it names none.
    int GetFireDuration(int offset);

    int GetDefaultFire();
    int GetDefaultExplosion();
    int FireCount();
    int ExplosionCount();
    // The table offset of the fire entry named so (ignoring case), or 0.
    int FindFire(const std::string& name);

private:
    // One position in the candidate list of n entries, as the game draws it.
    static int ChooseCandidate(int n, RandomNumberGenerator& random);
    int FindFireLocked(const std::string& name) const;

    plat::CriticalSection lock;
    std::vector<std::shared_ptr<const FireEntry>> fires;           // offset - 1
    std::vector<std::shared_ptr<const ExplosionEntry>> explosions; // offset - 1
    int defaultFire = 0;
    int defaultExplosion = 0;
};

// The program's fire database.
FireDatabase& TheFireDatabase();
