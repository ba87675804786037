/*
 * Supplies the PCM data behind a sound. Create picks a resource, MPEG or plain PCM source by the
 * name's suffix and the file's format, and a file that cannot be used is traced and replaced by
 * WavSilence. Callers therefore seek and read a silent sound like any other, without a special
 * case for failure.
 */
#include "sound/WavSource.h"

#include <cstring>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "sound/SoundTrace.h"
#include "sound/WavFile.h"
#include "sound/WavMP3File.h"

WavSilence::WavSilence() {
    // Two channels of 16 bits make a frame of 2 * 2 = 4 bytes, and 44100 frames a second make
    // 176400 bytes, so these fields must change together.
    m_wfx.nChannels = 2;
    m_wfx.nSamplesPerSec = 44100;
    m_wfx.nAvgBytesPerSec = 176400;
    m_wfx.nBlockAlign = 4;
    m_wfx.wBitsPerSample = 16;
}

void WavSilence::Seek(int nByteOffset) {
    ASSERT(0 <= nByteOffset);
    ASSERT(GetDataSize() >= nByteOffset);
    m_nPosition = nByteOffset;
}

int WavSilence::Read(char* pBuffer, int nBytesToRead) {
    ASSERT(0 != pBuffer);
    const int n = std::min(nBytesToRead, GetNumBytesRemaining());
    // At the end nothing remains, so the read returns 0 and leaves the position where it is.
    if (n <= 0) return 0;
    std::memset(pBuffer, 0, size_t(n));
    m_nPosition += n;
    return n;
}

WavSource* WavSource::Create(const std::string& filename) {
    const size_t n = filename.size();
    if (n >= 3 && filename.compare(n - 3, 3, "mra") == 0) {
        return CreateAudioResourceSource(filename);
    }
    auto* file = new WavFile(filename);
    if (!file->IsOpen()) {
        TraceAudio("%s; silent", file->Error().c_str());
        delete file;
        return new WavSilence;
    }
    if (!file->IsPCM()) {
        // Compressed data is taken for MPEG audio; anything else decodes to
        // nothing and plays as silence of the length the format's rate gives.
        if (file->GetWavFormatEx()->wFormatTag != WAVE_FORMAT_MPEGLAYER3 &&
            file->GetWavFormatEx()->wFormatTag != WAVE_FORMAT_MPEG) {
            TraceAudio("%s: compressed (format %u) waves other than MPEG audio cannot be played; silent",
                       filename.c_str(), unsigned(file->GetWavFormatEx()->wFormatTag));
            delete file;
            return new WavSilence;
        }
        return new WavMP3File(file);
    }
    const WaveFormat* f = file->GetWavFormatEx();
    // Data shorter than one block holds no whole frame, so it counts as unplayable too.
    if (!f->Pcm().IsPlayable() || file->GetDataSize() < f->nBlockAlign) {
        TraceAudio("%s: %u channels of %u bits at %u Hz, %d bytes: cannot be played; silent",
              filename.c_str(), unsigned(f->nChannels), unsigned(f->wBitsPerSample), unsigned(f->nSamplesPerSec),
              file->GetDataSize());
        delete file;
        return new WavSilence;
    }
    return file;
}
