#pragma once
// A sound stored as an audio resource of the game's own format (".mra"),
// streamed from the resource files through the loader: a 10-byte header,
// then 16-bit 44.1 kHz PCM, or MPEG audio frames when the stored size
// differs from the sound's length.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/AsyncMemFile.h"
#include "sound/AudioResourceHeader.h"
#include "platform/mp3/ACMStream.h"
#include "sound/WavSource.h"


class WavCustomFile : public WavSource {
public:
    // The resource is found by its file name (directories in front are
    // ignored); it must exist, which WavSource::Create checks first.
    explicit WavCustomFile(const std::string& name);
    ~WavCustomFile() override;
    WavCustomFile(const WavCustomFile&) = delete;
    WavCustomFile& operator=(const WavCustomFile&) = delete;

    // False when the header is unusable; Error says why.
    bool IsOpen() const { return m_bOpen; }
    const std::string& Error() const { return m_error; }
    bool IsCompressed() const { return m_bCompressed; }

    void Seek(int nByteOffset) override;
    int Read(char* pBuffer, int nBytesToRead) override;
    int GetNumBytesRemaining() override;
    int GetAvgBytesPerSec() override { return int(GetWavFormatEx()->nAvgBytesPerSec); }
    int GetDataSize() override { return int(m_header.nominalLength); }
    int GetNumBytesRead() override { return m_nBytesRead; }
    Msecs GetDuration() override;
    int GetSampleSize() override { return GetWavFormatEx()->nBlockAlign; }
    const WaveFormat* GetWavFormatEx() override;
    char GetSilenceValue() override { return 0; }

    // The resource's name as the loader knows it, from a file name.
    static std::string ResourceName(const std::string& fileName);

private:
    int ReadPCM(char* pBuffer, int nBytesToRead);
    int CompressedRead(char* pBuffer, int nBytesToRead);
    void CompressedSeek(int nByteOffset);
    size_t TakeCompressed(uint8_t* buffer, size_t capacity);
    void RestartStream();

    std::string m_name;
    AsyncMemFile m_file;
    AudioResourceHeader m_header;
    int m_nBytesRead = 0;
    bool m_bOpen = false;
    bool m_bCompressed = false;
    std::string m_error;
    // Compressed sources: the stream, the PCM bytes it has handed out since
    // it started at the data's first byte, and the compressed bytes taken.
    std::unique_ptr<plat::ACMStream> m_stream;
    plat::ACMStream::Input m_input;
    int m_nStreamPos = 0;
    uint64_t m_nCompressedTaken = 0;
    int m_nInvalidTraced = 0;
    bool m_bShortTraced = false;
};
