#pragma once

// The units the chat composer and its telemetry count in. The composer's
// caret offsets count characters (code points), so no edit splits one; the
// service's telemetry counts UTF-16 code units.

#include <cstddef>
#include <string>
#include <string_view>

namespace vondi::chat_text {

// Code points; each byte of a malformed sequence becomes U+FFFD.
std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);

// UTF-16 code units of the text (a code point above U+FFFF counts two).
std::size_t utf16Length(std::string_view text);
std::size_t utf16Length(std::u32string_view text);

// Whether a sorts before b in UTF-16 code-unit order.
bool utf16Less(std::u32string_view a, std::u32string_view b);

}  // namespace vondi::chat_text
