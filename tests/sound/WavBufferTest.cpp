// The wave ring buffer: data and free space each at most two pieces, the
// second always from the start, and a buffer read empty starts over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/WavBuffer.h"
#include "tests/fakes/AssertionCatcher.h"
#include "tests/sound/WaveFiles.h"
#include "tests/fakes/TempDirectory.h"

namespace {

// Where the pieces lie: offsets and sizes of data 1, data 2, free 1, free 2 (-1: none).
struct Pieces {
    int r1, n1, r2, n2, w1, m1, w2, m2;
    bool operator==(const Pieces&) const = default;
};

Pieces Of(const WavBuffer& b) {
    return {b.ReadOffset1(), b.ReadSize1(), b.ReadOffset2(), b.ReadSize2(),
            b.WriteOffset1(), b.WriteSize1(), b.WriteOffset2(), b.WriteSize2()};
}

std::string Show(const Pieces& p) {
    char s[120];
    std::snprintf(s, sizeof s, "data %d+%d %d+%d free %d+%d %d+%d", p.r1, p.n1, p.r2, p.n2, p.w1, p.m1, p.w2, p.m2);
    return s;
}

} // namespace

TEST(WavBuffer, WritesAndReadsWrapAroundTheEnd) {
    WavBuffer b;
    b.Create(8);
    EXPECT_EQ(Show({-1, 0, -1, 0, 0, 8, -1, 0}), Show(Of(b)));
    const char in[] = "abcdefghijkl";
    // Each step: write (w) or read (r) n bytes, then the pieces and the bytes read.
    struct Step {
        char op;
        int n;
        int done;
        Pieces after;
        std::string read;
    } steps[] = {
        {'w', 6, 6, {0, 6, -1, 0, 6, 2, -1, 0}, ""},
        {'r', 4, 4, {4, 2, -1, 0, 6, 2, 0, 4}, "abcd"},
        {'w', 3, 3, {4, 4, 0, 1, 1, 3, -1, 0}, ""},
        {'r', 5, 5, {-1, 0, -1, 0, 0, 8, -1, 0}, "efghi"},
        // Full after wrapping: data at 4..7 and 0..3.
        {'w', 6, 6, {0, 6, -1, 0, 6, 2, -1, 0}, ""},
        {'r', 4, 4, {4, 2, -1, 0, 6, 2, 0, 4}, "jkla"},
        {'w', 6, 6, {4, 4, 0, 4, -1, 0, -1, 0}, ""},
        {'w', 1, 0, {4, 4, 0, 4, -1, 0, -1, 0}, ""},
        {'r', 2, 2, {6, 2, 0, 4, 4, 2, -1, 0}, "bc"},
    };
    int written = 0;
    std::string source = std::string(in) + "abcdefghijkl";
    for (const Step& s : steps) {
        if (s.op == 'w') {
            EXPECT_EQ(s.done, b.Write(source.data() + written, s.n));
            written += s.done;
        } else {
            std::string out(size_t(s.n), '\0');
            EXPECT_EQ(s.done, b.Read(out.data(), s.n));
            EXPECT_EQ(s.read, out);
        }
        EXPECT_EQ(Show(s.after), Show(Of(b))) << s.op << s.n;
        EXPECT_TRUE(b.IsValid());
    }
}

TEST(WavBuffer, EmptyFullAndUnusedLocks) {
    WavBuffer b;
    b.Create(4);
    char out[4] = {1, 1, 1, 1};
    EXPECT_EQ(0, b.Read(out, 4));
    EXPECT_TRUE(b.IsEmpty());
    b.Fill('x');
    EXPECT_TRUE(b.IsFull());
    EXPECT_EQ(0, b.Write("y", 1));
    b.Fill('z'); // nothing is free: nothing changes
    char *p1, *p2;
    int n1, n2;
    b.LockRead(&p1, &n1, &p2, &n2);
    b.UnlockRead(0, 0);
    b.LockWrite(&p1, &n1, &p2, &n2);
    EXPECT_EQ(nullptr, p1);
    b.UnlockWrite(0, 0);
    EXPECT_EQ(4, b.Read(out, 4));
    EXPECT_EQ(std::string(4, 'x'), std::string(out, 4));
    // Reading the last byte resets the buffer and zero-fills it.
    EXPECT_EQ(std::string(4, '\0'), std::string(b.Storage(), 4));
    EXPECT_EQ(0, b.WriteOffset1());
}

TEST(WavBuffer, LockingTwiceIsAnAssertion) {
    WavBuffer b;
    b.Create(4);
    char *p1, *p2;
    int n1, n2;
    b.LockWrite(&p1, &n1, &p2, &n2);
    EXPECT_ASSERTION(b.LockRead(&p1, &n1, &p2, &n2), "!m_bWriteLock");
}

TEST(WavBufferedFile, ReadsTheFileThroughItsRingWhateverTheRequestSizes) {
    TempDir dir;
    WaveImage image;
    image.data = PatternData(30000); // 120,000 bytes through a ring of 176,400
    WriteFile(dir / "a.wav", image.Bytes());
    WavBufferedFile file(dir / "a.wav");
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(120000, file.GetDataSize());
    for (int start : {0, 4000}) {
        file.Seek(start);
        std::vector<uint8_t> got;
        const int sizes[] = {1, 4095, 70000, 100000};
        for (int i = 0; file.GetNumBytesRemaining() > 0; ++i) {
            std::vector<char> piece(size_t(sizes[i % 4]));
            const int n = file.Read(piece.data(), int(piece.size()));
            got.insert(got.end(), piece.begin(), piece.begin() + n);
        }
        EXPECT_EQ(std::vector<uint8_t>(image.data.begin() + start, image.data.end()), got) << start;
    }
}
