#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vondi {

// The SHA-256 digest as 64 lower-case hex digits; std::runtime_error when the
// digest cannot be computed.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace vondi
