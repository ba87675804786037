/*
 * Streams a resource from the loader thread, which runs Read, to the owner's thread, which calls
 * ReadData and Seek; m_cs guards the ring and its counters between them. The owner clears
 * m_bFilled and queues a request to ask for bytes, and sets m_bMustWait when it cannot go on
 * without them; Read clears that flag again. In ring mode m_nFilePos equals m_nReadPos +
 * m_nReadSize, and a jump outside the fetched bytes drops the ring's contents and starts over.
 * Waits happen without m_cs, because Read needs it to finish.
 */
#include "foundation/BufferedAsyncRead.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "foundation/Assert.h"
#include "foundation/AsyncLoader.h"
#include "foundation/Trace.h"

namespace {

// Refills are asked for once 5 % of the ring is free; the owner waits for one
// when at most 45 % of the ring holds fetched bytes.
constexpr double kRefillAt = 0.95;
// With a 32768-byte ring, a refill is requested at 31129 fetched bytes or fewer, and waited for at
// 14745 or fewer.
constexpr double kMustWaitAt = 0.45;

} // namespace

BufferedAsyncRead::BufferedAsyncRead(int type_, int index_, int bufSize, int sizeMode)
    : AsyncRead(type_, index_), m_nBufSize(unsigned(bufSize)) {
    Init(sizeMode);
}

BufferedAsyncRead::BufferedAsyncRead(int type_, const char* name, int bufSize, int sizeMode)
    : AsyncRead(type_, AsyncIO::TheAsyncIO()->FindIndex(type_, name)), m_nBufSize(unsigned(bufSize)) {
    ASSERT_MSG(index != -1, name);
    Init(sizeMode);
}

BufferedAsyncRead::BufferedAsyncRead(const char* fileName, int bufSize, int sizeMode)
    : AsyncRead(UNKNOWN_RES, -1), m_nBufSize(unsigned(bufSize)) {
    // Only the file name counts, not the directories in front of it.
    std::string name = fileName;
    if (size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    // The base was built with placeholders because the type has to come from the stripped name;
    // both values must be valid before Init queues the request.
    type = GetResourceTypeFromFileName(name);
    index = AsyncIO::TheAsyncIO()->FindIndex(type, name.c_str());
    ASSERT_MSG(type != UNKNOWN_RES, fileName);
    ASSERT_MSG(index != -1, fileName);
    Init(sizeMode);
}

BufferedAsyncRead::~BufferedAsyncRead() = default;

void BufferedAsyncRead::Init(int sizeMode) {
    ASSERT(m_nFileSize = AsyncIO::TheAsyncIO()->GetSize(type,index));
    ChooseBufferSize(sizeMode);
    ASSERT(m_nBufSize > 0);
    ASSERT(m_nBufSize <= m_nFileSize);
    AllocateRing(m_nBufSize);
    // Fetch positions the stream itself. This and the ring must be set before Request, since the
    // loader thread may call Read as soon as the request is queued.
    reader_seeks = true;
    Request();
}

void BufferedAsyncRead::ChooseBufferSize(int sizeMode) {
    if (m_nBufSize == 0) {
        if (m_nFileSize <= 65536) {
            m_nBufSize = m_nFileSize;
        } else {
            switch (sizeMode) {
            case 0: m_nBufSize = 32768; break;
            case 1: m_nBufSize = 49152; break;
            case 2: m_nBufSize = 65536; break;
            default: ASSERT(false);
            }
        }
    } else if (m_nBufSize == 1) {
        m_nBufSize = m_nFileSize;
    } else {
        // A size at or above the resource's turns on whole-file mode. A negative bufSize does too,
        // having been converted to a huge unsigned value.
        m_nBufSize = std::min(m_nBufSize, m_nFileSize);
    }
}

void BufferedAsyncRead::AllocateRing(unsigned size) {
    m_pBuf = std::make_unique<uint8_t[]>(size);
    m_nBufSize = size;
    m_pEnd = m_pBuf.get() + size;
    m_pRead = m_pWrite = m_pBuf.get();
    SetReadSize(0);
}

// n may be at most m_nBufSize, so one subtraction is enough: in a 32768-byte ring, offset 32000
// plus 1000 wraps to 232, and a full turn returns to the same place.
uint8_t* BufferedAsyncRead::Advance(uint8_t* pointer, unsigned n) const {
    uint8_t* pResult = pointer + n;
    if (pResult >= m_pEnd)
        pResult -= m_nBufSize;
    ASSERT(pResult != NULL);
    ASSERT(pResult >= m_pBuf.get());
    ASSERT(pResult < m_pEnd);
    return pResult;
}

// Copies without moving m_pWrite or the counters; the caller follows with Produced and Advance.
// With 768 bytes left before the end, 1000 bytes are split into 768 there and 232 at the start.
void BufferedAsyncRead::CopyIn(const uint8_t* _pBuffer, unsigned _size) {
    ASSERT(_pBuffer != NULL);
    ASSERT(m_pBuf != NULL);
    ASSERT(m_pWrite != NULL);
    ASSERT(_size <= m_nBufSize);
    ASSERT(_size <= m_nWriteSize);
    const unsigned first = std::min<unsigned>(_size, unsigned(m_pEnd - m_pWrite));
    std::memcpy(m_pWrite, _pBuffer, first);
    std::memcpy(m_pBuf.get(), _pBuffer + first, _size - first);
}

void BufferedAsyncRead::CopyOut(uint8_t* _pBuffer, unsigned _size) const {
    ASSERT(m_pBuf != NULL);
    ASSERT(m_pEnd != NULL);
    ASSERT(m_pRead != NULL);
    ASSERT(_size <= m_nBufSize);
    ASSERT(_size <= m_nReadSize);
    const unsigned first = std::min<unsigned>(_size, unsigned(m_pEnd - m_pRead));
    std::memcpy(_pBuffer, m_pRead, first);
    std::memcpy(_pBuffer + first, m_pBuf.get(), _size - first);
}

void BufferedAsyncRead::Consumed(unsigned n) {
    ASSERT(n <= m_nReadSize);
    m_nReadSize -= n;
    m_nWriteSize += n;
    ASSERT(m_nReadSize + m_nWriteSize == m_nBufSize);
}

void BufferedAsyncRead::Produced(unsigned n) {
    ASSERT(n <= m_nWriteSize);
    m_nWriteSize -= n;
    m_nReadSize += n;
    ASSERT(m_nReadSize + m_nWriteSize == m_nBufSize);
}

void BufferedAsyncRead::SetReadSize(unsigned n) {
    ASSERT(n <= m_nBufSize);
    m_nReadSize = n;
    m_nWriteSize = m_nBufSize - n;
}

unsigned BufferedAsyncRead::Fetch(std::istream& is, uint8_t* _pBuffer, unsigned _size) {
    ASSERT(_pBuffer != NULL);
    ASSERT(_size <= m_nBufSize);
    // Fills stop at the resource's end, never reading the archive's next bytes.
    if (m_nFilePos >= m_nFileSize)
        return 0;
    // With 70000 bytes in the resource and 65536 fetched, a 32768-byte request shrinks to 4464.
    _size = std::min(_size, m_nFileSize - m_nFilePos);
    const std::streamoff at = std::streamoff(stream_offset) + m_nFilePos;
    if (is.tellg() != at)
        is.seekg(at, std::ios::beg);
    is.read(reinterpret_cast<char*>(_pBuffer), _size);
    // Can be lower than asked; moving m_nFilePos on is left to the caller.
    return unsigned(is.gcount());
}

bool BufferedAsyncRead::Read(std::istream& is, unsigned) {
    std::lock_guard<plat::CriticalSection> lock(m_cs);
    // The owner is ending the reader: finish the request without touching the ring.
    if (m_bDestroying)
        return true;
    ASSERT(m_pBuf != NULL);
    ASSERT(m_pEnd != NULL);
    ASSERT(m_pWrite != NULL);
    bool complete = true;
    if (!m_bStarted) {
        m_bStarted = true;
        std::memset(m_pBuf.get(), 0, m_nBufSize);
        m_pRead = m_pWrite = m_pBuf.get();
        if (WholeFile())
            m_nFilePos = 0;
        const unsigned count = Fetch(is, m_pBuf.get(), m_nBufSize);
        if (WholeFile()) {
            // A loose file that ends early delivers what it has, and the request fails.
            complete = count == m_nBufSize;
            m_nWholeFetched = count;
            m_nFilePos = m_nReadPos = 0;
        } else {
            m_nReadPos = m_nFilePos;
            m_nFilePos += count;
            m_pWrite = Advance(m_pWrite, count);
        }
        SetReadSize(count);
    } else if (!m_bFilled && !EndWritten()) {
        // The free space may wrap round the end of the ring while Fetch writes one contiguous run,
        // so the bytes go through a temporary block.
        std::unique_ptr<uint8_t[]> fetched(new uint8_t[m_nWriteSize ? m_nWriteSize : 1]);
        const unsigned count = Fetch(is, fetched.get(), m_nWriteSize);
        CopyIn(fetched.get(), count);
        m_nFilePos += count;
        Produced(count);
        m_pWrite = Advance(m_pWrite, count);
    }
    // While this is set, a started ring fetches nothing more; CheckRefill clears it to ask for
    // bytes.
    m_bFilled = true;
    m_bMustWait = false;
    return complete;
}

void BufferedAsyncRead::WaitForFill() {
    for (;;) {
        {
            std::lock_guard<plat::CriticalSection> lock(m_cs);
            if (!m_bMustWait)
                return;
        }
        // A fill that completed just before a restart does not count: ask again.
        Request();
        WaitUntilDone();
        // Otherwise a resource that cannot be delivered would be asked for endlessly. The caller
        // goes on with whatever was fetched, possibly nothing.
        if (HasFailed())
            return;
    }
}

// The caller holds m_cs, so the loader cannot complete the fill between Request and the setting of
// m_bMustWait. Without the lock the flag could be set after the very fill that was to clear it.
// RestartAt relies on the same rule.
void BufferedAsyncRead::CheckRefill() {
    if (m_bDestroying || EndWritten())
        return;
    if (m_nReadSize <= kRefillAt * m_nBufSize) {
        m_bFilled = false;
        Request();
        if (m_nReadSize <= kMustWaitAt * m_nBufSize)
            m_bMustWait = true;
    }
}

void BufferedAsyncRead::RestartAt(unsigned target) {
    m_bStarted = false;
    m_bFilled = false;
    m_nFilePos = m_nReadPos = target;
    m_pRead = m_pWrite = m_pBuf.get();
    SetReadSize(0);
    Request();
    m_bMustWait = true;
}

unsigned BufferedAsyncRead::ReadWhole(uint8_t* buffer, unsigned size) {
    ASSERT(WholeFile());
    const unsigned n = std::min(m_nReadSize, size);
    if (n == 0)
        return 0;
    ASSERT(m_pRead + n <= m_pEnd);
    std::memcpy(buffer, m_pRead, n);
    m_nReadPos += n;
    Consumed(n);
    // At the end the pointer goes back to the start so that it stays below m_pEnd; m_nReadSize is
    // 0 by then, so nothing is delivered twice.
    m_pRead = m_nReadPos < m_nBufSize ? m_pRead + n : m_pBuf.get();
    return n;
}

unsigned BufferedAsyncRead::ReadData(void* _pBuffer, unsigned size, bool refill) {
    ASSERT(_pBuffer != NULL);
    auto* buffer = static_cast<uint8_t*>(_pBuffer);
    WaitForFill();
    std::unique_lock<plat::CriticalSection> lock(m_cs);
    ASSERT(m_pBuf != NULL);
    ASSERT(m_pEnd != NULL);
    ASSERT(m_pRead != NULL);
    if (WholeFile())
        return ReadWhole(buffer, size);
    if (m_nReadPos >= m_nFileSize || m_nReadSize == 0)
        return 0;
    if (size <= m_nReadSize) {
        CopyOut(buffer, size);
        m_nReadPos += size;
        m_pRead = Advance(m_pRead, size);
        Consumed(size);
        if (refill)
            CheckRefill();
        return size;
    }
    if (size <= m_nBufSize) {
        // Read across a refill: take what is fetched, restart the stream right
        // after it and wait for the rest.
        const unsigned first = m_nReadSize;
        CopyOut(buffer, first);
        RestartAt(m_nFilePos);
        lock.unlock();
        WaitForFill();
        lock.lock();
        // With 100 bytes fetched and 300 wanted, first is 100 and k is 200; k is less when the
        // resource ends or the fill fails.
        const unsigned k = std::min(m_nReadSize, size - first);
        CopyOut(buffer + first, k);
        m_nReadPos += k;
        m_pRead = Advance(m_pRead, k);
        Consumed(k);
        if (refill)
            CheckRefill();
        return first + k;
    }
    // A read larger than the ring: read the whole resource from now on.
    if (IsReadRequested()) {
        // The loader may still be writing into the ring that is about to be replaced, and it needs
        // m_cs to finish.
        lock.unlock();
        WaitUntilDone();
        lock.lock();
    }
    // The whole-file fill resets m_nReadPos to 0, so the position is kept and applied again
    // afterwards: at 40000 of 100000 bytes, a 70000-byte read skips 40000 and delivers 60000.
    const unsigned position = m_nReadPos;
    AllocateRing(m_nFileSize);
    m_nFilePos = 0;
    m_bStarted = false;
    m_bMustWait = true;
    lock.unlock();
    WaitForFill();
    lock.lock();
    const unsigned skip = std::min(position, m_nReadSize);
    m_nReadPos = skip;
    Consumed(skip);
    m_pRead = skip < m_nBufSize ? m_pBuf.get() + skip : m_pBuf.get();
    return ReadWhole(buffer, size);
}

unsigned BufferedAsyncRead::Seek(int64_t offset, int from) {
    // The whole-file fill must have been made before its buffer can be addressed.
    if (WholeFile())
        WaitForFill();
    std::lock_guard<plat::CriticalSection> lock(m_cs);
    int64_t base = 0;
    switch (from) {
    case 0: base = 0; break;
    case 1: base = m_nReadPos; break;
    case 2: base = m_nFileSize; break;
    default: ASSERT(false);
    }
    // The sum is made in 64 bits, so offset -10 from the end of 1000 bytes gives 990, and +10 is
    // held at 1000.
    const unsigned target = unsigned(std::clamp<int64_t>(offset + base, 0, m_nFileSize));
    if (WholeFile()) {
        if (!m_bStarted)
            return m_nReadPos; // the fill failed: nothing to address
        m_nReadPos = target;
        m_pRead = target < m_nBufSize ? m_pBuf.get() + target : m_pBuf.get();
        // Bytes that a short fill did not deliver are not readable: with 600 of 1000 fetched,
        // target 800 leaves 0.
        SetReadSize(target < m_nWholeFetched ? m_nWholeFetched - target : 0);
        ASSERT(m_pRead >= m_pBuf.get());
        ASSERT(m_pRead < m_pEnd);
        m_nFilePos = 0;
    } else if (m_bStarted && m_nReadPos <= target && target < m_nReadPos + m_nReadSize) {
        // Fetched bytes are reused only forwards; going back restarts the stream.
        const unsigned skip = target - m_nReadPos;
        Consumed(skip);
        m_pRead = Advance(m_pRead, skip);
        m_nReadPos = target;
        CheckRefill();
    } else {
        RestartAt(target);
    }
    return m_nReadPos;
}

void BufferedAsyncRead::Destroy() {
    {
        std::lock_guard<plat::CriticalSection> lock(m_cs);
        // From here on a fill returns at once, so the wait below does not depend on more bytes
        // being fetched.
        m_bDestroying = true;
    }
    if (IsReadRequested()) {
        if (AsyncIO::TheAsyncIO()) {
            Trace(TRACE_SIM, "Corrected premature exit in destroying item %d", index);
            WaitUntilDone();
        } else {
            // The loader is gone and its thread has ended: nothing will read the fill any more.
            requested_read = false;
        }
    }
    ASSERT(!IsReadRequested());
    AsyncRead::Destroy();
}
