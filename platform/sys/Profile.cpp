#include "platform/sys/Profile.h"

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/sys/Files.h"

namespace plat {
namespace {

std::mutex profileMutex;

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string Unquote(const std::string& v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The file as lines (without their line ends), and the line end it uses.
struct ProfileText {
    std::vector<std::string> lines;
    // A new file gets the line ends the Windows profile functions write.
    std::string eol = "\r\n";
};

ProfileText Load(const std::string& file) {
    ProfileText text;
    std::optional<std::string> content = ReadWholeTextFile(file);
    if (!content) return text;
    // An end-of-file mark (Ctrl-Z) or NUL padding left by an old editor is
    // not part of the text.
    while (!content->empty() && (content->back() == '\0' || content->back() == '\x1a')) content->pop_back();
    // An existing file keeps the line ends it has.
    if (content->find("\r\n") == std::string::npos && content->find('\n') != std::string::npos) text.eol = "\n";
    // Lines end with CR LF, LF or a lone CR.
    size_t pos = 0;
    while (pos < content->size()) {
        size_t end = content->find_first_of("\r\n", pos);
        if (end == std::string::npos) end = content->size();
        text.lines.push_back(content->substr(pos, end - pos));
        pos = end + 1;
        if (end < content->size() && (*content)[end] == '\r' && pos < content->size() && (*content)[pos] == '\n')
            ++pos;
    }
    return text;
}

// The section name when `line` is a section header: a '[' and a ']' after
// it. A '[' without its ']' starts an ordinary line.
std::optional<std::string> SectionName(const std::string& line) {
    std::string t = Trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

// The entry when `line` is a key line (not blank, not a comment, not a header).
std::optional<ProfileEntry> KeyLine(const std::string& line) {
    std::string t = Trim(line);
    if (t.empty() || t.front() == ';' || SectionName(t)) return std::nullopt;
    size_t eq = t.find('=');
    if (eq == std::string::npos) return ProfileEntry{t, ""};
    return ProfileEntry{Trim(t.substr(0, eq)), Unquote(Trim(t.substr(eq + 1)))};
}

// Lines [begin, end) of the first section of that name; begin is the header.
struct SectionRange {
    size_t begin;
    size_t end;
};

std::optional<SectionRange> FindSection(const ProfileText& text, const std::string& section) {
    std::string wanted = Trim(section);
    for (size_t i = 0; i < text.lines.size(); ++i) {
        std::optional<std::string> name = SectionName(text.lines[i]);
        if (!name || !EqualsNoCase(*name, wanted)) continue;
        size_t end = i + 1;
        while (end < text.lines.size() && !SectionName(text.lines[end])) ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

// Index of the key's line inside the section. A line without '=' names a
// key that has no value: a read does not find it (the default holds), a
// write gives it one in place.
std::optional<size_t> FindKey(const ProfileText& text, const SectionRange& range, const std::string& key,
                              bool withValue) {
    std::string wanted = Trim(key);
    for (size_t i = range.begin + 1; i < range.end; ++i) {
        std::optional<ProfileEntry> entry = KeyLine(text.lines[i]);
        if (!entry || !EqualsNoCase(entry->key, wanted)) continue;
        if (withValue && text.lines[i].find('=') == std::string::npos) continue;
        return i;
    }
    return std::nullopt;
}

bool FindValueLocked(const std::string& section, const std::string& key, const std::string& file,
                     std::string* value) {
    ProfileText text = Load(file);
    std::optional<SectionRange> range = FindSection(text, section);
    if (!range) return false;
    std::optional<size_t> line = FindKey(text, *range, key, true);
    if (!line) return false;
    *value = KeyLine(text.lines[*line])->value;
    return true;
}

// Parses like the original platform: blanks, a sign, then decimal digits
// or a 0x/0o/0b prefix; stops at the first character that does not fit.
int ParseProfileInt(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    if (i + 1 < s.size() && s[i] == '0') {
        char p = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 1])));
        if (p == 'x') base = 16;
        if (p == 'o') base = 8;
        if (p == 'b') base = 2;
        if (base != 10) i += 2;
    }
    uint32_t value = 0;
    for (; i < s.size(); ++i) {
        int c = std::tolower(static_cast<unsigned char>(s[i]));
        int digit = std::isdigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 99;
        if (digit >= base) break;
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    return static_cast<int>(negative ? 0u - value : value);
}

} // namespace

bool ProfileFindValue(const std::string& section, const std::string& key, const std::string& file,
                      std::string* value) {
    std::lock_guard<std::mutex> lock(profileMutex);
    return FindValueLocked(section, key, file, value);
}

std::string ProfileReadString(const std::string& section, const std::string& key,
                              const std::string& defaultValue, const std::string& file) {
    std::string value;
    if (!ProfileFindValue(section, key, file, &value)) return defaultValue;
    return value;
}

int ProfileReadInt(const std::string& section, const std::string& key, int defaultValue,
                   const std::string& file) {
    std::string value;
    if (!ProfileFindValue(section, key, file, &value) || value.empty()) return defaultValue;
    return ParseProfileInt(value);
}

std::vector<ProfileEntry> ProfileReadSection(const std::string& section, const std::string& file) {
    std::lock_guard<std::mutex> lock(profileMutex);
    ProfileText text = Load(file);
    std::vector<ProfileEntry> entries;
    std::optional<SectionRange> range = FindSection(text, section);
    if (!range) return entries;
    for (size_t i = range->begin + 1; i < range->end; ++i) {
        if (std::optional<ProfileEntry> entry = KeyLine(text.lines[i])) entries.push_back(std::move(*entry));
    }
    return entries;
}

std::vector<std::string> ProfileSectionNames(const std::string& file) {
    std::lock_guard<std::mutex> lock(profileMutex);
    std::vector<std::string> names;
    for (const std::string& line : Load(file).lines) {
        if (std::optional<std::string> name = SectionName(line)) names.push_back(*name);
    }
    return names;
}

bool ProfileWriteString(const std::string& section, const std::string& key, const std::string& value,
                        const std::string& file) {
    std::lock_guard<std::mutex> lock(profileMutex);
    std::string path = ResolvePath(file);
    if (IsReadOnlyFile(path)) return false;

    ProfileText text = Load(path);
    std::string line = Trim(key) + "=" + value;
    std::optional<SectionRange> range = FindSection(text, section);
    if (!range) {
        text.lines.push_back("[" + Trim(section) + "]");
        text.lines.push_back(line);
    } else if (std::optional<size_t> at = FindKey(text, *range, key, false)) {
        // The key keeps the spelling the file already gives it.
        text.lines[*at] = KeyLine(text.lines[*at])->key + "=" + value;
    } else {
        // After the section's last non-blank line, so that blank lines
        // separating it from the next section stay where they are.
        size_t insertAt = range->end;
        while (insertAt > range->begin + 1 && Trim(text.lines[insertAt - 1]).empty()) --insertAt;
        text.lines.insert(text.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
    }

    std::string out;
    for (const std::string& l : text.lines) out += l + text.eol;
    return WriteWholeFile(path, out.data(), out.size());
}

} // namespace plat
