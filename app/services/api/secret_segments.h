#pragma once

// Share tokens travel in the path: the addresses logged for them carry this
// segment in the token's place.

namespace quillory {

inline constexpr const char* kRedactedSegment = "REDACTED";

}  // namespace quillory
