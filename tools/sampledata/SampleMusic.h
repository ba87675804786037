#pragma once
// The sample music (WriteMusic.cpp): four songs of three levels of two
// sections each, synthesised, stored as audio resources (".mra") in the
// pack, and their song files (".ssm") built from labelled markers, checked,
// written into the wave directory and read back.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sound/music/SongData.h"
#include "tools/sampledata/ResourcePack.h"

namespace sampledata {

// The song files the song database names, without the extension.
std::vector<std::string> SampleSongNames();

// One section of a sample song: its name ("<song><two digits>") and level,
// its markers' labels with their sample positions, and its sound.
struct SampleSection {
    std::string name;
    int level = 0;
    std::vector<std::pair<int, std::string>> markers; // sample position, label
    bool compressed = true;                            // MP3 frames, else raw PCM
};
std::vector<SampleSection> SampleSongSections(const std::string& song);

// Sample frames of one section.
inline constexpr int SAMPLE_SECTION_FRAMES = 3 * 44100;

// The section's sound: 16-bit stereo at 44100 Hz, SAMPLE_SECTION_FRAMES frames.
std::vector<int16_t> SynthesiseSection(const std::string& song, int number, int level);

// Interprets the sections' labels into a song, validates every level and
// throws std::runtime_error naming the section whose labels fail or whose
// commands do not fit the others.
void BuildSong(const std::string& song, const std::vector<SampleSection>& sections, MusicSongData& data);

// Adds every section's ".mra" to the pack and writes "<song>.ssm" into the
// wave directory; a song file that does not read back equal throws.
void WriteMusic(ResourcePack& pack, const std::filesystem::path& waveDirectory);

} // namespace sampledata
