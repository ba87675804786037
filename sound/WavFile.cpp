/*
 * Reads sound data from a RIFF WAVE file on disk. ReadRiffWaveLayout walks the chunks once to find
 * the format and the place and size of the data, and refuses a file whose sizes do not fit. The
 * WavFile constructor keeps the file open only if that succeeds, and the destructor closes it.
 * Seek merely notes an offset within the data; Read then moves the file if needed, and pads with
 * silence whatever it cannot get.
 */
#include "sound/WavFile.h"

#include <climits>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "sound/SoundTrace.h"
#include "platform/sys/Files.h"

namespace {

// RIFF numbers are little-endian, and building them byte by byte works on a host of either order:
// 44 AC 00 00 in hex gives 44100. The casts keep the top byte from being shifted into a sign bit.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool ReadAt(std::FILE* file, uint64_t offset, void* out, size_t bytes) {
    // fseek takes a long, which has 32 bits on some platforms, so a larger offset is refused
    // before the cast could change it.
    if (offset > uint64_t(LONG_MAX)) return false;
    return std::fseek(file, long(offset), SEEK_SET) == 0 && std::fread(out, 1, bytes, file) == bytes;
}

} // namespace

// On false, error holds a phrase meant to follow the file's name, and layout may be partly filled.
bool ReadRiffWaveLayout(std::FILE* file, uint64_t fileSize, RiffWaveLayout* layout, std::string* error) {
    uint8_t header[12];
    if (fileSize < 12 || !ReadAt(file, 0, header, 12) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0) {
        *error = "is not a RIFF WAVE file";
        return false;
    }
    // The RIFF chunk's own size is not trusted beyond the file's end.
    const uint64_t end = std::min<uint64_t>(fileSize, uint64_t(U32(header + 4)) + 8);
    bool haveFormat = false, haveData = false;
    uint64_t pos = 12;
    // The two chunks may come in either order, and others are stepped over. Each round moves pos
    // by at least 8, so the loop ends even on chunks of size 0.
    while (pos + 8 <= end && !(haveFormat && haveData)) {
        uint8_t chunk[8];
        if (!ReadAt(file, pos, chunk, 8)) break;
        const uint32_t size = U32(chunk + 4);
        const uint64_t body = pos + 8;
        if (!haveFormat && std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) {
                *error = "has a fmt chunk of " + std::to_string(size) + " bytes, fewer than 16";
                return false;
            }
            // The sum is taken in 64 bits, so a size close to 4 GB cannot wrap round and pass the
            // test.
            if (body + size > fileSize) {
                *error = "has a fmt chunk that runs past the end of the file";
                return false;
            }
            uint8_t f[18] = {};
            // The count of extra bytes sits at offset 16 and is read only when the chunk has room
            // for it; a 16-byte PCM chunk ends before it.
            if (!ReadAt(file, body, f, size >= 18 ? 18 : 16)) {
                *error = "cannot be read";
                return false;
            }
            WaveFormat& w = layout->format;
            w.wFormatTag = U16(f);
            w.nChannels = U16(f + 2);
            w.nSamplesPerSec = U32(f + 4);
            w.nAvgBytesPerSec = U32(f + 8);
            w.nBlockAlign = U16(f + 12);
            w.wBitsPerSample = U16(f + 14);
            w.cbSize = 0;
            w.extra.clear();
            if (w.wFormatTag != WAVE_FORMAT_PCM) {
                // Other tags carry a count of extra bytes, which must fit the chunk.
                const uint16_t extra = size >= 18 ? U16(f + 16) : 0;
                // A format with 32 extra bytes needs a chunk of at least 18 + 32 = 50.
                if (size < 18 || uint64_t(extra) + 18 > size) {
                    *error = "has a fmt chunk too short for its extra format bytes";
                    return false;
                }
                w.cbSize = extra;
                w.extra.resize(extra);
                if (extra && !ReadAt(file, body + 18, w.extra.data(), extra)) {
                    *error = "cannot be read";
                    return false;
                }
            }
            haveFormat = true;
        } else if (!haveData && std::memcmp(chunk, "data", 4) == 0) {
            if (body + size > fileSize) {
                *error = "has a data chunk of " + std::to_string(size) + " bytes, larger than the file holds (" +
                         std::to_string(fileSize - body) + ")";
                return false;
            }
            // The sound's size and offsets are handled as int from here on, so a size beyond
            // INT_MAX cannot be represented.
            if (size > uint32_t(INT_MAX)) {
                *error = "has a data chunk too large to play";
                return false;
            }
            layout->dataOffset = uint32_t(body);
            layout->dataSize = size;
            haveData = true;
        }
        // Chunks are padded to an even size.
        pos = body + size + (size & 1);
    }
    if (!haveFormat) {
        *error = "has no fmt chunk";
        return false;
    }
    if (!haveData) {
        *error = "has no data chunk";
        return false;
    }
    const WaveFormat& w = layout->format;
    // Both values are used as divisors later, the byte rate by GetDuration and the block alignment
    // by the waves that count frames. The rate must also fit the int that GetAvgBytesPerSec
    // returns.
    if (w.nBlockAlign == 0 || w.nAvgBytesPerSec == 0 || w.nAvgBytesPerSec > uint32_t(INT_MAX)) {
        *error = "has a format without a block alignment or a byte rate";
        return false;
    }
    return true;
}

WavFile::WavFile(const std::string& filename) : m_name(filename) {
    ASSERT(0 != filename.size());
    const std::string path = plat::ResolvePath(filename);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        m_error = " Missing file <" + filename + ">. ";
        return;
    }
    std::string why;
    uint64_t size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long n = std::ftell(file);
        // If ftell fails it gives -1, which becomes size 0, and the layout check then turns the
        // file down.
        size = n > 0 ? uint64_t(n) : 0;
    }
    if (!ReadRiffWaveLayout(file, size, &m_layout, &why)) {
        std::fclose(file);
        m_error = filename + " " + why;
        return;
    }
    // Set last, so that m_file is held only together with a complete layout.
    m_file = file;
}

WavFile::~WavFile() {
    if (m_file) std::fclose(m_file);
}

// Goes by the format tag alone, so linear samples stored under another tag do not count as PCM.
bool WavFile::IsPCM() const { return m_layout.format.wFormatTag == WAVE_FORMAT_PCM; }

// Does not touch the file; the next Read sees that its position differs and moves it. An offset
// equal to the data size is allowed and leaves nothing to read.
void WavFile::Seek(int nByteOffset) {
    ASSERT(0 <= nByteOffset);
    ASSERT(static_cast<int>(m_layout.dataSize) >= nByteOffset);
    m_nCurrentOffset = nByteOffset;
}

int WavFile::Read(char* pBuffer, int nBytesToRead) {
    ASSERT(0 != pBuffer);
    ASSERT(0 < nBytesToRead);
    ASSERT(0 <= m_nCurrentOffset);
    const int n = std::min(nBytesToRead, GetNumBytesRemaining());
    if (n == 0) return 0;
    const int64_t at = int64_t(m_layout.dataOffset) + m_nCurrentOffset;
    size_t got = 0;
    // Reads that follow one another skip the fseek, as the file already stands at the right place.
    if (m_file && (m_nFilePosition == at || std::fseek(m_file, long(at), SEEK_SET) == 0))
        got = std::fread(pBuffer, 1, size_t(n), m_file);
    // After a short read the file's position is not relied on: -1 matches no offset, so the next
    // Read has to seek.
    m_nFilePosition = got == size_t(n) ? at + n : -1;
    if (got < size_t(n)) {
        // The file shrank under us: the rest plays as silence.
        TraceAudio("%s: %d bytes of sound could not be read", m_name.c_str(), n - int(got));
        std::memset(pBuffer + got, GetSilenceValue(), size_t(n) - got);
    }
    // The missing bytes count as read, so the sound keeps its length and callers get the count
    // they asked for.
    m_nCurrentOffset += n;
    return n;
}

int WavFile::GetNumBytesRemaining() {
    ASSERT(GetDataSize() >= GetNumBytesRead());
    return GetDataSize() - std::max(0, GetNumBytesRead());
}

int WavFile::GetAvgBytesPerSec() { return int(m_layout.format.nAvgBytesPerSec); }

int WavFile::GetDataSize() { return int(m_layout.dataSize); }

Msecs WavFile::GetDuration() {
    // 441000 bytes at 176400 a second give 2500 ms; the product is taken in 64 bits because it
    // soon outgrows 32.
    const int64_t i = int64_t(GetDataSize()) * 1000 / GetAvgBytesPerSec();
    ASSERT(INT_MAX >= i);
    return Msecs(int(i));
}

int WavFile::GetSampleSize() { return m_layout.format.nBlockAlign; }

// 8-bit WAVE samples are unsigned with their middle at 128, while 16-bit ones are signed around 0.
// Other depths fail the assertion.
char WavFile::GetSilenceValue() {
    const uint16_t bits = m_layout.format.wBitsPerSample;
    ASSERT(8 == bits || 16 == bits);
    return bits == 8 ? char(128) : 0;
}
