#pragma once

// Slash commands typed into the chat composer: the tokeniser of a command
// line, the completions for the word being typed, and applying one.
//
// Positions count characters (code points), the unit of the composer's caret
// offsets, so no completion ever splits a character.

#include "vondi_common/models/chat/agent_slash_command_entry.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vondi {

struct SlashToken {
    // Quotes removed, escapes resolved.
    std::string text;
    // Its first character, an opening quote or escaping backslash included.
    int start = 0;
    // The separator that ended it, or the input's length.
    int end = 0;
    bool operator==(const SlashToken&) const = default;
};

struct SlashInputTokens {
    // The first token in lower case; "" without tokens.
    std::string command;
    std::vector<SlashToken> tokens;
    // The line ends in a separator outside quotes, with no word pending.
    bool endsWithSeparator = false;
};

struct SlashAutocompleteMatch {
    std::string label;
    std::string insertText;
    std::string detail;
    int replaceStart = 0;
    int replaceEnd = 0;
    bool appendSpace = true;
    bool operator==(const SlashAutocompleteMatch&) const = default;
};

// Shell-like words after the first "/": quotes group, a backslash escapes
// inside quotes only. A text not starting with "/" (after blanks) has none.
SlashInputTokens parseSlashInputTokens(std::string_view text);

// The completions for the word at the end of the line, sorted by insertText.
std::vector<SlashAutocompleteMatch> computeSlashMatches(const std::vector<AgentSlashCommandEntry>& catalogue,
                                                        std::string_view text);

// The new caret offset and text; the match's range is clamped into the text.
std::pair<int, std::string> applySlashCompletion(std::string_view text, const SlashAutocompleteMatch& match);

}  // namespace vondi
