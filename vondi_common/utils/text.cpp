/*
 * Trims, parses and re-cases UTF-8 text. The trimmers share two probes that give the byte length
 * of the white-space character at one end, or 0 for none, and loop until they read 0. What they
 * return is a view into the caller's bytes, so it must not outlive the text passed in. The case
 * mappings share one walk that sends ASCII through a table and each other character through its
 * own mapping.
 */
#include "vondi_common/utils/text.h"

#include <charconv>

#include <glib.h>

namespace vondi {

namespace {

// Each entry is one whole UTF-8 character of one to three bytes, and none begins or ends another,
// so the order of the table cannot change a match.
constexpr std::string_view kSpaces[] = {
    " ",            "\t",           "\n",           "\v",           "\f",           "\r",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80", "\xEF\xBB\xBF",
};

// The table's ASCII entries; a byte below 0x80 decides alone.
std::size_t asciiSpace(unsigned char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r') ? 1 : 0; }

// Gives the bytes to drop from the front: 1 for a tab, 2 for a no-break space, 3 for an
// ideographic space, 0 when the text is empty or starts with anything else.
std::size_t leadingSpace(std::string_view text) {
    if (text.empty()) return 0;
    const auto first = static_cast<unsigned char>(text.front());
    if (first < 0x80) return asciiSpace(first);
    // These are the first bytes of the table's non-ASCII entries, so "é" (C3 A9) leaves without a
    // scan. An entry with another first byte must be added here too, or it would be trimmed at the
    // end of a text but not at its start.
    if (first != 0xC2 && first != 0xE1 && first != 0xE2 && first != 0xE3 && first != 0xEF) return 0;
    for (auto space : kSpaces) {
        if (text.starts_with(space)) return space.size();
    }
    return 0;
}

// The last byte of a non-ASCII character does not tell which one it is, so whole sequences are
// compared: "à" (C3 A0) shares its last byte with the no-break space (C2 A0) and is kept.
std::size_t trailingSpace(std::string_view text) {
    if (text.empty()) return 0;
    if (const auto last = static_cast<unsigned char>(text.back()); last < 0x80) return asciiSpace(last);
    for (auto space : kSpaces) {
        if (text.ends_with(space)) return space.size();
    }
    return 0;
}

}  // namespace

std::string_view trimWhitespace(std::string_view text) {
    while (std::size_t n = leadingSpace(text)) text.remove_prefix(n);
    while (std::size_t n = trailingSpace(text)) text.remove_suffix(n);
    return text;
}

namespace {
// g_ascii_isspace leaves out the vertical tab.
bool isAsciiWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
}  // namespace

std::string_view trimAsciiWhitespace(std::string_view text) {
    while (!text.empty() && isAsciiWhitespace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isAsciiWhitespace(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view trimTrailingWhitespace(std::string_view text) {
    while (std::size_t n = trailingSpace(text)) text.remove_suffix(n);
    return text;
}

std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
    text = trimWhitespace(text);
    // from_chars takes a "-" but no "+"; a second sign is no number.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first byte that is no digit, so "12.5" ends early and is refused. An
    // empty text or a lone "+" gives an error, as does 9223372036854775808, one above the range.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

namespace {

// The walk both case mappings share: ASCII bytes (and every byte of invalid
// UTF-8) go through asciiMap, each other character through appendMapped.
template <typename AsciiMap, typename AppendMapped>
std::string mapCaseForMatching(std::string_view text, AsciiMap asciiMap, AppendMapped appendMapped) {
    // Decided once for the whole text: g_utf8_next_char trusts the lead byte and could step past
    // the end on a cut-off sequence, so a single bad byte sends everything down the ASCII path.
    const bool utf8 = g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
    std::string out;
    out.reserve(text.size());
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x80 || !utf8) {
            out += asciiMap(*p);
            ++p;
            continue;
        }
        const char* next = g_utf8_next_char(p);
        appendMapped(out, p, next);
        p = next;
    }
    return out;
}

}  // namespace

std::string upperCaseForMatching(std::string_view text) {
    return mapCaseForMatching(text, g_ascii_toupper, [](std::string& out, const char* p, const char* next) {
        // The locale rules of g_utf8_strup for "i" never apply, since ASCII does not get here. One
        // character may become several ("ß" gives "SS"), so the result can outgrow the reserved
        // size.
        gchar* upper = g_utf8_strup(p, next - p);
        out += upper;
        g_free(upper);
    });
}

std::string lowerCaseForMatching(std::string_view text) {
    return mapCaseForMatching(text, g_ascii_tolower, [](std::string& out, const char* p, const char*) {
        const gunichar ch = g_utf8_get_char(p);
        // Capital I with dot above: Unicode's full mapping keeps the dot as a combining mark.
        if (ch == 0x0130) {
            out += "i\xCC\x87";
            return;
        }
        char buffer[6];
        // g_unichar_to_utf8 writes no terminator; its return value is the count of bytes to
        // append. Mapping without context turns a capital sigma into "σ" even at the end of a
        // word.
        out.append(buffer, static_cast<std::size_t>(g_unichar_to_utf8(g_unichar_tolower(ch), buffer)));
    });
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = g_ascii_tolower(ch);
    return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because the GLib call reads at most a.size() bytes of either
    // text and would take a mere prefix as equal.
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC gives E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace vondi
