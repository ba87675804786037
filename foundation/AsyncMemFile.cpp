/*
 * Passes position, length, seek and read calls to a BufferedAsyncRead that the constructor
 * creates, which also queues its first fill. Close ends that reader and clears the pointer, so a
 * second Close, from the destructor, does nothing, while the other calls need the reader to be
 * there.
 */
#include "foundation/AsyncMemFile.h"

#include "foundation/Assert.h"
#include "foundation/BufferedAsyncRead.h"

AsyncMemFile::AsyncMemFile(const char* resourceFileName, int bufSize, int sizeMode)
    : m_pReader(new BufferedAsyncRead(resourceFileName, bufSize, sizeMode)) {}

AsyncMemFile::AsyncMemFile(int type, int index, int bufSize, int sizeMode)
    : m_pReader(new BufferedAsyncRead(type, index, bufSize, sizeMode)) {}

AsyncMemFile::~AsyncMemFile() { Close(); }

void AsyncMemFile::Close() {
    // Destroy deletes the reader itself, so no delete follows.
    if (m_pReader)
        m_pReader->Destroy();
    m_pReader = nullptr;
}

uint64_t AsyncMemFile::GetPosition() const {
    ASSERT(m_pReader != NULL);
    return m_pReader->GetReadPos();
}

uint64_t AsyncMemFile::GetLength() const {
    ASSERT(m_pReader != NULL);
    return m_pReader->GetFileSize();
}

uint64_t AsyncMemFile::Seek(int64_t offset, unsigned from) {
    ASSERT(m_pReader != NULL);
    switch (from) {
    case begin: return m_pReader->Seek(offset, 0);
    case current: return m_pReader->Seek(offset, 1);
    case end: return m_pReader->Seek(offset, 2);
    default: ASSERT(false);
    }
}

unsigned AsyncMemFile::Read(void* buffer, unsigned count) {
    ASSERT(m_pReader != NULL);
    // May block until a fill arrives.
    return m_pReader->ReadData(buffer, count, true);
}

void AsyncMemFile::Write(const void*, unsigned) { ASSERT(false); }
