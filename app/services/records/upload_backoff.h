#pragma once

// When a queued item that failed before is due for its next attempt; the one
// rule of both offline queues.

#include <cstdint>

namespace quillory {

struct UploadBackoff {
    // Due when nothing failed yet (attempts or lastAttemptEpoch 0), when the
    // last attempt lies in the future (a clock set back), or when 30 s ×
    // 2^(n−1) have passed since it, n being attempts capped at 5.
    static bool isDue(std::int64_t attempts, std::int64_t lastAttemptEpoch, std::int64_t nowEpoch);
    // The same at engine::Clock's wall time.
    static bool isDue(std::int64_t attempts, std::int64_t lastAttemptEpoch);
    // The wait after that many failures, in seconds (0 for none).
    static std::int64_t waitSeconds(std::int64_t attempts);
};

// engine::Clock's wall time in whole seconds since the epoch.
std::int64_t queueNowEpoch();

}  // namespace quillory
