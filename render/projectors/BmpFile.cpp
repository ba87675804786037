/*
 * Reads uncompressed 24-bit bitmaps from disk and builds such files in memory. Both public readers
 * go through Read, which checks the headers field by field and leaves at the first one it refuses;
 * its flag decides whether the pixel rows are loaded after the checks. Later checks compute with
 * values that earlier ones have bounded, so their order matters. EncodeBmp24 works without a file
 * and returns the bytes.
 */
#include "render/projectors/BmpFile.h"

#include <cstdio>
#include <memory>

#include "platform/sys/Files.h"

namespace {

constexpr long kFileHeaderSize = 14;
constexpr long kMinInfoHeaderSize = 40;
constexpr uint32_t kOs2InfoHeaderSize = 12;
// Bounds the size arithmetic in Read: at 8192 by 8192 a row takes 24576 bytes and the picture
// 201326592, which fits a 32-bit long.
constexpr int kMaxEdge = 8192;

// Joining single bytes makes the result independent of the machine's byte order and of alignment.
// Each byte is widened first, since a high top byte would otherwise be shifted into an int's sign
// bit.
uint32_t U32(const unsigned char* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

bool Fail(std::string* error, const char* filename, const std::string& what) {
    *error = std::string(filename) + ": " + what;
    return false;
}

bool Read(const char* filename, BmpImage* image, std::string* error, bool withPixels) {
    // Data names differ in case between writers and readers.
    std::unique_ptr<FILE, FileCloser> fp(std::fopen(plat::ResolvePath(filename).c_str(), "rb"));
    if (!fp)
        return Fail(error, filename, "cannot open file");
    std::fseek(fp.get(), 0, SEEK_END);
    // ftell answers -1 on failure, which the length test below refuses as too short.
    const long fileSize = std::ftell(fp.get());
    std::fseek(fp.get(), 0, SEEK_SET);
    unsigned char header[kFileHeaderSize + kMinInfoHeaderSize];
    // The file header and the info header's size first: an OS/2 header is
    // shorter than the Windows one and is refused for what it is.
    if (fileSize < kFileHeaderSize + 4 || std::fread(header, kFileHeaderSize + 4, 1, fp.get()) != 1)
        return Fail(error, filename, "too short for a bitmap's headers");
    if (header[0] != 'B' || header[1] != 'M')
        return Fail(error, filename, "invalid bitmap (no \"BM\" signature)");
    const unsigned char* info = header + kFileHeaderSize;
    const uint32_t infoSize = U32(info);
    if (infoSize == kOs2InfoHeaderSize)
        return Fail(error, filename, "OS/2 bitmap header; only Windows bitmap headers are supported");
    if (fileSize < long(sizeof header) ||
        std::fread(header + kFileHeaderSize + 4, sizeof header - kFileHeaderSize - 4, 1, fp.get()) != 1)
        return Fail(error, filename, "too short for a bitmap's headers");
    const uint32_t pixelOffset = U32(header + 10);
    const int32_t width = int32_t(U32(info + 4));
    const int32_t height = int32_t(U32(info + 8));
    const uint16_t bitCount = U16(info + 14);
    const uint32_t compression = U32(info + 16);
    // The upper bound also serves the offset check below: for a file under 4 GB, adding the 14
    // header bytes to infoSize cannot wrap round.
    if (infoSize < kMinInfoHeaderSize || infoSize > uint32_t(fileSize - kFileHeaderSize))
        return Fail(error, filename, "info header size " + std::to_string(infoSize) + " does not fit the file");
    if (bitCount != 24)
        return Fail(error, filename, std::to_string(bitCount) + " bits per pixel; only 24-bit bitmaps are supported");
    if (compression != 0)
        return Fail(error, filename, "compressed BMP format");
    // A negative height marks rows stored top first. It is tested ahead of the general size check
    // to get its own message.
    if (height < 0)
        return Fail(error, filename, "top-down bitmap; only bottom-up bitmaps are supported");
    if (width <= 0 || height == 0 || width > kMaxEdge || height > kMaxEdge)
        return Fail(error, filename, "bad size " + std::to_string(width) + "x" + std::to_string(height));
    // The pixels lie where the file header says (a colour table or a gap may
    // come first), never inside the headers; the image-size field is not trusted.
    if (pixelOffset < uint32_t(kFileHeaderSize) + infoSize || pixelOffset > uint32_t(fileSize))
        return Fail(error, filename, "pixel data offset " + std::to_string(pixelOffset) + " lies outside the file's pixel area");
    const long offset = long(pixelOffset);
    // Width 5 gives 15 bytes padded to 16, so with height 3 the file must still hold 48 bytes from
    // the offset on.
    const long needed = long(BmpRowPitch(width)) * height;
    if (fileSize - offset < needed)
        return Fail(error, filename, "file ends before its " + std::to_string(needed) + " bytes of pixels");
    // Until here image is untouched. A failed pixel read leaves the new size set, so callers may
    // use image only after true.
    image->width = width;
    image->height = height;
    image->pixels.clear();
    if (!withPixels)
        return true;
    image->pixels.resize(size_t(needed));
    // The whole length is asked for as one item, so a short read counts as zero items and fails.
    if (std::fseek(fp.get(), offset, SEEK_SET) != 0 || std::fread(image->pixels.data(), size_t(needed), 1, fp.get()) != 1)
        return Fail(error, filename, "cannot read the pixels");
    return true;
}

} // namespace

bool ReadBmpHeader(const char* filename, BmpImage* image, std::string* error) { return Read(filename, image, error, false); }

bool ReadBmp(const char* filename, BmpImage* image, std::string* error) { return Read(filename, image, error, true); }

std::vector<unsigned char> EncodeBmp24(int width, int height, const std::vector<uint32_t>& rgbTopFirst) {
    const int pitch = BmpRowPitch(width);
    // The zero fill supplies what is not written below: the row padding, the compression field (0
    // means uncompressed) and the high bytes of the 16-bit fields at 26 and 28.
    std::vector<unsigned char> file(54 + size_t(pitch) * height, 0);
    auto u32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = uint8_t(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    u32(2, uint32_t(file.size()));
    u32(10, 54);
    u32(14, 40);
    u32(18, uint32_t(width));
    u32(22, uint32_t(height));
    file[26] = 1;
    file[28] = 24;
    u32(34, uint32_t(pitch) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = rgbTopFirst[size_t(y) * width + x];
            // Rows are flipped: in a 2 by 2 picture the pitch is 8, so the top left pixel goes to
            // 54 + 1 * 8 = 62 and the bottom left one to 54.
            unsigned char* p = &file[54 + size_t(height - 1 - y) * pitch + size_t(x) * 3];
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
        }
    return file;
}
