#pragma once

// Where the math pre-pass leaves a formula: a private-use mark, the
// formula's index and a closing mark; and a mark for a literal asterisk.
// Source text holding these marks has them replaced first, so only the
// pre-pass writes them.

#include <cstddef>
#include <string>
#include <string_view>

namespace vondi {

inline constexpr std::string_view kInlineOpen = "\xEE\x80\x80";   // U+E000
inline constexpr std::string_view kDisplayOpen = "\xEE\x80\x82";  // U+E002
inline constexpr std::string_view kPlaceholderClose = "\xEE\x80\x81";  // U+E001
// A literal multiplication asterisk: never emphasis, and "*" again wherever it lands.
inline constexpr std::string_view kLiteralAsterisk = "\xEE\x80\x83";  // U+E003

std::string markdownPlaceholder(std::size_t index, bool display);

}  // namespace vondi
