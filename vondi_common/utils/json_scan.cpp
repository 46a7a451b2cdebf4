/*
 * Walks the members of a root JSON object by character offset and gives back the bounds of one
 * list, building no values on the way. findRootListMember drives the walk with the skip helpers,
 * which take an offset and return the one just past what they read. No state outlives a call, and
 * npos from a helper ends the scan without a result.
 */
#include "vondi_common/utils/json_scan.h"

namespace vondi {

namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipJsonSpace(std::string_view text, std::size_t i) {
    while (i < text.size() && isJsonSpace(text[i])) ++i;
    return i;
}

// Past the closing quote of the string opening at i; npos when unterminated.
std::size_t skipJsonString(std::string_view text, std::size_t i, bool& escaped) {
    for (++i; i < text.size(); ++i) {
        // The character after a backslash is stepped over unseen, so an escaped quote does not end
        // the string.
        if (text[i] == '\\') {
            escaped = true;
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// Past the value starting at i (brackets balanced, strings skipped); npos when unsure.
std::size_t skipJsonValue(std::string_view text, std::size_t i) {
    if (i >= text.size()) return std::string_view::npos;
    bool escaped = false;
    if (text[i] == '"') return skipJsonString(text, i, escaped);
    if (text[i] != '[' && text[i] != '{') {
        while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && !isJsonSpace(text[i])) ++i;
        return i;
    }
    // One counter serves both kinds of bracket. It cannot drop below zero: the first character
    // opens a level, and reaching zero returns at once.
    std::size_t depth = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            i = skipJsonString(text, i, escaped);
            if (i == std::string_view::npos) return i;
            // The loop's own increment would otherwise jump over the character after the closing
            // quote.
            --i;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && --depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::optional<JsonTextSpan> findRootListMember(std::string_view text, std::string_view key) {
    std::size_t i = skipJsonSpace(text, 0);
    if (i >= text.size() || text[i] != '{') return std::nullopt;
    i = skipJsonSpace(text, i + 1);
    std::optional<JsonTextSpan> found;
    bool seen = false;
    while (i < text.size() && text[i] == '"') {
        bool escaped = false;
        const std::size_t keyEnd = skipJsonString(text, i, escaped);
        // An escaped key might spell `key`: leave that to the whole read.
        if (keyEnd == std::string_view::npos || escaped) return std::nullopt;
        // In {"a":1,"items":[1,2]} the second key opens at 7 and keyEnd is 14, so the name has 14
        // - 7 - 2 = 5 characters. Its list spans 15 to 20, end exclusive.
        const std::string_view name = text.substr(i + 1, keyEnd - i - 2);
        i = skipJsonSpace(text, keyEnd);
        if (i >= text.size() || text[i] != ':') return std::nullopt;
        const std::size_t value = skipJsonSpace(text, i + 1);
        const std::size_t valueEnd = skipJsonValue(text, value);
        if (valueEnd == std::string_view::npos) return std::nullopt;
        if (name == key) {
            // Which of a repeated key counts is the whole read's business.
            if (seen) return std::nullopt;
            seen = true;
            if (text[value] == '[') found = JsonTextSpan{value, valueEnd};
        }
        i = skipJsonSpace(text, valueEnd);
        if (i < text.size() && text[i] == ',') {
            i = skipJsonSpace(text, i + 1);
            continue;
        }
        // The list is given out only at the closing brace, since a later repeat of the key must
        // still be able to cancel it.
        if (i < text.size() && text[i] == '}') return found;
        return std::nullopt;
    }
    return std::nullopt;
}


}  // namespace vondi
