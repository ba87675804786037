/*
 * Turns a text layout into live controls and back again. Parse creates a control for each opening
 * line, lets it register tokens that point at its own fields, converts the body's values through
 * those pointers, and then has the control apply them before it is attached to the dialog. Write
 * runs the same export but formats the fields, and WriteHeader lists tags with their identifiers.
 * The token list, line buffer and line counter are members shared by these steps, so one control
 * is handled at a time and the tokens are cleared before the next.
 */
#include "ui/dialogs/DialogParser.h"

#include <cctype>
#include <cstdarg>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "foundation/Assert.h"
#include "foundation/Trace.h"
#include "platform/sys/Files.h"
#include "render/scene/Color.h"
#include "ui/dialogs/AppCtrlButtons.h"
#include "ui/dialogs/AppCtrlEdit.h"
#include "ui/dialogs/AppCtrlList.h"
#include "ui/dialogs/AppCtrlStatic.h"
#include "ui/dialogs/AppViewDialog.h"

namespace {

// Indexed by ParameterType, so the order must follow the enum.
const char* const kTypeNames[PARAM_TYPE_COUNT] = {"WORD", "DWORD", "STRING", "FLOAT",
                                                  "DOUBLE", "CHAR", "BYTE", "BOOL"};

// Entry 0 is in capitals, so that no lower-cased word ever matches it.
const char* const kKeywords[CTRL_TYPE_COUNT] = {"ERROR",  "button",   "text_button", "bitmap_button",
                                                "line",   "toolbar",  "scroller",    "thumb",
                                                "list",   "edit",     "text",        "frame"};

// A tab is not among these, so the first word of a tab-indented line still carries its tab;
// ReadControlParameters trims it off.
const char* const kWordSeparators = " ,\n";

// A cursor over one line in the manner of strtok: each call skips the
// separators it is given, then takes the text up to the next one, which it
// overwrites with a terminator.
class LineWords {
public:
    explicit LineWords(char* line) : next(line) {}
    // On "\tPOS 10, 20\n" with kWordSeparators, successive calls return "\tPOS", "10", "20" and
    // then null. The words point into the line buffer itself, so they are good only until the next
    // ReadLine.
    char* Take(const char* separators) {
        if (!next)
            return nullptr;
        // A run of separators counts as one, so an empty place between two commas is skipped and
        // not returned as an empty word.
        char* p = next + std::strspn(next, separators);
        if (!*p) {
            next = nullptr;
            return nullptr;
        }
        char* end = p + std::strcspn(p, separators);
        if (*end) {
            *end = '\0';
            next = end + 1;
        } else {
            // The word ran to the end of the line, so later calls return null and do not step past
            // the terminator.
            next = nullptr;
        }
        return p;
    }

private:
    char* next;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

char* TrimStart(char* s) {
    while (IsBlank(*s)) ++s;
    return s;
}

void TrimEnd(char* s) {
    size_t n = std::strlen(s);
    while (n > 0 && IsBlank(s[n - 1])) s[--n] = '\0';
}

void ToLower(char* s) {
    // The cast matters: a negative char passed to tolower is undefined behaviour.
    for (; *s; ++s) *s = char(std::tolower(static_cast<unsigned char>(*s)));
}

void ToUpper(char* s) {
    for (; *s; ++s) *s = char(std::toupper(static_cast<unsigned char>(*s)));
}

// A decimal number as the C runtime's atoi/atol read one, kept to its low
// 32 bits (strtoll stops at the first character that is no digit).
uint32_t LowBits(const char* text) {
    errno = 0;
    const long long v = std::strtoll(text, nullptr, 10);
    // The cast keeps the bit pattern: "-1" and "4294967295" both give 0xFFFFFFFF.
    return uint32_t(uint64_t(v));
}

// Tries a small buffer first and uses the length snprintf reports to size a second one. The
// largest double needs 316 characters with "%f", far more than 64.
std::string Format(const char* format, double v) {
    char small[64];
    const int n = std::snprintf(small, sizeof small, format, v);
    if (n >= 0 && size_t(n) < sizeof small)
        return small;
    // Written whole, however long "%f" makes it.
    std::string big(size_t(n > 0 ? n : 0) + 1, '\0');
    std::snprintf(big.data(), big.size(), format, v);
    // Drops the extra byte that was there for snprintf's terminator.
    big.resize(size_t(n > 0 ? n : 0));
    return big;
}

} // namespace

void LayoutTrace(const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    const size_t n = std::strlen(text);
    // The caller's line feed is taken off and one is added after the cut, so a message longer than
    // 98 characters still ends its line.
    const bool newline = n > 0 && text[n - 1] == '\n';
    if (newline)
        text[n - 1] = '\0';
    Trace(TRACE_LAYOUT, "%.98s\n", text);
}

const char* ParameterTypeName(ParameterType type) {
    return type >= 0 && type < PARAM_TYPE_COUNT ? kTypeNames[type] : "UNKNOWN";
}

const char* ControlKeyword(int type) { return type > 0 && type < CTRL_TYPE_COUNT ? kKeywords[type] : "ERROR"; }

// The storage is borrowed: it must be a field of the C++ type listed for this ParameterType and
// must stay alive as long as the parameter is used.
Parameter::Parameter(ParameterType type, void* storage, const char* label)
    : type(type), storage(storage), label(label ? label : "") {
    ASSERT(storage);
    ASSERT(type >= 0 && type < PARAM_TYPE_COUNT);
}

bool Parameter::SetFromString(const char* text) {
    switch (type) {
    // The narrower integer types keep the low bits: 65541 stored as a WORD gives 5, and 300 stored
    // as a BYTE gives 44.
    case PARAM_WORD: *static_cast<uint16_t*>(storage) = uint16_t(LowBits(text)); break;
    case PARAM_DWORD: *static_cast<uint32_t*>(storage) = LowBits(text); break;
    case PARAM_STRING: *static_cast<std::string*>(storage) = text; break;
    case PARAM_FLOAT: *static_cast<float*>(storage) = float(std::atof(text)); break;
    case PARAM_DOUBLE: *static_cast<double*>(storage) = std::atof(text); break;
    case PARAM_CHAR:
        // Checked before the store, so the field keeps its old value on failure. This is the one
        // conversion that returns false.
        if (std::strlen(text) > 1) {
            LayoutTrace("CHAR parameter has more than one character!\n");
            return false;
        }
        *static_cast<char*>(storage) = text[0];
        break;
    case PARAM_BYTE: *static_cast<uint8_t*>(storage) = uint8_t(LowBits(text)); break;
    // Anything other than "TRUE" in some letter case stores 0, and that includes "1".
    case PARAM_BOOL: *static_cast<uint8_t*>(storage) = strcasecmp(text, "TRUE") == 0 ? 1 : 0; break;
    default: ASSERT(false);
    }
    return true;
}

std::string Parameter::ToString(bool quoteStrings) const {
    char buffer[32];
    switch (type) {
    case PARAM_WORD: return std::to_string(*static_cast<const uint16_t*>(storage));
    // Values above 2147483647 come out negative, and LowBits turns them back into the same bits:
    // 4294967295 is written as -1.
    case PARAM_DWORD: return std::to_string(int32_t(*static_cast<const uint32_t*>(storage)));
    case PARAM_STRING: {
        const std::string& s = *static_cast<const std::string*>(storage);
        return quoteStrings ? "\"" + s + "\"" : s;
    }
    case PARAM_FLOAT: return Format("%f", double(*static_cast<const float*>(storage)));
    case PARAM_DOUBLE: return Format("%f", *static_cast<const double*>(storage));
    case PARAM_CHAR: {
        const char c = *static_cast<const char*>(storage);
        // A zero char becomes an empty string; a zero byte in the text would end the written line
        // early.
        return c ? std::string(1, c) : std::string();
    }
    case PARAM_BYTE: std::snprintf(buffer, sizeof buffer, "%d", *static_cast<const uint8_t*>(storage)); return buffer;
    case PARAM_BOOL: return *static_cast<const uint8_t*>(storage) ? "TRUE" : "FALSE";
    default: ASSERT(false);
    }
    return std::string();
}

void Parameter::GetLabel(std::string* out) const { *out = label.empty() ? ParameterTypeName(type) : label; }

void ParserToken::AddParameter(ParameterType type, void* storage) {
    parameters.push_back(std::make_unique<Parameter>(type, storage, ""));
}

Parameter* ParserToken::GetParameter(int index) const {
    ASSERT(index >= 0 && index < int(parameters.size()));
    return parameters[size_t(index)].get();
}

DialogParser::DialogParser(AppViewDialog* dialog, const std::string& fileName)
    : dialog(dialog), fileName(fileName) {
    ASSERT(dialog);
    tokens.reserve(10);
}

DialogParser::~DialogParser() { ClearTokens(); }

// Takes ownership of the token. The order of the calls is the order in which Write puts out the
// keys, and when two tokens share a name the reader finds the first.
void DialogParser::AddToken(ParserToken* token) {
    ASSERT(token);
    tokens.emplace_back(token);
}

void DialogParser::ClearTokens() { tokens.clear(); }

ParserToken* DialogParser::GetToken(int index) const {
    ASSERT(index >= 0 && index < int(tokens.size()));
    return tokens[size_t(index)].get();
}

// The position in kKeywords is the control type, so that table must stay in step with
// AppControlType. A null keyword becomes an empty word, matches no entry and gives null. The new
// control is not attached yet: Parse attaches it or deletes it.
AppViewControl* DialogParser::CreateControl(const char* keyword) {
    std::string word = keyword ? keyword : "";
    ToLower(word.data());
    int type = CTRL_ERROR;
    for (int i = 0; i < CTRL_TYPE_COUNT; ++i)
        if (word == kKeywords[i]) {
            type = i;
            break;
        }
    switch (type) {
    case CTRL_BUTTON: return new AppCtrlButton(dialog, CTRL_BUTTON);
    case CTRL_TEXT_BUTTON: return new AppCtrlTextButton(dialog, CTRL_TEXT_BUTTON);
    case CTRL_BITMAP_BUTTON: return new AppCtrlBitmapButton(dialog, CTRL_BITMAP_BUTTON);
    case CTRL_LINE: return new AppCtrlLine(dialog);
    case CTRL_SCROLLER: return new AppCtrlScroller(dialog, CTRL_SCROLLER);
    case CTRL_LIST: return new AppCtrlList(dialog, CTRL_LIST);
    case CTRL_EDIT: return new AppCtrlEdit(dialog, CTRL_EDIT);
    case CTRL_TEXT: return new AppCtrlText(dialog, CTRL_TEXT);
    case CTRL_FRAME: return new AppCtrlFrame(dialog, CTRL_FRAME);
    default: return nullptr; // toolbars and thumbs are made in code only
    }
}

bool DialogParser::ReadLine(std::FILE* fp) {
    // fgets stores at most 254 characters and a terminator.
    if (!std::fgets(line, LINE_BUFFER, fp))
        return false;
    // A line cut at the buffer goes on as the next line, under the same number.
    if (atLineStart)
        ++lineNumber;
    const size_t n = std::strlen(line);
    atLineStart = n > 0 && line[n - 1] == '\n';
    // A file written with Windows line ends reads as one with plain ones:
    // the carriage return before the line feed (or at the end of a piece of
    // a long line, or of the last line) is not part of the text.
    const size_t end = atLineStart ? n - 1 : n;
    if (end > 0 && line[end - 1] == '\r') {
        // The move takes the terminator along: for "ab\r\n" two bytes shift left and leave "ab\n";
        // without a line feed only the terminator moves.
        std::memmove(line + end - 1, line + end, n - end + 1);
    }
    return true;
}

// Names the line last read, so it suits errors found on that very line.
void DialogParser::Fail(const char* what) {
    LayoutTrace("%s(%d): %s; the layout is not loaded\n", fileName.c_str(), lineNumber, what);
}

bool DialogParser::Parse() {
    std::FILE* fp = std::fopen(fileName.c_str(), "r");
    if (!fp) {
        LayoutTrace("%s: cannot open the layout\n", fileName.c_str());
        return false;
    }
    lineNumber = 0;
    atLineStart = true;
    // Holds only the controls this call attached, so a failure takes out those and leaves earlier
    // children of the dialog alone.
    std::vector<AppViewControl*> attached;
    bool ok = true;
    while (ok && ReadLine(fp)) {
        LineWords words(line);
        char* first = words.Take(kWordSeparators);
        if (!first)
            continue;
        ToLower(first);
        if (std::strcmp(first, "control") != 0)
            continue;
        // Reading the body moves lineNumber on; errors about the entry as a whole name its opening
        // line instead.
        const int entryLine = lineNumber;
        char* keyword = words.Take(kWordSeparators);
        if (!keyword) {
            // Its body and closing line would be read as entries of their own.
            Fail("a control line without a kind");
            ok = false;
            break;
        }
        AppViewControl* control = CreateControl(keyword);
        if (!control) {
            const std::string what = std::string("no control of the kind \"") + keyword + "\"";
            Fail(what.c_str());
            ok = false;
            break;
        }
        // The export must come before the body is read, because ReadControlParameters stores
        // values only through the tokens registered here.
        control->ExportParameters(this);
        control->PrepareParameters(false);
        const BodyEnd end = ReadControlParameters(control, fp);
        std::string error;
        if (end == BodyEnd::EndOfFile) {
            Fail("the file ends inside a control");
            ok = false;
        } else if (end == BodyEnd::Error) {
            ok = false; // traced where it was found
        } else if (!control->ApplyParameters(false, &error)) {
            LayoutTrace("%s(%d): %s; the layout is not loaded\n", fileName.c_str(), entryLine, error.c_str());
            ok = false;
        }
        // The tokens point into this control's fields, so they go before the control may be
        // deleted and before the next one exports its own.
        ClearTokens();
        if (!ok) {
            delete control;
            break;
        }
        // A control without a tag gets one from its identifier, such as ID_CTRL_1005 for 1005.
        if (control->GetTag().empty())
            control->SetTag("ID_CTRL_" + std::to_string(control->GetID()));
        // Kept in a local because the control may be deleted below. Identifiers 3, 7 and 5 in turn
        // leave nextId at 8.
        const uint32_t id = control->GetID();
        // Numbers past the largest one read stay free, a refused duplicate's too.
        if (id <= MAX_CONTROL_ID && id + 1 > nextId)
            nextId = id + 1;
        // A refused control is traced and dropped, but the read goes on and can still succeed.
        if (!dialog->AttachControl(control)) {
            LayoutTrace("%s(%d): control %u refused\n", fileName.c_str(), entryLine, id);
            delete control;
            continue;
        }
        attached.push_back(control);
    }
    std::fclose(fp);
    ClearTokens();
    if (!ok) {
        // Each control leaves the dialog before it is deleted, so the dialog never holds a pointer
        // to a dead one.
        for (AppViewControl* control : attached) {
            dialog->RemoveControl(control);
            delete control;
        }
        nextId = 0;
    }
    return ok;
}

// The control itself is not needed here, since its fields are reached through the tokens. On an
// error the tokens are left for Parse to clear.
DialogParser::BodyEnd DialogParser::ReadControlParameters(AppViewControl*, std::FILE* fp) {
    for (;;) {
        if (!ReadLine(fp))
            return BodyEnd::EndOfFile;
        LineWords words(line);
        char* key = words.Take(kWordSeparators);
        if (!key)
            continue;
        key = TrimStart(key);
        TrimEnd(key);
        ToUpper(key);
        // Only the first word decides: a line that starts with CONTROL closes the entry, whatever
        // follows it.
        if (std::strcmp(key, "CONTROL") == 0)
            return BodyEnd::Closed;
        ParserToken* token = nullptr;
        // The key is in capitals by now and the comparison is exact, so a control must register
        // its names in capitals to be found.
        for (const auto& t : tokens)
            if (t->GetName() == key) {
                token = t.get();
                break;
            }
        if (!token)
            continue;
        // Values match parameters by position. When one is missing the loop stops, the remaining
        // fields keep what they held, and reading goes on with the next line.
        for (int i = 0; i < token->GetParameterCount(); ++i) {
            Parameter* p = token->GetParameter(i);
            char* text;
            if (p->GetType() == PARAM_STRING) {
                // With the quote as the only separator, spaces and commas inside the string stay
                // part of it.
                text = words.Take("\"");
                if (!text) {
                    LayoutTrace("%s(%d): Missing quote for string token.\n", fileName.c_str(), lineNumber);
                    break;
                }
                // For an empty string, written as two quotes, Take skips both of them and returns
                // the line feed behind them, which stands for no text.
                if (std::strcmp(text, "\n") == 0)
                    text[0] = '\0';
            } else {
                text = words.Take(kWordSeparators);
                if (!text) {
                    LayoutTrace("%s(%d): Missing parameters for a token.\n", fileName.c_str(), lineNumber);
                    break;
                }
            }
            if (!p->SetFromString(TrimStart(text))) {
                Fail("a value its field cannot hold");
                return BodyEnd::Error;
            }
        }
    }
}

bool DialogParser::Write() {
    bool readable = true;
    // The callback returns true even when a value will not read back, so the file is still written
    // and only the result of Write tells of it.
    const int error = plat::SaveFile(fileName, [&](std::FILE* fp) {
        for (uint32_t i = 0; i < dialog->GetChildrenCount(); ++i) {
            AppViewControl* control = dynamic_cast<AppViewControl*>(dialog->GetChild(i));
            if (!control)
                continue; // only controls have a place in a layout
            std::string keyword = ControlKeyword(control->GetType());
            ToUpper(keyword.data());
            std::fprintf(fp, "CONTROL %s\n", keyword.c_str());
            control->PrepareParameters(true);
            control->ExportParameters(this);
            control->PrepareParameters(true);
            // The same fallback name as in Parse, used here only in traces; the control's own tag
            // is not changed.
            const std::string name =
                control->GetTag().empty() ? "ID_CTRL_" + std::to_string(control->GetID()) : control->GetTag();
            // WriteTokens stands left of the && so that it runs for every control; the other way
            // round, one unreadable value would leave the later controls without their keys.
            readable = WriteTokens(fp, name) && readable;
            ClearTokens();
            std::fputs("CONTROL END\n", fp);
        }
        return true;
    });
    if (error != 0) {
        LayoutTrace("%s: the layout could not be saved (%s); the file is as it was\n", fileName.c_str(),
                    std::strerror(error));
        return false;
    }
    return readable;
}

// Writes one line per token, a tab, the name and the values parted by commas, such as "\tSIZE 10,
// 20\n".
bool DialogParser::WriteTokens(std::FILE* fp, const std::string& tag) {
    bool readable = true;
    for (const auto& token : tokens) {
        ASSERT(token);
        std::string text = "\t" + token->GetName() + " ";
        for (int i = 0; i < token->GetParameterCount(); ++i) {
            const Parameter* p = token->GetParameter(i);
            if (i > 0)
                text += ", ";
            const std::string value = p->ToString(true);
            // The value carries its outer quotes, so the search starts at 1 and normally stops at
            // the closing quote. For "abc" that is 4, the last position, and all is well; for
            // "a"b" it is 2, before the last, so the string would be cut when read.
            if (p->GetType() == PARAM_STRING && value.find_first_of("\"\n", 1) < value.size() - 1) {
                LayoutTrace("%s: %s of %s holds a double quote or a line break and will not read back\n",
                            fileName.c_str(), token->GetName().c_str(), tag.c_str());
                readable = false;
            }
            text += value;
        }
        // The line feed counts towards the limit: 253 characters and a line feed just fit in one
        // read.
        text += '\n';
        // Written whole all the same, so that nothing is lost without a word.
        if (text.size() > size_t(LINE_BUFFER - 1)) {
            LayoutTrace("%s: %s of %s is too long a line to read back\n", fileName.c_str(),
                        token->GetName().c_str(), tag.c_str());
            readable = false;
        }
        std::fputs(text.c_str(), fp);
    }
    return readable;
}

// A dot counts as an extension only after the last slash: "ui/main.dlg" gives "ui/main.h", but
// "ui.d/main" gives "ui.d/main.h".
std::string DialogParser::HeaderFileName(const std::string& layoutName) {
    const size_t slash = layoutName.find_last_of('/');
    const size_t dot = layoutName.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return layoutName.substr(0, dot) + ".h";
    return layoutName + ".h";
}

// Nothing here depends on values reading back, so only a failed save returns false.
bool DialogParser::WriteHeader() {
    const std::string name = HeaderFileName(fileName);
    const int error = plat::SaveFile(name, [&](std::FILE* fp) {
        for (uint32_t i = 0; i < dialog->GetChildrenCount(); ++i)
            if (const AppViewControl* control = dynamic_cast<AppViewControl*>(dialog->GetChild(i)))
                std::fprintf(fp, "#define %s %d\n", control->GetTag().c_str(), int(control->GetID()));
        return true;
    });
    if (error != 0) {
        LayoutTrace("%s: the header could not be saved (%s); the file is as it was\n", name.c_str(),
                    std::strerror(error));
        return false;
    }
    return true;
}

// The parser owns the token from AddToken on, but the storage stays the caller's and must outlive
// the token's use.
void AddParserToken(DialogParser* parser, const char* name, ParameterType type, void* storage) {
    auto* t = new ParserToken(name);
    t->AddParameter(type, storage);
    parser->AddToken(t);
}

// The order of these calls fixes the order on the line. A line with only three values sets red,
// green and blue and leaves alpha as it was.
void AddColourToken(DialogParser* parser, const char* name, ColorRGBA* c) {
    auto* t = new ParserToken(name);
    t->AddParameter(PARAM_BYTE, &c->r);
    t->AddParameter(PARAM_BYTE, &c->g);
    t->AddParameter(PARAM_BYTE, &c->b);
    t->AddParameter(PARAM_BYTE, &c->a);
    parser->AddToken(t);
}
