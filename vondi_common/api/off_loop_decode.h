#pragma once

#include <cstddef>

namespace vondi {

// Reply bodies from this size on are checked and decoded on a worker; smaller
// ones take less than a frame's slice, and decoding them in place keeps their
// results in the same turn as the reply.
inline constexpr std::size_t kReplyDecodedOffLoopFrom = 256 * 1024;

}  // namespace vondi
