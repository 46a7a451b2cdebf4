#pragma once

// The backend's 409 refusals, read from their JSON error body.

#include "vondi_common/utils/json.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class ApiError;
}

namespace quillory {

using vondi::Json;

struct ApiRefusal {
    // "code" of the body, only when it is a text.
    std::optional<std::string> code;
    // "error" of the body, else the ApiError's message.
    std::string error;
    Json body;

    // The refusal carried by a thrown value: an ApiError with code "HTTP_409"
    // whose body text is a JSON object. Anything else gives none.
    static std::optional<ApiRefusal> from(std::exception_ptr thrown);
    static std::optional<ApiRefusal> from(const vondi::ApiError& error);
};

struct MeasurementCandidate {
    std::string measurementId;
    std::string label;
    double value = 0;
    std::string unit;

    // "measurementId" must be a text.
    static MeasurementCandidate fromJson(const Json& json);
};

// A change that named a measurement matching several candidates.
struct AmbiguousMeasurementRefusal {
    static constexpr const char* code = "ambiguous_measurement";

    std::string error;
    std::vector<MeasurementCandidate> candidates;

    static AmbiguousMeasurementRefusal fromRefusal(const ApiRefusal& refusal);
};

}  // namespace quillory
