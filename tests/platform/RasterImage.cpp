/*
 * Turns surfaces into packed 8-bit RGB images and compares them with pictures kept on disk.
 * ReadSurface makes the image; ExpectMatchesGolden checks it against a PNG file and
 * ExpectMatchesKeptPicture against a run-length file. Both either rewrite the reference when an
 * environment variable asks for it, or decode it, count the differing pixels and write out the
 * drawn picture when too many differ. The decoders also fill an error string, and their image
 * counts only when that string is empty. ReadPng is limited to uncompressed, unfiltered RGB, which
 * is what WritePng produces.
 */
#include "tests/platform/RasterImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/surface/PixelFormat.h"

using namespace plat;

namespace {

// Bitwise CRC-32 without the final inversion, which Chunk applies to the result.
uint32_t Crc(const uint8_t* data, size_t n, uint32_t crc = 0xFFFFFFFFu) {
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc;
}

// Highest byte first, as PNG wants: 160 goes out as 00 00 00 A0.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The length counts the data alone, while the CRC covers the type and the data. An empty chunk
// such as IEND still has its four type bytes to run the CRC over.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, Crc(&out[start], out.size() - start) ^ 0xFFFFFFFFu);
}

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

} // namespace

RgbImage ReadSurface(Surface* surface) {
    RgbImage image;
    LockedBits bits;
    if (Failed(surface->Lock(&bits))) return image;
    image.width = bits.width;
    image.height = bits.height;
    // Rows are packed without the surface's pitch: pixel (x, y) starts at (y * width + x) * 3.
    // Alpha is dropped.
    image.rgb.resize(size_t(bits.width) * bits.height * 3);
    const int bpp = bits.format.BytesPerPixel();
    for (int y = 0; y < bits.height; ++y)
        for (int x = 0; x < bits.width; ++x) {
            uint32_t argb = UnpackArgb(bits.format, ReadPixel(bits.bits + y * bits.pitch + x * bpp, bpp));
            uint8_t* p = &image.rgb[(size_t(y) * bits.width + x) * 3];
            p[0] = uint8_t(argb >> 16), p[1] = uint8_t(argb >> 8), p[2] = uint8_t(argb);
        }
    surface->Unlock();
    return image;
}

// Wraps the rows in stored deflate blocks, so no compressor is needed. The folder must exist
// already; otherwise the file doesn't open and the result is false.
bool WritePng(const std::string& path, const RgbImage& image) {
    std::vector<uint8_t> raw; // filter byte 0, then the row
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), image.rgb.begin() + size_t(y) * image.width * 3,
                   image.rgb.begin() + size_t(y + 1) * image.width * 3);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    // Adler-32 of the uncompressed bytes. b adds the a that was just updated, so the order
    // matters.
    for (uint8_t c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
    // A stored block holds at most 65535 bytes. A 160x120 picture has 120 * 481 = 57720 and fits
    // in one; 320x240 has 230640 and takes four. The pos == 0 test lets empty data in once to
    // write a final empty block, and the n == 0 break then ends the loop.
    for (size_t pos = 0; pos < raw.size() || pos == 0;) {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        // The length and its complement go lowest byte first, unlike PNG's own numbers.
        z.push_back(uint8_t(n)), z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n)), z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
        if (n == 0) break;
    }
    Put32(z, (b << 16) | a);
    std::vector<uint8_t> header;
    Put32(header, uint32_t(image.width));
    Put32(header, uint32_t(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    std::vector<uint8_t> file(kSignature, kSignature + 8);
    Chunk(file, "IHDR", header);
    Chunk(file, "IDAT", z);
    Chunk(file, "IEND", {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return bool(out);
}

// A file that can't be opened reads as empty and is reported as not a PNG file.
RgbImage ReadPng(const std::string& path, std::string& error) {
    RgbImage image;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto fail = [&](const char* what) {
        error = path + ": " + what;
        return RgbImage{};
    };
    if (f.size() < 8 || !std::equal(kSignature, kSignature + 8, f.begin())) return fail("not a PNG file");
    std::vector<uint8_t> z;
    for (size_t pos = 8; pos + 12 <= f.size();) {
        uint32_t n = Get32(&f[pos]);
        // The 12 bytes are the length, type and CRC around the data. The loop condition keeps this
        // subtraction from going below zero.
        if (n > f.size() - pos - 12) return fail("chunk runs past the end");
        std::string type(f.begin() + pos + 4, f.begin() + pos + 8);
        const uint8_t* data = &f[pos + 8];
        if (type == "IHDR") {
            // The length test comes first, so the bytes up to data[12] are known to belong to the
            // chunk.
            if (n != 13 || data[8] != 8 || data[9] != 2 || data[12] != 0) return fail("not 8-bit RGB");
            image.width = int(Get32(data)), image.height = int(Get32(data + 4));
            if (image.width <= 0 || image.height <= 0 || image.width > 4096 || image.height > 4096)
                return fail("bad size");
        } else if (type == "IDAT") {
            z.insert(z.end(), data, data + n);
        }
        pos += 12 + n;
    }
    std::vector<uint8_t> raw;
    // Starts after the two-byte zlib header and stops at the block marked last, before the
    // Adler-32 sum.
    for (size_t pos = 2; pos < z.size();) {
        if ((z[pos] & 6) != 0) return fail("compressed data (only stored blocks are read)");
        if (pos + 5 > z.size()) return fail("truncated block");
        bool last = z[pos] & 1;
        size_t n = z[pos + 1] | z[pos + 2] << 8;
        if (pos + 5 + n > z.size()) return fail("truncated block");
        raw.insert(raw.end(), z.begin() + pos + 5, z.begin() + pos + 5 + n);
        pos += 5 + n;
        if (last) break;
    }
    // A row is one filter byte and its pixels, 481 bytes for a width of 160. A width of 0 means
    // that no IHDR chunk was found.
    const size_t row = size_t(image.width) * 3 + 1;
    if (image.width == 0 || raw.size() != row * image.height) return fail("pixel data of the wrong size");
    for (int y = 0; y < image.height; ++y) {
        if (raw[row * y] != 0) return fail("filtered rows");
        image.rgb.insert(image.rgb.end(), raw.begin() + row * y + 1, raw.begin() + row * (y + 1));
    }
    error.clear();
    return image;
}

int CountDifferences(const RgbImage& a, const RgbImage& b, int tolerance) {
    // One more than a full count at a's size: 19201 for 160x120.
    if (a.width != b.width || a.height != b.height) return a.width * a.height + 1;
    int count = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3) {
        int d = 0;
        // A pixel counts once, by its worst channel: with tolerance 6, a difference of 7 in green
        // alone counts and one of 6 doesn't.
        for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a.rgb[i + k]) - int(b.rgb[i + k])));
        if (d > tolerance) ++count;
    }
    return count;
}

void ExpectMatchesGolden(const RgbImage& actual, const std::string& folder, const std::string& name) {
    constexpr int kTolerance = 6;        // per channel
    constexpr int kAllowedOutliers = 96; // half a percent of a 160x120 picture
    const std::string reference = std::string(MERIDANE_SOURCE_DIR) + "/tests/" + folder + "/golden/" + name + ".png";
    // A value that starts with 1 is enough here, and nothing is compared in such a run.
    if (const char* update = std::getenv("MERIDANE_UPDATE_GOLDEN"); update && *update == '1') {
        ASSERT_TRUE(WritePng(reference, actual));
        return;
    }
    std::string error;
    const RgbImage expected = ReadPng(reference, error);
    // Stops here when the reference is absent or unreadable, so a new picture needs one updating
    // run first.
    ASSERT_EQ("", error);
    const int outliers = CountDifferences(actual, expected, kTolerance);
    if (outliers > kAllowedOutliers) {
        const std::string out = std::string(MERIDANE_BINARY_DIR) + "/golden-out";
        std::filesystem::create_directories(out);
        WritePng(out + "/" + name + ".png", actual);
    }
    EXPECT_LE(outliers, kAllowedOutliers) << name << ": the picture drawn is in the build tree's golden-out";
}

namespace {
// A picture as kept in the repository: "MRL1", width and height (32-bit
// little-endian), then runs until the pixels are filled: a byte n < 128
// followed by n + 1 pixels as they are, or a byte n >= 128 followed by one
// pixel that stands n - 126 times. A pixel is 3 bytes, red first.
constexpr char kMagic[4] = {'M', 'R', 'L', '1'};

} // namespace

std::vector<uint8_t> EncodeRuns(const RgbImage& image) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    for (uint32_t v : {uint32_t(image.width), uint32_t(image.height)})
        for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(v >> s));
    const size_t pixels = size_t(image.width) * image.height;
    auto same = [&](size_t a, size_t b) { return std::equal(&image.rgb[a * 3], &image.rgb[a * 3 + 3], &image.rgb[b * 3]); };
    size_t i = 0;
    while (i < pixels) {
        // Runs are capped at 129 because 126 + 129 = 255 is the largest control byte; the shortest
        // run, 2, gives 128.
        size_t run = 1;
        while (i + run < pixels && run < 129 && same(i, i + run)) ++run;
        if (run >= 2) {
            out.push_back(uint8_t(126 + run));
            out.insert(out.end(), &image.rgb[i * 3], &image.rgb[i * 3 + 3]);
            i += run;
            continue;
        }
        // Pixels as they are, up to the next pair of equal ones.
        size_t n = 1;
        while (i + n < pixels && n < 128 && !(i + n + 1 < pixels && same(i + n, i + n + 1))) ++n;
        // For pixels A B C C the loop stops at n = 2, since a pair starts at the first C, and the
        // output is 1 A B, then 128 C. The cap of 128 keeps n - 1 below the codes for runs.
        out.push_back(uint8_t(n - 1));
        out.insert(out.end(), &image.rgb[i * 3], &image.rgb[(i + n) * 3]);
        i += n;
    }
    return out;
}

// Empty `error` on success.
RgbImage DecodeRuns(const std::vector<uint8_t>& in, std::string& error) {
    RgbImage image;
    // Set beforehand for the return on the next line, and cleared only once the picture is
    // complete.
    error = "not a run-length picture";
    if (in.size() < 12 || !std::equal(kMagic, kMagic + 4, in.begin())) return image;
    auto get32 = [&](size_t at) { return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 | uint32_t(in[at + 3]) << 24; };
    const uint32_t width = get32(4), height = get32(8);
    // The comma sets error and then returns the image, still empty. The limit keeps the reserve
    // below to about 50 million bytes.
    if (width == 0 || height == 0 || width > 4096 || height > 4096) return error = "bad size", image;
    const size_t bytes = size_t(width) * height * 3;
    std::vector<uint8_t> rgb;
    rgb.reserve(bytes);
    for (size_t at = 12; rgb.size() < bytes;) {
        if (at >= in.size()) return error = "the runs end before the picture", image;
        const uint8_t n = in[at++];
        const size_t count = n < 128 ? size_t(n) + 1 : size_t(n) - 126;
        const size_t take = n < 128 ? count * 3 : 3;
        // Checks both the input left and the room left in the picture before copying, so the loop
        // can end normally only with the picture exactly full.
        if (take > in.size() - at || count * 3 > bytes - rgb.size()) return error = "a run goes past the end", image;
        if (n < 128)
            rgb.insert(rgb.end(), in.begin() + long(at), in.begin() + long(at + take));
        else
            for (size_t k = 0; k < count; ++k) rgb.insert(rgb.end(), in.begin() + long(at), in.begin() + long(at + 3));
        at += take;
    }
    image.width = int(width), image.height = int(height), image.rgb = std::move(rgb);
    error.clear();
    return image;
}

// A harmless change in the last bits of the rasterizer's arithmetic moves a
// few pixels of edges and blends by a level or two; a change that matters
// moves whole shapes. So a picture matches while at most half a percent of
// its pixels differ by more than 8 levels in a channel.
constexpr int kLevels = 8;
constexpr double kDifferingShare = 0.005;

void ExpectMatchesKeptPicture(const RgbImage& actual, const std::string& folder, const std::string& name) {
    const std::filesystem::path kept = std::filesystem::path(MERIDANE_SOURCE_DIR) / "tests" / folder / (name + ".mrl");
    const std::filesystem::path out = std::filesystem::path(MERIDANE_BINARY_DIR) / "golden-out";
    // The raster tests' pictures answer to the singular name: either takes new ones.
    auto asked = [](const char* name) {
        const char* value = std::getenv(name);
        return value && std::string(value) == "1";
    };
    if (asked("MERIDANE_UPDATE_GOLDENS") || asked("MERIDANE_UPDATE_GOLDEN")) {
        const std::vector<uint8_t> bytes = EncodeRuns(actual);
        std::filesystem::create_directories(kept.parent_path());
        std::ofstream(kept, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::filesystem::create_directories(out);
        WritePng((out / (name + ".png")).string(), actual);
        return;
    }
    std::ifstream file(kept, std::ios::binary);
    ASSERT_TRUE(file) << kept << " is missing (MERIDANE_UPDATE_GOLDENS=1 takes it)";
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::string error;
    const RgbImage expected = DecodeRuns(bytes, error);
    ASSERT_EQ("", error) << kept;
    const int differing = CountDifferences(actual, expected, kLevels);
    // The limit scales with the picture: 160x120 allows 96 pixels, and below 200 pixels the cast
    // leaves 0.
    const int allowed = int(kDifferingShare * actual.width * actual.height);
    if (differing > allowed) {
        std::filesystem::create_directories(out);
        WritePng((out / (name + ".png")).string(), actual);
        // The message below names both files, so a reader can compare the two pictures side by
        // side.
        WritePng((out / (name + "-kept.png")).string(), expected);
    }
    EXPECT_LE(differing, allowed) << name << ": " << differing << " pixels differ from " << kept
                                  << "; the picture drawn is " << (out / (name + ".png")) << ", the kept one "
                                  << (out / (name + "-kept.png"));
}
