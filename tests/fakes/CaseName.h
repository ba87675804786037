#pragma once
// CTest names a value-parameterized case by how GoogleTest prints its
// parameter, and splits names at blanks: a case named by a text prints it
// as one word.
#include <algorithm>
#include <ostream>
#include <string>

inline void PrintAsOneWord(std::string text, std::ostream* os) {
    std::replace(text.begin(), text.end(), ' ', '_');
    *os << text;
}
