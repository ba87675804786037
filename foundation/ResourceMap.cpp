/*
 * Turns map text into a ResourceMap and back. MapReader first splits the whole text into tokens
 * with their line numbers; ParseResourceMap then pulls them in a fixed order: hard-disk streams,
 * CD streams, the number of types, and one block of headers per type. The reader's token position
 * is the only parsing state, and the first mismatch throws, so no partial map is returned.
 * FormatResourceMap writes the same sequence, which ties the writer's keywords and order to the
 * reader's.
 */
#include "foundation/ResourceMap.h"

#include <cstdint>
#include <optional>

#include "platform/sys/Files.h"

namespace {

// Tokens of one header: nine keywords, each with its value.
constexpr size_t kTokensPerHeader = 18;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Tokens are views into the text given to the constructor, so that text must outlive the reader;
// whatever ends up in the map is copied into strings.
class MapReader {
public:
    MapReader(std::string_view text, const std::string& fileName) : fileName_(fileName) {
        int line = 1;
        size_t i = 0;
        while (i < text.size()) {
            if (IsSpace(text[i])) {
                if (text[i] == '\n')
                    ++line;
                ++i;
                continue;
            }
            // The character at start is not a space, so a token has at least one character; Number
            // relies on this when it looks at token[0].
            size_t start = i;
            while (i < text.size() && !IsSpace(text[i]))
                ++i;
            if (i - start > MAX_MAP_TOKEN)
                throw ResourceMapError(fileName + " line " + std::to_string(line) + ": a token longer than " +
                                       std::to_string(MAX_MAP_TOKEN) + " characters");
            tokens_.push_back({text.substr(start, i - start), line});
        }
        lastLine_ = line;
    }

    // Reports the line of the token at next_, or of the last token once all are used up. Callers
    // that reject a token they have already taken step next_ back first, so that the error names
    // that token's line.
    [[noreturn]] void Fail(const std::string& what) const {
        int line = next_ < tokens_.size() ? tokens_[next_].line : (tokens_.empty() ? lastLine_ : tokens_.back().line);
        throw ResourceMapError(fileName_ + " line " + std::to_string(line) + ": " + what);
    }

    size_t Remaining() const { return tokens_.size() - next_; }

    std::string_view Next(const char* what) {
        if (next_ == tokens_.size())
            Fail(std::string("the file ends where ") + what + " was expected");
        return tokens_[next_++].text;
    }

    void Keyword(const char* keyword) {
        std::string_view token = Next(keyword);
        if (token != keyword) {
            --next_;
            Fail(std::string("expected \"") + keyword + "\", found \"" + std::string(token) + "\"");
        }
    }

    // A decimal number in [lowest, highest].
    int64_t Number(const char* keyword, int64_t lowest, int64_t highest) {
        std::string_view token = Next(keyword);
        size_t i = token.size() > 1 && token[0] == '-' ? 1 : 0;
        // At most 11 digits keep the sum far inside int64_t, so the range check below sees the
        // true value; UINT32_MAX needs only 10. A lone "-" keeps i at 0 and fails the digit test.
        bool ok = i < token.size() && token.size() - i <= 11;
        int64_t value = 0;
        for (; ok && i < token.size(); ++i) {
            ok = token[i] >= '0' && token[i] <= '9';
            value = value * 10 + (token[i] - '0');
        }
        if (token[0] == '-')
            value = -value;
        if (!ok || value < lowest || value > highest) {
            --next_;
            Fail(std::string("bad value \"") + std::string(token) + "\" after " + keyword);
        }
        return value;
    }

    uint32_t Unsigned(const char* keyword) {
        Keyword(keyword);
        return uint32_t(Number(keyword, 0, UINT32_MAX));
    }

    // Written signed, read unsigned: both forms are accepted.
    uint32_t Bits(const char* keyword) {
        // The text "-1" and the text "4294967295" both give 0xFFFFFFFF. WriteResourceHeader writes
        // flags in the signed form, so the negative range is needed to read them back.
        Keyword(keyword);
        return uint32_t(Number(keyword, INT32_MIN, UINT32_MAX));
    }

    int32_t Signed(const char* keyword) {
        Keyword(keyword);
        return int32_t(Number(keyword, INT32_MIN, INT32_MAX));
    }

    // A count of items of `tokensEach` tokens that must all still follow.
    uint32_t Count(const char* keyword, size_t tokensEach) {
        uint32_t count = Unsigned(keyword);
        // Checked before the caller reserves or loops, so a huge count can't cause a huge
        // allocation. With 18 tokens each, a count of 3 needs 54 remaining tokens. The product is
        // taken in 64 bits because it could wrap in 32.
        if (uint64_t(count) * tokensEach > Remaining()) {
            next_ -= 1;
            Fail(std::string("count ") + std::to_string(count) + " after " + keyword + " exceeds what the file holds");
        }
        return count;
    }

    std::vector<std::string> StreamList() {
        uint32_t n = Count("Number_Of_Resource_Streams=", 1);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < n; ++i)
            names.emplace_back(Next("a stream name"));
        return names;
    }

    // The keywords must come in exactly this order, the one WriteResourceHeader uses. A keyword
    // added or dropped here also changes kTokensPerHeader and the writer.
    ResourceHeader Header() {
        ResourceHeader h;
        h.offset = Unsigned("offset=");
        h.size = Unsigned("size=");
        h.resource_file_index = Unsigned("resource_file_index=");
        Keyword("patch_file_name=");
        std::string_view name = Next("patch_file_name=");
        // Stricter than the general token limit: a name of 100 characters passes the constructor's
        // check of 127 but is refused here.
        if (name.size() > MAX_PATCH_FILE_NAME) {
            --next_;
            Fail("a patch_file_name longer than " + std::to_string(MAX_PATCH_FILE_NAME) + " characters");
        }
        h.patch_file_name = std::string(name);
        h.patch_file_offset = Unsigned("patch_file_offset=");
        h.patch = Signed("patch=") != 0;
        h.valid = Signed("valid=") != 0;
        h.data = int32_t(Bits("data="));
        h.flags = Bits("flags=");
        // Added in 64 bits so that the sums can't wrap. Afterwards offset + size and
        // patch_file_offset + size both fit in uint32_t, for invalid entries too.
        if (uint64_t(h.offset) + h.size > UINT32_MAX || uint64_t(h.patch_file_offset) + h.size > UINT32_MAX)
            Fail("a resource that ends beyond 4 GB");
        return h;
    }

    int Line() const { return next_ < tokens_.size() ? tokens_[next_].line : lastLine_; }

private:
    struct Token {
        std::string_view text;
        int line;
    };
    std::string fileName_;
    std::vector<Token> tokens_;
    size_t next_ = 0;
    int lastLine_ = 1;
};

} // namespace

ResourceMap ParseResourceMap(std::string_view text, const std::string& fileName, bool checkStreamIndexes) {
    MapReader reader(text, fileName);
    ResourceMap map;
    map.hdStreams = reader.StreamList();
    map.cdStreams = reader.StreamList();
    uint32_t typeCount = reader.Unsigned("NumberOfResourceTypes=");
    // Bounds the resize below. Fewer blocks than RESOURCE_TYPE_COUNT are accepted, so records may
    // be shorter than the type table.
    if (typeCount > uint32_t(RESOURCE_TYPE_COUNT))
        reader.Fail("NumberOfResourceTypes= " + std::to_string(typeCount) + " is more than the " +
                    std::to_string(RESOURCE_TYPE_COUNT) + " resource types");
    map.records.resize(typeCount);
    for (uint32_t t = 0; t < typeCount; ++t) {
        ResourceRecord& record = map.records[t];
        record.type = reader.Signed("type=");
        // Blocks are found by position, so the written type serves only as a check that none is
        // missing or out of order.
        if (record.type != int(t))
            reader.Fail("the block of type " + std::to_string(t) + " says type= " + std::to_string(record.type));
        uint32_t count = reader.Count("count=", kTokensPerHeader);
        record.headers.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            // Taken before the header is parsed, so that a bad stream index is reported at the
            // line where its entry begins.
            int line = reader.Line();
            record.headers.push_back(reader.Header());
            const ResourceHeader& h = record.headers.back();
            // Indexes count from 0, so with 3 streams the highest accepted one is 2. Entries
            // marked invalid are exempt, and the CD list isn't consulted.
            if (checkStreamIndexes && h.valid && h.resource_file_index >= map.hdStreams.size())
                throw ResourceMapError(fileName + " line " + std::to_string(line) + ": resource " +
                                       std::to_string(i) + " of type " + std::to_string(t) + " (" +
                                       h.patch_file_name + ") names stream " +
                                       std::to_string(h.resource_file_index) + " of " +
                                       std::to_string(map.hdStreams.size()));
        }
    }
    return map;
}

ResourceMap LoadResourceMap(const std::string& path, bool checkStreamIndexes) {
    std::optional<std::string> text = plat::ReadWholeTextFile(path);
    if (!text)
        throw ResourceMapError(path + ": cannot open the file");
    return ParseResourceMap(*text, path, checkStreamIndexes);
}

std::string FormatResourceMap(const ResourceMap& map) {
    std::string out;
    // The hard-disk list must come first: both lists carry the same keyword, and the parser tells
    // them apart only by order.
    for (const auto* streams : {&map.hdStreams, &map.cdStreams}) {
        out += "Number_Of_Resource_Streams= " + std::to_string(streams->size()) + "\n";
        for (const std::string& name : *streams)
            out += name + "\n";
    }
    out += "NumberOfResourceTypes= " + std::to_string(map.records.size()) + "\n";
    for (const ResourceRecord& record : map.records)
        WriteResourceRecord(out, record);
    return out;
}
