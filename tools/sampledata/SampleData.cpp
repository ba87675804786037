// Writes the sample game directory: everything the program reads at start,
// generated from code and from the hand-written files of gamedata/.
//   sampledata <game directory> <gamedata directory>
#include <cstdio>
#include <exception>

#include "tools/sampledata/SampleData.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sampledata <game directory> <gamedata directory>\n");
        return 2;
    }
    try {
        sampledata::WriteGameDirectory(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sampledata: %s\n", e.what());
        return 1;
    }
    return 0;
}
