#pragma once
// The lines of "strings.txt".
#include <string>
#include <vector>

class StringLib {
public:
    // Reads `path` ("strings.txt" in the working directory by default); a
    // file that cannot be opened is the assertion "fp != NULL". Lines keep
    // their full length; text after the last newline is not a line.
    explicit StringLib(const std::string& path = "strings.txt");

    const char* GetString(int i) const;
    int GetLineCount() const { return nLines; }

private:
    std::vector<std::string> strings;
    int nLines = 0;
};
