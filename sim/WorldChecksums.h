#pragma once
// The per-cycle world checksums of a running game. Two runs that must agree
// (a game and its playback, the programs of one network game) are compared
// line by line: each line names a universe, the cycle it has just completed
// and its checksum. The simulation thread records after every cycle's finish;
// the log is written when MERIDANE_CHECKSUMS names a file, and every 32nd
// cycle of the local universe also goes to the dump file.
#include <cstdint>
#include <cstdio>
#include <string>

class Multiverse;

class WorldChecksums {
public:
    // Opens the file that the environment names, if any, for a new game.
    static void StartGame();
    static void EndGame();
    // Writes one line per universe that completed a cycle since the last call.
    static void Record(Multiverse& world);
    // Writes into a file of the caller's choosing (tests), or stops with null.
    static void WriteTo(std::FILE* file);

    // Local cycles between the dump file's lines.
    static constexpr int DUMP_PERIOD = 32;
    // The environment variable that names the checksum file.
    static constexpr const char* FILE_VARIABLE = "MERIDANE_CHECKSUMS";
};
