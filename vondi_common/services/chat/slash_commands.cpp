/*
 * Completes slash commands as they are typed. The input is split into tokens with their character
 * ranges; the number of tokens, and whether a separator follows the last, decides if commands,
 * subcommands or options are offered. Each match carries the range it replaces, and
 * applySlashCompletion puts the chosen one into the text. Ranges index the decoded characters of
 * the whole text, leading white space and slash included, so a match belongs to the text it was
 * computed from.
 */
#include "vondi_common/services/chat/slash_commands.h"

#include "vondi_common/services/chat/text_units.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <algorithm>
#include <optional>

namespace vondi {

namespace {

using chat_text::decodeUtf8;
using chat_text::encodeUtf8;

// White space before the slash is allowed, so the slash need not be at index 0.
bool startsWithSlash(std::string_view text) { return trimWhitespace(text).starts_with('/'); }

// Maps character by character, so the number of characters stays the same.
std::string lowerCase(std::string_view text) {
    std::u32string chars = decodeUtf8(text);
    for (char32_t& c : chars) c = static_cast<char32_t>(g_unichar_tolower(static_cast<gunichar>(c)));
    return encodeUtf8(chars);
}

// The caller passes a name already in lower case. The first visible command wins in catalogue
// order, so an alias of an earlier command beats the name of a later one. The pointer leads into
// the catalogue and holds only while that is unchanged.
const AgentSlashCommandEntry* lookupCommand(const std::vector<AgentSlashCommandEntry>& catalogue,
                                           const std::string& lowerName) {
    for (const auto& command : catalogue) {
        if (command.hidden) continue;
        if (lowerCase(command.name) == lowerName) return &command;
        for (const auto& alias : command.aliases) {
            if (lowerCase(alias) == lowerName) return &command;
        }
    }
    return nullptr;
}

// Compares with case kept, unlike lookupCommand. An empty prefix matches every entry.
template <typename Named>
bool matchesPrefix(const Named& named, std::string_view prefix) {
    if (std::string_view(named.name).starts_with(prefix)) return true;
    return std::any_of(named.aliases.begin(), named.aliases.end(),
                       [&](const std::string& alias) { return std::string_view(alias).starts_with(prefix); });
}

// The stable sort keeps entries with equal insert text in catalogue order.
void sortByInsertText(std::vector<SlashAutocompleteMatch>& matches) {
    std::stable_sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) {
        return chat_text::utf16Less(decodeUtf8(a.insertText), decodeUtf8(b.insertText));
    });
}

std::vector<SlashAutocompleteMatch> commandMatches(const std::vector<AgentSlashCommandEntry>& catalogue,
                                                   std::string_view prefix, int start, int end) {
    std::vector<SlashAutocompleteMatch> out;
    for (const auto& command : catalogue) {
        if (command.hidden || !matchesPrefix(command, prefix)) continue;
        std::string label = "/" + command.name;
        if (!command.argumentHint.empty()) label += " " + command.argumentHint;
        // The command's name is inserted even when an alias matched.
        out.push_back({std::move(label), command.name, command.description, start, end, true});
    }
    sortByInsertText(out);
    return out;
}

std::vector<SlashAutocompleteMatch> subcommandMatches(const AgentSlashCommandEntry& command, std::string_view prefix,
                                                      int start, int end) {
    std::vector<SlashAutocompleteMatch> out;
    for (const auto& sub : command.subcommands) {
        if (matchesPrefix(sub, prefix)) out.push_back({sub.name, sub.name, sub.description, start, end, true});
    }
    sortByInsertText(out);
    return out;
}

// The typed token keeps its dashes, so option names and aliases match only if they are stored with
// theirs.
std::vector<SlashAutocompleteMatch> optionMatches(const AgentSlashCommandEntry& command, std::string_view prefix,
                                                  int start, int end) {
    std::vector<SlashAutocompleteMatch> out;
    for (const auto& option : command.options) {
        if (!matchesPrefix(option, prefix)) continue;
        std::string label = option.name;
        if (!option.valueHint.empty()) label += " " + option.valueHint;
        std::string detail = option.description;
        if (option.takesValue) detail += " (takes value)";
        // An option that takes a value gets no blank after it, which leaves the caret right behind
        // its name.
        out.push_back({std::move(label), option.name, std::move(detail), start, end, !option.takesValue});
    }
    sortByInsertText(out);
    return out;
}

}  // namespace

// For /run "a b" the tokens are run at 1 to 4 and a b at 5 to 10: the range covers the quotes,
// while the text drops them. Ends are exclusive. Text that doesn't begin with a slash gives no
// tokens.
SlashInputTokens parseSlashInputTokens(std::string_view text) {
    SlashInputTokens result;
    if (!startsWithSlash(text)) return result;
    const std::u32string chars = decodeUtf8(text);
    const int length = static_cast<int>(chars.size());
    // Always found, since startsWithSlash has held and only white space can come before it.
    const int slash = static_cast<int>(chars.find(U'/'));

    std::u32string word;
    std::optional<int> tokenStart;
    std::optional<char32_t> quote;
    bool escaped = false;
    bool separated = false;
    auto emit = [&](int end) {
        result.tokens.push_back({encodeUtf8(word), tokenStart.value_or(end), end});
        word.clear();
        tokenStart.reset();
    };
    for (int i = slash + 1; i < length; ++i) {
        const char32_t c = chars[static_cast<std::size_t>(i)];
        if (escaped) {
            word.push_back(c);
            escaped = false;
        } else if (quote && c == U'\\') {
            escaped = true;
            // Kept apart from word because a token may begin with a quote, before it has any
            // character of its own.
            if (!tokenStart) tokenStart = i;
        } else if (quote && c == *quote) {
            quote.reset();
        } else if (quote) {
            word.push_back(c);
        } else if (c == U'"' || c == U'\'') {
            quote = c;
            if (!tokenStart) tokenStart = i;
        } else if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r') {
            if (!word.empty()) emit(i);
            separated = true;
            // Skips the reset at the end of the loop, so separated stays true only when the last
            // character was an unquoted blank.
            continue;
        } else {
            word.push_back(c);
            if (!tokenStart) tokenStart = i;
        }
        separated = false;
    }
    // Text that ends right after an escaping backslash keeps that backslash as a plain character.
    if (escaped) word.push_back(U'\\');
    const bool pending = !word.empty();
    // The last word ends with the text, even when its quote is still open.
    if (pending) emit(length);
    // True for "/run " and false for "/run", whose word may still grow. An open quote makes it
    // false as well, since the blank before it no longer comes last.
    result.endsWithSeparator = separated && !quote && !pending && !tokenStart;
    // Only command is lowered; the token keeps the case that was typed.
    if (!result.tokens.empty()) result.command = lowerCase(result.tokens.front().text);
    return result;
}

// "/" lists every visible command, "/ru" those that begin with ru, "/run " the subcommands of run,
// "/run x" its subcommands that begin with x, "/run -x" its options that do so with -x, and "/run
// x " all its options.
std::vector<SlashAutocompleteMatch> computeSlashMatches(const std::vector<AgentSlashCommandEntry>& catalogue,
                                                        std::string_view text) {
    if (!startsWithSlash(text)) return {};
    const SlashInputTokens parsed = parseSlashInputTokens(text);
    const auto& tokens = parsed.tokens;
    if (tokens.empty()) {
        const std::u32string chars = decodeUtf8(text);
        const int afterSlash = static_cast<int>(chars.find(U'/')) + 1;
        // The empty range makes the completion go in right behind the slash and replace nothing.
        return commandMatches(catalogue, "", afterSlash, afterSlash);
    }
    if (tokens.size() == 1 && !parsed.endsWithSeparator) {
        const int length = static_cast<int>(decodeUtf8(text).size());
        const int start = std::clamp(tokens[0].start, 0, length);
        return commandMatches(catalogue, tokens[0].text, start, std::clamp(tokens[0].end, start, length));
    }
    // Arguments are completed only for a command that is found by its full name or alias.
    const AgentSlashCommandEntry* command = lookupCommand(catalogue, lowerCase(tokens[0].text));
    if (!command) return {};
    if (tokens.size() == 2 && !parsed.endsWithSeparator) {
        const SlashToken& second = tokens[1];
        if (second.text.starts_with('-')) return optionMatches(*command, second.text, second.start, second.end);
        return subcommandMatches(*command, second.text, second.start, second.end);
    }
    if (parsed.endsWithSeparator) {
        // Nothing of the next token is typed yet, so the match is inserted at the end of the text.
        const int end = static_cast<int>(decodeUtf8(text).size());
        if (tokens.size() == 1) return subcommandMatches(*command, "", end, end);
        return optionMatches(*command, "", end, end);
    }
    // Three or more tokens without a blank at the end offer nothing.
    return {};
}

// Returns the new caret position, in characters, and the new text. "/he" with the match help at 1
// to 3 and a blank appended gives "/help " and caret 6.
std::pair<int, std::string> applySlashCompletion(std::string_view text, const SlashAutocompleteMatch& match) {
    const std::u32string chars = decodeUtf8(text);
    const int length = static_cast<int>(chars.size());
    const int start = std::clamp(match.replaceStart, 0, length);
    // Clamping from start keeps the range from running backwards, and the clamps together keep
    // both substr calls within the text even if it is now shorter than when the match was made.
    const int end = std::clamp(match.replaceEnd, start, length);
    std::u32string inserted = decodeUtf8(match.insertText);
    if (match.appendSpace) inserted.push_back(U' ');
    std::u32string next = chars.substr(0, static_cast<std::size_t>(start));
    next += inserted;
    next += chars.substr(static_cast<std::size_t>(end));
    return {start + static_cast<int>(inserted.size()), encodeUtf8(next)};
}

}  // namespace vondi
