// MPEG audio to PCM: the conversion stream, and MP3 wave files through
// WavMP3File. The sounds are encoded here with the sample data's encoder.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/mp3/ACMStream.h"
#include "sound/WavMP3File.h"
#include "tests/fakes/TempDirectory.h"
#include "tests/sound/WaveFiles.h"
#include "tools/sampledata/Mp3Encoder.h"

namespace {

// A chord that changes every tenth of a second, so misplaced bytes show.
std::vector<int16_t> Music(int frames, int channels, double base = 220.0) {
    std::vector<int16_t> pcm(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i) {
        // Every 4,410 frames the pitch moves on through 220, 275, 330 and 385 Hz and then starts
        // over, for the default base. The second channel plays an octave higher, so swapped or
        // merged sides show as well.
        const double f = base * (1 + (i / 4410) % 4 * 0.25);
        for (int c = 0; c < channels; ++c)
            pcm[size_t(i) * channels + c] = int16_t(9000 * std::sin(2 * 3.14159265 * f * (c + 1) * i / 44100.0));
    }
    return pcm;
}

// Feeds bytes in pieces of `piece`.
plat::ACMStream::Input FromBytes(const std::vector<uint8_t>& bytes, size_t& at, size_t piece = 4096) {
    // The bytes and the position are held by reference, so both must outlive the returned
    // function. Sharing the position lets one input serve several Convert calls and lets the
    // caller see how much was taken.
    return [&bytes, &at, piece](uint8_t* out, size_t capacity) {
        // At the end of the bytes this is 0, which tells the stream that no more input will come.
        const size_t n = std::min({capacity, piece, bytes.size() - at});
        std::copy_n(bytes.data() + at, n, out);
        at += n;
        return n;
    };
}

// The channel count is that of the PCM wanted, not of the encoded sound: mono data decoded with 2
// comes out on both sides. The 16 MiB buffer is far larger than any sound decoded here, so a
// single call reaches the end.
std::vector<uint8_t> DecodeAll(const std::vector<uint8_t>& mp3, int channels) {
    plat::ACMStream stream(channels);
    size_t at = 0;
    std::vector<uint8_t> pcm(size_t(1) << 24);
    pcm.resize(stream.Convert(pcm.data(), pcm.size(), FromBytes(mp3, at)));
    return pcm;
}

// How closely the decoded sound follows what was encoded (1 is the same).
double Correlation(const std::vector<int16_t>& a, const std::vector<uint8_t>& decoded) {
    double ab = 0, aa = 0, bb = 0;
    // Runs to the end of the shorter sound, so a missing tail goes unnoticed here and lengths need
    // their own check.
    for (size_t i = 0; i < a.size() && 2 * i + 1 < decoded.size(); ++i) {
        // The cast brings back the sign: bytes FE, FF make 0xFFFE, which is -2.
        const double b = int16_t(decoded[2 * i] | decoded[2 * i + 1] << 8);
        ab += a[i] * b;
        aa += double(a[i]) * a[i];
        bb += b * b;
    }
    // Dividing by both energies makes the result independent of loudness. Two silent sounds would
    // give 0 / 0, so the input must not be silent.
    return ab / std::sqrt(aa * bb);
}

} // namespace

TEST(Mp3Stream, DecodesToTheEncodersLengthAndSound) {
    for (int channels : {1, 2}) {
        const auto pcm = Music(30000, channels);
        const auto decoded = DecodeAll(sampledata::EncodeMp3(pcm, channels), channels);
        EXPECT_EQ(pcm.size() * 2, decoded.size()) << channels;
        // MP3 loses detail, so the samples cannot be equal. They are compared without any shift,
        // so a decoder delay left in the output would lower the result too.
        EXPECT_GT(Correlation(pcm, decoded), 0.99) << channels;
    }
}

TEST(Mp3Stream, ConvertingInStepsKeepsWhatEachStepLeftOver) {
    const auto mp3 = sampledata::EncodeMp3(Music(20000, 2), 2);
    const auto whole = DecodeAll(mp3, 2);
    // One byte at a time splits every frame header, 417 is about one 128 kbit/s frame, and 5,000
    // brings several frames at once.
    for (size_t piece : {size_t(1), size_t(417), size_t(5000)}) {
        plat::ACMStream stream(2);
        size_t at = 0;
        const auto input = FromBytes(mp3, at, piece);
        std::vector<uint8_t> steps;
        // The sizes are chosen against the 4,608 bytes of a stereo frame: 3 ends inside a sample,
        // 4608 is a frame's worth from an uneven start, 10000 spans several frames and 1 is the
        // least possible. Together they take 14,612 bytes.
        for (size_t want : {size_t(3), size_t(4608), size_t(10000), size_t(1)}) {
            std::vector<uint8_t> out(want);
            out.resize(stream.Convert(out.data(), want, input));
            steps.insert(steps.end(), out.begin(), out.end());
        }
        // Has room for the whole sound although less is left, so this call runs into the end of
        // the input and AtEnd can be true afterwards.
        std::vector<uint8_t> rest(whole.size());
        rest.resize(stream.Convert(rest.data(), rest.size(), input));
        steps.insert(steps.end(), rest.begin(), rest.end());
        EXPECT_EQ(whole, steps) << piece;
        EXPECT_TRUE(stream.AtEnd());
    }
}

TEST(Mp3Stream, TwoStreamsOfDifferentFormatsDecodeSideBySide) {
    // Each converter owns its stream: a mono 64 kbit/s and a stereo 128 kbit/s
    // sound converted in turns come out as each does alone.
    const auto mono = sampledata::EncodeMp3(Music(15000, 1, 330.0), 1, 64);
    const auto stereo = sampledata::EncodeMp3(Music(15000, 2), 2, 128);
    plat::ACMStream a(1), b(2);
    size_t atA = 0, atB = 0;
    const auto inA = FromBytes(mono, atA), inB = FromBytes(stereo, atB);
    std::vector<uint8_t> outA, outB;
    // Forty pieces of 1,500 are exactly the stereo sound's 60,000 bytes. The mono sound's 30,000
    // are used up after twenty, and the remaining calls must add nothing.
    for (int i = 0; i < 40; ++i) {
        uint8_t piece[1500];
        const size_t n = a.Convert(piece, sizeof piece, inA);
        outA.insert(outA.end(), piece, piece + n);
        const size_t m = b.Convert(piece, sizeof piece, inB);
        outB.insert(outB.end(), piece, piece + m);
    }
    EXPECT_EQ(DecodeAll(mono, 1), outA);
    EXPECT_EQ(DecodeAll(stereo, 2), outB);
}

TEST(Mp3Stream, GarbageEndsWithoutSoundAndWithoutHanging) {
    std::vector<uint8_t> garbage = PatternData(20000);
    // Frame syncs everywhere, as a decoder's worst case.
    for (size_t i = 0; i < garbage.size(); i += 7) garbage[i] = 0xFF;
    for (int channels : {1, 2}) {
        plat::ACMStream stream(channels);
        size_t at = 0;
        std::vector<uint8_t> out(1 << 20);
        // An output buffer that is not filled means the stream stopped because its input ran out;
        // the position then shows that all the garbage was read rather than given up on.
        const size_t n = stream.Convert(out.data(), out.size(), FromBytes(garbage, at));
        EXPECT_LT(n, out.size());
        EXPECT_TRUE(stream.AtEnd());
        EXPECT_EQ(garbage.size(), at);
    }
}

class Mp3WaveFile : public testing::Test {
protected:
    // The channel count goes into the wave header and has to match the one the MP3 data was
    // encoded with.
    std::string WriteMp3(const std::string& name, const std::vector<uint8_t>& mp3, int channels = 2) {
        WriteFile(dir / name, sampledata::Mp3WaveFileBytes(mp3, channels));
        return dir / name;
    }
    TempDir dir;
};

TEST_F(Mp3WaveFile, PlaysAsCdQualityPcmOfTheEncodersLength) {
    for (int channels : {1, 2}) {
        const auto pcm = Music(50000, channels);
        const auto mp3 = sampledata::EncodeMp3(pcm, channels);
        std::unique_ptr<WavSource> source(WavSource::Create(WriteMp3("m.wav", mp3, channels)));
        auto* file = dynamic_cast<WavMP3File*>(source.get());
        ASSERT_NE(nullptr, file);
        const WaveFormat* f = file->GetWavFormatEx();
        EXPECT_EQ(WAVE_FORMAT_PCM, f->wFormatTag);
        // Two channels even for the mono file, which is why a sample takes 4 bytes and both files
        // have the same data size below.
        EXPECT_EQ(2, f->nChannels);
        EXPECT_EQ(44100u, f->nSamplesPerSec);
        EXPECT_EQ(4, file->GetSampleSize());
        EXPECT_TRUE(file->LengthIsExact());
        EXPECT_EQ(50000 * 4, file->GetDataSize()) << channels;
        // Whole milliseconds, rounded down: 50,000 frames last 1133.8 ms and count as 1133.
        EXPECT_EQ(Msecs(50000 * 1000 / 44100), file->GetDuration());

        // Read in pieces of a streaming wave's size; mono comes out on both sides.
        file->Seek(0);
        std::vector<uint8_t> got;
        while (file->GetNumBytesRemaining() > 0) {
            std::vector<char> piece(size_t(std::min(44100, file->GetNumBytesRemaining())));
            ASSERT_EQ(int(piece.size()), file->Read(piece.data(), int(piece.size())));
            got.insert(got.end(), piece.begin(), piece.end());
        }
        // The reference is decoded to two channels for the mono file as well, to match what the
        // source delivers.
        EXPECT_EQ(DecodeAll(mp3, 2), got) << channels;
    }
}

TEST_F(Mp3WaveFile, SeeksToTheExactByteAndReadsSilencePastTheEnd) {
    const auto mp3 = sampledata::EncodeMp3(Music(30000, 2), 2);
    const auto whole = DecodeAll(mp3, 2);
    WavMP3File file(new WavFile(WriteMp3("s.wav", mp3)));
    // The sound is 120,000 bytes long. The offsets jump forwards and backwards in turn, and 119996
    // leaves just one 4-byte sample before the end.
    for (int offset : {60000, 4, 119996, 0}) {
        file.Seek(offset);
        std::vector<uint8_t> piece(4000);
        // Bytes of real sound in the piece: 4,000 from offset 60000 but 4 from 119996, where the
        // other 3,996 must be silence.
        const int n = std::min(4000, int(whole.size()) - offset);
        ASSERT_EQ(4000, file.Read(reinterpret_cast<char*>(piece.data()), 4000));
        EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + n, whole.begin() + offset)) << offset;
        EXPECT_TRUE(std::all_of(piece.begin() + n, piece.end(), [](uint8_t c) { return c == 0; })) << offset;
        // Silence counts as read, so after the seek to 119996 the position is 123996, beyond the
        // data size.
        EXPECT_EQ(offset + 4000, file.GetNumBytesRead());
    }
}

TEST_F(Mp3WaveFile, TwoSourcesOfDifferentFormatsPlayAtOnce) {
    const auto mono = sampledata::EncodeMp3(Music(20000, 1, 330.0), 1, 64);
    const auto stereo = sampledata::EncodeMp3(Music(20000, 2), 2, 128);
    WavMP3File a(new WavFile(WriteMp3("a.wav", mono, 1)));
    WavMP3File b(new WavFile(WriteMp3("b.wav", stereo, 2)));
    a.Seek(0);
    b.Seek(0);
    std::vector<uint8_t> outA, outB;
    // Watching one source is enough, since both give 80,000 bytes and are read in equal steps:
    // eleven of 7,000 and one of 3,000.
    while (a.GetNumBytesRemaining() > 0) {
        for (auto [file, out] : {std::pair{&a, &outA}, std::pair{&b, &outB}}) {
            std::vector<char> piece(size_t(std::min(7000, file->GetNumBytesRemaining())));
            file->Read(piece.data(), int(piece.size()));
            out->insert(out->end(), piece.begin(), piece.end());
        }
    }
    EXPECT_EQ(DecodeAll(mono, 2), outA);
    EXPECT_EQ(DecodeAll(stereo, 2), outB);
}

TEST_F(Mp3WaveFile, AFileWithoutALengthHeaderIsEstimatedFromItsByteRate) {
    // Bytes that decode to nothing: the length comes from the 16,000 bytes a
    // second of a 128 kbit/s format, and everything reads as silence.
    const auto garbage = PatternData(4000);
    WavMP3File file(new WavFile(WriteMp3("g.wav", garbage)));
    EXPECT_FALSE(file.LengthIsExact());
    EXPECT_EQ(176400, file.GetDataSize()); // 16,000 compressed bytes: one second
    file.Seek(0);
    // Filled with ones, so that the zeros found below must have been written by Read.
    std::vector<char> all(size_t(file.GetDataSize()), 1);
    EXPECT_EQ(file.GetDataSize(), file.Read(all.data(), int(all.size())));
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](char c) { return c == 0; }));
}
