#pragma once
// A RIFF WAVE file as a wave source. Opening reads the `fmt ` and `data`
// chunks (in either order) and checks every size against the file before it
// is used; reading then copies PCM bytes from the data chunk.
#include <cstdint>
#include <cstdio>
#include <string>

#include "sound/WavSource.h"

// Where a RIFF WAVE file keeps its sound.
struct RiffWaveLayout {
    WaveFormat format;
    uint32_t dataOffset = 0; // file offset of the first PCM byte
    uint32_t dataSize = 0;
};

// Reads the layout of a file of `fileSize` bytes; false with the reason in
// `error` (a phrase to follow the file's name) for a file that is not a RIFF
// WAVE file or whose chunks do not fit it.
bool ReadRiffWaveLayout(std::FILE* file, uint64_t fileSize, RiffWaveLayout* layout, std::string* error);

class WavFile : public WavSource {
public:
    // Opens the file at once; IsOpen tells whether that worked and Error why not.
    explicit WavFile(const std::string& filename);
    ~WavFile() override;
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    const std::string& Error() const { return m_error; }
    bool IsPCM() const;

    void Seek(int nByteOffset) override;
    int Read(char* pBuffer, int nBytesToRead) override;
    int GetNumBytesRemaining() override;
    int GetAvgBytesPerSec() override;
    int GetDataSize() override;
    int GetNumBytesRead() override { return m_nCurrentOffset; }
    Msecs GetDuration() override;
    int GetSampleSize() override;
    const WaveFormat* GetWavFormatEx() override { return &m_layout.format; }
    char GetSilenceValue() override;

private:
    std::string m_name;
    std::FILE* m_file = nullptr;
    RiffWaveLayout m_layout;
    // The read position in the data; -1 until the first Seek.
    int m_nCurrentOffset = -1;
    // Where the file stands, to skip needless seeks; -1 when unknown.
    int64_t m_nFilePosition = -1;
    std::string m_error;
};
