#pragma once
// A byte ring of fixed capacity between a producer and a consumer of sound
// bytes that work in its memory: the data, and the free space, are each at
// most two pieces (the second wraps to the start), locked in place, written
// or read there, and unlocked with the counts used, as a device buffer is.
// A buffer read empty starts over at its beginning.
#include <string>

#include "sound/WavFile.h"
#include "sound/WavSource.h"

class WavBuffer {
public:
    WavBuffer() = default;
    ~WavBuffer();
    WavBuffer(const WavBuffer&) = delete;
    WavBuffer& operator=(const WavBuffer&) = delete;

    // Discards any old storage and makes nSize bytes, empty.
    void Create(int nSize);
    // Empty, unlocked, zero-filled.
    void Reset();
    bool IsValid() const;

    int GetReadableSize() const;
    int GetWriteableSize() const;
    bool IsEmpty() const;
    bool IsFull() const;
    int GetCapacity() const;

    void LockRead(char** ppPiece1, int* pnSize1, char** ppPiece2, int* pnSize2);
    void UnlockRead(int nBytesUsed1, int nBytesUsed2);
    void LockWrite(char** ppPiece1, int* pnSize1, char** ppPiece2, int* pnSize2);
    void UnlockWrite(int nBytesUsed1, int nBytesUsed2);

    // Copies up to n bytes out, oldest first; returns the count.
    int Read(char* pDest, int n);
    // Copies up to n bytes in; returns the count.
    int Write(const char* pSrc, int n);
    // Fills all the free space with value.
    void Fill(char value);

    // Where the pieces lie, as offsets from the start (-1 for no piece), for tests.
    int ReadOffset1() const { return Offset(m_pReadPtr1); }
    int ReadOffset2() const { return Offset(m_pReadPtr2); }
    int WriteOffset1() const { return Offset(m_pWritePtr1); }
    int WriteOffset2() const { return Offset(m_pWritePtr2); }
    int ReadSize1() const { return m_nReadSize1; }
    int ReadSize2() const { return m_nReadSize2; }
    int WriteSize1() const { return m_nWriteSize1; }
    int WriteSize2() const { return m_nWriteSize2; }
    const char* Storage() const { return m_pBuffer; }

private:
    int Offset(const char* p) const { return p ? int(p - m_pBuffer) : -1; }
    bool PieceIsValid(const char* p, int n) const;

    char* m_pBuffer = nullptr;
    char* m_pBufferEnd = nullptr;
    int m_nBufferSize = 0;
    char* m_pWritePtr1 = nullptr;
    char* m_pWritePtr2 = nullptr;
    int m_nWriteSize1 = 0;
    int m_nWriteSize2 = 0;
    char* m_pReadPtr1 = nullptr;
    char* m_pReadPtr2 = nullptr;
    int m_nReadSize1 = 0;
    int m_nReadSize2 = 0;
    bool m_bReadLock = false;
    bool m_bWriteLock = false;
};

// A RIFF wave file read through a ring of one second, so that the file is
// read in pieces of the ring's size whatever the reader asks for. Nothing
// chooses it for a file name; it is there for code that wants it.
class WavBufferedFile : public WavSource {
public:
    explicit WavBufferedFile(const std::string& filename);

    void Seek(int nByteOffset) override;
    int Read(char* pBuffer, int nBytesToRead) override;
    int GetNumBytesRemaining() override;
    int GetAvgBytesPerSec() override { return m_file.GetAvgBytesPerSec(); }
    int GetDataSize() override { return m_file.GetDataSize(); }
    int GetNumBytesRead() override { return m_nBytesRead; }
    Msecs GetDuration() override { return m_file.GetDuration(); }
    int GetSampleSize() override { return m_file.GetSampleSize(); }
    const WaveFormat* GetWavFormatEx() override { return m_file.GetWavFormatEx(); }
    char GetSilenceValue() override { return m_file.GetSilenceValue(); }

    bool IsOpen() const { return m_file.IsOpen(); }

private:
    void FillBuffer();

    WavFile m_file;
    WavBuffer m_buffer;
    int m_nBytesRead = 0;
};
