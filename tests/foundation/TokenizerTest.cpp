/*
 * Runs a table of texts through one Tokenizer and checks the words it yields, including
 * lower-casing, separators and where a comment cuts the text off.
 */
#include "foundation/Tokenizer.h"

#include "tests/fakes/AssertionCatcher.h"

namespace {

using Words = std::vector<std::string>;

TEST(Tokenizer, SplitsIntoLowerCaseWords) {
    struct Case {
        const char* text;
        Words words;
    };
    const Case cases[] = {
        {"Fade out, next", {"fade", "out", "next"}},
        {"play 3.5", {"play", "3", "5"}},
        {"loop // comment here", {"loop"}},
        {"loop //comment", {"loop", "//comment"}},
        {"stop \\ rest", {"stop"}},
        {"a::b", {"a", "b"}},
        {"", {}},
        {";,.- :", {}},
        {"//", {}},
        {"Split-Point;IN", {"split", "point", "in"}},
    };
    const Tokenizer tokenizer;
    for (const auto& c : cases) {
        // The stale entry shows that Tokenize replaces what the vector held, even when a text
        // yields no words.
        Words words = {"stale"};
        tokenizer.Tokenize(c.text, words);
        EXPECT_EQ(c.words, words) << c.text;
    }
}

} // namespace
