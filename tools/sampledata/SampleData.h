#pragma once
// The writers of the sample game directory, one file per format. The tool
// (SampleData.cpp) runs them all; tests run them to build game directories
// of their own.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/sampledata/ResourcePack.h"
#include "world/SpaceRegionTables.h"

namespace sampledata {

// The archive streams of the sample directory.
std::vector<std::string> SampleStreamNames();

// Deterministic filler bytes: the same (n, seed) always gives the same bytes.
std::vector<uint8_t> PatternBytes(size_t n, uint32_t seed);

// The loader's samples (WriteResources.cpp): a 200,000-byte resource, a
// 40,000-byte one, a resource with a loose replacement and a texture with a
// loose replacement and its ".map" in `patchDirectory`.
void AddLoaderSamples(ResourcePack& pack, const std::filesystem::path& patchDirectory);

// The string tables (WriteStrings.cpp): the seven ".sdb" tables and the
// sub-type tables, into the object data directory.
void WriteStringTables(const std::filesystem::path& objectDataDirectory);

// The names of the sample's sub-type tables ("<name>.sdb") with the exact
// types they belong to.
struct SampleSubTypeTable {
    int exactType;
    const char* name;
};
std::vector<SampleSubTypeTable> SampleSubTypeTables();
// The display name of every exact type, at its type number, and the names
// of a type's sub-types (empty for a type that is not physical).
std::vector<std::string> SampleObjectNames();
// The name of every space region, at its number (hyperspace first): the
// model viewer's "Nebula:" line shows it.
std::vector<std::string> SampleRegionNames();
std::vector<std::string> SampleSubTypeNames(int exactType);

// The bitmap fonts (WriteFonts.cpp): for each style keyword a DejaVu face at
// each sample pitch. Descriptors "<keyword><pitch>.fd" go to the font
// directory, their glyph textures "<keyword><pitch>.bmp" into the pack.
struct SampleFont {
    std::string keyword;
    std::string faceFile;
};
std::vector<SampleFont> SampleFonts();
std::vector<int> SampleFontPitches();
void WriteFont(ResourcePack& pack, const std::filesystem::path& fontDirectory, const std::string& name,
               const std::string& faceFile, int pitch);
void WriteFonts(ResourcePack& pack, const std::filesystem::path& fontDirectory);

// The built-in images and the splash pictures (WriteImages.cpp), as 24-bit
// bitmaps under `game`, one splash picture per sample desktop width.
std::vector<int> SampleSplashWidths();
void WriteImages(const std::filesystem::path& game);

// The hyperspace tables (WriteRegionTables.cpp): "beacons.def" and
// "hyperspaceDistance.def" into the object data directory, and a lights file
// "<background>.nli" for every region's background into the model directory.
void BuildHyperspaceNetwork(HyperspaceBeaconDefinition (&beacons)[NUMBER_OF_SPACE_REGIONS],
                            TravelDistanceTable& distances, double& normalizationConstant);
void WriteRegionTables(const std::filesystem::path& objectDataDirectory,
                       const std::filesystem::path& modelDirectory);

// The look of space (WriteSpaceArt.cpp): the star image "WFX1801A.bmp",
// the lens flare's circles "wfx0901.bmp" .. "wfx0916.bmp", the hyperspace
// image "wfx1001.bmp", the unit sphere "unitsphere.mod", and a nebula model "<background>.mod" for every
// background name of the region tables, with its cloud images.
void WriteSpaceArt(ResourcePack& pack);

// The cockpits (WriteCockpits.cpp): the layer models and element files of
// the four species sets ("CPI01AO.mod", "CPI01BO.coc" ...), the radar dishes,
// damage outlines, lock symbols and the strip gauges' "CPI0414.bmp".
void WriteCockpits(ResourcePack& pack);

// The dialog controls' pictures (WriteControlPictures.cpp): for each of the
// layout editor's palette names "<name>.bmp" and its pressed "<name>dep.bmp",
// and the scroller's "scrollbutton.bmp", "scrollbuttondwn.bmp" and
// "scrollthumb.bmp".
std::vector<std::string> SamplePaletteNames();
void WriteControlPictures(ResourcePack& pack);

// The fire and explosion descriptions (WriteFires.cpp): "FIR*.txt" and
// "EXP*.txt" files whose applies-to lists name the generator's model codes.
void WriteFireDescriptions(const std::filesystem::path& fireDirectory);

// The sound effects (WriteSoundEffects.cpp): a synthesised wave for each
// cockpit sound and positional sound type, with "soundinfo.txt" and
// "sound3dinfo.txt", into the wave directory; and the names the sound
// look-up tables hold, in the order of the sounds' numbers.
void WriteSoundEffects(const std::filesystem::path& wavDirectory);
std::vector<std::string> Sound2DNames();
std::vector<std::string> Sound3DNames();

// The sample settings (WriteSettings.cpp): a "Meridane.ini" whose trace
// filter keeps the overlay to what a player reads and whose debug overlay
// starts off, each unless the directory's file already names it. The
// program adds its defaults for the rest.
extern const char* const SAMPLE_TRACE_FILTER;
void WriteSampleSettings(const std::filesystem::path& game);

// Writes everything into `game`; hand-written files are copied from `gamedata`.
void WriteGameDirectory(const std::filesystem::path& game, const std::filesystem::path& gamedata);

} // namespace sampledata
