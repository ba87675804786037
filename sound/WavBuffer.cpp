/*
 * Keeps a ring of bytes as up to two readable and two free pieces, and streams a wave file through
 * it. A lock hands out the current pieces, the caller works in them, and the unlock moves the used
 * bytes from one side to the other. Read, Write and Fill are built on that cycle, and only one
 * lock may be held at a time. WavBufferedFile refills the ring from its file when a read finds it
 * empty, and counts for itself the bytes handed out.
 */
#include "sound/WavBuffer.h"

#include <algorithm>
#include <cstring>

#include "foundation/Assert.h"

WavBuffer::~WavBuffer() {
    delete[] m_pBuffer;
    m_pBuffer = m_pBufferEnd = nullptr;
    m_nBufferSize = 0;
}

void WavBuffer::Create(int nSize) {
    ASSERT(0 < nSize);
    delete[] m_pBuffer;
    m_pBuffer = new char[size_t(nSize)];
    m_pBufferEnd = m_pBuffer + nSize;
    m_nBufferSize = nSize;
    Reset();
}

void WavBuffer::Reset() {
    ASSERT(m_pBuffer);
    // All the storage becomes one free piece. An absent piece is shown by a null pointer with size
    // 0.
    m_pWritePtr1 = m_pBuffer;
    m_nWriteSize1 = m_nBufferSize;
    m_pWritePtr2 = nullptr;
    m_nWriteSize2 = 0;
    m_pReadPtr1 = m_pReadPtr2 = nullptr;
    m_nReadSize1 = m_nReadSize2 = 0;
    m_bReadLock = m_bWriteLock = false;
    std::memset(m_pBuffer, 0, size_t(m_nBufferSize));
}

bool WavBuffer::PieceIsValid(const char* p, int n) const {
    if (!p) return n == 0;
    // A piece that exists is never empty and lies wholly inside the storage.
    return p >= m_pBuffer && p < m_pBufferEnd && n > 0 && n <= m_pBufferEnd - p;
}

bool WavBuffer::IsValid() const {
    if (!m_pBuffer || m_pBufferEnd - m_nBufferSize != m_pBuffer) return false;
    if (!PieceIsValid(m_pWritePtr1, m_nWriteSize1) || !PieceIsValid(m_pWritePtr2, m_nWriteSize2) ||
        !PieceIsValid(m_pReadPtr1, m_nReadSize1) || !PieceIsValid(m_pReadPtr2, m_nReadSize2))
        return false;
    // A second piece is the wrapped part of a first one, so it needs that first one and starts at
    // the beginning of the storage.
    if ((m_pWritePtr2 && (!m_pWritePtr1 || m_pWritePtr2 != m_pBuffer)) ||
        (m_pReadPtr2 && (!m_pReadPtr1 || m_pReadPtr2 != m_pBuffer)))
        return false;
    const int set = (m_pWritePtr1 != nullptr) + (m_pWritePtr2 != nullptr) + (m_pReadPtr1 != nullptr) +
                    (m_pReadPtr2 != nullptr);
    // Each byte is either free or readable, so some piece must exist; all four cannot, since only
    // one side can wrap past the end at a time.
    if (set == 0 || set == 4) return false;
    return !(m_bReadLock && m_bWriteLock);
}

int WavBuffer::GetReadableSize() const {
    ASSERT(IsValid());
    return m_nReadSize1 + m_nReadSize2;
}

int WavBuffer::GetWriteableSize() const {
    ASSERT(IsValid());
    return m_nWriteSize1 + m_nWriteSize2;
}

bool WavBuffer::IsEmpty() const {
    ASSERT(IsValid());
    return m_nReadSize1 == 0 && m_nReadSize2 == 0;
}

bool WavBuffer::IsFull() const {
    ASSERT(IsValid());
    return m_nWriteSize1 == 0 && m_nWriteSize2 == 0;
}

int WavBuffer::GetCapacity() const {
    ASSERT(IsValid());
    return m_nBufferSize;
}

void WavBuffer::LockRead(char** ppPiece1, int* pnSize1, char** ppPiece2, int* pnSize2) {
    ASSERT(IsValid());
    ASSERT(!m_bReadLock);
    ASSERT(!m_bWriteLock);
    m_bReadLock = true;
    *ppPiece1 = m_pReadPtr1;
    *pnSize1 = m_nReadSize1;
    *ppPiece2 = m_pReadPtr2;
    *pnSize2 = m_nReadSize2;
}

void WavBuffer::LockWrite(char** ppPiece1, int* pnSize1, char** ppPiece2, int* pnSize2) {
    ASSERT(IsValid());
    ASSERT(!m_bReadLock);
    ASSERT(!m_bWriteLock);
    m_bWriteLock = true;
    *ppPiece1 = m_pWritePtr1;
    *pnSize1 = m_nWriteSize1;
    *ppPiece2 = m_pWritePtr2;
    *pnSize2 = m_nWriteSize2;
}

void WavBuffer::UnlockRead(int nBytesUsed1, int nBytesUsed2) {
    ASSERT(IsValid());
    ASSERT(m_bReadLock);
    ASSERT(!m_bWriteLock);
    ASSERT(0 <= nBytesUsed1 && 0 <= nBytesUsed2);
    ASSERT(nBytesUsed1 <= m_nReadSize1);
    ASSERT(nBytesUsed2 <= m_nReadSize2);
    // The second piece continues the first, so it may be touched only when the first is used up.
    ASSERT(nBytesUsed2 == 0 || nBytesUsed1 == m_nReadSize1);
    ASSERT(nBytesUsed1 + nBytesUsed2 <= GetReadableSize());
    if (nBytesUsed1 == 0 && nBytesUsed2 == 0) {
        m_bReadLock = false;
        return;
    }
    if (nBytesUsed1 == m_nReadSize1 && nBytesUsed2 == m_nReadSize2) {
        // Reset also clears the lock and zeroes the storage, so the caller must be done with the
        // locked bytes before unlocking.
        Reset();
        return;
    }
    // The consumed bytes of the first piece join the free space where they lie.
    char* const consumed = m_pReadPtr1;
    m_pReadPtr1 += nBytesUsed1;
    m_nReadSize1 -= nBytesUsed1;
    if (nBytesUsed1 > 0) {
        // With 10 bytes of storage and 6 written, the free piece is 6 to 9; reading 2 makes 0 to 1
        // the second free piece, and reading 2 more grows it to 0 to 3. A full ring has no free
        // piece, so the bytes become the first. In the last case the data wraps and the free gap
        // ends where the read began, so the gap grows.
        if (!m_pWritePtr1) {
            m_pWritePtr1 = consumed;
            m_nWriteSize1 = nBytesUsed1;
        } else if (!m_pWritePtr2 && consumed == m_pBuffer) {
            m_pWritePtr2 = consumed;
            m_nWriteSize2 = nBytesUsed1;
        } else if (m_pWritePtr2) {
            m_nWriteSize2 += nBytesUsed1;
        } else {
            m_nWriteSize1 += nBytesUsed1;
        }
    }
    if (nBytesUsed2 > 0) {
        m_pReadPtr2 += nBytesUsed2;
        m_nReadSize2 -= nBytesUsed2;
        // Reading into the second piece means the first ran to the end of the storage, so the
        // space freed at the beginning is a wrapped free piece.
        m_pWritePtr2 = m_pBuffer;
        m_nWriteSize2 = nBytesUsed2;
    }
    if (m_pReadPtr1 == m_pBufferEnd || m_nReadSize1 == 0) {
        ASSERT(m_pReadPtr1 == m_pBufferEnd);
        ASSERT(m_nReadSize1 == 0);
        // The wrapped piece moves up to first place. It still holds data, as a ring read empty has
        // already returned above.
        m_pReadPtr1 = m_pReadPtr2;
        m_nReadSize1 = m_nReadSize2;
        m_pReadPtr2 = nullptr;
        m_nReadSize2 = 0;
    }
    if (m_nReadSize2 == 0) m_pReadPtr2 = nullptr;
    ASSERT(IsValid());
    m_bReadLock = false;
}

void WavBuffer::UnlockWrite(int nBytesUsed1, int nBytesUsed2) {
    ASSERT(IsValid());
    ASSERT(!m_bReadLock);
    ASSERT(m_bWriteLock);
    ASSERT(0 <= nBytesUsed1 && 0 <= nBytesUsed2);
    ASSERT(nBytesUsed1 <= m_nWriteSize1);
    ASSERT(nBytesUsed2 <= m_nWriteSize2);
    ASSERT(nBytesUsed2 == 0 || nBytesUsed1 == m_nWriteSize1);
    ASSERT(nBytesUsed1 + nBytesUsed2 <= GetWriteableSize());
    if (nBytesUsed1 == 0 && nBytesUsed2 == 0) {
        m_bWriteLock = false;
        return;
    }
    char* const written = m_pWritePtr1;
    m_pWritePtr1 += nBytesUsed1;
    m_nWriteSize1 -= nBytesUsed1;
    if (nBytesUsed1 > 0) {
        // Mirrors UnlockRead: with 10 bytes of storage and data at 4 to 9, the free piece is 0 to
        // 3, and writing 3 bytes there makes 0 to 2 the second readable piece.
        if (!m_pReadPtr1) {
            // An emptied buffer is always reset, so writing starts at its beginning.
            ASSERT(m_pWritePtr1 - nBytesUsed1 == m_pBuffer);
            m_pReadPtr1 = written;
            m_nReadSize1 = nBytesUsed1;
        } else if (!m_pReadPtr2 && written == m_pBuffer) {
            m_pReadPtr2 = written;
            m_nReadSize2 = nBytesUsed1;
        } else if (m_pReadPtr2) {
            m_nReadSize2 += nBytesUsed1;
        } else {
            m_nReadSize1 += nBytesUsed1;
        }
    }
    if (nBytesUsed2 > 0) {
        m_pWritePtr2 += nBytesUsed2;
        m_nWriteSize2 -= nBytesUsed2;
        m_pReadPtr2 = m_pBuffer;
        m_nReadSize2 = nBytesUsed2;
    }
    if (m_pWritePtr1 == m_pBufferEnd) {
        ASSERT(m_nWriteSize1 == 0);
        // The wrapped free piece, if there is one, moves up; if not, both become null and the ring
        // is full.
        m_pWritePtr1 = m_pWritePtr2;
        m_nWriteSize1 = m_nWriteSize2;
        m_pWritePtr2 = nullptr;
        m_nWriteSize2 = 0;
    }
    if (m_nWriteSize2 == 0) m_pWritePtr2 = nullptr;
    // A full buffer has no free piece at all.
    if (m_nWriteSize1 == 0) m_pWritePtr1 = nullptr;
    ASSERT(IsValid());
    m_bWriteLock = false;
}

int WavBuffer::Read(char* pDest, int n) {
    ASSERT(IsValid());
    if (GetReadableSize() == 0 || n <= 0) return 0;
    char *p1, *p2;
    int n1, n2;
    LockRead(&p1, &n1, &p2, &n2);
    ASSERT(n1 + n2 == GetReadableSize());
    const int first = std::min(n, n1);
    std::memcpy(pDest, p1, size_t(first));
    if (first == n) {
        UnlockRead(n, 0);
        return n;
    }
    const int second = std::min(n - first, n2);
    // With no second piece p2 is null and n2 is 0, so the copy is skipped and the count comes out
    // short of n.
    if (second > 0) std::memcpy(pDest + first, p2, size_t(second));
    UnlockRead(first, second);
    return first + second;
}

int WavBuffer::Write(const char* pSrc, int n) {
    ASSERT(IsValid());
    if (GetWriteableSize() == 0 || n <= 0) return 0;
    char *p1, *p2;
    int n1, n2;
    LockWrite(&p1, &n1, &p2, &n2);
    ASSERT(n1 + n2 == GetWriteableSize());
    const int first = std::min(n, n1);
    std::memcpy(p1, pSrc, size_t(first));
    if (first == n) {
        UnlockWrite(n, 0);
        return n;
    }
    const int second = std::min(n - first, n2);
    if (second > 0) std::memcpy(p2, pSrc + first, size_t(second));
    UnlockWrite(first, second);
    return first + second;
}

void WavBuffer::Fill(char value) {
    ASSERT(IsValid());
    if (GetWriteableSize() == 0) return;
    char *p1, *p2;
    int n1, n2;
    LockWrite(&p1, &n1, &p2, &n2);
    ASSERT(n1 + n2 == GetWriteableSize());
    ASSERT(0 != p1);
    ASSERT(0 < n1);
    std::memset(p1, value, size_t(n1));
    if (p2) {
        ASSERT(0 < n2);
        std::memset(p2, value, size_t(n2));
    }
    UnlockWrite(n1, n2);
    ASSERT(GetWriteableSize() == 0);
}

WavBufferedFile::WavBufferedFile(const std::string& filename) : m_file(filename) {
    // The ring holds one second of sound, but at least 1 byte, because Create asserts a positive
    // size.
    m_buffer.Create(std::max(1, m_file.GetAvgBytesPerSec()));
}

void WavBufferedFile::FillBuffer() {
    if (m_buffer.IsFull()) return;
    char *p1, *p2;
    int n1, n2;
    m_buffer.LockWrite(&p1, &n1, &p2, &n2);
    ASSERT(p1);
    const int remaining = m_file.GetNumBytesRemaining();
    int nRead = remaining > 0 ? m_file.Read(p1, std::min(n1, remaining)) : 0;
    // The file gave less than the first piece holds, so the second stays untouched: UnlockWrite
    // forbids using it after a partly filled first.
    if (nRead < n1) {
        m_buffer.UnlockWrite(nRead, 0);
        return;
    }
    ASSERT(nRead);
    ASSERT(nRead == n1);
    int nRead2 = 0;
    if (p2) {
        const int left = m_file.GetNumBytesRemaining();
        nRead2 = left > 0 ? m_file.Read(p2, std::min(n2, left)) : 0;
    }
    m_buffer.UnlockWrite(n1, nRead2);
}

void WavBufferedFile::Seek(int nByteOffset) {
    // The file must move before FillBuffer, which reads from the file's position, and Reset drops
    // the bytes buffered from the old one.
    m_file.Seek(nByteOffset);
    m_buffer.Reset();
    FillBuffer();
    m_nBytesRead = nByteOffset;
}

int WavBufferedFile::Read(char* pBuffer, int nBytesToRead) {
    ASSERT(pBuffer);
    ASSERT(nBytesToRead > 0);
    // Capped at the data that is left, so at the end the loop does not run and 0 is returned.
    nBytesToRead = std::min(nBytesToRead, GetNumBytesRemaining());
    int nRead = 0;
    while (nRead < nBytesToRead) {
        if (m_buffer.IsEmpty()) {
            FillBuffer();
            if (m_buffer.IsEmpty()) break; // the file gave out: nothing more to hand out
        }
        const int got = m_buffer.Read(pBuffer + nRead, nBytesToRead - nRead);
        ASSERT(got);
        nRead += got;
    }
    // Counts what the reader has received; the file's own position runs ahead of this by the bytes
    // still in the ring.
    m_nBytesRead += nRead;
    return nRead;
}

int WavBufferedFile::GetNumBytesRemaining() {
    ASSERT(GetDataSize() >= GetNumBytesRead());
    return GetDataSize() - GetNumBytesRead();
}
