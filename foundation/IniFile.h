#pragma once
// Numeric tuning values from an INI file. Each reader offers the caller's
// value as the default and writes the text it obtained back to the file, so a
// file that lacks a key gains it with its default on the first run.
#include <string>

class IniFile {
public:
    // A bare file name is looked up in the current directory (".\" in front);
    // a name with a directory part is used as it is.
    explicit IniFile(const char* fileName);

    // On entry val holds the default; on return the value read. A default is
    // offered with three decimals ("%.3lf", "%.3f") or as an integer ("%d"),
    // so a missing key yields the default rounded to that text. A stored text
    // is parsed up to its first character that is not part of the number
    // ("12abc" reads 12) and written back unchanged; an empty one leaves val
    // as it was. A text that does not start with a number, or an integer out
    // of range, is an error naming the file and the key.
    void ReadDouble(const char* section, const char* key, double& val);
    void ReadFloat(const char* section, const char* key, float& val);
    void ReadInt(const char* section, const char* key, int& val);

    const std::string& Path() const { return path; }

private:
    template <class T>
    void Read(const char* section, const char* key, T& val, const char* defaultFormat);

    std::string path;
};
