#pragma once
// Dialog layout files (".dlg"): plain text that lists a dialog's controls,
// each as a "CONTROL <kind>" line, one line per key with its values, and a
// closing "CONTROL END" line. The parser knows no control class: each control
// hands it its keys (`ParserToken`), whose typed values (`Parameter`) point
// straight at the control's own fields, so reading a key converts the text
// into those fields and writing formats the same fields.
//
// Reading takes keywords and keys in any letter case and order, skips keys a
// control does not export and lines outside an entry. A file that cannot be
// read, an entry of a kind the reader does not make, an entry that never
// closes or a value a field cannot hold fails the whole read: the controls
// already read from the file are taken out again, and the trace names the
// file and line. Lines that only lack values or quotes are traced and read
// as far as they go. Main thread only; one parser lives for one read or write.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class AppViewControl;
class AppViewDialog;
class AppView;
struct ColorRGBA;

enum ParameterType : int32_t {
    PARAM_WORD = 0,   // uint16_t
    PARAM_DWORD = 1,  // uint32_t (written signed)
    PARAM_STRING = 2, // std::string
    PARAM_FLOAT = 3,  // float
    PARAM_DOUBLE = 4, // double
    PARAM_CHAR = 5,   // char
    PARAM_BYTE = 6,   // uint8_t
    PARAM_BOOL = 7,   // uint8_t flag
    PARAM_TYPE_COUNT = 8,
};

const char* ParameterTypeName(ParameterType type);

// One typed value; the storage belongs to the control.
class Parameter {
public:
    Parameter(ParameterType type, void* storage, const char* label);

    ParameterType GetType() const { return type; }
    // Converts and stores the text. False (nothing stored) for a CHAR value
    // of more than one character.
    bool SetFromString(const char* text);
    // The value as the writer writes it, whole; strings between double
    // quotes when `quoteStrings`.
    std::string ToString(bool quoteStrings) const;
    // The label, or the type's name when the label is empty.
    void GetLabel(std::string* label) const;

private:
    ParameterType type;
    void* storage;
    std::string label;
};

// One key of a control: its name in capitals and its values in line order.
class ParserToken {
public:
    explicit ParserToken(const char* name) : name(name) {}
    ParserToken(const ParserToken&) = delete;
    ParserToken& operator=(const ParserToken&) = delete;

    void AddParameter(ParameterType type, void* storage);
    const std::string& GetName() const { return name; }
    int GetParameterCount() const { return int(parameters.size()); }
    Parameter* GetParameter(int index) const;

private:
    std::string name;
    std::vector<std::unique_ptr<Parameter>> parameters;
};

// The control kinds; the number is the control's type.
enum AppControlType : int32_t {
    CTRL_ERROR = 0,
    CTRL_BUTTON = 1,
    CTRL_TEXT_BUTTON = 2,
    CTRL_BITMAP_BUTTON = 3,
    CTRL_LINE = 4,
    CTRL_TOOLBAR = 5,
    CTRL_SCROLLER = 6,
    CTRL_THUMB = 7,
    CTRL_LIST = 8,
    CTRL_EDIT = 9,
    CTRL_TEXT = 10,
    CTRL_FRAME = 11,
    CTRL_TYPE_COUNT = 12,
};

// The keyword of a kind in lower case ("text_button"); "ERROR" for 0 and
// for numbers out of range.
const char* ControlKeyword(int type);

class DialogParser {
public:
    DialogParser(AppViewDialog* dialog, const std::string& fileName);
    ~DialogParser();
    DialogParser(const DialogParser&) = delete;
    DialogParser& operator=(const DialogParser&) = delete;

    // Reads the file into the dialog. False when it cannot be read or holds
    // an error (see above): then nothing of it stays in the dialog.
    bool Parse();
    // Writes every control of the dialog. False when the file cannot be
    // written, or when a value cannot be read back as it is (a string with
    // a double quote or a line break: traced, written as it is).
    bool Write();
    // The companion header: "#define <tag> <id>" per control, in child
    // order, in the layout's name with ".h" for ".dlg" (or ".h" added).
    bool WriteHeader();
    static std::string HeaderFileName(const std::string& layoutName);

    void AddToken(ParserToken* token);
    void ClearTokens();
    int GetTokenCount() const { return int(tokens.size()); }
    ParserToken* GetToken(int index) const;
    uint32_t GetNextId() const { return nextId; }
    // A new control of the keyword (any case) owned by the dialog, or null
    // for a keyword the reader does not make.
    AppViewControl* CreateControl(const char* keyword);

    // The largest identifier a dialog takes.
    static constexpr uint32_t MAX_CONTROL_ID = 0xFFFF;

private:
    enum class BodyEnd { Closed, EndOfFile, Error };
    BodyEnd ReadControlParameters(AppViewControl* control, std::FILE* fp);
    bool WriteTokens(std::FILE* fp, const std::string& tag);
    bool ReadLine(std::FILE* fp);
    void Fail(const char* what);

    AppViewDialog* dialog;
    std::vector<std::unique_ptr<ParserToken>> tokens;
    std::string fileName;
    uint32_t nextId = 0;
    int lineNumber = 0; // of the line last read, from 1
    bool atLineStart = true;
    // A line is read 254 characters at most; the rest is the next line.
    static constexpr int LINE_BUFFER = 255;
    char line[LINE_BUFFER + 1] = {};
};

// A trace of the layout category, cut to the length a trace line holds
// (names and words from a file can be any length).
void LayoutTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What the controls' ExportParameters use: a key of one value, and a
// colour key of four BYTE values red, green, blue, alpha.
void AddParserToken(DialogParser* parser, const char* name, ParameterType type, void* storage);
void AddColourToken(DialogParser* parser, const char* name, ColorRGBA* colour);
