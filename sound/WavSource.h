#pragma once
// A source of the PCM bytes and the format of one sound. Positions, sizes and
// counts are bytes of PCM data as the source delivers it, from the first
// byte of the sound data.
#include <string>

#include "foundation/TimeValues.h"
#include "sound/WaveFormat.h"

class WavSource {
public:
    // The source for a file name: a RIFF wave file of PCM data. A file that
    // is missing or that the game cannot play is reported (a trace line that
    // names the file and says what is wrong) and becomes a silent source, so
    // the game runs on without that sound. The caller owns the source.
    static WavSource* Create(const std::string& filename);

    virtual ~WavSource() = default;
    virtual void Seek(int nByteOffset) = 0;
    // Copies up to nBytesToRead bytes from the read position and moves on by
    // the count returned.
    virtual int Read(char* pBuffer, int nBytesToRead) = 0;
    virtual int GetNumBytesRemaining() = 0;
    virtual int GetAvgBytesPerSec() = 0;
    virtual int GetDataSize() = 0;
    virtual int GetNumBytesRead() = 0;
    virtual Msecs GetDuration() = 0;
    virtual int GetSampleSize() = 0;
    virtual const WaveFormat* GetWavFormatEx() = 0;
    virtual char GetSilenceValue() = 0;
};

// The source for an audio resource (".mra") of that name, or a silent one
// when the resource is missing or unusable (WavCustomFile.cpp).
WavSource* CreateAudioResourceSource(const std::string& filename);

// The stand-in for a sound that cannot be played: one frame of silence of
// CD quality, so that every wave made from it behaves and is never heard.
class WavSilence : public WavSource {
public:
    WavSilence();
    void Seek(int nByteOffset) override;
    int Read(char* pBuffer, int nBytesToRead) override;
    int GetNumBytesRemaining() override { return GetDataSize() - m_nPosition; }
    int GetAvgBytesPerSec() override { return int(m_wfx.nAvgBytesPerSec); }
    int GetDataSize() override { return m_wfx.nBlockAlign; }
    int GetNumBytesRead() override { return m_nPosition; }
    Msecs GetDuration() override { return ZERO_MSECS; }
    int GetSampleSize() override { return m_wfx.nBlockAlign; }
    const WaveFormat* GetWavFormatEx() override { return &m_wfx; }
    char GetSilenceValue() override { return 0; }

private:
    WaveFormat m_wfx;
    int m_nPosition = 0;
};
