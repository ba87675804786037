/*
 * Cuts text at delimiters into lower-case words, stopping at a comment marker.
 */
#include "foundation/Tokenizer.h"

#include <algorithm>
#include <cctype>

void Tokenizer::Tokenize(const std::string& text, std::vector<std::string>& words) const {
    words.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        // After the last delimiter the search gives npos; capping it at the size keeps end + 1
        // from wrapping to 0 and looping forever.
        const std::size_t end = std::min(text.find_first_of(delimiters, start), text.size());
        std::string word = text.substr(start, end - start);
        if (word == "//" || word == "\\") return;
        if (!word.empty()) {
            std::transform(word.begin(), word.end(), word.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            words.push_back(std::move(word));
        }
        start = end + 1;
    }
}
