/*
 * Turns the text of chunk lists and chunk files into names and numbers. Tokens hands out one word
 * at a time and throws Malformed when it is missing, too long or of the wrong form; the two
 * readers catch that and return false with its text. Fields are known by position alone, so the
 * order of the calls is the file format. Values read before an error stay in the outputs, which
 * count only after a true result.
 */
#include "world/ChunkListReader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace ChunkListReader {

namespace {

// Thrown inside a reading and turned into its error text.
struct Malformed {
    std::string what;
};

class Tokens {
public:
    explicit Tokens(const std::string& text) : in(text) {}

    std::string Next(const char* what) {
        std::string token;
        if (!(in >> token)) throw Malformed{std::string("it ends before the ") + what};
        if (token.size() > MAX_TOKEN)
            throw Malformed{std::string("the ") + what + " is longer than " + std::to_string(MAX_TOKEN) +
                            " characters"};
        return token;
    }
    void SkipLabel() { Next("label"); }
    unsigned long Unsigned(const char* what) {
        const std::string token = Next(what);
        char* end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(token.c_str(), &end, 10);
        // strtoul takes a sign and turns "-1" into a huge value without an error, so signs are
        // refused by hand. A token is never empty, so an end pointer at its terminator proves that
        // all of it was used.
        if (token[0] == '-' || token[0] == '+' || *end != '\0' || errno == ERANGE)
            throw Malformed{std::string("the ") + what + " \"" + token + "\" is not a count"};
        return value;
    }
    int32_t Signed(const char* what) {
        const std::string token = Next(what);
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(token.c_str(), &end, 10);
        // Where long has 64 bits, 3000000000 parses without ERANGE, so the 32-bit range is checked
        // as well.
        if (*end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
            throw Malformed{std::string("the ") + what + " \"" + token + "\" is not a number"};
        return int32_t(value);
    }
    // The files hold floats.
    double Real(const char* what) {
        const std::string token = Next(what);
        char* end = nullptr;
        const float value = std::strtof(token.c_str(), &end);
        // strtof accepts "inf" and "nan" and gives infinity on overflow; isfinite refuses all
        // three.
        if (*end != '\0' || !std::isfinite(value))
            throw Malformed{std::string("the ") + what + " \"" + token + "\" is not a number"};
        return double(value);
    }

private:
    std::istringstream in;
};

} // namespace

bool ReadList(const std::string& text, unsigned maxNames, unsigned long& count, std::vector<std::string>& names,
              std::string& error) {
    names.clear();
    try {
        Tokens tokens(text);
        tokens.SkipLabel();
        count = tokens.Unsigned("chunk count");
        // A declared count of 40 with maxNames 32 reads 32 names and still reports 40, so loops
        // over names must go by its size.
        const unsigned long wanted = count < maxNames ? count : maxNames;
        for (unsigned long i = 0; i < wanted; ++i)
            names.push_back(tokens.Next("chunk file name"));
        return true;
    } catch (const Malformed& m) {
        error = m.what;
        return false;
    }
}

bool ReadChunk(const std::string& text, FallApartChunk& chunk, std::string& error) {
    try {
        Tokens tokens(text);
        tokens.SkipLabel();
        chunk.scale = tokens.Real("scale");
        tokens.SkipLabel();
        chunk.centre.x = tokens.Real("centre");
        chunk.centre.y = tokens.Real("centre");
        chunk.centre.z = tokens.Real("centre");
        tokens.SkipLabel();
        const unsigned long numSubSystems = tokens.Unsigned("sub-system count");
        // A count larger than the text holds ends at its end, as an error.
        chunk.subSystems.clear();
        for (unsigned long s = 0; s < numSubSystems; ++s) {
            tokens.SkipLabel();
            chunk.subSystems.push_back(tokens.Signed("sub-system"));
        }
        return true;
    } catch (const Malformed& m) {
        error = m.what;
        return false;
    }
}

bool IsPlainFileName(const std::string& name) {
    // Two dots in a row are refused anywhere in the name, as in "a..b", not only as a path step.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos && name.find(':') == std::string::npos;
}

} // namespace ChunkListReader
