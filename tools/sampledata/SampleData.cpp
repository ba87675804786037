// Writes the sample game directory: everything the program reads at start,
// generated from code and from the hand-written files of gamedata/.
//   sampledata <game directory> <gamedata directory>
// The directory is where a player plays (`make play`), and what the player
// leaves there (the input record, a rebinding's User.config, saved games,
// screenshots) stays. Beside the sample it writes the list of the sample's
// own files, SAMPLE_FILE_LIST: what a copy of the sample as the build wrote
// it takes, whatever else the directory holds by then.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/sampledata/SampleData.h"
#include "tools/sampledata/SampleFileList.h"

namespace {

namespace fs = std::filesystem;

// The sample is written whole into a fresh directory beside the game
// directory, so that what it holds is the sample's files and nothing else;
// they are then moved into the game directory over their older copies.
void WriteListedGameDirectory(const fs::path& game, const fs::path& gamedata) {
    const fs::path fresh = game.string() + ".writing";
    fs::remove_all(fresh);
    sampledata::WriteGameDirectory(fresh, gamedata);
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fresh))
        if (entry.is_regular_file())
            files.push_back(entry.path().lexically_relative(fresh).generic_string());
    std::sort(files.begin(), files.end());

    fs::create_directories(game / "dump");
    for (const std::string& file : files) {
        // The settings file a player's runs saved is kept: the sample's
        // values are added where the player has chosen none.
        if (file == "Meridane.ini")
            continue;
        fs::create_directories((game / file).parent_path());
        fs::rename(fresh / file, game / file);
    }
    sampledata::WriteSampleSettings(game);
    fs::remove_all(fresh);

    std::ofstream list(game / sampledata::SAMPLE_FILE_LIST, std::ios::trunc);
    for (const std::string& file : files)
        list << file << '\n';
    if (!list.flush())
        throw std::runtime_error("cannot write " + (game / sampledata::SAMPLE_FILE_LIST).string());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sampledata <game directory> <gamedata directory>\n");
        return 2;
    }
    try {
        WriteListedGameDirectory(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sampledata: %s\n", e.what());
        return 1;
    }
    return 0;
}
