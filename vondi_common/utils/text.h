#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

// Upper case for matching wire texts, the same in every locale: ASCII goes by
// table and every other character is mapped on its own, so no language rule
// (a Turkish dotted capital I, say) can change what matches. Invalid UTF-8 has
// only its ASCII letters upper-cased.
std::string upperCaseForMatching(std::string_view text);
// Lower case by the same rule: ASCII by table, every other character by its
// own Unicode mapping, whatever the process locale ("I" stays "i" under a
// Turkish locale). Invalid UTF-8 has only its ASCII letters lower-cased.
std::string lowerCaseForMatching(std::string_view text);

// The text without the white space that text readers ignore around a value:
// ASCII white space and the Unicode spaces (no-break, ideographic, the
// U+2000 range, line and paragraph separators, byte-order mark).
std::string_view trimWhitespace(std::string_view text);
// The same white space removed from the end only.
std::string_view trimTrailingWhitespace(std::string_view text);
// ASCII white space only (space, tab, line feed, carriage return, form feed,
// vertical tab), for formats whose own grammar stops there.
std::string_view trimAsciiWhitespace(std::string_view text);

// A whole number written as text: white space around it (as trimWhitespace),
// one optional sign and decimal digits; anything else, a decimal point or an
// out-of-range value included, gives none.
std::optional<std::int64_t> parseWholeNumber(std::string_view text);

// ASCII letters lower-cased, every other byte as it is.
std::string lowerAscii(std::string_view text);

// Equal when ASCII letters are compared without case (header names, schemes).
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Appends one code point as UTF-8; the caller keeps it a scalar value (no surrogate, at most U+10FFFF).
void appendUtf8(std::string& out, char32_t codepoint);

}  // namespace vondi
