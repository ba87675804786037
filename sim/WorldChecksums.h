#pragma once
// The per-cycle world checksums of a running game. Two runs that must agree
// (a game and its playback, the programs of one network game) are compared
// line by line: each line names a universe, the cycle it has just completed
// and its checksum. The simulation thread records after every cycle's finish;
// the log is written when MERIDANE_CHECKSUMS names a file, and every 32nd
// cycle of the local universe also goes to the dump file.
//
// When MERIDANE_THING_CHECKSUMS names a file, the program also holds each
// universe's things of the last THINGS_HELD cycles: what each added to the
// checksum (its record's hash and its computer pilot's), where it is, how it
// moves, its helm, its target and its pilot's generator. Whoever compares
// two runs and finds them parted asks for a universe's cycle by writing
// "universe U cycle C" into that file's name with THING_ASK_SUFFIX; the
// program answers in the file, one line a thing, when it holds the cycle or
// once it gets there (ThingRecords reads the answer). Every cycle of every
// thing would fill the disk; the cycles held cost a little memory.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

class Multiverse;

class WorldChecksums {
public:
    // Opens the files that the environment names, if any, for a new game.
    static void StartGame();
    static void EndGame();
    // Writes one line per universe that completed a cycle since the last call
    // (and holds that universe's things, answering a question, when asked).
    static void Record(Multiverse& world);
    // Writes into a file of the caller's choosing (tests), or stops with null.
    static void WriteTo(std::FILE* file);
    // Holds the things and answers for them in a file of the caller's
    // choosing (tests), or stops with an empty name.
    static void HoldThings(const std::string& thingFile);

    // Local cycles between the dump file's lines.
    static constexpr int DUMP_PERIOD = 32;
    // The environment variables that name the checksum file and the file of
    // the things' records.
    static constexpr const char* FILE_VARIABLE = "MERIDANE_CHECKSUMS";
    static constexpr const char* THING_FILE_VARIABLE = "MERIDANE_THING_CHECKSUMS";
    // Cycles of each universe whose things are held.
    static constexpr int THINGS_HELD = 128;
    static constexpr const char* THING_ASK_SUFFIX = ".ask";
};

// One universe's things at one cycle, as a program answered for them: the
// universe's own line (its checksum and the hash of its counters and
// players), then a line a thing.
struct ThingRecords {
    // The answer's last line: "held" when the things came, otherwise why not.
    std::string answer;
    std::string universe;              // the universe's line, after its cycle
    std::map<int, std::string> things; // by object index: the line, after the index

    // Whether two things' lines differ in what they added to the checksum.
    static bool Differ(const std::string& line, const std::string& other);
    // Reads the answer for universe `u` at `cycle` from a thing file; an
    // empty answer while there is none.
    static ThingRecords Read(const std::string& path, int u, int cycle);
};
