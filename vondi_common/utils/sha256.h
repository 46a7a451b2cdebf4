#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vondi {

// The SHA-256 digest as 64 lower-case hex digits; std::runtime_error when the
// digest cannot be computed.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

// A content hash as stored with a file or quoted by an anchor, as 64
// lower-case hex digits (blanks around it and upper case are accepted).
// Absent, empty or anything but a SHA-256 hex digest gives none: such a hash
// can neither match nor differ from another.
std::optional<std::string> contentHashOf(const std::optional<std::string>& text);
std::optional<std::string> contentHashOf(std::string_view text);
// Whether both are content hashes and they differ: a missing one shows no change.
bool contentHashesDiffer(const std::optional<std::string>& a, const std::optional<std::string>& b);

}  // namespace vondi
