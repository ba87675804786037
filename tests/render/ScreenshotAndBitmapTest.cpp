// Screenshot files and the checks on bitmaps read from outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/Trace.h"
#include "platform/video/Display.h"
#include "render/projectors/BmpFile.h"
#include "render/projectors/Projector2DDX.h"
#include "tests/render/ProjectorFixture.h"

namespace {

// The bytes come back unchanged because the stream is opened in binary mode. A file that cannot be
// opened gives an empty vector, so a missing picture shows up as a size mismatch in the caller.
std::vector<unsigned char> ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates the file, or cuts an existing one down to a single byte. The temporary stream closes at
// the end of the statement, so the file is on disk when the call returns.
void Touch(const std::string& name) { std::ofstream(name) << "x"; }

class ScreenshotTest : public ProjectorFixture {
protected:
    void SetUp() override {
        ProjectorFixture::SetUp();
        // The window comes from the base fixture, so the base SetUp has to run first.
        p = std::make_unique<Projector2DDX>(window.get(), true);
    }
    void TearDown() override {
        // The projector was built on the fixture's window and is destroyed before the base class
        // takes its own things down.
        p.reset();
        ProjectorFixture::TearDown();
    }
    std::unique_ptr<Projector2DDX> p;
};

} // namespace

TEST_F(ScreenshotTest, TheLowestFreeNumberIsTaken) {
    // Numbers 1 and 3 are taken, which leaves a gap at 2. A search that went on from the highest
    // number would write screen004.bmp instead.
    for (const char* n : {"screen001.bmp", "screen003.bmp"})
        Touch(n);
    p->SaveScreenShot();
    // 14 bytes of file header and 40 of info header make 54. A row of 640 x 3 = 1920 bytes is
    // already a multiple of four, so no fill is added.
    EXPECT_EQ(54u + 640u * 480u * 3u, ReadAll("screen002.bmp").size());
    // With 4 added, numbers 1 to 4 are all taken and 5 is the next free one. Touching 2 again
    // replaces the saved picture with one byte, which still counts as taken.
    for (const char* n : {"screen002.bmp", "screen004.bmp"})
        Touch(n);
    p->SaveScreenShot();
    EXPECT_TRUE(std::filesystem::exists("screen005.bmp"));
}

TEST_F(ScreenshotTest, WhenEveryNameIsTakenNothingIsWritten) {
    char name[32];
    // Fills all the three-digit names. The first save after this still finds a name,
    // screen1000.bmp, and the second finds none.
    for (int n = 1; n <= 999; ++n) {
        std::snprintf(name, sizeof name, "screen%03d.bmp", n);
        Touch(name);
    }
    p->SaveScreenShot();
    EXPECT_EQ(54u + 640u * 480u * 3u, ReadAll("screen1000.bmp").size());
    // Counts the entries of the current directory, so a file written under an unexpected name
    // would be noticed as well as screen1001.bmp.
    const auto count = [] {
        return std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator());
    };
    const auto before = count();
    p->SaveScreenShot();
    EXPECT_EQ(before, count());
    EXPECT_FALSE(std::filesystem::exists("screen1001.bmp"));
}

TEST_F(ScreenshotTest, EveryDepthIsWrittenWithItsPixelsAndRowFill) {
    // The widths give rows with different fill: 1 pixel is 3 bytes and 1 of fill, 2 pixels are 6
    // and 2, 3 pixels are 9 and 3.
    struct Case {
        int depth;
        int width;
        unsigned char white;
    };
    // At 16 bits the largest blue value is 31, widened by three bits to 248. Green has six bits,
    // so its 63 becomes 252 in the check further down.
    for (const Case& c : {Case{16, 1, 248}, Case{24, 2, 255}, Case{32, 3, 255}}) {
        plat::Surface* s = p->CreateSurface(c.width, 2, 1, c.depth);
        ASSERT_EQ(c.depth, s->Format().bitsPerPixel);
        const plat::PixelFormat f = s->Format();
        // All three masks together give white in whatever layout the surface has.
        s->ColorFill(nullptr, f.redMask | f.greenMask | f.blueMask);
        p->SaveSurfaceAsBmp(s, "shot.bmp");
        s->Release();
        const auto file = ReadAll("shot.bmp");
        // Rounds up to a multiple of four: 3 becomes 4, 6 becomes 8, 9 becomes 12.
        const size_t row = (size_t(c.width) * 3 + 3) & ~size_t(3);
        // Has to stop the test on a mismatch, since the reads below index the file without
        // checking its length.
        ASSERT_EQ(54 + row * 2, file.size()) << c.depth;
        // The file and image sizes are the real ones.
        const auto u32 = [&](size_t at) {
            // BMP fields are little-endian, so the lowest byte comes first.
            return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
                   uint32_t(file[at + 3]) << 24;
        };
        EXPECT_EQ(file.size(), u32(2)) << c.depth;
        EXPECT_EQ(row * 2, u32(34)) << c.depth;
        EXPECT_EQ(c.white, file[54]) << c.depth;   // blue
        EXPECT_EQ(c.depth == 16 ? 252 : 255, file[55]) << c.depth;
        // The factor is 1 when the row has fill and 0 when it has none, so a full row would not
        // have its last pixel byte tested.
        EXPECT_EQ(0, file[54 + row - 1] * (row > size_t(c.width) * 3)) << c.depth; // fill bytes are zero
    }
}

TEST_F(ScreenshotTest, FormatsItCannotWriteAreRefusedWithATrace) {
    struct Case {
        const char* what;
        plat::PixelFormat format;
        uint32_t caps;
    };
    const Case cases[] = {
        {"DXT1", plat::Dxt1Format(), plat::CapsTexture | plat::CapsSystemMemory},
        {"DXT3", plat::Dxt3Format(), plat::CapsTexture | plat::CapsSystemMemory},
        {"depth", plat::DepthFormat(16), plat::CapsZBuffer | plat::CapsSystemMemory},
    };
    // Each surface is made directly on the display object, because these formats need their own
    // caps and pixel format in the description.
    for (const Case& c : cases) {
        plat::SurfaceDesc desc;
        desc.caps = c.caps;
        desc.width = desc.height = 8;
        desc.hasPixelFormat = true;
        desc.pixelFormat = c.format;
        plat::Surface* s = nullptr;
        ASSERT_EQ(plat::Result::Ok, p->GetDDraw()->CreateSurface(desc, &s)) << c.what;
        p->SaveSurfaceAsBmp(s, "shot.bmp");
        s->Release();
        // The refusal must come before the file is opened, or an empty shot.bmp would be left
        // behind.
        EXPECT_FALSE(std::filesystem::exists("shot.bmp")) << c.what;
        const char* text = nullptr;
        int length = 0, thread = 0;
        // The lock is held until the text has been copied into a string, as the pointer refers to
        // the trace's own storage.
        LockTrace();
        GetTraceMessage(0, &text, &length, &thread);
        const std::string newest(text, size_t(length));
        UnlockTrace();
        EXPECT_NE(std::string::npos, newest.find("shot.bmp not saved")) << c.what << ": " << newest;
    }
    // Palette surfaces do not exist here: the display refuses to make one.
    plat::SurfaceDesc palette;
    palette.caps = plat::CapsOffscreen | plat::CapsSystemMemory;
    palette.width = palette.height = 8;
    palette.hasPixelFormat = true;
    palette.pixelFormat.bitsPerPixel = 8;
    plat::Surface* s = nullptr;
    EXPECT_EQ(plat::Result::InvalidPixelFormat, p->GetDDraw()->CreateSurface(palette, &s));
}

TEST(BmpFileTest, OnlySoundBottomUp24BitBitmapsAreRead) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("meridane-bmp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string good = (dir / "good.bmp").string();
    WriteBmp24(good, 3, 2, {1, 2, 3, 4, 5, 6});
    // These 78 bytes, 54 of headers and two rows of 12, are the base of all the altered files
    // below.
    const auto bytes = ReadAll(good);
    BmpImage image;
    std::string error;
    ASSERT_TRUE(ReadBmp(good.c_str(), &image, &error)) << error;
    EXPECT_EQ(3, image.width);
    EXPECT_EQ(2, image.height);
    EXPECT_EQ(24u, image.pixels.size()); // rows of 12 bytes: 9 of pixels, 3 of fill

    // The bytes in value are written over the good file at offset at. A truncateTo of 0 leaves the
    // length alone, and a null message means the file must still be read.
    struct Case {
        const char* what;
        size_t at;
        std::vector<unsigned char> value;
        size_t truncateTo;
        const char* message;
    };
    // Writing 'B' at 0 changes nothing, so those cases test the length alone: 54 + 12 holds one
    // row of two. The top-down height is -2 in two's complement. Offset 78 equals the file's
    // length, so no pixel bytes follow it.
    const Case cases[] = {
        {"signature", 0, {'X'}, 0, "invalid bitmap"},
        {"8 bits", 28, {8, 0}, 0, "only 24-bit bitmaps"},
        {"32 bits", 28, {32, 0}, 0, "only 24-bit bitmaps"},
        {"compressed", 30, {1, 0, 0, 0}, 0, "compressed BMP format"},
        {"top-down", 22, {0xFE, 0xFF, 0xFF, 0xFF}, 0, "top-down"},
        {"zero width", 18, {0, 0, 0, 0}, 0, "bad size"},
        {"huge width", 18, {0, 0, 0, 1}, 0, "bad size"},
        {"info header too big", 14, {0, 0, 0, 1}, 0, "info header size"},
        {"image size lies", 34, {1, 0, 0, 0}, 0, nullptr},
        {"short pixels", 0, {'B'}, 54 + 12, "file ends before"},
        {"short header", 0, {'B'}, 30, "too short"},
        {"OS/2 header", 14, {12, 0, 0, 0}, 0, "OS/2 bitmap header"},
        {"short OS/2 header", 14, {12, 0, 0, 0}, 40, "OS/2 bitmap header"},
        {"pixels past the end", 10, {0xE8, 0x03, 0, 0}, 0, "pixel data offset 1000"},
        {"pixels in the headers", 10, {50, 0, 0, 0}, 0, "pixel data offset 50"},
        {"pixels at the very end", 10, {78, 0, 0, 0}, 0, "file ends before"},
    };
    for (const Case& c : cases) {
        auto broken = bytes;
        // Patching comes before cutting, so the offset is always inside the full-length copy.
        std::copy(c.value.begin(), c.value.end(), broken.begin() + long(c.at));
        if (c.truncateTo)
            broken.resize(c.truncateTo);
        const std::string path = (dir / "bad.bmp").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(broken.data()), long(broken.size()));
        const bool ok = ReadBmp(path.c_str(), &image, &error);
        if (!c.message) {
            EXPECT_TRUE(ok) << c.what << ": " << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.what << ": " << error;
        // Finding the path at position 0 means the message begins with it.
        EXPECT_EQ(0u, error.find(path)) << "the message names the file: " << error;
    }
    EXPECT_FALSE(ReadBmp((dir / "missing.bmp").string().c_str(), &image, &error));
    EXPECT_NE(std::string::npos, error.find("cannot open"));

    // A longer info header is skipped as a whole.
    auto longer = bytes;
    // The info header grows from 40 to 44 bytes and the pixel offset from 54 to 58. Both fit in
    // the low byte, so the other bytes of the fields stay zero.
    longer[14] = 44;
    longer[10] = 58;
    longer.insert(longer.begin() + 54, {0, 0, 0, 0});
    const std::string path = (dir / "long.bmp").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(longer.data()), long(longer.size()));
    ASSERT_TRUE(ReadBmp(path.c_str(), &image, &error)) << error;
    // Rows are stored bottom up, so the file starts with the second row given to WriteBmp24, whose
    // first value is 4.
    EXPECT_EQ(4, image.pixels[0]); // blue of the bottom row's first pixel

    // A colour table or a gap before the pixels: they are read where the
    // file header says they start.
    auto gap = bytes;
    gap[10] = 54 + 8;
    // The nines differ from the real pixel bytes, so reading from offset 54 would show in the
    // comparison.
    gap.insert(gap.begin() + 54, {9, 9, 9, 9, 9, 9, 9, 9});
    const std::string gapPath = (dir / "gap.bmp").string();
    std::ofstream(gapPath, std::ios::binary).write(reinterpret_cast<const char*>(gap.data()), long(gap.size()));
    ASSERT_TRUE(ReadBmp(gapPath.c_str(), &image, &error)) << error;
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 54, bytes.end()), image.pixels);
    std::filesystem::remove_all(dir);
}

TEST_F(ScreenshotTest, ABadImageFileIsRefusedNotLoaded) {
    // The text is longer than the 54 header bytes, so it is refused for its content and not for
    // being too short.
    std::ofstream("bad.bmp") << "not a bitmap at all, but long enough to hold the headers of one.....";
    services.imageFiles[0] = "bad.bmp";
    unsigned short id = 0;
    EXPECT_FALSE(p->LoadImageSurf(&id, 0));
    EXPECT_EQ(nullptr, p->LoadSurface("bad.bmp", 1, 0));
    EXPECT_EQ(nullptr, p->LoadTexture("missing.bmp", 0));
    int w = 0, h = 0;
    EXPECT_FALSE(p->GetBmpDimensions("bad.bmp", &w, &h));
    WriteBmp24("tex.bmp", 2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    plat::Surface* tex = p->LoadTexture("TEX.Bmp", 0); // found whatever the case

    ASSERT_NE(nullptr, tex);
    EXPECT_TRUE(tex->Caps() & plat::CapsTexture);
    EXPECT_TRUE(tex->Caps() & plat::CapsVideoMemory);
    tex->Release();
}
