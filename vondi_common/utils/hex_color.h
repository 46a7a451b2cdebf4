#pragma once

// Colour texts of the form "#" and six hexadecimal digits, as the server
// writes a mark's drawing colour.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vondi {

// The opaque ARGB colour of "#rrggbb" (digits in either case); none for any
// other text: no sign, blank, "0x" prefix or further character is allowed.
std::optional<std::uint32_t> readHexColor(std::string_view text);

}  // namespace vondi
