#pragma once
// Binary file streams of the data files: values are stored in their
// little-endian in-memory form with no separators (1, 2, 4 or 8 bytes by type;
// long and unsigned long are 4 bytes, as the files were written), strings as
// their characters and one zero byte.
//
// A short or failed read sets failbit (and eofbit at the end of the file) and
// leaves the variable unchanged; once a stream has failed, further reads do
// nothing. String reads are bounded by the caller's buffer.
#include <cstddef>
#include <fstream>
#include <string>

class ifpstream : public std::ifstream {
public:
    ifpstream() = default;
    // The protection argument is accepted for the callers' sake; files get
    // the process's default permissions.
    explicit ifpstream(const char* name, std::ios::openmode mode = std::ios::in | std::ios::binary,
                       int protection = 0);
};

class ofpstream : public std::ofstream {
public:
    ofpstream() = default;
    explicit ofpstream(const char* name, std::ios::openmode mode = std::ios::out | std::ios::binary,
                       int protection = 0);
};

ifpstream& operator>>(ifpstream& is, char& value);
ifpstream& operator>>(ifpstream& is, unsigned char& value);
ifpstream& operator>>(ifpstream& is, short& value);
ifpstream& operator>>(ifpstream& is, unsigned short& value);
ifpstream& operator>>(ifpstream& is, int& value);
ifpstream& operator>>(ifpstream& is, unsigned int& value);
ifpstream& operator>>(ifpstream& is, long& value);
ifpstream& operator>>(ifpstream& is, unsigned long& value);
ifpstream& operator>>(ifpstream& is, float& value);
ifpstream& operator>>(ifpstream& is, double& value);

// Reads a zero-terminated string into buffer[capacity]. A string that does
// not fit, or an end of file before its zero, fails the stream and leaves the
// buffer empty.
ifpstream& ReadString(ifpstream& is, char* buffer, std::size_t capacity);
template <std::size_t N>
ifpstream& operator>>(ifpstream& is, char (&buffer)[N]) {
    return ReadString(is, buffer, N);
}
// Reads a zero-terminated string of at most maxLength characters; on failure
// the text is unchanged.
ifpstream& ReadString(ifpstream& is, std::string& text, std::size_t maxLength);

ofpstream& operator<<(ofpstream& os, char value);
ofpstream& operator<<(ofpstream& os, unsigned char value);
ofpstream& operator<<(ofpstream& os, short value);
ofpstream& operator<<(ofpstream& os, unsigned short value);
ofpstream& operator<<(ofpstream& os, int value);
ofpstream& operator<<(ofpstream& os, unsigned int value);
ofpstream& operator<<(ofpstream& os, long value);
ofpstream& operator<<(ofpstream& os, unsigned long value);
ofpstream& operator<<(ofpstream& os, float value);
ofpstream& operator<<(ofpstream& os, double value);
ofpstream& operator<<(ofpstream& os, const char* text);
