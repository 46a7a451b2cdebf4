#include "vondi_common/utils/prose.h"

#include "vondi_common/utils/decimal_text.h"
#include "vondi_common/utils/es_space.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <stdexcept>
#include <vector>

namespace vondi {

namespace {

GRegex* compile(const char* pattern) {
    GError* error = nullptr;
    GRegex* regex = g_regex_new(pattern, G_REGEX_OPTIMIZE, static_cast<GRegexMatchFlags>(0), &error);
    if (!regex) {
        const std::string message = error ? error->message : "unknown";
        g_clear_error(&error);
        throw std::logic_error("prose pattern does not compile: " + message);
    }
    return regex;
}

// Multiplication or division by (1 - 0), with the spaces around it.
GRegex* identityFactor() {
    static GRegex* regex = compile(VONDI_ES_SPACE "*[*\\x{D7}xX/\\x{F7}]" VONDI_ES_SPACE "*\\(" VONDI_ES_SPACE
                                   "*1" VONDI_ES_SPACE "*-" VONDI_ES_SPACE "*0(?:\\.0+)?" VONDI_ES_SPACE "*\\)");
    return regex;
}

GRegex* internalReference() {
    static GRegex* regex = compile("\\{(0x[0-9a-fA-F]+)\\}|\\[?(0x[0-9a-fA-F]{4,})\\]?");
    return regex;
}

GRegex* overPreciseDecimal() {
    static GRegex* regex = compile("[0-9]+\\.[0-9]{5,}");
    return regex;
}

GRegex* asciiTimes() {
    static GRegex* regex = compile("[ \\t]*\\*+[ \\t]*");
    return regex;
}

GRegex* repeatedSpace() {
    static GRegex* regex = compile("[ \\t]{2,}");
    return regex;
}

GRegex* spaceBeforePunctuation() {
    static GRegex* regex = compile(VONDI_ES_SPACE "+([,.;:)])");
    return regex;
}

struct Match {
    std::size_t start = 0;
    std::size_t end = 0;
    // Byte ranges of groups 1 and 2; npos start when the group took no part.
    std::size_t groupStart[3] = {std::string::npos, std::string::npos, std::string::npos};
    std::size_t groupEnd[3] = {0, 0, 0};

    bool hasGroup(int n) const { return groupStart[n] != std::string::npos; }
    std::string_view group(std::string_view text, int n) const {
        return text.substr(groupStart[n], groupEnd[n] - groupStart[n]);
    }
};

// Every match from left to right (the patterns here never match empty text).
std::vector<Match> matchesOf(GRegex* regex, std::string_view text) {
    std::vector<Match> out;
    GMatchInfo* info = nullptr;
    g_regex_match_full(regex, text.data(), static_cast<gssize>(text.size()), 0, static_cast<GRegexMatchFlags>(0),
                       &info, nullptr);
    while (info && g_match_info_matches(info)) {
        Match match;
        gint start = -1;
        gint end = -1;
        g_match_info_fetch_pos(info, 0, &start, &end);
        match.start = static_cast<std::size_t>(start);
        match.end = static_cast<std::size_t>(end);
        const int groups = g_match_info_get_match_count(info);
        for (int n = 1; n < 3 && n < groups; ++n) {
            if (g_match_info_fetch_pos(info, n, &start, &end) && start >= 0) {
                match.groupStart[n] = static_cast<std::size_t>(start);
                match.groupEnd[n] = static_cast<std::size_t>(end);
            }
        }
        out.push_back(match);
        if (!g_match_info_next(info, nullptr)) break;
    }
    g_match_info_free(info);
    return out;
}

// Each match replaced by what replace gives for it.
template <typename F>
std::string replaceAll(GRegex* regex, std::string_view text, F&& replace) {
    std::string out;
    std::size_t last = 0;
    for (const Match& match : matchesOf(regex, text)) {
        out.append(text.substr(last, match.start - last));
        out += replace(match);
        last = match.end;
    }
    out.append(text.substr(last));
    return out;
}

// Three significant digits below 1, two decimals otherwise; no trailing zeros.
std::string roundFigure(std::string_view figure) {
    const auto number = DecimalText::parse(figure);
    if (!number) return std::string(figure);
    int decimals = 2;
    if (!number->negative && !number->isZero() && *number->leadingPower() < 0) {
        decimals = static_cast<int>(2 - *number->leadingPower());
    }
    return number->rounded(decimals).plain();
}

// A lone "*" between two pieces of a line is a multiplication.
std::string multiplicationSigns(std::string_view text) {
    return replaceAll(asciiTimes(), text, [&](const Match& match) -> std::string {
        const std::string_view matched = text.substr(match.start, match.end - match.start);
        const auto first = matched.find_first_not_of(" \t");
        const auto last = matched.find_last_not_of(" \t");
        const bool single = first != std::string_view::npos && last == first;
        const bool inside = match.start > 0 && match.end < text.size() && text[match.start - 1] != '\n' &&
                            text[match.end] != '\n';
        return single && inside ? " \xC3\x97 " : std::string(matched);
    });
}

std::string tidyLine(std::string_view line) {
    const std::string single = replaceAll(repeatedSpace(), line, [](const Match&) { return std::string(" "); });
    const std::string closed = replaceAll(spaceBeforePunctuation(), single, [&](const Match& match) {
        return std::string(match.group(single, 1));
    });
    return std::string(trimWhitespace(closed));
}

std::string validUtf8(std::string_view text) {
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

bool closesUp(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == ',' || c == '.' || c == ';' || c == ':' || c == ')';
}

// Takes the white space off the end of what the pieces write, emptying
// plain runs away; whether anything is left written.
bool dropTrailingWhitespace(std::vector<InternalIdPiece>& pieces) {
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        it->text.resize(trimTrailingWhitespace(it->text).size());
        if (!it->text.empty()) break;
    }
    std::erase_if(pieces, [](const InternalIdPiece& piece) { return !piece.isId() && piece.text.empty(); });
    for (const InternalIdPiece& piece : pieces) {
        if (!piece.text.empty()) return true;
    }
    return false;
}

}  // namespace

std::vector<InternalIdPiece> internalIdPieces(std::string_view input, const IdLabelResolver& resolver) {
    const std::string text = validUtf8(input);
    std::vector<InternalIdPiece> pieces;
    const auto plain = [&](std::string_view run) {
        if (!run.empty()) pieces.push_back({std::string(run), {}, false});
    };
    std::size_t last = 0;
    for (const Match& match : matchesOf(internalReference(), text)) {
        const bool braced = match.hasGroup(1);
        // "10x1234" is a dimension, not an id.
        if (!braced && match.start > 0 && text[match.start - 1] >= '0' && text[match.start - 1] <= '9') continue;
        InternalIdPiece piece{{}, std::string(match.group(text, braced ? 1 : 2)), false};
        std::optional<std::string> label = resolver ? resolver(piece.id) : std::nullopt;
        piece.answered = label.has_value();
        if (braced && !label) label = "measurement";
        const std::string_view before = std::string_view(text).substr(last, match.start - last);
        plain(before);
        if (label) {
            piece.text = std::move(*label);
        } else {
            // What is written so far loses its trailing white space, across
            // earlier pieces too: the id before this one may have left only a space.
            const bool written = dropTrailingWhitespace(pieces);
            if (written && match.end < text.size() && !closesUp(text[match.end])) piece.text = " ";
        }
        pieces.push_back(std::move(piece));
        last = match.end;
    }
    plain(std::string_view(text).substr(last));
    return pieces;
}

std::string rewriteInternalIds(std::string_view input, const IdLabelResolver& resolver) {
    std::string out;
    for (const InternalIdPiece& piece : internalIdPieces(input, resolver)) out += piece.text;
    return out;
}

std::string tidyProse(std::string_view input, const TidyProseOptions& options) {
    if (trimWhitespace(input).empty()) return std::string(input);
    std::string text = validUtf8(input);
    text = replaceAll(identityFactor(), text, [](const Match&) { return std::string(); });
    if (!options.keepInternalIds) {
        text = rewriteInternalIds(text, [&](const std::string& id) -> std::optional<std::string> {
            if (!options.measurementLabel) return std::nullopt;
            const auto label = options.measurementLabel(id);
            if (!label) return std::nullopt;
            const std::string_view trimmed = trimWhitespace(*label);
            if (trimmed.empty()) return std::nullopt;
            return std::string(trimmed);
        });
    }
    text = replaceAll(overPreciseDecimal(), text, [&](const Match& match) {
        return roundFigure(std::string_view(text).substr(match.start, match.end - match.start));
    });
    text = multiplicationSigns(text);
    std::string out;
    std::size_t start = 0;
    while (true) {
        const auto newline = text.find('\n', start);
        out += tidyLine(std::string_view(text).substr(start, newline == std::string::npos ? std::string::npos
                                                                                         : newline - start));
        if (newline == std::string::npos) break;
        out += '\n';
        start = newline + 1;
    }
    return out;
}

}  // namespace vondi
