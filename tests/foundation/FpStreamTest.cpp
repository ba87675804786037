/*
 * Pins down the byte format of ofpstream and ifpstream, which use << and >> for raw binary values
 * rather than text. Writing tests go through Written, which closes the stream and hands back the
 * bytes the file then holds. Reading tests start from Put, which lays down exact bytes, or from a
 * file made with Written, and then check both the stream state and the caller's variables. The
 * fixture's tests share one file path, so a test must finish with its file before writing it
 * again.
 */
#include "foundation/FpStream.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/fakes/AssertionCatcher.h"

namespace {

using Bytes = std::vector<unsigned char>;

class FpStreamTest : public ::testing::Test {
protected:
    // The process id keeps test programs running at the same time out of each other's file.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("meridane_fpstream_" + std::to_string(getpid()));
    // Removing a file that does not exist is not an error, so a test that writes nothing can use
    // the fixture too.
    ~FpStreamTest() override { std::filesystem::remove(path); }

    // The inner scope matters: the stream's destructor flushes its buffer, and a read made before
    // that could find the file short or empty.
    Bytes Written(const std::function<void(ofpstream&)>& write) {
        {
            ofpstream os(path.c_str());
            write(os);
            EXPECT_TRUE(os.good());
        }
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void Put(const Bytes& bytes) {
        // Opening truncates the file, so a short case in a table does not keep the tail of a
        // longer one before it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

TEST_F(FpStreamTest, WritesRawLittleEndianValues) {
    struct Case {
        const char* name;
        std::function<void(ofpstream&)> write;
        Bytes expected;
    };
    // Expected bytes run from low to high: 0x1234 gives 34 12, and 1.0f, which is 0x3F800000,
    // gives 00 00 80 3F. A long takes 4 bytes even where the compiler's long has 8, which keeps
    // the file layout the same on both. Strings carry their closing zero, so the empty string is
    // still one byte.
    const Case cases[] = {
        {"char", [](ofpstream& os) { os << 'a'; }, {0x61}},
        {"unsigned char", [](ofpstream& os) { os << (unsigned char)0xFE; }, {0xFE}},
        {"short", [](ofpstream& os) { os << (short)-2; }, {0xFE, 0xFF}},
        {"unsigned short", [](ofpstream& os) { os << (unsigned short)0x1234; }, {0x34, 0x12}},
        {"int", [](ofpstream& os) { os << -1; }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"unsigned int", [](ofpstream& os) { os << 0x01020304u; }, {4, 3, 2, 1}},
        {"long is 4 bytes", [](ofpstream& os) { os << -2L; }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"unsigned long is 4 bytes", [](ofpstream& os) { os << 7UL; }, {7, 0, 0, 0}},
        {"float", [](ofpstream& os) { os << 1.0f; }, {0, 0, 0x80, 0x3F}},
        {"double", [](ofpstream& os) { os << 1.0; }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"string", [](ofpstream& os) { os << "ab"; }, {0x61, 0x62, 0}},
        {"no separators", [](ofpstream& os) { os << 'x' << (short)1 << ""; }, {'x', 1, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, Written(c.write)) << c.name;
}

TEST_F(FpStreamTest, ReadsBackEveryType) {
    // Nothing separates the values, so the reads below must name the same types in the same order;
    // one wrong width would shift all that follow.
    Written([](ofpstream& os) {
        os << 'q' << (unsigned char)200 << (short)-3 << (unsigned short)65000 << -4 << 4000000000u << -5L
           << 4000000001UL << 0.5f << -0.25;
    });
    ifpstream is(path.c_str());
    char c;
    unsigned char uc;
    short s;
    unsigned short us;
    int i;
    unsigned int ui;
    // Where long has 8 bytes, the 4 stored ones must be widened by sign: FB FF FF FF has to come
    // back as -5, while 4000000001, which has its top bit set, must stay positive as an unsigned
    // long.
    long l;
    unsigned long ul;
    float f;
    double d;
    is >> c >> uc >> s >> us >> i >> ui >> l >> ul >> f >> d;
    ASSERT_TRUE(is.good());
    EXPECT_EQ('q', c);
    EXPECT_EQ(200, uc);
    EXPECT_EQ(-3, s);
    EXPECT_EQ(65000, us);
    EXPECT_EQ(-4, i);
    EXPECT_EQ(4000000000u, ui);
    EXPECT_EQ(-5L, l);
    EXPECT_EQ(4000000001UL, ul);
    EXPECT_EQ(0.5f, f);
    EXPECT_EQ(-0.25, d);
}

TEST_F(FpStreamTest, AShortReadFailsTheStreamAndKeepsTheValue) {
    // One byte fewer than an int needs. The three bytes that are there must not leak into the
    // value, which keeps its 77.
    Put({1, 2, 3});
    ifpstream is(path.c_str());
    int value = 77;
    is >> value;
    EXPECT_TRUE(is.fail());
    EXPECT_TRUE(is.eof());
    EXPECT_EQ(77, value);
    short later = 5;
    is >> later; // a failed stream reads nothing more
    EXPECT_EQ(5, later);
}

TEST_F(FpStreamTest, StringReadsStopAtTheZeroAndAreBounded) {
    struct Case {
        const char* name;
        Bytes file;
        bool ok;
        std::string text;
        // An int rather than a char, because sgetc answers with an int and reports the end as -1.
        int next; // the byte the stream stands on afterwards: -1 at the end, -2 not checked
    };
    // The buffer below has 4 bytes, zero included: "abc" just fits, while "abcd" has no zero among
    // its first four bytes and fails.
    const Case cases[] = {
        {"stops after the zero", {'a', 0, 'b'}, true, "a", 'b'},
        {"fills the buffer exactly", {'a', 'b', 'c', 0}, true, "abc", -1},
        {"too long for the buffer", {'a', 'b', 'c', 'd', 0}, false, "", -2},
        {"no zero before the end", {'a', 'b'}, false, "", -2},
        {"empty string", {0, 'z'}, true, "", 'z'},
    };
    for (const auto& c : cases) {
        Put(c.file);
        ifpstream is(path.c_str());
        // Filled with marks and no zero, so a failed read passes only if it ends the text itself.
        char buffer[4] = {'#', '#', '#', '#'};
        is >> buffer;
        EXPECT_EQ(c.ok, bool(is)) << c.name;
        EXPECT_EQ(c.text, std::string(buffer)) << c.name;
        if (c.next >= -1) {
            // sgetc peeks without moving on or touching the stream's state, so it shows where the
            // read stopped.
            EXPECT_EQ(c.next, is.rdbuf()->sgetc()) << c.name;
        }
    }
}

TEST_F(FpStreamTest, StdStringReadsHaveALimit) {
    Put({'h', 'e', 'l', 'l', 'o', 0, 'l', 'o', 'n', 'g', 'e', 'r', 0});
    ifpstream is(path.c_str());
    std::string text = "old";
    // The limit counts characters without the zero: "hello" has exactly 5 and passes, "longer" has
    // 6 and fails, leaving the text of the first read in place.
    EXPECT_TRUE(ReadString(is, text, 5));
    EXPECT_EQ("hello", text);
    EXPECT_FALSE(ReadString(is, text, 5));
    EXPECT_EQ("hello", text);
}

TEST_F(FpStreamTest, AMissingFileIsAFailedStream) {
    ifpstream is((path.string() + ".absent").c_str());
    EXPECT_FALSE(is.is_open());
    int value = 3;
    is >> value;
    EXPECT_TRUE(is.fail());
    EXPECT_EQ(3, value);
}

} // namespace
