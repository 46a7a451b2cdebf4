#include "app/services/records/upload_backoff.h"

#include "engine/async/clock.h"

#include <algorithm>

namespace quillory {

std::int64_t queueNowEpoch() { return engine::Clock::current().wallNowMicros() / 1000000; }

std::int64_t UploadBackoff::waitSeconds(std::int64_t attempts) {
    if (attempts <= 0) return 0;
    const std::int64_t n = std::min<std::int64_t>(attempts, 5);
    return std::int64_t{30} << (n - 1);
}

bool UploadBackoff::isDue(std::int64_t attempts, std::int64_t lastAttemptEpoch, std::int64_t nowEpoch) {
    if (attempts == 0 || lastAttemptEpoch == 0) return true;
    // A last attempt "in the future" means the clock moved back: waiting for it could take forever.
    if (lastAttemptEpoch > nowEpoch) return true;
    return nowEpoch - lastAttemptEpoch >= waitSeconds(attempts);
}

bool UploadBackoff::isDue(std::int64_t attempts, std::int64_t lastAttemptEpoch) {
    return isDue(attempts, lastAttemptEpoch, queueNowEpoch());
}

}  // namespace quillory
