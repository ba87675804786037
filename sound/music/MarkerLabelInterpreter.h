#pragma once
// Marker labels that begin with "#" carry music commands in a small
// English-like phrase language ("#split point out for sec05", "#skip sec03 2
// times"). The label is cut into lower-case words, the words become tokens,
// known phrases are rewritten into command keywords and the keyword groups
// become commands. Words that begin with the song's section-name prefix name
// sections; the section's own name stands for "this section".
#include <string>
#include <vector>

#include "sound/music/SongData.h"

enum MusicCmdTokenType : int {
    INVALID_TOKEN_TYPE = -1,
    KEYWORD_TOKEN_TYPE = 0,
    VARIABLELIST_TOKEN_TYPE = 1,
    NUMBER_TOKEN_TYPE = 2,
    CONNECTOR_TOKEN_TYPE = 3,
    NUMBER_OF_TOKEN_TYPES = 4,
};

struct MusicCmdToken {
    int type = INVALID_TOKEN_TYPE;
    std::string text;               // keyword or number text; "[a AND b]" for a name list
    int number = 0;                 // a number token's value
    std::vector<std::string> names; // a name list's names, repeats possible

    static MusicCmdToken Keyword(const std::string& word) { return {KEYWORD_TOKEN_TYPE, word, 0, {}}; }
    static MusicCmdToken OfType(int type) { return {type, "", 0, {}}; }
    std::string ToString() const { return type == CONNECTOR_TOKEN_TYPE ? "AND" : text; }
    void RebuildString();
};

using MusicCmdTokensList = std::vector<MusicCmdToken>;

// Rewrites known phrases of tokens into command keywords; false when a token
// belongs to no phrase (it is passed on untranslated).
bool TranslateMusicPhrases(MusicCmdTokensList& tokens);
// Turns keyword groups (cut at connectors) into at most two commands; false,
// with no commands, when a group is no command phrase.
bool TranslateMusicCommandTokens(const MusicCmdTokensList& tokens, MusicCommandList& commands);

class MarkerLabelInterpreter {
public:
    void SetVarPrefix(const std::string& prefix);
    void SetSectionName(const std::string& sectionName);
    // True when the label is a command label and all of it was understood.
    // `interpretation` gets the translated tokens, preceded by "* " on failure.
    bool Interpret(const std::string& label, MusicCommandList& commands, std::string& interpretation) const;

    // Interprets a marker's label for the named section into its command list.
    static void InterpretMarker(MarkerData& marker, const std::string& sectionName);

private:
    MusicCmdToken MakeToken(const std::string& word) const;
    static void MergeVariableLists(MusicCmdTokensList& tokens);

    std::string varPrefix_;
    std::string sectionName_;
};
