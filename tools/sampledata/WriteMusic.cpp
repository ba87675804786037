/*
 * Generates the sample songs in code: WriteMusic synthesises each section's audio into the
 * resource pack and writes one song file per song. The section name ties the two together: pack
 * entry and song section both use it with ".mra" added, and its last two digits choose the notes.
 * BuildSong must accept the labels and sections before a song is saved; the saved file is then
 * loaded and compared. A failure in these checks throws and leaves earlier output in place.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "foundation/ResourceTypes.h"
#include "sound/music/MarkerLabelInterpreter.h"
#include "tools/sampledata/Mp3Encoder.h"
#include "tools/sampledata/SampleMusic.h"

namespace sampledata {

namespace fs = std::filesystem;

namespace {

constexpr double PI = 3.14159265358979323846;

// Pads 0 to 99 to two digits, so 3 gives "03"; WriteMusic relies on this when it reads the number
// back from a section name's last two characters.
std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Each song has its own key and scale step pattern.
struct SongStyle {
    double root; // Hz
    // Semitones above the root. Lookups wrap modulo 8, so the pattern needs eight entries.
    int steps[8];
};

SongStyle StyleOf(const std::string& song) {
    if (song == "bnewa") return {110.0, {0, 3, 7, 10, 12, 10, 7, 3}};
    if (song == "bnewb") return {98.0, {0, 5, 7, 12, 7, 5, 3, 5}};
    if (song == "bseve") return {123.47, {0, 2, 3, 7, 8, 7, 3, 2}};
    // Any other name, "bgeom" included, gets this style.
    return {82.41, {0, 7, 12, 14, 15, 14, 12, 7}};
}

// Equal temperament: 12 semitones double the frequency, so Note(110, 7) is about 164.8 Hz and
// Note(110, 12) is 220 Hz.
double Note(double root, int semitones) { return root * std::pow(2.0, semitones / 12.0); }

} // namespace

std::vector<std::string> SampleSongNames() { return {"bnewa", "bnewb", "bseve", "bgeom"}; }

// Gives two sections per level whose labels name each other: level 2 of "bnewa" is bnewa03, which
// splits out for bnewa04, and bnewa04, which splits in after bnewa03.
std::vector<SampleSection> SampleSongSections(const std::string& song) {
    std::vector<SampleSection> sections;
    constexpr int HALF = SAMPLE_SECTION_FRAMES / 2;
    constexpr int LATE = SAMPLE_SECTION_FRAMES * 5 / 6;
    for (int level = 1; level <= 3; ++level) {
        const std::string a = song + Two(2 * level - 1), b = song + Two(2 * level);
        SampleSection first{a, level, {{HALF, "#split point out for " + b}, {LATE, "#out"}}};
        SampleSection second{b, level, {{HALF, "#split point in, only if preceded by " + a}, {LATE, "#out"}}};
        // Appended last although it lies earliest in the section: list order, and so the ids
        // BuildSong gives, need not follow time.
        if (level == 2) second.markers.push_back({SAMPLE_SECTION_FRAMES / 4, "#force selection on 3"});
        if (level == 3) first.markers.push_back({SAMPLE_SECTION_FRAMES * 2 / 3, "#prog fade out"});
        // One section of the last song is kept as raw PCM, so both kinds of
        // audio resource are in the archive.
        if (song == "bgeom" && level == 1) first.compressed = false;
        sections.push_back(first);
        sections.push_back(second);
    }
    return sections;
}

// Returns interleaved stereo, left sample first. The number shifts where the melody enters the
// step pattern and fixes one bass note for the whole section.
std::vector<int16_t> SynthesiseSection(const std::string& song, int number, int level) {
    const SongStyle style = StyleOf(song);
    std::vector<int16_t> pcm(size_t(SAMPLE_SECTION_FRAMES) * 2);
    // Higher levels play faster and with more voices.
    const int beats = 4 + 2 * level;
    const int beatFrames = SAMPLE_SECTION_FRAMES / beats;
    for (int i = 0; i < SAMPLE_SECTION_FRAMES; ++i) {
        // The division may leave frames over; the min keeps them in the last beat instead of
        // starting an extra one.
        const int beat = std::min(beats - 1, i / beatFrames);
        const double t = double(i) / 44100.0;
        const double inBeat = double(i - beat * beatFrames) / 44100.0;
        // Section 1 of "bnewa", beat 0: step 1 is 3 semitones above 220 Hz, about 261.6 Hz. The
        // bass takes step 3, 10 semitones above 110 Hz, about 196 Hz.
        const double melody = Note(style.root * 2, style.steps[(beat + number) % 8]);
        const double bass = Note(style.root, style.steps[(number * 3) % 8]);
        const double env = std::exp(-3.0 * inBeat);
        double left = 0.32 * env * std::sin(2 * PI * melody * t);
        double right = 0.24 * env * std::sin(2 * PI * melody * t + 0.3);
        const double pad = 0.18 * std::sin(2 * PI * bass * t) + 0.06 * std::sin(2 * PI * 2 * bass * t);
        left += pad;
        right += pad;
        if (level >= 2) {
            const double fifth = 0.1 * env * std::sin(2 * PI * melody * 1.5 * t);
            left += fifth;
            right += 0.8 * fifth;
        }
        if (level >= 3 && inBeat < 0.03) {
            // A short tick on every beat.
            const double tick = 0.25 * (1.0 - inBeat / 0.03) * std::sin(2 * PI * 1800 * t);
            left += tick;
            right += tick;
        }
        // A short fade at both ends, so sections join without clicks.
        const double edge = std::min(1.0, std::min(i, SAMPLE_SECTION_FRAMES - 1 - i) / 441.0);
        // The gains above add up to at most 0.91, so the clamp acts only if they are raised; the
        // factor 32000 stays within int16_t.
        pcm[2 * size_t(i)] = int16_t(std::lround(std::clamp(left * edge, -1.0, 1.0) * 32000.0));
        pcm[2 * size_t(i) + 1] = int16_t(std::lround(std::clamp(right * edge, -1.0, 1.0) * 32000.0));
    }
    return pcm;
}

// Replaces whatever the song data held. On a throw the data stays partly built, so the caller must
// not use it.
void BuildSong(const std::string& song, const std::vector<SampleSection>& sections, MusicSongData& data) {
    data.RemoveAll();
    data.SetName(song);
    for (const SampleSection& s : sections) {
        LevelData* level = data.GetLevel(uint16_t(s.level));
        if (!level) level = data.AddLevel(s.level);
        SectionData* section = level->AddSection(s.name + ".mra");
        uint16_t id = 0;
        for (const auto& [position, label] : s.markers) {
            section->AddMarker(++id);
            section->GetMarker(id)->SetSamplePos(position);
            section->GetMarker(id)->SetLabel(label);
        }
        // Interpretation needs the labels already set, and the validity check below needs its
        // result.
        section->Interpret();
        for (const auto& [markerId, marker] : section->Markers())
            if (!marker->IsValid())
                throw std::runtime_error("song " + song + ": section " + s.name + ": label \"" + marker->GetLabel() +
                                         "\" reads \"" + marker->GetInterpretation() + "\"");
    }
    // Levels are validated only after their sections have been added.
    for (const auto& [number, level] : data.Levels()) {
        level->Validate();
        for (const auto& [name, section] : level->Sections())
            if (!section->IsValid())
                throw std::runtime_error("song " + song + ": section " + name + ": " + section->GetErrors().front());
    }
}

void WriteMusic(ResourcePack& pack, const fs::path& waveDirectory) {
    fs::create_directories(waveDirectory);
    for (const std::string& song : SampleSongNames()) {
        const std::vector<SampleSection> sections = SampleSongSections(song);
        for (const SampleSection& s : sections) {
            const int number = std::stoi(s.name.substr(s.name.size() - 2));
            pack.Add(1, AUDIO_RES, s.name + ".mra",
                     AudioResourceBytes(SynthesiseSection(song, number, s.level), 2, s.compressed));
        }
        MusicSongData data;
        BuildSong(song, sections, data);
        const std::string path = (waveDirectory / (song + ".ssm")).string();
        std::string error;
        if (!SaveSongFile(path, data, error)) throw std::runtime_error(error);
        MusicSongData back;
        if (!LoadSongFile(path, back, error)) throw std::runtime_error(error);
        // Comparing serialised bytes checks what the file stores without a field-by-field
        // comparison.
        if (SongFileBytes(back) != SongFileBytes(data))
            throw std::runtime_error(path + " does not read back as it was written");
    }
}

} // namespace sampledata
