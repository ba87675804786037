/*
 * Turns a text of records, each opened by a line starting with '#', into indexed lists of string
 * values. The caller loads the bytes with LoadText and hands them to Parse with the keys in the
 * order their lines must come. Parse draws one line per key from LineReader, cuts it with Tokens
 * and resolves the first key's value to an index through the lookup. Values stay strings, which
 * ReadInt can convert. Faults go to the problem list, and only a text that ends inside a record
 * stops the parse early because of one.
 */
#include "sound/effects/SoundInfoFile.h"

#include <strings.h>

#include <climits>
#include <cstdio>

namespace soundinfo {

namespace {

// The original reader took lines through a buffer of 100 characters: at most
// 99 a read, the line end included, so a longer line came in pieces.
constexpr size_t LINE_BUFFER = 100;

class LineReader {
public:
    explicit LineReader(const std::string& text) : text(text) {}
    bool Next(std::string* line) {
        if (pos >= text.size())
            return false;
        size_t end = pos;
        // A line of 120 characters comes as 99 and then 21, and Parse takes the second piece as
        // the line of the next key.
        while (end < text.size() && end - pos < LINE_BUFFER - 1) {
            if (text[end++] == '\n')
                break;
        }
        line->assign(text, pos, end - pos);
        pos = end;
        return true;
    }

private:
    // Held by reference, so the text must outlive the reader.
    const std::string& text;
    size_t pos = 0;
};

// Tokens end at spaces and line ends; tabs belong to the token.
std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> tokens;
    std::string token;
    for (char c : line) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\0') {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty())
        tokens.push_back(token);
    return tokens;
}

} // namespace

// Reads leading digits after blanks and one sign: "12abc" gives 12, and text without digits gives
// 0.
int ReadInt(const std::string& value) {
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        negative = value[i++] == '-';
    long long n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        n = n * 10 + (value[i] - '0');
        // Holding n one past INT_MAX keeps long digit runs from overflowing, yet still lets
        // -2147483648 come out exactly.
        if (n > INT_MAX)
            n = INT_MAX + 1LL;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return int(n);
}

std::vector<Record> Parse(const std::string& text, const std::vector<std::string>& keys, const NameLookup& lookup,
                          int count, std::vector<std::string>* problems) {
    std::vector<Record> records;
    LineReader reader(text);
    std::string line;
    int recordNumber = 0;
    // Any other line where a record should start, even a blank one, ends the parse; the records
    // read so far are returned.
    while (reader.Next(&line) && !line.empty() && line[0] == '#') {
        ++recordNumber;
        const std::string where = "record " + std::to_string(recordNumber);
        Record record;
        bool named = false;
        bool complete = true;
        for (size_t k = 0; k < keys.size(); ++k) {
            if (!reader.Next(&line)) {
                problems->push_back(where + ": the line of " + keys[k] + " is missing");
                complete = false;
                break;
            }
            const std::vector<std::string> tokens = Tokens(line);
            if (tokens.empty()) {
                problems->push_back(where + ": an empty line where " + keys[k] + " is due");
                if (k == 0)
                    named = false;
                else
                    record.values.emplace_back();
                // The empty value pushed above keeps the places aligned: values[k - 1] belongs to
                // keys[k].
                continue;
            }
            // A wrong key is only reported; its value is still taken by position.
            if (strcasecmp(tokens[0].c_str(), keys[k].c_str()) != 0)
                problems->push_back(where + ": " + tokens[0] + " where " + keys[k] + " is due");
            const std::string value = tokens.size() > 1 ? tokens[1] : std::string();
            if (tokens.size() < 2)
                problems->push_back(where + ": " + keys[k] + " has no value");
            if (k == 0) {
                unsigned index = 0;
                if (value.empty()) {
                    named = false;
                } else if (!lookup(value.c_str(), &index)) {
                    problems->push_back(where + ": no sound is named " + value);
                } else if (index >= unsigned(count)) {
                    problems->push_back(where + ": " + value + " has position " + std::to_string(index) +
                                        ", beyond the " + std::to_string(count) + " sounds");
                } else {
                    record.index = int(index);
                    named = true;
                }
            } else {
                record.values.push_back(value);
            }
        }
        if (!complete)
            break;
        // An unnamed record is dropped only here, after all its lines are consumed, so the reader
        // stands at the next '#'.
        if (named)
            records.push_back(std::move(record));
    }
    return records;
}

bool LoadText(const std::string& path, std::string* text) {
    // Binary mode leaves any '\r' in the text; Tokens treats it as a separator.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    text->clear();
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text->append(chunk, n);
    std::fclose(file);
    return true;
}

} // namespace soundinfo
