/*
 * Fills two tables from the description files and answers lookups and random picks from them by
 * offset. LoadDatabase parses each matching file into a fresh entry and appends it only when the
 * parser accepts it, so a refused file uses up no offset. Fires go in first because the explosion
 * parser turns fire names into offsets through FindFireLocked. That private method expects its
 * caller to hold the lock, while the public ones that touch the tables take it themselves.
 */
#include "objects/FireDatabase.h"

#include <algorithm>
#include <mutex>

#include "foundation/ApplicationSettings.h"
#include "foundation/Assert.h"
#include "foundation/RandomNumberGenerator.h"
#include "foundation/Trace.h"
#include "platform/sys/Files.h"
#include "world/GeneratedContent.h"
#include "world/ObjectTypes.h"

namespace {

// "FIR*.txt" as the directory search matched it: ignoring case.
bool MatchesPattern(const std::string& name, const char* prefix) {
    const size_t n = 3;
    // The prefix has to be three characters long. Names under seven characters are turned away
    // first, since the extension could overlap the prefix and, below four, the subtraction in the
    // last test would wrap round; "FIR.txt" just fits.
    if (name.size() < n + 4)
        return false;
    return plat::EqualsNoCase(name.substr(0, n), prefix) && plat::EqualsNoCase(name.substr(name.size() - 4), ".txt");
}

std::vector<std::string> FilesOf(const std::string& directory, const char* prefix) {
    std::vector<std::string> names;
    for (const std::string& name : plat::ListDirectory(directory))
        if (MatchesPattern(name, prefix) && !plat::IsDirectory(plat::JoinPath(directory, name)))
            names.push_back(name);
    // Takes the order away from the directory listing, which would otherwise decide the offsets.
    // Characters compare by value, so case counts here although matching ignores it: "FIRZ.txt"
    // comes before "FIRa.txt".
    std::sort(names.begin(), names.end());
    return names;
}

void ReportRefusal(const std::string& error) {
    Trace(TRACE_SYSTEM, "Fire database: %s: file left out\n", error.c_str());
    Dump("Fire database: %s: file left out\n", error.c_str());
}

} // namespace

FireDatabase& TheFireDatabase() {
    // Built on the first call; the language guarantees a single construction even when several
    // threads arrive together.
    static FireDatabase database;
    return database;
}

std::vector<FireModelCode> FireDatabase::ModelCodes() {
    // The generator's table names exactly the physical types with the codes
    // it gives their definitions.
    std::vector<FireModelCode> codes;
    // Types without physical content are skipped, so the list may have gaps in its type numbers.
    for (int type = 0; type < NUMBER_OF_EXACT_TYPES; ++type)
        if (const PhysicalContent* content = PhysicalTypeContent(type))
            codes.push_back({type, content->modelCode});
    return codes;
}

bool FireDatabase::LoadDatabase() { return LoadDatabase(TheApplicationSettings().GetFireFiles(), ModelCodes()); }

bool FireDatabase::LoadDatabase(const std::string& directory, const std::vector<FireModelCode>& codes) {
    std::lock_guard guard(lock);
    // ReleaseDatabase takes the same lock again, so the lock must let its holder re-enter it.
    // Keeping it for the whole load stops other threads from seeing half-filled tables.
    ReleaseDatabase();
    const std::string resolved = plat::ResolvePath(directory);
    // Every fire is loaded before any explosion, so that "fireFile:" finds it.
    for (const std::string& name : FilesOf(resolved, "FIR")) {
        if (int(fires.size()) >= MAX_ENTRIES) {
            ReportRefusal(name + ": the table is full");
            continue;
        }
        const auto text = plat::ReadWholeTextFile(plat::JoinPath(resolved, name));
        if (!text) {
            ReportRefusal(name + ": cannot be read");
            continue;
        }
        auto entry = std::make_shared<FireEntry>();
        const FireFileResult result = ReadFireFile(name, *text, codes, *entry);
        if (!result.ok) {
            ReportRefusal(result.error);
            continue;
        }
        fires.push_back(std::move(entry));
        // After the append, the table's size is the new entry's offset. When several files name
        // "default", the last one read wins.
        if (result.isDefault)
            defaultFire = int(fires.size());
    }
    // Runs while this load holds the lock, hence the variant that does not take it.
    const auto findFire = [this](const std::string& name) { return FindFireLocked(name); };
    for (const std::string& name : FilesOf(resolved, "EXP")) {
        if (int(explosions.size()) >= MAX_ENTRIES) {
            ReportRefusal(name + ": the table is full");
            continue;
        }
        const auto text = plat::ReadWholeTextFile(plat::JoinPath(resolved, name));
        if (!text) {
            ReportRefusal(name + ": cannot be read");
            continue;
        }
        auto entry = std::make_shared<ExplosionEntry>();
        const FireFileResult result = ReadExplosionFile(name, *text, codes, findFire, *entry);
        if (!result.ok) {
            ReportRefusal(result.error);
            continue;
        }
        explosions.push_back(std::move(entry));
        if (result.isDefault)
            defaultExplosion = int(explosions.size());
    }
    Trace(TRACE_SYSTEM, "Fire database: %zu fires, %zu explosions from %s\n", fires.size(), explosions.size(),
          resolved.c_str());
    return true;
}

void FireDatabase::ReleaseDatabase() {
    std::lock_guard guard(lock);
    fires.clear();
    explosions.clear();
    defaultFire = 0;
    defaultExplosion = 0;
}

int FireDatabase::ChooseCandidate(int n, RandomNumberGenerator& random) {
    // The game's draw: r in 0..32767 scaled to 0..1, then truncated.
    const double r = random.RandomInt(0, 32767) / 32767.0;
    // Truncation favours the lower places. With n = 3, a draw of 16383 gives 0.99997 and so place
    // 0, 16384 gives place 1, and only 32767 reaches place 2.
    const int position = int((n - 1) * r);
    return std::clamp(position, 0, n - 1);
}

int FireDatabase::PickFire(int exactType, bool organicHull, RandomNumberGenerator& random) {
    std::lock_guard guard(lock);
    int candidates[MAX_CANDIDATES];
    int n = 0;
    for (size_t i = 0; i < fires.size() && n < MAX_CANDIDATES; ++i) {
        const FireEntry& entry = *fires[i];
        // The hull test turns an entry away only when its flags name the opposite hull alone.
        // Flags 1/0 fit organic hulls, 0/1 fit the others, and both 1/1 and 0/0 fit either.
        if ((entry.organicHull == organicHull || entry.nonOrganicHull == !organicHull) && entry.AppliesTo(exactType))
            candidates[n++] = int(i) + 1;
    }
    if (n == 0)
        return defaultFire;
    // A single candidate, like the default above, is answered without a draw, so how far the
    // generator advances depends on the loaded entries.
    return n == 1 ? candidates[0] : candidates[ChooseCandidate(n, random)];
}

int FireDatabase::PickExplosion(int exactType, RandomNumberGenerator& random) {
    std::lock_guard guard(lock);
    int candidates[MAX_CANDIDATES];
    int n = 0;
    for (size_t i = 0; i < explosions.size() && n < MAX_CANDIDATES; ++i)
        if (explosions[i]->AppliesTo(exactType))
            candidates[n++] = int(i) + 1;
    if (n == 0)
        return defaultExplosion;
    return n == 1 ? candidates[0] : candidates[ChooseCandidate(n, random)];
}

std::shared_ptr<const FireEntry> FireDatabase::GetFire(int offset) {
    ASSERT(offset != 0);
    std::lock_guard guard(lock);
    if (offset < 1 || offset > int(fires.size()))
        return nullptr;
    // The shared pointer is copied under the lock, so the entry outlives a later release of the
    // table.
    return fires[offset - 1];
}

std::shared_ptr<const ExplosionEntry> FireDatabase::GetExplosion(int offset) {
    ASSERT(offset != 0);
    std::lock_guard guard(lock);
    if (offset < 1 || offset > int(explosions.size()))
        return nullptr;
    return explosions[offset - 1];
}

int FireDatabase::GetFireDuration(int offset) {
    // Offset 0 is answered here because GetFire asserts against it.
    if (offset == 0)
        return 0;
    const std::shared_ptr<const FireEntry> entry = GetFire(offset);
    return entry ? entry->maxDuration : 0;
}

int FireDatabase::GetDefaultFire() {
    std::lock_guard guard(lock);
    return defaultFire;
}

int FireDatabase::GetDefaultExplosion() {
    std::lock_guard guard(lock);
    return defaultExplosion;
}

int FireDatabase::FireCount() {
    std::lock_guard guard(lock);
    return int(fires.size());
}

int FireDatabase::ExplosionCount() {
    std::lock_guard guard(lock);
    return int(explosions.size());
}

int FireDatabase::FindFire(const std::string& name) {
    std::lock_guard guard(lock);
    return FindFireLocked(name);
}

// The caller must hold the lock. Entry names are whole file names, extension included, and the
// first match in offset order is taken.
int FireDatabase::FindFireLocked(const std::string& name) const {
    for (size_t i = 0; i < fires.size(); ++i)
        if (plat::EqualsNoCase(fires[i]->name, name))
            return int(i) + 1;
    return 0;
}
