// Writes the sample game directory: everything the program reads at start,
// generated from code and from the hand-written files of gamedata/.
//   sampledata <game directory> <gamedata directory>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sampledata <game directory> <gamedata directory>\n");
        return 2;
    }
    const fs::path game = argv[1];
    const fs::path gamedata = argv[2];
    std::error_code ec;
    fs::create_directories(game / "dump", ec);
    if (ec) {
        std::fprintf(stderr, "sampledata: cannot create %s: %s\n", game.c_str(), ec.message().c_str());
        return 1;
    }
    // Hand-written text data is copied as it stands.
    if (fs::exists(gamedata)) {
        fs::copy(gamedata, game, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec) {
            std::fprintf(stderr, "sampledata: cannot copy %s: %s\n", gamedata.c_str(), ec.message().c_str());
            return 1;
        }
    }
    return 0;
}
