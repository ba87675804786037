/*
 * Turns an audio resource into 16-bit PCM, whether its bytes are stored plain or as MPEG frames.
 * The constructor checks the header and, for a compressed sound, makes a decoder that pulls its
 * input through TakeCompressed. Read cuts each request to what is left, lays down silence and lets
 * ReadPCM or CompressedRead write over it. m_nBytesRead is the caller's position and m_nStreamPos
 * the decoder's, and the two must agree before decoding goes on. CreateAudioResourceSource looks
 * the resource up before it builds a reader and falls back to a WavSilence.
 */
#include "sound/WavCustomFile.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "foundation/Assert.h"
#include "foundation/AsyncLoader.h"
#include "foundation/ResourceTypes.h"
#include "sound/SoundTrace.h"

namespace {

// Stereo gives 44100 * 2 * 2 = 176400 bytes a second in blocks of 4; mono gives 88200 in blocks of
// 2.
WaveFormat MakeFormat(uint16_t channels) {
    WaveFormat f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = 44100;
    f.nAvgBytesPerSec = 44100u * 2u * channels;
    f.nBlockAlign = uint16_t(2 * channels);
    f.wBitsPerSample = 16;
    return f;
}

const WaveFormat MONO_FORMAT = MakeFormat(1);
const WaveFormat STEREO_FORMAT = MakeFormat(2);


} // namespace

// Both kinds of slash count as separators: "sounds/door.mra" gives "door.mra", and a name without
// a slash comes back unchanged.
std::string WavCustomFile::ResourceName(const std::string& fileName) {
    const size_t slash = fileName.find_last_of("/\\");
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

WavCustomFile::WavCustomFile(const std::string& name) : m_name(name), m_file(name.c_str(), 0, 1) {
    uint8_t bytes[AudioResourceHeader::SIZE] = {};
    const unsigned n = m_file.Read(bytes, sizeof bytes);
    if (!ReadAudioResourceHeader(bytes, n, m_file.GetLength(), &m_header, &m_error)) {
        m_error = name + " " + m_error;
        // Back to the default, so that nothing taken from a bad header is used later. m_bOpen
        // stays false, which keeps Seek and Read off the file.
        m_header = AudioResourceHeader();
        return;
    }
    m_bOpen = true;
    m_bCompressed = m_header.Compressed();
    if (m_bCompressed) {
        m_stream = std::make_unique<plat::ACMStream>(m_header.channels);
        // The lambda holds this, so the object must stay at its address; the deleted copy
        // operations see to that.
        m_input = [this](uint8_t* buffer, size_t capacity) { return TakeCompressed(buffer, capacity); };
    }
}

WavCustomFile::~WavCustomFile() { m_file.Close(); }

const WaveFormat* WavCustomFile::GetWavFormatEx() { return m_header.channels == 2 ? &STEREO_FORMAT : &MONO_FORMAT; }

// The product needs 64 bits, as 32 would overflow beyond about 2.1 million bytes. 441000 bytes of
// stereo give 2500 ms.
Msecs WavCustomFile::GetDuration() { return Msecs(int(int64_t(GetDataSize()) * 1000 / GetAvgBytesPerSec())); }

int WavCustomFile::GetNumBytesRemaining() {
    ASSERT(GetDataSize() >= GetNumBytesRead());
    return GetDataSize() - GetNumBytesRead();
}

void WavCustomFile::Seek(int nByteOffset) {
    ASSERT(0 <= nByteOffset);
    ASSERT(GetDataSize() >= nByteOffset);
    if (!m_bOpen) return;
    if (m_bCompressed) {
        CompressedSeek(nByteOffset);
        return;
    }
    m_file.Seek(int64_t(AudioResourceHeader::SIZE) + nByteOffset, AsyncMemFile::begin);
    m_nBytesRead = nByteOffset;
}

int WavCustomFile::Read(char* pBuffer, int nBytesToRead) {
    ASSERT(pBuffer);
    ASSERT(0 < nBytesToRead);
    const int n = std::min(nBytesToRead, GetNumBytesRemaining());
    if (n <= 0) return 0;
    std::memset(pBuffer, GetSilenceValue(), size_t(n));
    const int got = !m_bOpen ? 0 : m_bCompressed ? CompressedRead(pBuffer, n) : ReadPCM(pBuffer, n);
    if (got < n && !m_bShortTraced) {
        // A resource cut short plays on as silence up to its length.
        m_bShortTraced = true;
        // m_nBytesRead has not moved yet: with 1000 bytes in all, 600 read earlier and 50 got now,
        // the trace says 350.
        TraceAudio("%s: the sound data ends %d bytes before the sound's end; the rest is silence",
                   m_name.c_str(), GetDataSize() - m_nBytesRead - got);
    }
    // Moves by n and not by got, because the caller was handed n bytes, silence included.
    m_nBytesRead += n;
    return n;
}

int WavCustomFile::ReadPCM(char* pBuffer, int nBytesToRead) {
    return int(m_file.Read(pBuffer, unsigned(nBytesToRead)));
}

// File, decoder and counters go back together. With m_nCompressedTaken left as it was,
// TakeCompressed would report the end of the data too early.
void WavCustomFile::RestartStream() {
    m_file.Seek(int64_t(AudioResourceHeader::SIZE), AsyncMemFile::begin);
    m_stream->Reset();
    m_nStreamPos = 0;
    m_nCompressedTaken = 0;
    m_nInvalidTraced = 0;
}

size_t WavCustomFile::TakeCompressed(uint8_t* buffer, size_t capacity) {
    if (m_nCompressedTaken >= m_header.storedSize) return 0;
    // The cap keeps bytes beyond the stored sound away from the decoder.
    const size_t want = size_t(std::min<uint64_t>(capacity, m_header.storedSize - m_nCompressedTaken));
    const unsigned n = m_file.Read(buffer, unsigned(want));
    m_nCompressedTaken += n;
    return n;
}

void WavCustomFile::CompressedSeek(int nByteOffset) {
    ASSERT(m_bCompressed);
    // MPEG frames differ in size and draw on the frames before them, so the
    // data is decoded from its start (or from where the stream stands, when
    // the offset lies ahead) and what comes before the offset is dropped.
    if (nByteOffset == 0 || nByteOffset < m_nStreamPos) RestartStream();
    if (nByteOffset > m_nStreamPos) m_nStreamPos += int(m_stream->Skip(size_t(nByteOffset - m_nStreamPos), m_input));
    // A stream that ended early stays where it ended; the reads after it are silent.
    m_nStreamPos = nByteOffset;
    m_nBytesRead = nByteOffset;
}

int WavCustomFile::CompressedRead(char* pBuffer, int nBytesToRead) {
    ASSERT(m_bCompressed);
    if (m_nStreamPos != m_nBytesRead) CompressedSeek(m_nBytesRead);
    const int got = int(m_stream->Convert(reinterpret_cast<uint8_t*>(pBuffer), size_t(nBytesToRead), m_input));
    // Counts the silent bytes too, to stay level with m_nBytesRead; counting only got would make
    // the next read after a short one seek without need.
    m_nStreamPos += nBytesToRead;
    if (m_stream->InvalidFrames() > m_nInvalidTraced) {
        TraceAudio("%s: %d MP3 frames could not be decoded and were passed over", m_name.c_str(),
                   m_stream->InvalidFrames() - m_nInvalidTraced);
        m_nInvalidTraced = m_stream->InvalidFrames();
    }
    return got;
}

// The caller owns the result and need not check for null, since each failure yields a WavSilence.
WavSource* CreateAudioResourceSource(const std::string& filename) {
    // An audio resource: it must be in the resource tables before the
    // reader is made, which would otherwise stop the program.
    const std::string name = WavCustomFile::ResourceName(filename);
    AsyncIO* io = AsyncIO::TheAsyncIO();
    const int type = GetResourceTypeFromFileName(name);
    const int index = io && type != UNKNOWN_RES ? io->FindIndex(type, name.c_str()) : -1;
    if (index < 0) {
        TraceAudio(" Missing file <%s>. ; silent", filename.c_str());
        return new WavSilence;
    }
    if (io->GetSize(type, index) < AudioResourceHeader::SIZE) {
        TraceAudio("%s is shorter than an audio resource's header; silent", filename.c_str());
        return new WavSilence;
    }
    auto* resource = new WavCustomFile(filename);
    if (!resource->IsOpen()) {
        TraceAudio("%s; silent", resource->Error().c_str());
        delete resource;
        return new WavSilence;
    }
    return resource;
}
