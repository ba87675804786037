/*
 * Turns the text files that describe how a model falls apart into rules and chunk records. Rule
 * files are read line by line through RuleLines, chunk lists and chunk files token by token
 * through Tokens; both keep a cursor into text that the caller must keep alive. The Parse
 * functions work on text in memory and report failure with false and a message, while the Read
 * functions load the files and hand such a message to ReleaseFatal. ChooseChunkSet then picks a
 * rule for a whole container, and LoadChunkCollisionModels fills in the collision indices of
 * records that have already been read.
 */
#include "world/FallApartRules.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "platform/sys/Files.h"

namespace {

// Compares with fixed characters, so the locale plays no part and a negative char needs no cast,
// as it would with std::isspace.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The answer is a view into the same characters, not a copy; text of blanks alone gives an empty
// view.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// A decimal integer as the rule files write it: leading digits after an
// optional sign; a token that is not a number reads as 0. Out of range
// values stay out of range (the callers refuse them) instead of wrapping.
int64_t ReadInteger(std::string_view token) {
    token = Trim(token);
    size_t i = 0;
    bool negative = false;
    // A sign of either kind is stepped over, but only a minus sets the flag.
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    int64_t value = 0;
    // The cap after each digit keeps the next multiplication by ten far inside 64 bits. It also
    // lies above INT32_MAX, so 99999999999999 ends as 1099511627776 and ReadCount still refuses
    // it.
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (token[i] - '0'), int64_t(1) << 40);
    return negative ? -value : value;
}

bool EqualsIgnoringCase(std::string_view a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    // std::tolower is undefined for negative values other than EOF, so bytes above 127 must pass
    // through unsigned char first.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The lines of a rule file, each with its number for the messages.
class RuleLines {
public:
    explicit RuleLines(std::string_view text) : text(text) {}

    // The next line without its line end; false at the end of the text.
    bool Next(std::string_view* line, std::string* error) {
        // After a last line without a line end, pos is one past the size, hence the >= test. Text
        // that ends in a line end has no extra empty line after it.
        if (pos >= text.size()) {
            *error = "line " + std::to_string(number + 1) + " is missing";
            return false;
        }
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view found = text.substr(pos, end - pos);
        pos = end + 1;
        number += 1;
        // Files with CR LF line ends read the same as those with LF alone; one CR at most is
        // dropped.
        if (!found.empty() && found.back() == '\r') found.remove_suffix(1);
        // The line and its line end fill the reader's buffer at most.
        if (found.size() + 1 > FALL_APART_LINE_LIMIT) {
            *error = "line " + std::to_string(number) + " is longer than " +
                     std::to_string(FALL_APART_LINE_LIMIT - 1) + " characters";
            return false;
        }
        *line = found;
        return true;
    }
    int Number() const { return number; }

private:
    std::string_view text;
    size_t pos = 0;
    int number = 0;
};

// A line's first token, separated by spaces; rest holds what follows it.
std::string_view FirstToken(std::string_view line, std::string_view* rest) {
    // The line is passed by value, so callers may give the same variable as line and as rest. From
    // " 2 0,1" the answer is "2" and rest becomes " 0,1".
    line = Trim(line);
    size_t end = 0;
    while (end < line.size() && !IsSpace(line[end])) ++end;
    *rest = line.substr(end);
    return line.substr(0, end);
}

// The line's keyword must be the expected one.
bool Keyword(RuleLines& lines, const char* keyword, std::string_view* rest, std::string* error) {
    std::string_view line;
    if (!lines.Next(&line, error)) return false;
    // The whole first token is compared, so a blank must follow the colon: "ifhas: 0,1" is
    // accepted and "ifhas:0,1" is not.
    if (!EqualsIgnoringCase(FirstToken(line, rest), keyword)) {
        *error = "line " + std::to_string(lines.Number()) + " does not start with \"" + keyword + "\"";
        return false;
    }
    return true;
}

// A comma-separated list of numbers; empty pieces are no items.
std::vector<int64_t> ReadList(std::string_view list) {
    std::vector<int64_t> items;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        // When no comma is left, substr takes all that remains and the loop ends below. The list
        // "1,,3," gives 1 and 3.
        const std::string_view piece = Trim(list.substr(0, comma));
        if (!piece.empty()) items.push_back(ReadInteger(piece));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return items;
}

// Flags are only set here and never cleared, so the caller passes an array that starts at zero. An
// empty list succeeds and sets nothing, and a repeated index makes no difference.
bool ReadChunkFlags(RuleLines& lines, std::string_view list, uint8_t (&flags)[MAX_FALL_APART_CHUNKS],
                    std::string* error) {
    for (const int64_t index : ReadList(list)) {
        if (index < 0 || index >= MAX_FALL_APART_CHUNKS) {
            *error = "line " + std::to_string(lines.Number()) + " names chunk " + std::to_string(index) +
                     " (chunks are 0 to 9)";
            return false;
        }
        flags[index] = 1;
    }
    return true;
}

bool ReadCount(RuleLines& lines, std::string_view token, uint32_t* count, std::string* error) {
    const int64_t value = ReadInteger(token);
    // Checked before the narrowing below, which would turn -1 into 4294967295. A token that is not
    // a number has already become 0 and passes as an empty count.
    if (value < 0 || value > INT32_MAX) {
        *error = "line " + std::to_string(lines.Number()) + " holds the count " + std::to_string(value);
        return false;
    }
    *count = uint32_t(value);
    return true;
}

// Reads one rule, whose lines must come in exactly this order. A failure leaves the rule half
// filled, and ParseFallApartRules then drops it together with the earlier ones.
bool ReadRule(RuleLines& lines, FallApartRule* rule, std::string* error) {
    std::string_view line, rest;
    if (!lines.Next(&line, error)) return false;
    // Only the first character counts, so text may follow the "#". The line is not trimmed, and a
    // blank before the "#" is refused.
    if (line.empty() || line[0] != '#') {
        *error = "line " + std::to_string(lines.Number()) + " does not start a rule with \"#\"";
        return false;
    }
    if (!Keyword(lines, "ifhas:", &rest, error) || !ReadChunkFlags(lines, rest, rule->ifHas, error)) return false;
    if (!Keyword(lines, "ignoredamaged:", &rest, error)) return false;
    // Any number other than 0 means yes; a missing value reads as 0 and means no.
    rule->ignoreDamaged = ReadInteger(FirstToken(rest, &rest)) != 0;
    // The line after it is read either way; it names the damaged chunks only
    // when they count.
    if (rule->ignoreDamaged) {
        // The content is not looked at, but the line must be consumed or the next Keyword call
        // would meet it instead of "canbreakapart:".
        if (!lines.Next(&line, error)) return false;
    } else if (!Keyword(lines, "damaged:", &rest, error) || !ReadChunkFlags(lines, rest, rule->damaged, error)) {
        return false;
    }
    if (!Keyword(lines, "canbreakapart:", &rest, error)) return false;
    rule->canBreakApart = ReadInteger(FirstToken(rest, &rest)) != 0;
    uint32_t numSets = 0;
    if (!Keyword(lines, "numsets:", &rest, error) || !ReadCount(lines, FirstToken(rest, &rest), &numSets, error))
        return false;
    for (uint32_t s = 0; s < numSets; ++s) {
        uint32_t count = 0;
        if (!Keyword(lines, "set:", &rest, error) || !ReadCount(lines, FirstToken(rest, &rest), &count, error))
            return false;
        const std::vector<int64_t> items = ReadList(rest);
        // Too few items is an error, which also keeps items[i] below within bounds. Surplus items
        // are ignored and not range checked: "set: 2 4,5,6" keeps 4 and 5.
        if (items.size() < count) {
            *error = "line " + std::to_string(lines.Number()) + " lists " + std::to_string(items.size()) +
                     " of its " + std::to_string(count) + " chunks";
            return false;
        }
        FallApartRuleList list;
        for (uint32_t i = 0; i < count; ++i) {
            if (items[i] < 0 || items[i] >= MAX_FALL_APART_CHUNKS) {
                *error = "line " + std::to_string(lines.Number()) + " names chunk " + std::to_string(items[i]) +
                         " (chunks are 0 to 9)";
                return false;
            }
            // Order and repeats are kept as written; HeldChunksOf skips the repeats later.
            list.items.push_back(int32_t(items[i]));
        }
        rule->lists.push_back(std::move(list));
    }
    return true;
}

// The whitespace-separated tokens of a chunk list or chunk file.
class Tokens {
public:
    explicit Tokens(std::string_view text) : text(text) {}

    // The what text names the expected value and is built into the messages, so it should read
    // well after "it ends before".
    bool Next(std::string_view* token, const char* what, std::string* error) {
        while (pos < text.size() && IsSpace(text[pos])) ++pos;
        const size_t start = pos;
        while (pos < text.size() && !IsSpace(text[pos])) ++pos;
        // With the blanks skipped, an empty token can only mean the end of the text.
        if (start == pos) {
            *error = std::string("it ends before ") + what;
            return false;
        }
        if (pos - start > FALL_APART_TOKEN_LIMIT) {
            *error = std::string("the token read as ") + what + " is longer than " +
                     std::to_string(FALL_APART_TOKEN_LIMIT) + " characters";
            return false;
        }
        *token = text.substr(start, pos - start);
        return true;
    }
    bool Float(double* value, const char* what, std::string* error) {
        std::string_view token;
        if (!Next(&token, what, error)) return false;
        // A string_view has no terminating zero, which strtof needs, so the token is copied.
        const std::string s(token);
        char* end = nullptr;
        const float f = std::strtof(s.c_str(), &end);
        // The end test refuses trailing characters such as "1.5x". The finite test refuses "nan",
        // "inf" and values too large for a float. What passes has single precision, although it is
        // stored in a double.
        if (end != s.c_str() + s.size() || !std::isfinite(f)) {
            *error = std::string(what) + " is not a number";
            return false;
        }
        *value = f;
        return true;
    }
    bool Integer(int64_t* value, int64_t low, int64_t high, const char* what, std::string* error) {
        std::string_view token;
        if (!Next(&token, what, error)) return false;
        const std::string s(token);
        char* end = nullptr;
        const long long v = std::strtoll(s.c_str(), &end, 10);
        // On overflow strtoll returns the nearest long long limit, which lies outside the bounds
        // the callers here pass, so errno need not be read.
        if (end != s.c_str() + s.size() || v < low || v > high) {
            *error = std::string(what) + " is not a number from " + std::to_string(low) + " to " +
                     std::to_string(high);
            return false;
        }
        *value = v;
        return true;
    }

private:
    std::string_view text;
    size_t pos = 0;
};

// Names from a chunk list are joined to the model directory, so separators, colons and ".." are
// refused. The test is broad: a plain name like "a..b" fails too.
bool LeavesDirectory(std::string_view name) {
    return name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
           name.find("..") != std::string_view::npos || name.find(':') != std::string_view::npos;
}

} // namespace

bool ParseFallApartRules(std::string_view text, std::vector<FallApartRule>* rules, std::string* error) {
    rules->clear();
    RuleLines lines(text);
    std::string_view rest;
    uint32_t numRules = 0;
    // The count must stand on the very first line, as blank lines are not skipped.
    if (!Keyword(lines, "numrules:", &rest, error) || !ReadCount(lines, FirstToken(rest, &rest), &numRules, error))
        return false;
    // The rules are made as they are read: a count beyond the lines that
    // follow ends at the first missing line.
    for (uint32_t r = 0; r < numRules; ++r) {
        // A fresh rule for each pass, because ReadRule only adds flags and lists and would
        // otherwise carry them over.
        FallApartRule rule;
        if (!ReadRule(lines, &rule, error)) {
            rules->clear();
            return false;
        }
        rules->push_back(std::move(rule));
    }
    // Lines after the last counted rule are not read and cause no error.
    return true;
}

// A file that cannot be read is an ordinary answer, false with no rules; a file with bad content
// is fatal.
bool ReadFallApartRules(const std::string& path, std::vector<FallApartRule>* rules) {
    rules->clear();
    const std::optional<std::string> text = plat::ReadWholeTextFile(path);
    if (!text) return false;
    std::string error;
    if (!ParseFallApartRules(*text, rules, &error))
        ReleaseFatal("Invalid fall-apart rules %s: %s.", path.c_str(), error.c_str());
    return true;
}

int ChooseChunkSet(const std::vector<FallApartRule>& rules, unsigned numChunks, int damagedChunk) {
    ASSERT(numChunks <= unsigned(MAX_FALL_APART_CHUNKS));
    if (numChunks > unsigned(MAX_FALL_APART_CHUNKS)) numChunks = MAX_FALL_APART_CHUNKS;
    // Describes a container that still has all its chunks: with three chunks the first three flags
    // are 1, so only rules whose "ifhas:" names 0, 1 and 2 can match.
    uint8_t present[MAX_FALL_APART_CHUNKS] = {};
    for (unsigned k = 0; k < numChunks; ++k) present[k] = 1;
    int chosen = -1;
    int candidates = 0;
    for (size_t r = 0; r < rules.size(); ++r) {
        const FallApartRule& rule = rules[r];
        // A byte comparison works because ReadChunkFlags stores exactly 1 for a named chunk. Slots
        // from numChunks on are not compared.
        if (std::memcmp(rule.ifHas, present, numChunks) != 0) continue;
        // The range test comes first so that a value such as -1, for no damaged chunk, never
        // indexes the array; only rules that ignore damage can then match.
        const bool damagedMatches =
            damagedChunk >= 0 && damagedChunk < MAX_FALL_APART_CHUNKS && rule.damaged[damagedChunk] != 0;
        if (!rule.ignoreDamaged && !damagedMatches) continue;
        chosen = int(r);
        candidates += 1;
    }
    // The answer must be unambiguous: two matching rules give -1 just as none does, whereas
    // FindFallApartRule takes the first.
    return candidates == 1 ? chosen : -1;
}

bool ParseChunkList(std::string_view text, std::vector<std::string>* names, std::string* error) {
    names->clear();
    Tokens tokens(text);
    std::string_view header;
    int64_t count = 0;
    // The header word has to be there, but its text is not compared with anything.
    if (!tokens.Next(&header, "the header word", error) ||
        !tokens.Integer(&count, 0, INT32_MAX, "the chunk count", error))
        return false;
    if (count > MAX_FALL_APART_CHUNKS) {
        Trace(TRACE_SIM, "A chunk list names %lld chunks: the first %d are kept\n", static_cast<long long>(count),
              MAX_FALL_APART_CHUNKS);
        // Lowering the count here means the surplus names are never read or checked.
        count = MAX_FALL_APART_CHUNKS;
    }
    for (int64_t i = 0; i < count; ++i) {
        std::string_view name;
        if (!tokens.Next(&name, "a chunk file name", error)) {
            names->clear();
            return false;
        }
        if (LeavesDirectory(name)) {
            *error = "the chunk file name \"" + std::string(name) + "\" is not a name within the model directory";
            names->clear();
            return false;
        }
        names->emplace_back(name);
    }
    return true;
}

bool ParseChunkFile(std::string_view text, FallApartChunkRecord* chunk, std::string* error) {
    Tokens tokens(text);
    std::string_view label;
    double centre[3] = {};
    int64_t numSubSystems = 0;
    if (!tokens.Next(&label, "the scale's label", error) || !tokens.Float(&chunk->scale, "the scale", error) ||
        !tokens.Next(&label, "the centre's label", error) || !tokens.Float(&centre[0], "the centre", error) ||
        !tokens.Float(&centre[1], "the centre", error) || !tokens.Float(&centre[2], "the centre", error) ||
        !tokens.Next(&label, "the sub-system count's label", error) ||
        !tokens.Integer(&numSubSystems, 1, UINT32_MAX, "the sub-system count", error))
        return false;
    chunk->centre = Vector3d<double>(centre[0], centre[1], centre[2]);
    chunk->subSystems.clear();
    // Made as they are read: a count beyond the tokens ends at the first
    // missing one.
    for (int64_t i = 0; i < numSubSystems; ++i) {
        int64_t subSystem = 0;
        if (!tokens.Next(&label, "a sub-system's label", error) ||
            !tokens.Integer(&subSystem, INT32_MIN, INT32_MAX, "a sub-system", error))
            return false;
        chunk->subSystems.push_back(int32_t(subSystem));
    }
    return true;
}

// Any level other than 0 selects the H list: code "AB" gives "ABH.chl" at level 1 and "ABU.chl" at
// level 0.
std::string ChunkListPath(const std::string& modelDirectory, const std::string& modelCode, int modelLevel) {
    return plat::JoinPath(modelDirectory, modelCode + (modelLevel != 0 ? "H.chl" : "U.chl"));
}

std::string ChunkName(const std::string& modelCode, int index) { return modelCode + std::to_string(index); }

// Code "AB" with index 3 gives "AB3C" at level 0 and "AB3K" at any other level.
std::string ChunkCollisionModelName(const std::string& modelCode, int index, int modelLevel) {
    return ChunkName(modelCode, index) + (modelLevel != 0 ? "K" : "C");
}

bool ReadFallApartChunks(const std::string& modelDirectory, const std::string& modelCode, int modelLevel,
                         std::vector<FallApartChunkRecord>* chunks) {
    chunks->clear();
    const std::string listPath = ChunkListPath(modelDirectory, modelCode, modelLevel);
    const std::optional<std::string> list = plat::ReadWholeTextFile(listPath);
    // Without a list the model simply has no chunks to read. Once a list exists, each file it
    // names must be readable and well formed.
    if (!list) return false;
    std::vector<std::string> names;
    std::string error;
    if (!ParseChunkList(*list, &names, &error))
        ReleaseFatal("Invalid chunk list %s: %s.", listPath.c_str(), error.c_str());
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string path = plat::JoinPath(modelDirectory, names[i]);
        const std::optional<std::string> text = plat::ReadWholeTextFile(path);
        if (!text) ReleaseFatal("The chunk file %s of %s cannot be read.", path.c_str(), listPath.c_str());
        FallApartChunkRecord chunk;
        if (!ParseChunkFile(*text, &chunk, &error))
            ReleaseFatal("Invalid chunk file %s: %s.", path.c_str(), error.c_str());
        // The name comes from the position in the list, not from the file name, so reordering the
        // list renames the chunks.
        chunk.name = ChunkName(modelCode, int(i));
        chunks->push_back(std::move(chunk));
    }
    return true;
}

// Expects the records in the order ReadFallApartChunks left them, since the position selects the
// model. The name passed to load is a temporary that ends with the statement, so load must not
// keep the pointer.
void LoadChunkCollisionModels(const std::string& modelCode, int modelLevel, std::vector<FallApartChunkRecord>& chunks,
                              int (*load)(const char* collisionName)) {
    for (size_t i = 0; i < chunks.size(); ++i)
        chunks[i].fallApartIndex = load(ChunkCollisionModelName(modelCode, int(i), modelLevel).c_str());
}
