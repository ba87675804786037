// Wave sources: the RIFF WAVE reader and the factory that picks a source
// (or a silent stand-in for a sound that cannot be played).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "sound/WavFile.h"
#include "sound/WavMP3File.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/sound/WaveFiles.h"

namespace {

// Each test gets its own fixture and so its own directory. Write serialises the image and returns
// the full path, ready to pass to WavFile or WavSource::Create.
struct WavFileTest : testing::Test {
    TempDir dir;
    std::string Write(const std::string& name, const WaveImage& image) {
        const std::string path = dir / name;
        WriteFile(path, image.Bytes());
        return path;
    }
};

} // namespace

// 44100 frames of 16-bit stereo take 4 bytes each, so one second is 176400 bytes and the data size
// equals the byte rate.
TEST_F(WavFileTest, AOneSecondCdQualityFileReadsWhole) {
    WaveImage image;
    image.data = PatternData(44100);
    WavFile file(Write("one.wav", image));
    ASSERT_TRUE(file.IsOpen()) << file.Error();
    EXPECT_TRUE(file.IsPCM());
    EXPECT_EQ(176400, file.GetDataSize());
    EXPECT_EQ(176400, file.GetAvgBytesPerSec());
    EXPECT_EQ(4, file.GetSampleSize());
    EXPECT_EQ(Msecs(1000), file.GetDuration());
    EXPECT_EQ(0, file.GetSilenceValue());
    // Before the first Seek the count of bytes read is -1, not 0, so the source is positioned at 0
    // before reading.
    EXPECT_EQ(-1, file.GetNumBytesRead());
    file.Seek(0);
    std::vector<uint8_t> got(176400);
    // The request is larger than both the data and the vector. Read has to cut it to the 176400
    // bytes left, or it would write past the end of got.
    EXPECT_EQ(176400, file.Read(reinterpret_cast<char*>(got.data()), 200000));
    EXPECT_EQ(image.data, got);
    EXPECT_EQ(0, file.GetNumBytesRemaining());
    EXPECT_EQ(0, file.Read(reinterpret_cast<char*>(got.data()), 4));
    EXPECT_EQ(176400, file.GetNumBytesRead());
}

// 100 frames make 400 bytes. Seeking to 396 leaves 4, so a request for 8 returns 4. An offset
// equal to the size is still valid, while 404 trips the range assertion.
TEST_F(WavFileTest, TheDataChunkIsFoundBeforeTheFormatAndSeeksLandInTheData) {
    WaveImage image;
    image.dataFirst = true;
    image.fmtSize = 18; // a longer fmt chunk of PCM is fine
    image.data = PatternData(100);
    WavFile file(Write("first.wav", image));
    ASSERT_TRUE(file.IsOpen()) << file.Error();
    file.Seek(396);
    char four[8] = {};
    EXPECT_EQ(4, file.Read(four, 8));
    EXPECT_EQ(0, std::memcmp(four, image.data.data() + 396, 4));
    file.Seek(400); // exactly the data size: nothing left
    EXPECT_EQ(0, file.GetNumBytesRemaining());
    EXPECT_ASSERTION(file.Seek(404), "static_cast<int>(m_layout.dataSize) >= nByteOffset");
}

// Eight-bit samples are unsigned with their middle at 128. One channel at 11025 Hz uses 11025
// bytes a second, which gives the 1000 ms. The cast to char matters because 128 turns negative
// where char is signed.
TEST_F(WavFileTest, EightBitSoundIsSilentAt128) {
    WaveImage image;
    image.channels = 1;
    image.bits = 8;
    image.rate = 11025;
    image.data.assign(11025, 128);
    WavFile file(Write("eight.wav", image));
    ASSERT_TRUE(file.IsOpen()) << file.Error();
    EXPECT_EQ(char(128), file.GetSilenceValue());
    EXPECT_EQ(Msecs(1000), file.GetDuration());
}

// The good image holds 10 frames, 40 bytes, and each case spoils one thing in it. Adding 1000 to
// the stated size gives the 1040 that the message sets against the 40 present.
TEST_F(WavFileTest, BrokenFilesGetAClearErrorNamingTheFile) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    WaveImage good;
    good.data = PatternData(10);
    WaveImage longData = good;
    longData.dataSizeDelta = 1000;
    WaveImage shortFmt = good;
    // Bytes() cuts the PCM format body to 14 bytes and states 14 in the header, so the chunk
    // agrees with itself but is too short.
    shortFmt.fmtSize = 14;
    std::vector<uint8_t> noData = good.Bytes();
    // The data chunk is last in this image, 8 bytes of header and 40 of body, so cutting 48
    // removes exactly that chunk.
    noData.resize(noData.size() - 48); // the data chunk's header and body
    std::vector<uint8_t> notWave = good.Bytes();
    // Offset 8 follows the RIFF id and its size field, where the form type stands.
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    const Case cases[] = {
        {"long.wav", longData.Bytes(), "has a data chunk of 1040 bytes, larger than the file holds (40)"},
        {"shortfmt.wav", shortFmt.Bytes(), "has a fmt chunk of 14 bytes, fewer than 16"},
        {"nodata.wav", noData, "has no data chunk"},
        {"notwave.wav", notWave, "is not a RIFF WAVE file"},
        {"empty.wav", {}, "is not a RIFF WAVE file"},
    };
    for (const Case& c : cases) {
        const std::string path = dir / c.name;
        WriteFile(path, c.bytes);
        WavFile file(path);
        EXPECT_FALSE(file.IsOpen()) << c.name;
        EXPECT_EQ(path + " " + c.error, file.Error());
    }
    // A file that cannot be found is reported in another form, with the name in angle brackets and
    // spaces at both ends.
    WavFile missing(dir / "missing.wav");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(" Missing file <" + (dir / "missing.wav") + ">. ", missing.Error());
}

TEST_F(WavFileTest, TheFactoryGivesASilentSourceForWhatCannotBePlayed) {
    WaveImage good;
    good.data = PatternData(10);
    // Compressed formats other than MPEG audio are not decoded.
    WaveImage compressed = good;
    compressed.formatTag = 0x02;
    compressed.extra = {1, 2, 3, 4};
    WaveImage wide = good;
    wide.bits = 24;
    WaveImage longData = good;
    longData.dataSizeDelta = 8;
    const std::pair<std::string, WaveImage> cases[] = {
        {"adpcm.wav", compressed}, {"wide.wav", wide}, {"long.wav", longData}};
    // Create returns a raw pointer that the caller must delete, so each result goes straight into
    // a unique_ptr. The source is never null, and a refused file shows itself by its type and zero
    // duration.
    for (const auto& [name, image] : cases) {
        std::unique_ptr<WavSource> source(WavSource::Create(Write(name, image)));
        ASSERT_NE(nullptr, source);
        EXPECT_NE(nullptr, dynamic_cast<WavSilence*>(source.get())) << name;
        EXPECT_EQ(ZERO_MSECS, source->GetDuration());
    }
    std::unique_ptr<WavSource> missing(WavSource::Create(dir / "none.wav"));
    EXPECT_NE(nullptr, dynamic_cast<WavSilence*>(missing.get()));
    // A name longer than a trace line holds is cut in the trace, not fatal.
    std::unique_ptr<WavSource> longName(WavSource::Create(dir / (std::string(180, 'x') + ".wav")));
    EXPECT_NE(nullptr, dynamic_cast<WavSilence*>(longName.get()));
    // Audio resources go by the last three letters, with case.
    std::unique_ptr<WavSource> resource(WavSource::Create("soundmra"));
    EXPECT_NE(nullptr, dynamic_cast<WavSilence*>(resource.get()));
    std::unique_ptr<WavSource> file(WavSource::Create(Write("x.wav", good)));
    EXPECT_NE(nullptr, dynamic_cast<WavFile*>(file.get()));
    // MPEG audio is decoded; bytes that are none play as silence.
    WaveImage mp3 = good;
    mp3.formatTag = 0x55;
    mp3.extra = {1, 2, 3, 4};
    std::unique_ptr<WavSource> mpeg(WavSource::Create(Write("mp3.wav", mp3)));
    ASSERT_NE(nullptr, dynamic_cast<WavMP3File*>(mpeg.get()));
    mpeg->Seek(0);
    // The buffer starts filled with ones, so zeros afterwards show that Read wrote silence over
    // every byte instead of leaving the buffer alone.
    std::vector<char> out(size_t(mpeg->GetDataSize()), 1);
    EXPECT_EQ(int(out.size()), mpeg->Read(out.data(), int(out.size())));
    EXPECT_EQ(std::vector<char>(out.size(), 0), out);
}

// The format body is 16 bytes, a 2-byte count and 5 extra bytes, 23 in all. That is odd, so a
// padding byte follows, which the reader must step over to find the data chunk.
TEST_F(WavFileTest, TheNonPcmFormatKeepsItsExtraBytes) {
    WaveImage compressed;
    compressed.formatTag = 0x55;
    compressed.extra = {9, 8, 7, 6, 5};
    compressed.data = PatternData(4);
    WavFile file(Write("c.wav", compressed));
    ASSERT_TRUE(file.IsOpen()) << file.Error();
    EXPECT_FALSE(file.IsPCM());
    EXPECT_EQ(5, file.GetWavFormatEx()->cbSize);
    EXPECT_EQ(compressed.extra, file.GetWavFormatEx()->extra);
}
