// The composer's slash-command helpers on an arbitrary line and an arbitrary
// catalogue. Input: the typed line, then NUL-separated catalogue pieces whose
// first byte says what the rest is (a command, an alias, a subcommand or an
// option of the last command). The helpers never fail; tokens and matches
// stay inside the line in order; every completion names something of the
// catalogue, comes sorted, and applying it rewrites only its range.

#include "fuzz/fuzz_require.h"
#include "vondi_common/models/chat/agent_slash_command_entry.h"
#include "vondi_common/services/chat/slash_commands.h"
#include "vondi_common/services/chat/text_units.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using fuzzing::require;
using namespace vondi;

namespace {

// Counts catalogue pieces only. The loop in splitOnNul runs while the size is at most 24, so it
// yields up to 25 pieces, the first being the typed line; input beyond that is dropped.
constexpr std::size_t kMaxPieces = 24;

// Bytes the decoder cannot keep as they are come back different, so equality after the round trip
// means valid text.
bool validUtf8(const std::string& text) { return chat_text::encodeUtf8(chat_text::decodeUtf8(text)) == text; }

// The pieces are views into the input, which must outlive them. There is always at least one, even
// for empty input, and the entry point relies on that when it takes the front. A trailing NUL adds
// an empty last piece.
std::vector<std::string_view> splitOnNul(std::string_view input) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (pieces.size() <= kMaxPieces) {
        const std::size_t nul = input.find('\0', start);
        pieces.push_back(input.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start));
        if (nul == std::string_view::npos) break;
        start = nul + 1;
    }
    return pieces;
}

// The first byte modulo 4 picks the kind: 0 a command, 1 an alias, 2 a subcommand, 3 an option.
// Bit 0x10 means hidden for a command and takes a value for a token; bit 0x20 adds a hint or a
// token alias. Byte 0x32 is 50, so it gives a subcommand that takes a value and has an alias. The
// first non-empty piece becomes a command whatever its byte, as there is none yet to attach to.
std::vector<AgentSlashCommandEntry> catalogueOf(const std::vector<std::string_view>& pieces) {
    std::vector<AgentSlashCommandEntry> catalogue;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (pieces[i].empty()) continue;
        // Without the unsigned cast, a byte such as 0x81 could be -127, whose remainder is -3, and
        // would land in the default case instead of being an alias.
        const auto kind = static_cast<unsigned char>(pieces[i][0]);
        std::string name(pieces[i].substr(1));
        if (kind % 4 == 0 || catalogue.empty()) {
            AgentSlashCommandEntry command;
            command.name = std::move(name);
            command.hidden = (kind & 0x10) != 0;
            if (kind & 0x20) command.argumentHint = "<arg>";
            catalogue.push_back(std::move(command));
            continue;
        }
        auto& command = catalogue.back();
        AgentSlashToken token;
        // Copied, not moved, because the token alias and the command alias below still need the
        // name.
        token.name = name;
        token.takesValue = (kind & 0x10) != 0;
        if (kind & 0x20) token.aliases.push_back(name + "x");
        switch (kind % 4) {
            case 1: command.aliases.push_back(std::move(name)); break;
            case 2: command.subcommands.push_back(std::move(token)); break;
            default: command.options.push_back(std::move(token)); break;
        }
    }
    return catalogue;
}

// Aliases do not count: a completion has to insert a main name. A hidden command's own name is
// refused, yet its subcommands and options are accepted, and no check is made that they belong to
// the command being typed.
bool namesSomething(const std::vector<AgentSlashCommandEntry>& catalogue, const std::string& insert) {
    auto named = [&](const auto& list) {
        return std::any_of(list.begin(), list.end(), [&](const auto& item) { return item.name == insert; });
    };
    return std::any_of(catalogue.begin(), catalogue.end(), [&](const AgentSlashCommandEntry& command) {
        return (!command.hidden && command.name == insert) || named(command.subcommands) || named(command.options);
    });
}

void checkTokens(const std::string& text, int length) {
    const SlashInputTokens parsed = parseSlashInputTokens(text);
    int previousEnd = 0;
    for (const auto& token : parsed.tokens) {
        // Offsets count code points, as length does. Tokens may touch and may be empty, but not
        // overlap.
        require(token.start >= previousEnd && token.start <= token.end && token.end <= length,
                "token outside the line or out of order", text);
        require(validUtf8(token.text), "token holds invalid UTF-8", text);
        previousEnd = token.end;
    }
    require(parsed.tokens.empty() == parsed.command.empty() || parsed.tokens.front().text.empty(),
            "command without a first token", text);
    // Checked in one direction only: the flag requires a final blank, while a final blank without
    // the flag passes. An empty line with the flag set fails through the U'\0' fallback.
    if (parsed.endsWithSeparator) {
        const std::u32string chars = chat_text::decodeUtf8(text);
        const char32_t last = chars.empty() ? U'\0' : chars.back();
        require(last == U' ' || last == U'\t' || last == U'\n' || last == U'\r', "separator that is not a blank",
                text);
    }
}

void checkMatches(const std::vector<AgentSlashCommandEntry>& catalogue, const std::string& text, int length) {
    const std::u32string chars = chat_text::decodeUtf8(text);
    const auto matches = computeSlashMatches(catalogue, text);
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const auto& match = matches[i];
        require(match.replaceStart >= 0 && match.replaceStart <= match.replaceEnd && match.replaceEnd <= length,
                "match outside the line", text);
        require(namesSomething(catalogue, match.insertText), "match names nothing of the catalogue", text);
        if (i > 0) {
            // Equal neighbours are allowed. The order is by UTF-16 units, which differs from code
            // point order: U+1F600 starts with the unit 0xD83D and so sorts before U+FF5E.
            require(!chat_text::utf16Less(chat_text::decodeUtf8(match.insertText),
                                          chat_text::decodeUtf8(matches[i - 1].insertText)),
                    "matches out of order", text);
        }
        const auto [caret, next] = applySlashCompletion(text, match);
        require(validUtf8(next), "completion wrote invalid UTF-8", text);
        // Builds the expected line independently. For "/mo x" with range 1 to 3, insert "model"
        // and a space, the head becomes "/model ", the caret is 7, and the tail " x" follows. The
        // caret has to be taken before the tail is added.
        std::u32string expected = chars.substr(0, static_cast<std::size_t>(match.replaceStart));
        expected += chat_text::decodeUtf8(match.insertText);
        if (match.appendSpace) expected += U' ';
        const int expectedCaret = static_cast<int>(expected.size());
        expected += chars.substr(static_cast<std::size_t>(match.replaceEnd));
        require(chat_text::decodeUtf8(next) == expected, "completion rewrote outside its range", text);
        require(caret == expectedCaret, "caret not after the inserted word", text);
    }
}

// A match from elsewhere (stale, or for another line) is clamped, never trusted.
void checkForeignMatch(const std::string& text, int length, const std::vector<std::string_view>& pieces) {
    if (pieces.size() < 2 || pieces[1].size() < 2) return;
    SlashAutocompleteMatch match;
    // The signed bytes give offsets that may be negative, beyond the line or reversed: bytes 5 and
    // 1 make a start of 15 and an end of 5.
    match.replaceStart = static_cast<signed char>(pieces[1][0]) * 3;
    match.replaceEnd = static_cast<signed char>(pieces[1][1]) * 5;
    match.insertText = std::string(pieces[1].substr(2));
    match.appendSpace = (pieces[1][0] & 1) != 0;
    const auto [caret, next] = applySlashCompletion(text, match);
    const int nextLength = static_cast<int>(chat_text::decodeUtf8(next).size());
    require(caret >= 0 && caret <= nextLength, "caret outside the new line", text);
    // Start is clamped first because it is the lower bound for the end. On a line of 10, a start
    // of 15 and an end of 5 both become 10, so nothing may be removed.
    const int start = std::clamp(match.replaceStart, 0, length);
    const int end = std::clamp(match.replaceEnd, start, length);
    require(nextLength >= length - (end - start), "completion removed more than its range", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto pieces = splitOnNul(input);
    const std::string text(pieces.front());
    // Measured in code points, the unit of all token, match and caret offsets checked below; an
    // accented letter stored in two bytes counts once.
    const int length = static_cast<int>(chat_text::decodeUtf8(text).size());
    const auto catalogue = catalogueOf(pieces);
    checkTokens(text, length);
    checkMatches(catalogue, text, length);
    checkForeignMatch(text, length, pieces);
    return 0;
}
