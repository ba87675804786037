#pragma once
// Splits a line of text into lower-case words. The music markers' commands
// are written this way into the labels of music files.
#include <string>
#include <vector>

class Tokenizer {
public:
    Tokenizer() : delimiters(";,.- :") {}

    // Words are separated by any of the delimiters; empty words are skipped.
    // A word "//" or "\" on its own ends the line: the rest is a comment.
    void Tokenize(const std::string& text, std::vector<std::string>& words) const;

private:
    std::string delimiters;
};
