#pragma once

// The capture queue's view of the rules both queues share: when a failed
// capture is due again, and which failures are refusals for good.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace quillory {

struct CaptureRefusal {
    std::string message;
    std::optional<std::string> reason;
};

// The permanent refusal an error carries, if any.
std::optional<CaptureRefusal> captureRefusalFromError(std::exception_ptr error);

// The shared backoff; a last attempt in the future counts as due.
bool captureAttemptDue(std::int64_t attempts, std::int64_t lastAttemptEpoch);

}  // namespace quillory
