#pragma once
// A resource read through the loader, behind the framework's file interface
// (position, seek, length, read), so that code written against files reads
// resources without knowing about the loader. Writing is not allowed.
#include <cstdint>

class BufferedAsyncRead;

class AsyncMemFile {
public:
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

    // A resource by file name (the directories in front are ignored) or by (type, index).
    AsyncMemFile(const char* resourceFileName, int bufSize, int sizeMode);
    AsyncMemFile(int type, int index, int bufSize, int sizeMode);
    virtual ~AsyncMemFile();
    AsyncMemFile(const AsyncMemFile&) = delete;
    AsyncMemFile& operator=(const AsyncMemFile&) = delete;

    virtual uint64_t GetPosition() const;
    virtual uint64_t Seek(int64_t offset, unsigned from);
    virtual uint64_t GetLength() const;
    virtual unsigned Read(void* buffer, unsigned count);
    virtual void Write(const void* buffer, unsigned count);
    // Ends the reader early (an outstanding fill is waited for); the file is
    // not used afterwards.
    virtual void Close();

    BufferedAsyncRead* GetReader() const { return m_pReader; }

private:
    BufferedAsyncRead* m_pReader;
};
