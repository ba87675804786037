#pragma once
// A RIFF wave file whose data is MPEG audio (an MP3 wave file), played as
// 44.1 kHz 16-bit stereo PCM: `MP3Converter` converts the compressed data
// through a conversion stream of its own, `WavMP3File` converts up to six
// seconds at a time into a ring and reads out of it, and hands out silence
// past the end of the sound.
#include <cstdint>
#include <memory>

#include "platform/mp3/ACMStream.h"
#include "sound/WavBuffer.h"
#include "sound/WavSource.h"

class MP3Converter {
public:
    MP3Converter() = default;
    explicit MP3Converter(const WaveFormat* src);

    // Takes the compressed format and makes the PCM target and the stream.
    bool Initialize(const WaveFormat* src);
    bool IsInit() const { return m_bInit; }
    const WaveFormat* GetDestFormat() const { return &m_wfDestFormat; }
    const WaveFormat* GetSrcFormat() const { return &m_wfSrcFormat; }

    // Estimates from the compressed format's byte rate.
    int GetDestSize(int srcSize) const;
    int GetSourceSize(int destSize) const;
    // Up to dstSize PCM bytes into pDst, pulling compressed bytes from input.
    int Convert(char* pDst, int dstSize, const plat::ACMStream::Input& input);
    int Skip(int size, const plat::ACMStream::Input& input);
    void Reset();
    plat::ACMStream* Stream() { return m_stream.get(); }

private:
    uint32_t SourceRate() const;

    bool m_bInit = false;
    WaveFormat m_wfDestFormat;
    WaveFormat m_wfSrcFormat;
    std::unique_ptr<plat::ACMStream> m_stream;
};

class WavMP3File : public WavSource {
public:
    // Six seconds of PCM are converted at a time.
    static constexpr int BUFFER_SECONDS = 6;

    // Takes the compressed wave file over.
    explicit WavMP3File(WavSource* pWavFile);
    ~WavMP3File() override;
    WavMP3File(const WavMP3File&) = delete;
    WavMP3File& operator=(const WavMP3File&) = delete;

    void Seek(int nByteOffset) override;
    int Read(char* pBuffer, int nBytesToRead) override;
    int GetNumBytesRemaining() override;
    int GetAvgBytesPerSec() override;
    int GetDataSize() override;
    int GetNumBytesRead() override { return m_nBytesRead; }
    Msecs GetDuration() override;
    int GetSampleSize() override;
    const WaveFormat* GetWavFormatEx() override { return m_pwfx; }
    char GetSilenceValue() override;

    // The data size came from the stream's own length header, not an estimate.
    bool LengthIsExact() const { return m_bExactLength; }

private:
    int ConvertPiece(char* pBuffer, int nBytesToRead);
    void FillBuffer();
    size_t TakeCompressed(uint8_t* buffer, size_t capacity);

    std::unique_ptr<WavSource> m_pfile;
    WavBuffer m_buffer;
    int m_nBytesRead = 0;
    int m_nDataSize = 0;
    const WaveFormat* m_pwfx = nullptr;
    MP3Converter mp3Converter;
    plat::ACMStream::Input m_input;
    bool m_bExactLength = false;
};
