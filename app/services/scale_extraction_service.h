#pragma once

// Asks the service to read the drawing scale printed on one PDF page. The
// call carries the caller's own access token and goes out once: no retry,
// no cookies, no refresh.

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace quillory {

struct ScaleExtractionResult {
    double scaleDenominator = 0;
    std::string paperFormat = "Unknown";
    std::string description;

    static ScaleExtractionResult fromJson(const vondi::Json& json);
};

// A refusal or failure the service reported.
class ScaleExtractionException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScaleExtractionService {
public:
    static constexpr engine::Duration timeout = std::chrono::seconds(120);

    // Fails with ScaleExtractionException, engine::TimeoutError after 120 s,
    // FormatException for a 200 body that is not a JSON object, and
    // vondi::ArgumentError, before anything is sent, for an empty token.
    engine::Future<ScaleExtractionResult> extractScale(std::string accessToken, std::string assessmentId,
                                                       std::string fileId, std::int64_t pageNumber) const;
};

}  // namespace quillory
