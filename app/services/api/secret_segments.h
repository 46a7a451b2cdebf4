#pragma once

// Share tokens travel in the path: the addresses logged for them carry this
// segment in the token's place.

#include <string>

namespace quillory {

inline constexpr const char* kRedactedSegment = "REDACTED";

// Trimmed of surrounding blanks.
std::string trimmedSecret(const std::string& text);

}  // namespace quillory
