/*
 * Record computes a checksum for each universe that has finished a new cycle, logs it and, while
 * things are held, passes the parts of the sum to heldThings. That object keeps the recent cycles
 * and a pending question, which can wait there over many calls until its cycle has been reached.
 * The log and the holder are file-level state, and StartGame, EndGame and WriteTo all clear both
 * before going on. ThingRecords is the reading side and depends on the exact words and spacing
 * that WriteSnapshot and Say print.
 */
#include "sim/WorldChecksums.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <vector>

#include "ai/AIPhysicalController.h"
#include "foundation/Trace.h"
#include "objects/controllers/PhysicalController.h"
#include "platform/sys/Files.h"
#include "sim/Multiverse.h"
#include "sim/PlayerUniverse.h"
#include "world/LocationThing.h"
#include "world/MoveableThing.h"
#include "world/ObjectDatabase.h"

namespace {

std::FILE* file = nullptr;
// True for a log that StartGame opened, which is closed here; a log given to WriteTo stays its
// caller's to close.
bool ownsFile = false;
// The last cycle recorded, by universe index. Static storage starts at 0, so Forget must run
// before the first Record or cycle 0 would pass for one already written.
int lastCycle[Multiverse::MAX_PLAYERS];

// Record skips negative cycles, so -1 never matches one, and a new game's first cycle is written
// even if it has the number the last game stopped at.
void Forget() {
    for (int& cycle : lastCycle)
        cycle = -1;
}

// ---- The things held. ----

// One thing as a cycle left it.
struct ThingState {
    int id = 0;
    int type = 0;
    uint32_t record = 0, pilot = 0;
    bool located = false;
    int region = 0;
    Vector3d<double> position, velocity, rates;
    bool moves = false;
    double throttle = 0;
    int target = 0;
    bool piloted = false;
    uint8_t helm[Helm::SIZE] = {};
    int pilotTarget = 0;
    bool draws = false;
    uint16_t random[3] = {};
};

struct Snapshot {
    int cycle = 0;
    uint32_t sum = 0, head = 0;
    std::vector<ThingState> things;
};

// Read off the records as they stand: nothing here composes or caches
// anything a cycle would see.
ThingState StateOf(const ChecksumParts::Thing& part) {
    ThingState state;
    state.id = part.thing->GetId().Value();
    state.type = part.thing->GetExactType();
    state.record = part.record;
    state.pilot = part.pilot;
    state.located = part.located;
    // The static_cast below relies on this flag. A thing without a place keeps the defaults, and
    // WriteSnapshot leaves its place, motion and pilot out of the line.
    if (!part.located)
        return state;
    auto& thing = *static_cast<LocationThing*>(part.thing);
    state.region = thing.GetSpaceRegionId();
    // The qualified name calls LocationThing's own version even where a derived class overrides
    // it.
    state.position = thing.LocationThing::GetTransform().Translation();
    state.velocity = thing.GetLinearVelocity();
    if (auto* moving = dynamic_cast<MoveableThing*>(&thing)) {
        state.moves = true;
        state.throttle = moving->GetThrottle();
        state.rates = moving->GetHelmRates();
    }
    state.target = thing.GetCurrentTargetId().Value();
    PhysicalController* controller = thing.GetPhysicalController();
    // Either pointer may be null, and then the thing counts as unpiloted and its helm bytes stay
    // zero.
    PhysicalController* data = controller ? controller->Data() : nullptr;
    if (!data)
        return state;
    state.piloted = true;
    data->GetHelm().ToBytes(state.helm);
    state.pilotTarget = data->GetCurrentTarget().Value();
    // Only a computer pilot has a generator to show; draws tells the writer that random holds real
    // values.
    if (auto* pilot = dynamic_cast<AIPhysicalController*>(data)) {
        state.draws = true;
        pilot->Random().GetState(state.random);
    }
    return state;
}

// A thing's kind: its exact type and name, one word.
std::string KindOf(int type) {
    // Type 12 with the name "Big Rock" gives "12:Big_Rock". The underscore keeps the kind a single
    // word in a line whose fields are parted by spaces.
    std::string kind = std::to_string(type);
    if (ObjectDatabase::HasObjectName(type)) {
        kind += ':';
        for (const char* c = ObjectDatabase::GetObjectName(type); *c; ++c)
            kind += *c == ' ' ? '_' : *c;
    }
    return kind;
}

void WriteVector(std::FILE* out, const char* name, const Vector3d<double>& v) {
    // Seventeen significant digits tell any two different doubles apart, so even a difference in
    // the last bit shows in the text.
    std::fprintf(out, " %s %.17g %.17g %.17g", name, v.x, v.y, v.z);
}

// Lines begin with "universe U cycle C ", the prefix ThingRecords::Read selects by. The first has
// neither "thing" nor "answer" after it, which is how Read knows it for the universe's own line.
// Hashes looks for the words "record" and "pilot" in the others, so a change of format here needs
// one there.
void WriteSnapshot(std::FILE* out, int u, const Snapshot& snapshot) {
    const int c = snapshot.cycle;
    std::fprintf(out, "universe %d cycle %d checksum %08x head %08x things %zu\n", u, c, snapshot.sum, snapshot.head,
                 snapshot.things.size());
    for (const ThingState& t : snapshot.things) {
        std::fprintf(out, "universe %d cycle %d thing %d %s record %08x pilot %08x", u, c, t.id, KindOf(t.type).c_str(),
                     t.record, t.pilot);
        if (t.located) {
            std::fprintf(out, " region %d", t.region);
            WriteVector(out, "position", t.position);
            WriteVector(out, "velocity", t.velocity);
            if (t.moves) {
                std::fprintf(out, " throttle %.17g", t.throttle);
                WriteVector(out, "rates", t.rates);
            }
            std::fprintf(out, " target %d", t.target);
        }
        if (t.piloted) {
            std::fprintf(out, " pilot-helm ");
            for (const uint8_t byte : t.helm)
                std::fprintf(out, "%02x", byte);
            std::fprintf(out, " pilot-target %d", t.pilotTarget);
        }
        if (t.draws)
            std::fprintf(out, " random %04x%04x%04x", t.random[0], t.random[1], t.random[2]);
        std::fputc('\n', out);
    }
}

class HeldThings {
public:
    // The answers of a game go to a file of its own.
    void Start(const std::string& path) {
        // Stop comes first, since it clears the file name as well as the old cycles and any open
        // question.
        Stop();
        file = path;
        // Opening for writing and closing at once empties the file; the answers are then appended
        // to it.
        if (std::FILE* out = std::fopen(plat::ResolvePath(file).c_str(), "w"))
            std::fclose(out);
    }
    void Stop() {
        file.clear();
        // Cycle numbers can recur in the next game, so old snapshots must not remain to answer for
        // it.
        for (auto& cycles : held)
            cycles.clear();
        asked = false;
    }
    bool On() const { return !file.empty(); }

    // Keeps a sliding window for one universe, oldest in front. With every cycle recorded, cycles
    // 0 to 127 fill it and holding 128 drops 0. The index u must be below MAX_PLAYERS.
    void Hold(int u, int cycle, uint32_t sum, const ChecksumParts& parts) {
        std::deque<Snapshot>& cycles = held[u];
        if (int(cycles.size()) == WorldChecksums::THINGS_HELD)
            cycles.pop_front();
        Snapshot& snapshot = cycles.emplace_back();
        snapshot.cycle = cycle;
        snapshot.sum = sum;
        snapshot.head = parts.head;
        snapshot.things.reserve(parts.things.size());
        for (const ChecksumParts::Thing& part : parts.things)
            snapshot.things.push_back(StateOf(part));
    }

    // Takes a question the file's asker left, and answers it once this
    // program holds the cycle or has passed it.
    void Answer(int universes) {
        // A question already taken is kept until Say clears it, so a second one is not read while
        // the first waits.
        if (!asked)
            TakeQuestion();
        if (!asked)
            return;
        // The numbers come from a text file, so the range is checked before the universe indexes
        // held.
        if (askedUniverse < 0 || askedUniverse >= universes) {
            Say("no such universe");
            return;
        }
        const std::deque<Snapshot>& cycles = held[askedUniverse];
        // The newest cycle is at the back. While it is older than the one asked for, the question
        // stays open and is tried again on the next call.
        if (cycles.empty() || cycles.back().cycle < askedCycle)
            return; // not there yet
        for (const Snapshot& snapshot : cycles)
            if (snapshot.cycle == askedCycle) {
                std::FILE* out = std::fopen(plat::ResolvePath(file).c_str(), "a");
                if (out) {
                    WriteSnapshot(out, askedUniverse, snapshot);
                    std::fclose(out);
                }
                // The answer line follows the things' lines, so a reader that finds "held" has the
                // whole snapshot before it.
                Say("held");
                return;
            }
        // Reached when the cycle has left the window or was skipped. With every cycle up to 300
        // recorded, 173 to 300 are held, and a question for 100 gets "not held (cycles 173 to 300
        // are)".
        char why[80];
        std::snprintf(why, sizeof why, "not held (cycles %d to %d are)", cycles.front().cycle, cycles.back().cycle);
        Say(why);
    }

private:
    // The asker may still be writing the question: a line that has not
    // ended is left for a later cycle, as the rest of it is still to come.
    // A first line longer than the buffer can be no question, ended or not:
    // it is put away at once rather than read again every cycle.
    void TakeQuestion() {
        const std::string question = plat::ResolvePath(file + WorldChecksums::THING_ASK_SUFFIX);
        std::FILE* in = std::fopen(question.c_str(), "r");
        if (!in)
            return;
        // The zeroes make the searches below valid even when fgets reads nothing.
        char line[128] = {};
        const bool read = std::fgets(line, sizeof line, in) != nullptr;
        std::fclose(in);
        const bool ended = std::strchr(line, '\n') != nullptr;
        // fgets stores at most 127 characters here, so 127 without a newline means the line did
        // not fit. The longest that fits is 126 and its newline, the number the trace gives.
        const bool tooLong = !ended && std::strlen(line) == sizeof line - 1;
        if (!read || (!ended && !tooLong))
            return;
        // Both numbers must be read for the question to count; askedUniverse and askedCycle mean
        // something only while asked is true.
        asked = !tooLong && std::sscanf(line, "universe %d cycle %d", &askedUniverse, &askedCycle) == 2;
        // The question is removed whether or not it was understood, so that it is not read again
        // and the next one can be left under the same name.
        std::remove(question.c_str());
        if (tooLong)
            DebugTrace("World checksums: %s asks in a line longer than %d characters, which no question is\n",
                       question.c_str(), int(sizeof line) - 2);
        else if (!asked)
            DebugTrace("World checksums: %s asks nothing this program knows\n", question.c_str());
    }

    void Say(const char* answer) {
        if (std::FILE* out = std::fopen(plat::ResolvePath(file).c_str(), "a")) {
            std::fprintf(out, "universe %d cycle %d answer %s\n", askedUniverse, askedCycle, answer);
            std::fclose(out);
        }
        // Cleared even if the file could not be opened, so one failed answer does not block later
        // questions.
        asked = false;
    }

    std::string file;
    std::deque<Snapshot> held[Multiverse::MAX_PLAYERS];
    bool asked = false;
    int askedUniverse = -1, askedCycle = -1;
} heldThings;

} // namespace

void WorldChecksums::StartGame() {
    EndGame();
    Forget();
    // The thing file comes before the checksum file because the return below, taken when no log is
    // named, would skip it. Either can be used without the other.
    if (const char* things = std::getenv(THING_FILE_VARIABLE); things && *things)
        heldThings.Start(things);
    const char* name = std::getenv(FILE_VARIABLE);
    if (!name || !*name)
        return;
    file = std::fopen(plat::ResolvePath(name).c_str(), "w");
    ownsFile = file != nullptr;
    if (!file)
        DebugTrace("World checksums: cannot write %s\n", name);
}

// With no log open the pointer is null and nothing is closed, so calling this twice does no harm.
void WorldChecksums::EndGame() {
    if (file && ownsFile)
        std::fclose(file);
    file = nullptr;
    ownsFile = false;
    heldThings.Stop();
}

// EndGame also stops the holding of things, so a caller that wants both must call HoldThings after
// this.
void WorldChecksums::WriteTo(std::FILE* target) {
    EndGame();
    Forget();
    file = target;
}

void WorldChecksums::HoldThings(const std::string& thingFile) {
    heldThings.Stop();
    if (!thingFile.empty())
        heldThings.Start(thingFile);
}

void WorldChecksums::Record(Multiverse& world) {
    ChecksumParts parts;
    for (int u = 0; u < world.UniverseCount(); ++u) {
        // GameCycle is taken as the cycle still to be completed: at 1, cycle 0 is done, and at 0
        // nothing is, which gives -1 and is skipped.
        const int completed = world.GetUniverse(u).GameCycle() - 1;
        if (completed < 0 || completed == lastCycle[u])
            continue;
        lastCycle[u] = completed;
        // The parts are asked for only when they will be held. The sum is needed even without a
        // log, for the holder and the dump.
        const uint32_t sum = world.UniverseChecksum(u, heldThings.On() ? &parts : nullptr);
        if (file)
            std::fprintf(file, "universe %d cycle %d checksum %08x\n", u, completed, sum);
        if (heldThings.On())
            heldThings.Hold(u, completed, sum, parts);
        // Cycles 0, 32, 64 and so on are dumped, whether or not a log is open.
        if (completed % DUMP_PERIOD == 0)
            Dump("Universe %d completed cycle %d, checksum %08x\n", u, completed, sum);
    }
    // A log whose reader has gone (a pipe or FIFO the player named) fails
    // here, the program ignoring SIGPIPE: said once, and the log is ended
    // rather than written to in vain every cycle.
    if (file && (std::fflush(file) != 0 || std::ferror(file))) {
        // The trace comes before fclose, which may itself change errno.
        DebugTrace("World checksums: the log cannot be written (%s); no more checksums are written\n",
                   std::strerror(errno));
        if (ownsFile)
            std::fclose(file);
        file = nullptr;
        ownsFile = false;
    }
    // Answering after the loop lets a question about a cycle completed in this very call be
    // answered at once.
    if (heldThings.On())
        heldThings.Answer(world.UniverseCount());
}

// ---- Reading a thing file back. ----

namespace {

// The hashes of a thing's line ("record R pilot P"); the whole line when it
// has none.
std::string Hashes(const std::string& line) {
    // A line with " record 0000000a pilot 00000010" gives "10 16". Both numbers must be found, or
    // the whole line stands for itself.
    unsigned record = 0, pilot = 0;
    const size_t at = line.find(" record ");
    if (at == std::string::npos || std::sscanf(line.c_str() + at, " record %x pilot %x", &record, &pilot) != 2)
        return line;
    return std::to_string(record) + " " + std::to_string(pilot);
}

} // namespace

// Only the hashes count when both lines have them: two lines with different positions but equal
// hashes do not differ.
bool ThingRecords::Differ(const std::string& line, const std::string& other) { return Hashes(line) != Hashes(other); }

ThingRecords ThingRecords::Read(const std::string& path, int u, int cycle) {
    ThingRecords records;
    std::ifstream in(path);
    // The closing space keeps cycle 1 from matching the lines of cycle 12.
    const std::string prefix = "universe " + std::to_string(u) + " cycle " + std::to_string(cycle) + " ";
    const std::string thing = "thing ", answer = "answer ";
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string rest = line.substr(prefix.size());
        if (rest.compare(0, answer.size(), answer) == 0) {
            records.answer = rest.substr(answer.size());
        } else if (rest.compare(0, thing.size(), thing) == 0) {
            // From "thing 17 4:Rock record ..." the key is 17 and the value "4:Rock record ...".
            // If the file answers for a cycle more than once, the later line for an index replaces
            // the earlier.
            const size_t end = rest.find(' ', thing.size());
            if (end != std::string::npos)
                records.things[std::atoi(rest.c_str() + thing.size())] = rest.substr(end + 1);
        } else {
            records.universe = rest;
        }
    }
    return records;
}
