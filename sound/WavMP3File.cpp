#include "sound/WavMP3File.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "foundation/Assert.h"
#include "sound/SoundTrace.h"

namespace {

constexpr uint32_t CD_RATE = 44100;
constexpr uint32_t CD_BYTES_PER_SEC = 176400;
// How much of the file's start is read to find the stream's length header.
constexpr int PROBE_BYTES = 65536;
constexpr uint32_t MIN_MPEG_BYTES_PER_SEC = 1000;

} // namespace

MP3Converter::MP3Converter(const WaveFormat* src) { ASSERT(Initialize(src)); }

bool MP3Converter::Initialize(const WaveFormat* src) {
    ASSERT(src);
    m_wfSrcFormat = *src;
    m_wfDestFormat = WaveFormat();
    m_wfDestFormat.wFormatTag = WAVE_FORMAT_PCM;
    m_wfDestFormat.nChannels = 2;
    m_wfDestFormat.nSamplesPerSec = CD_RATE;
    m_wfDestFormat.nAvgBytesPerSec = CD_BYTES_PER_SEC;
    m_wfDestFormat.nBlockAlign = 4;
    m_wfDestFormat.wBitsPerSample = 16;
    // Every converter has a stream of its own, so sources of different rates
    // never decode through each other's state.
    m_stream = std::make_unique<plat::ACMStream>(2);
    m_bInit = true;
    return true;
}

uint32_t MP3Converter::SourceRate() const {
    // MPEG audio has no rate below 8 kbit/s: a format that says less is not
    // believed, so an estimate never runs to absurd lengths.
    return std::max<uint32_t>(MIN_MPEG_BYTES_PER_SEC, m_wfSrcFormat.nAvgBytesPerSec);
}

int MP3Converter::GetDestSize(int srcSize) const {
    ASSERT(0 < srcSize);
    const uint32_t rate = SourceRate();
    const int64_t n = int64_t(srcSize) * CD_BYTES_PER_SEC / rate;
    return int(std::min<int64_t>(n - n % 4, INT_MAX - 3));
}

int MP3Converter::GetSourceSize(int destSize) const {
    ASSERT(0 < destSize);
    const int64_t n = int64_t(destSize) * SourceRate() / CD_BYTES_PER_SEC;
    return int(std::min<int64_t>(n, INT_MAX));
}

int MP3Converter::Convert(char* pDst, int dstSize, const plat::ACMStream::Input& input) {
    ASSERT(m_bInit);
    return int(m_stream->Convert(reinterpret_cast<uint8_t*>(pDst), size_t(dstSize), input));
}

int MP3Converter::Skip(int size, const plat::ACMStream::Input& input) {
    ASSERT(m_bInit);
    return int(m_stream->Skip(size_t(size), input));
}

void MP3Converter::Reset() {
    ASSERT(m_bInit);
    m_stream->Reset();
}

WavMP3File::WavMP3File(WavSource* pWavFile) : m_pfile(pWavFile) {
    ASSERT(pWavFile);
    ASSERT(m_pfile->GetWavFormatEx()->wFormatTag != WAVE_FORMAT_PCM);
    m_input = [this](uint8_t* buffer, size_t capacity) { return TakeCompressed(buffer, capacity); };
    if (!mp3Converter.IsInit()) ASSERT(mp3Converter.Initialize(m_pfile->GetWavFormatEx()));
    m_pwfx = mp3Converter.GetDestFormat();
    ASSERT(1 == m_pwfx->wFormatTag);
    ASSERT(2 == m_pwfx->nChannels);
    ASSERT(44100 == m_pwfx->nSamplesPerSec);
    ASSERT(176400 == m_pwfx->nAvgBytesPerSec);
    ASSERT(4 == m_pwfx->nBlockAlign);
    ASSERT(16 == m_pwfx->wBitsPerSample);
    ASSERT(0 == m_pwfx->cbSize);

    // The stream's own length header (written by the encoder) gives the
    // exact length; without one the compressed byte rate gives an estimate,
    // and a shortfall plays as silence.
    const int dataSize = m_pfile->GetDataSize();
    m_nDataSize = dataSize > 0 ? mp3Converter.GetDestSize(dataSize) : 0;
    if (dataSize > 0) {
        plat::ACMStream probe(2);
        m_pfile->Seek(0);
        std::vector<uint8_t> head(size_t(std::min(dataSize, PROBE_BYTES)));
        const int n = m_pfile->Read(reinterpret_cast<char*>(head.data()), int(head.size()));
        size_t given = 0;
        uint8_t frame[4];
        probe.Convert(frame, sizeof frame, [&](uint8_t* buffer, size_t capacity) {
            const size_t k = std::min(capacity, size_t(n) - given);
            std::copy_n(head.data() + given, k, buffer);
            given += k;
            return k;
        });
        const int64_t frames = probe.Decoder().KnownLength();
        if (frames > 0 && frames <= INT_MAX / 4) {
            m_nDataSize = int(frames * 4);
            m_bExactLength = true;
        }
    }
    m_buffer.Create(BUFFER_SECONDS * GetAvgBytesPerSec());
}

WavMP3File::~WavMP3File() { m_pwfx = nullptr; }

size_t WavMP3File::TakeCompressed(uint8_t* buffer, size_t capacity) {
    const int remaining = m_pfile->GetNumBytesRemaining();
    if (remaining <= 0) return 0;
    const int n = m_pfile->Read(reinterpret_cast<char*>(buffer), int(std::min<size_t>(capacity, size_t(remaining))));
    return n > 0 ? size_t(n) : 0;
}

int WavMP3File::ConvertPiece(char* pBuffer, int nBytesToRead) {
    ASSERT(pBuffer);
    ASSERT(nBytesToRead > 0);
    const int nRead = mp3Converter.Convert(pBuffer, nBytesToRead, m_input);
    ASSERT(nRead <= nBytesToRead);
    return nRead;
}

void WavMP3File::FillBuffer() {
    if (m_buffer.IsFull()) return;
    char *p1, *p2;
    int n1, n2;
    m_buffer.LockWrite(&p1, &n1, &p2, &n2);
    ASSERT(p1);
    const int nRead = ConvertPiece(p1, n1);
    if (nRead < n1) {
        m_buffer.UnlockWrite(nRead, 0);
        return;
    }
    int nRead2 = 0;
    if (p2) nRead2 = ConvertPiece(p2, n2);
    m_buffer.UnlockWrite(n1, nRead2);
}

void WavMP3File::Seek(int nByteOffset) {
    ASSERT(0 <= nByteOffset);
    // The stream is decoded from its start and the bytes before the offset
    // dropped: compressed frames differ in size and lean on the frames
    // before them, so no compressed offset holds a given PCM offset exactly.
    m_pfile->Seek(0);
    mp3Converter.Reset();
    m_buffer.Reset();
    if (nByteOffset > 0) mp3Converter.Skip(nByteOffset, m_input);
    FillBuffer();
    m_nBytesRead = nByteOffset;
}

int WavMP3File::Read(char* pBuffer, int nBytesToRead) {
    ASSERT(pBuffer);
    ASSERT(nBytesToRead > 0);
    bool bEnd = false;
    int nRead = 0;
    while (nRead < nBytesToRead) {
        if (!bEnd && m_buffer.IsEmpty()) {
            m_buffer.Reset();
            FillBuffer();
            if (m_buffer.IsEmpty()) bEnd = true;
        }
        // Past the end of the sound everything reads as silence.
        if (bEnd) m_buffer.Fill(GetSilenceValue());
        const int got = m_buffer.Read(pBuffer + nRead, nBytesToRead - nRead);
        ASSERT(got);
        nRead += got;
    }
    m_nBytesRead += nRead;
    ASSERT(nRead == nBytesToRead);
    return nRead;
}

int WavMP3File::GetNumBytesRemaining() {
    ASSERT(GetDataSize() >= 0);
    return std::max(0, GetDataSize() - GetNumBytesRead());
}

int WavMP3File::GetAvgBytesPerSec() {
    ASSERT(m_pwfx);
    return int(m_pwfx->nAvgBytesPerSec);
}

int WavMP3File::GetDataSize() {
    ASSERT(0 <= m_nDataSize);
    return m_nDataSize;
}

Msecs WavMP3File::GetDuration() {
    const int64_t i = int64_t(GetDataSize()) * 1000 / GetAvgBytesPerSec();
    ASSERT(INT_MAX >= i);
    return Msecs(int(i));
}

int WavMP3File::GetSampleSize() {
    ASSERT(m_pwfx);
    return m_pwfx->nBlockAlign;
}

char WavMP3File::GetSilenceValue() {
    ASSERT(0 != m_pwfx);
    return 0;
}
