/*
 * Turns a "#" marker label into music commands in stages, each feeding the next through one token
 * list. Interpret lower-cases the words, MakeToken sorts them into names, numbers, connectors and
 * keywords, and MergeVariableLists joins neighbouring names. TranslateMusicPhrases then rewrites
 * the English wording into upper-case command keywords, and TranslateMusicCommandTokens matches
 * those against the command table. For "#split point out for sec05" in section sec03 the result is
 * "SPLIT_POINT_OUT FOR [sec05]" and one split-point-out command naming sec05. InterpretMarker
 * supplies the prefix and section name, which must be set before names can be recognised.
 */
#include "sound/music/MarkerLabelInterpreter.h"

#include <cctype>
#include <algorithm>
#include <climits>
#include <sstream>

#include "foundation/Tokenizer.h"

namespace {

// Takes the place of the section's own name in a name list. MakeToken writes it and
// NamesThisSection looks for it, so a command about its own section carries this text and not the
// real name.
const char kThisSection[] = "this section";

std::string Lower(std::string s) {
    // The cast matters: tolower has undefined behaviour for negative values, which a plain char
    // above 127 can be.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A phrase written as words, with <var>, <num> and <conn> for tokens matched by type.
MusicCmdTokensList Phrase(const char* text) {
    MusicCmdTokensList tokens;
    std::istringstream in(text);
    std::string word;
    // The case of a word is kept. Label words arrive in lower case, so an upper-case keyword in
    // the token list can only come from a replacement, and untranslated wording cannot match the
    // command table by accident.
    while (in >> word) {
        if (word == "<var>")
            tokens.push_back(MusicCmdToken::OfType(VARIABLELIST_TOKEN_TYPE));
        else if (word == "<num>")
            tokens.push_back(MusicCmdToken::OfType(NUMBER_TOKEN_TYPE));
        else if (word == "<conn>")
            tokens.push_back(MusicCmdToken::OfType(CONNECTOR_TOKEN_TYPE));
        else
            tokens.push_back(MusicCmdToken::Keyword(word));
    }
    return tokens;
}

struct PhraseRow {
    MusicCmdTokensList phrase, replacement;
};

// The longer forms come first where phrases overlap.
const std::vector<PhraseRow>& PhraseTable() {
    // Built on the first call. TranslateMusicPhrases takes the first row that fits, so order
    // decides the outcome: were "out" tried before "out <var>", the name would be left over,
    // belong to no phrase and make the whole label fail. Rows whose replacement lacks <var> drop
    // the names they matched, as "out <var>" does.
    static const std::vector<PhraseRow> table = [] {
        const char* rows[][2] = {
            {"in <var> <conn> split point in", "SPLIT_POINT_IN"},
            {"only if <var> is next", "FOR <var>"},
            {"only if <var> are next", "FOR <var>"},
            {"only if followed by <var>", "FOR <var>"},
            {"only if preceded by <var>", "FOLLOWING <var>"},
            {"in <var> <conn> split point", "SPLIT_POINT_IN"},
            {"skip <var> <num> times", "SKIP <var> <num> TIMES"},
            {"force selection on <num>", "FORCE SELECTION ON <num>"},
            {"prog fade out <var>", "PROG_FADE_OUT"},
            {"out <var> <conn> cfp", "SPLIT_POINT_OUT"},
            {"split point in", "SPLIT_POINT_IN"},
            {"split point out", "SPLIT_POINT_OUT"},
            {"prog fade out", "PROG_FADE_OUT"},
            {"for <var> only", "FOR <var>"},
            {"split point", "SPLIT_POINT_OUT"},
            {"for <var>", "FOR <var>"},
            {"out <var>", "START_NEXT"},
            {"cfp", "START_NEXT"},
            {"out", "START_NEXT"},
            {"<conn>", "<conn>"},
        };
        std::vector<PhraseRow> t;
        for (auto& row : rows)
            t.push_back({Phrase(row[0]), Phrase(row[1])});
        return t;
    }();
    return table;
}

struct CommandRow {
    MusicCmdTokensList phrase;
    int cmdId;
};

const std::vector<CommandRow>& CommandTable() {
    // A group must fit a row from end to end, so the order of these rows does not matter. The
    // split points have rows with names only: a bare "split point" translates to SPLIT_POINT_OUT
    // but is then refused here as no command.
    static const std::vector<CommandRow> table = {
        {Phrase("FORCE SELECTION ON <num>"), FORCE_MUSIC_CMD},
        {Phrase("SKIP <var> <num> TIMES"), SKIP_MUSIC_CMD},
        {Phrase("SPLIT_POINT_IN FOLLOWING <var>"), SPLIT_POINT_IN_MUSIC_CMD},
        {Phrase("SPLIT_POINT_OUT FOR <var>"), SPLIT_POINT_OUT_MUSIC_CMD},
        {Phrase("PROG_FADE_OUT FOR <var>"), PROG_FADE_OUT_MUSIC_CMD},
        {Phrase("START_NEXT FOR <var>"), START_NEXT_MUSIC_CMD},
        {Phrase("PROG_FADE_OUT"), PROG_FADE_OUT_MUSIC_CMD},
        {Phrase("START_NEXT"), START_NEXT_MUSIC_CMD},
    };
    return table;
}

// Compares by token type, and for keywords by text as well, so <var> fits a name list of whatever
// length. `at` must not exceed the input's size, or the unsigned subtraction would wrap round. An
// empty phrase never fits; a match of no length would keep TranslateMusicPhrases from advancing.
bool MatchesAt(const MusicCmdTokensList& input, size_t at, const MusicCmdTokensList& phrase) {
    if (phrase.empty() || input.size() - at < phrase.size())
        return false;
    for (size_t i = 0; i < phrase.size(); ++i) {
        const MusicCmdToken& token = input[at + i];
        if (token.type != phrase[i].type)
            return false;
        if (token.type == KEYWORD_TOKEN_TYPE && token.ToString() != phrase[i].ToString())
            return false;
    }
    return true;
}

// Looks through the whole list, since merging can put the section's own name among others.
bool NamesThisSection(const MusicCmdToken& token) {
    if (token.type != VARIABLELIST_TOKEN_TYPE)
        return false;
    for (const std::string& name : token.names)
        if (name == kThisSection)
            return true;
    return false;
}

} // namespace

// ToString returns the stored text, so this must be called after each change to `names`, or the
// interpretation would show the old list.
void MusicCmdToken::RebuildString() {
    text = "[";
    for (size_t i = 0; i < names.size(); ++i)
        text += (i ? " AND " : "") + names[i];
    text += "]";
}

bool TranslateMusicPhrases(MusicCmdTokensList& tokens) {
    bool result = true;
    MusicCmdTokensList output;
    size_t at = 0;
    while (at < tokens.size()) {
        const PhraseRow* match = nullptr;
        // Works from left to right without backtracking, and replacements are not scanned again,
        // so a row cannot build on the output of another.
        for (const PhraseRow& row : PhraseTable())
            if (MatchesAt(tokens, at, row.phrase)) {
                match = &row;
                break;
            }
        if (!match) {
            // An unknown token is kept so that it shows in the interpretation, and the scan goes
            // on with the next one. The result stays false even if the rest translates.
            output.push_back(tokens[at++]);
            result = false;
            continue;
        }
        // The search for a name list or number starts at the phrase's first token. Each row with
        // <var> or <num> in its replacement has one in its phrase too, so the token found lies
        // inside the match: "only if sec04 is next" gives FOR [sec04].
        for (MusicCmdToken copy : match->replacement) {
            // A name list or number in the replacement is the first of its type in the input.
            if (copy.type == VARIABLELIST_TOKEN_TYPE || copy.type == NUMBER_TOKEN_TYPE)
                for (size_t i = at; i < tokens.size(); ++i)
                    if (tokens[i].type == copy.type) {
                        copy = tokens[i];
                        break;
                    }
            output.push_back(copy);
        }
        // Advances by the length of the matched phrase, not of its replacement, as `at` counts
        // input tokens.
        at += match->phrase.size();
    }
    tokens = output;
    return result;
}

bool TranslateMusicCommandTokens(const MusicCmdTokensList& tokens, MusicCommandList& commands) {
    commands.RemoveAll();
    // Starting with one group lets a label without connectors form a single command. A connector
    // at either end, or two in a row, leaves an empty group, which fits no row and so refuses the
    // label. "split point out for sec05 and cfp" gives two groups: SPLIT_POINT_OUT FOR [sec05],
    // and START_NEXT.
    std::vector<MusicCmdTokensList> groups(1);
    for (const MusicCmdToken& token : tokens) {
        if (token.type == CONNECTOR_TOKEN_TYPE)
            groups.emplace_back();
        else
            groups.back().push_back(token);
    }
    for (const MusicCmdTokensList& group : groups) {
        const CommandRow* match = nullptr;
        for (size_t i = 0; i < CommandTable().size() && !match; ++i) {
            const CommandRow& row = CommandTable()[i];
            // MatchesAt accepts a phrase followed by further tokens; the size test is what refuses
            // leftovers in a group.
            if (group.size() != row.phrase.size() || !MatchesAt(group, 0, row.phrase))
                continue;
            bool thisSection = false;
            for (const MusicCmdToken& token : group)
                thisSection |= NamesThisSection(token);
            // Only a skip may name the section that carries it.
            if (thisSection && row.cmdId != SKIP_MUSIC_CMD)
                continue;
            match = &row;
        }
        if (!match) {
            // One bad group discards the commands already made from the groups before it.
            commands.RemoveAll();
            return false;
        }
        auto cmd = std::make_unique<MusicCommand>();
        cmd->SetCommandID(match->cmdId);
        for (const MusicCmdToken& token : group) {
            if (token.type == VARIABLELIST_TOKEN_TYPE)
                for (const std::string& name : token.names)
                    cmd->GetSectionNames().push_back(name);
            else if (token.type == NUMBER_TOKEN_TYPE) {
                // A count or interval below 1 would have the playback divide by
                // zero or skip for ever: the label is refused instead.
                if (token.number < 1) {
                    commands.RemoveAll();
                    return false;
                }
                cmd->SetNumber(token.number);
            }
        }
        commands.AddTail(std::move(cmd));
    }
    // The song data expects at most two commands a marker; more are kept as
    // they are but the label is reported as not understood.
    if (commands.GetCount() > 2)
        return false;
    // Lets a plain first point share the names given to the second. In "cfp and prog fade out for
    // sec05" the first group is a bare START_NEXT and the second names sec05, so both end up with
    // sec05. It works in this direction only: names on the first command are not passed to the
    // second.
    if (commands.GetCount() == 2) {
        MusicCommand* p = commands.GetAt(0);
        MusicCommand* q = commands.GetAt(1);
        auto pointKind = [](const MusicCommand* c) {
            return c->GetCommandID() == START_NEXT_MUSIC_CMD || c->GetCommandID() == PROG_FADE_OUT_MUSIC_CMD;
        };
        if (pointKind(p) && pointKind(q) && p->IsDefault() && !q->IsDefault())
            for (const std::string& name : q->GetSectionNames())
                p->GetSectionNames().push_back(name);
    }
    return true;
}

// Lower-cased because Interpret hands MakeToken lower-case words; a prefix in mixed case would
// match none of them. SetSectionName does the same for its comparison.
void MarkerLabelInterpreter::SetVarPrefix(const std::string& prefix) {
    ASSERT("" != prefix);
    varPrefix_ = Lower(prefix);
}

void MarkerLabelInterpreter::SetSectionName(const std::string& sectionName) {
    ASSERT("" != sectionName);
    sectionName_ = Lower(sectionName);
}

// Expects a lower-case word. Tests run in the order number, section name, connector, and what
// remains is a keyword. Beginning with the prefix is enough to make a word a name; whether such a
// section exists is not checked.
MusicCmdToken MarkerLabelInterpreter::MakeToken(const std::string& word) const {
    bool digits = !word.empty();
    for (char c : word)
        digits &= std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (digits) {
        MusicCmdToken token = MusicCmdToken::OfType(NUMBER_TOKEN_TYPE);
        token.text = word;
        // Held at INT_MAX after each digit, so the 64-bit product cannot overflow however long the
        // number is: "99999999999" gives 2147483647.
        long long value = 0;
        for (char c : word)
            value = std::min<long long>(INT_MAX, value * 10 + (c - '0'));
        token.number = int(value);
        return token;
    }
    // Without the test for an empty prefix the comparison would succeed for every word, and all
    // but numbers would become names.
    if (!varPrefix_.empty() && word.compare(0, varPrefix_.size(), varPrefix_) == 0) {
        MusicCmdToken token = MusicCmdToken::OfType(VARIABLELIST_TOKEN_TYPE);
        token.names.push_back(word == sectionName_ ? kThisSection : word);
        token.RebuildString();
        return token;
    }
    if (word == "and" || word == "or")
        return MusicCmdToken::OfType(CONNECTOR_TOKEN_TYPE);
    return MusicCmdToken::Keyword(word);
}

// Joins "sec04 and sec05 or sec06" into the single list [sec04 AND sec05 AND sec06], so that
// phrases need just one <var> and the connectors left over separate commands. "and" and "or" count
// the same here. After a merge `i` stays where it is, which lets the grown list take in the next
// name.
void MarkerLabelInterpreter::MergeVariableLists(MusicCmdTokensList& tokens) {
    size_t i = 1;
    while (i + 1 < tokens.size()) {
        MusicCmdToken& before = tokens[i - 1];
        const MusicCmdToken& token = tokens[i];
        const MusicCmdToken& after = tokens[i + 1];
        if (before.type == VARIABLELIST_TOKEN_TYPE && token.type == CONNECTOR_TOKEN_TYPE &&
            after.type == VARIABLELIST_TOKEN_TYPE) {
            // The names must be copied before the erase, because `token` and `after` refer to the
            // elements being removed. `before` lies in front of them and stays valid.
            before.names.insert(before.names.end(), after.names.begin(), after.names.end());
            before.RebuildString();
            tokens.erase(tokens.begin() + long(i), tokens.begin() + long(i) + 2);
        } else if (before.type == VARIABLELIST_TOKEN_TYPE && token.type == VARIABLELIST_TOKEN_TYPE) {
            before.names.insert(before.names.end(), token.names.begin(), token.names.end());
            before.RebuildString();
            tokens.erase(tokens.begin() + long(i));
        } else {
            ++i;
        }
    }
}

bool MarkerLabelInterpreter::Interpret(const std::string& label, MusicCommandList& commands,
                                       std::string& interpretation) const {
    commands.RemoveAll();
    interpretation.clear();
    if (label.empty() || label[0] != '#')
        return false;
    std::vector<std::string> words;
    // The "#" is cut off first so that it does not become part of the first word.
    Tokenizer().Tokenize(label.substr(1), words);
    MusicCmdTokensList tokens;
    for (const std::string& word : words)
        tokens.push_back(MakeToken(Lower(word)));
    MergeVariableLists(tokens);
    // A label with nothing after the "#" is reported as not understood.
    bool ok = !tokens.empty() && TranslateMusicPhrases(tokens);
    if (ok)
        ok = TranslateMusicCommandTokens(tokens, commands);
    // Built from the tokens as far as they were translated, also on failure, so the text shows
    // which words were not understood: "#skip sec03 twice" in another section gives "* skip
    // [sec03] twice".
    for (size_t i = 0; i < tokens.size(); ++i)
        interpretation += (i ? " " : "") + tokens[i].ToString();
    if (!ok)
        interpretation = "* " + interpretation;
    return ok;
}

void MarkerLabelInterpreter::InterpretMarker(MarkerData& marker, const std::string& sectionName) {
    // Cleared before the label is looked at, so interpreting a marker again does not add to old
    // commands, and a label without "#" ends with none.
    marker.commandList_.RemoveAll();
    marker.interpretation_.clear();
    if (marker.label_.empty() || marker.label_[0] != '#')
        return;
    // Section names end in two digits after the song's prefix; a section
    // named otherwise cannot tell names from words.
    if (!SectionNameInterpreter::IsValid(sectionName)) {
        marker.interpreted_ = false;
        marker.interpretation_ = "* " + marker.label_;
        return;
    }
    MarkerLabelInterpreter interpreter;
    interpreter.SetVarPrefix(SectionNameInterpreter::GetPrefix(sectionName));
    interpreter.SetSectionName(sectionName);
    marker.interpreted_ = interpreter.Interpret(marker.label_, marker.commandList_, marker.interpretation_);
    // The interpreter sees just the label text, so the marker's position is stamped on afterwards.
    // This includes commands kept from a label that was reported as not understood for having more
    // than two.
    for (const auto& cmd : marker.commandList_.Commands())
        cmd->SetSamplePos(marker.samplePos_);
}

void MarkerData::Interpret(const std::string& sectionName) {
    MarkerLabelInterpreter::InterpretMarker(*this, sectionName);
}

// The collecting step comes last because interpreting a marker clears and refills its command
// list.
void SectionData::Interpret() {
    for (const auto& [id, marker] : Markers())
        marker->Interpret(GetName());
    CollectMarkerCommands();
}
