#pragma once
// A read request that streams a resource through a ring: the loader fills the
// ring in the background, the owner reads from it like a file. A resource
// that fits the ring (or all of them, when asked) is read whole.
#include <cstdint>
#include <memory>

#include "foundation/AsyncRead.h"
#include "platform/sys/CriticalSection.h"

class BufferedAsyncRead : public AsyncRead {
public:
    // bufSize 0 chooses the ring by sizeMode (0: 32 KB, 1: 48 KB, 2: 64 KB for
    // resources over 64 KB, the whole resource otherwise); 1 reads the whole
    // resource; any other value is the ring size, at most the resource's size.
    BufferedAsyncRead(int type, int index, int bufSize, int sizeMode);
    BufferedAsyncRead(int type, const char* name, int bufSize, int sizeMode);
    BufferedAsyncRead(const char* fileName, int bufSize, int sizeMode);

    // Copies up to `size` bytes from the read position; returns the count
    // delivered (0 at the end). With `refill` the ring is topped up afterwards.
    unsigned ReadData(void* _pBuffer, unsigned size, bool refill);
    // from: 0 begin, 1 current, 2 end. The target is kept inside [0, size of
    // the resource]. Returns the new read position.
    unsigned Seek(int64_t offset, int from);
    // The owner's way to end the reader.
    void Destroy();

    unsigned GetFileSize() const { return m_nFileSize; }
    unsigned GetReadPos() const { return m_nReadPos; }
    unsigned GetBufSize() const { return m_nBufSize; }
    bool WholeFile() const { return m_nBufSize == m_nFileSize; }

    bool Read(std::istream& is, unsigned size) override;
    ~BufferedAsyncRead() override;

private:
    void Init(int sizeMode);
    void ChooseBufferSize(int sizeMode);
    void AllocateRing(unsigned size);
    bool EndWritten() const { return WholeFile() || m_nFilePos >= m_nFileSize; }
    // Blocks (without m_cs) until the outstanding fill has been made, or the request failed.
    void WaitForFill();
    void CheckRefill();
    void RestartAt(unsigned target);
    unsigned Fetch(std::istream& is, uint8_t* _pBuffer, unsigned _size);
    void CopyIn(const uint8_t* _pBuffer, unsigned _size);
    void CopyOut(uint8_t* _pBuffer, unsigned _size) const;
    uint8_t* Advance(uint8_t* pointer, unsigned n) const;
    void Consumed(unsigned n);
    void Produced(unsigned n);
    void SetReadSize(unsigned n);
    unsigned ReadWhole(uint8_t* buffer, unsigned size);

    std::unique_ptr<uint8_t[]> m_pBuf;
    uint8_t* m_pEnd = nullptr;
    uint8_t* m_pWrite = nullptr;
    uint8_t* m_pRead = nullptr;
    unsigned m_nFilePos = 0;
    unsigned m_nReadPos = 0;
    unsigned m_nBufSize = 0;
    unsigned m_nWriteSize = 0;
    unsigned m_nReadSize = 0;
    unsigned m_nFileSize = 0;
    // Whole-file mode: how many bytes the fill delivered (less than the size
    // when a loose file ends early); reads never go beyond them.
    unsigned m_nWholeFetched = 0;
    bool m_bStarted = false;
    bool m_bMustWait = true;
    bool m_bFilled = false;
    bool m_bDestroying = false;
    mutable plat::CriticalSection m_cs;
};
