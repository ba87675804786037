#include <system_error>

#include "tools/sampledata/CollisionData.h"
#include "tools/sampledata/ModelData.h"
#include "tools/sampledata/SampleData.h"
#include "tools/sampledata/SampleMusic.h"

namespace sampledata {

namespace fs = std::filesystem;

void WriteGameDirectory(const fs::path& game, const fs::path& gamedata) {
    fs::create_directories(game / "dump");
    // Hand-written text data is copied as it stands.
    if (fs::exists(gamedata))
        fs::copy(gamedata, game, fs::copy_options::recursive | fs::copy_options::overwrite_existing);

    WriteSampleSettings(game);

    ResourcePack pack(SampleStreamNames());
    AddLoaderSamples(pack, game / "patch");
    WriteFonts(pack, game / "fonts");
    WriteModels(pack);
    WriteSpaceArt(pack);
    WriteCockpits(pack);
    WriteControlPictures(pack);
    WriteStringTables(game / "data");
    WriteRegionTables(game / "data", game / "mod");
    WriteCollisionModels(game / "collide", game / "mod");
    WriteImages(game);
    WriteFireDescriptions(game / "fires");
    WriteSoundEffects(game / "wav");
    WriteMusic(pack, game / "wav");
    // The chunk models follow the chunk lists of the model directory, so the
    // archive streams are written once every other writer is done.
    WriteChunkModels(pack, game / "mod");
    pack.Write(game);
}

} // namespace sampledata
