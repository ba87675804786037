// The sample music: four song files built from labelled sections, and their
// sections as audio resources in the archive, both kinds, playable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/ResourceTypes.h"
#include "sound/WavCustomFile.h"
#include "tests/foundation/LoaderFixture.h"
#include "tools/sampledata/SampleMusic.h"

// Writes the sample songs to a wave directory and into the pack, then loads each song back and
// walks its levels down to the sections, opening a wave source for every section it meets.
// WriteMusic fills the pack before Start, and the sources are created by resource name after it.
// The second test stays in memory: it edits the section list of one song and expects BuildSong to
// throw.
TEST_F(LoaderTest, TheSampleSongsAreWrittenCheckedAndPlayable) {
    sampledata::WriteMusic(pack, dir.Path() / "wav");
    Start();
    int compressed = 0, raw = 0;
    for (const std::string& name : sampledata::SampleSongNames()) {
        MusicSongData song;
        std::string error;
        ASSERT_TRUE(LoadSongFile((dir.Path() / "wav" / (name + ".ssm")).string(), song, error)) << error;
        EXPECT_TRUE(song.IsValid());
        ASSERT_EQ(3, song.GetLevelCount()) << name;
        EXPECT_EQ(name + "04", song.GetLevel(2)->GetForceSectionName());
        EXPECT_EQ(3, song.GetLevel(2)->GetForceInterval());
        for (const auto& [number, level] : song.Levels()) {
            EXPECT_EQ(2, level->GetSectionCount());
            for (const auto& [sectionName, section] : level->Sections()) {
                // The simple song plays "<wave directory>\<section>.mra".
                std::unique_ptr<WavSource> source(WavSource::Create("wav\\" + sectionName + ".mra"));
                auto* file = dynamic_cast<WavCustomFile*>(source.get());
                ASSERT_NE(nullptr, file) << sectionName;
                EXPECT_EQ(sampledata::SAMPLE_SECTION_FRAMES * 4, file->GetDataSize());
                (file->IsCompressed() ? compressed : raw)++;
                // Section 01 is asked for its way into 02 and the others for their way into 01, so
                // no section is asked about itself.
                EXPECT_TRUE(section->GetStartNextPoint(section->GetName() == name + "01" ? name + "02" : name + "01")
                                .IsValid());
                if (number != 1) continue;
                // Sound all through: no quarter second of it is silent.
                file->Seek(0);
                // A quarter second at 44100 frames a second is 11025 frames, or 22050 stereo
                // samples, which fill the 44100 bytes read below. Twelve reads make three seconds.
                std::vector<int16_t> quarter(44100 / 4 * 2);
                for (int q = 0; q < 12; ++q) {
                    ASSERT_EQ(44100, file->Read(reinterpret_cast<char*>(quarter.data()), 44100)) << sectionName;
                    int loudest = 0;
                    for (int16_t v : quarter) loudest = std::max(loudest, std::abs(int(v)));
                    EXPECT_GT(loudest, 3000) << sectionName << " quarter " << q;
                }
                EXPECT_EQ(0, file->GetNumBytesRemaining());
            }
        }
    }
    // The counters run across all songs: four songs of three levels with two sections each give 24
    // sources.
    EXPECT_EQ(23, compressed);
    EXPECT_EQ(1, raw);
}

TEST(SampleMusic, ASectionWhoseLabelsDoNotFitIsRefusedByName) {
    auto sections = sampledata::SampleSongSections("bnewa");
    // The split point in of section 02 is taken away: 01's split point out has no partner.
    sections[1].markers.erase(sections[1].markers.begin());
    MusicSongData song;
    try {
        sampledata::BuildSong("bnewa", sections, song);
        FAIL() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string("song bnewa: section bnewa02: * Missing SPLIT_POINT_IN FOLLOWING [bnewa01]"), e.what());
    }
    sections = sampledata::SampleSongSections("bnewa");
    // The second part of a marker pair is its label. A split point out that names no section stops
    // the build too.
    sections[0].markers[1].second = "#split point out";
    EXPECT_THROW(sampledata::BuildSong("bnewa", sections, song), std::runtime_error);
}
