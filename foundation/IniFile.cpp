/*
 * Reads int, float and double settings through one template: the caller's value is formatted as
 * the default text, the profile store returns the stored text or that default, ParseNumber
 * converts it, and the text goes back to the file. A text that cannot be used ends in a fatal
 * error before anything is written.
 */
#include "foundation/IniFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "foundation/Assert.h"
#include "platform/sys/Profile.h"

namespace {

// Values are cut to the 255 characters the profile buffer of the original
// platform held.
constexpr std::size_t MAX_VALUE_LENGTH = 255;

// Empty is kept apart from NotANumber because Read accepts it and leaves the caller's value alone.
enum class Parse { Value, Empty, NotANumber, OutOfRange };

// Parses the leading number of text as sscanf would, without its undefined
// behaviour on out-of-range values.
template <class T>
Parse ParseNumber(const std::string& text, T& val) {
    const char* begin = text.c_str();
    const char* p = begin;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    if (*p == '\0') return Parse::Empty;
    char* end = nullptr;
    errno = 0;
    T parsed;
    if constexpr (std::is_same_v<T, int>) {
        // Parsed wider than int so that 3000000000 is seen as out of range; errno catches what
        // even long long cannot hold.
        const long long n = std::strtoll(p, &end, 10);
        if (end != p && (errno == ERANGE || n < INT_MIN || n > INT_MAX)) return Parse::OutOfRange;
        parsed = int(n);
    } else if constexpr (std::is_same_v<T, float>) {
        parsed = std::strtof(p, &end);
    } else {
        parsed = std::strtod(p, &end);
    }
    if (end == p) return Parse::NotANumber;
    val = parsed;
    return Parse::Value;
}

} // namespace

IniFile::IniFile(const char* fileName) : path(fileName) {
    if (path.find('\\') == std::string::npos) path = ".\\" + path;
}

template <class T>
void IniFile::Read(const char* section, const char* key, T& val, const char* defaultFormat) {
    char defaultText[64];
    // A val of 0.12345 offers "0.123", and with the key missing that text is parsed back into val.
    std::snprintf(defaultText, sizeof defaultText, defaultFormat, val);
    std::string text = plat::ProfileReadString(section, key, defaultText, path);
    if (text.size() > MAX_VALUE_LENGTH) text.resize(MAX_VALUE_LENGTH);
    switch (ParseNumber(text, val)) {
    // Neither error case has a break: both count on ReleaseFatal not returning.
    case Parse::NotANumber:
        ReleaseFatal("%s: the value of %s in section [%s] is not a number: \"%s\"", path.c_str(), key, section,
                     text.c_str());
    case Parse::OutOfRange:
        ReleaseFatal("%s: the value of %s in section [%s] is out of range: \"%s\"", path.c_str(), key, section,
                     text.c_str());
    case Parse::Value:
    case Parse::Empty:
        break;
    }
    plat::ProfileWriteString(section, key, text, path);
}

void IniFile::ReadDouble(const char* section, const char* key, double& val) { Read(section, key, val, "%.3lf"); }

void IniFile::ReadFloat(const char* section, const char* key, float& val) { Read(section, key, val, "%.3f"); }

void IniFile::ReadInt(const char* section, const char* key, int& val) { Read(section, key, val, "%d"); }
