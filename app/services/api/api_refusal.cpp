/*
 * Turns a 409 ApiError into a refusal whose JSON body callers can inspect, and reads the
 * candidates of an ambiguous measurement from that body. Each condition that isn't met gives no
 * refusal instead of an exception, so a caller can try this on whatever was thrown.
 */
#include "app/services/api/api_refusal.h"

#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/models/json_read.h"

namespace quillory {

std::optional<ApiRefusal> ApiRefusal::from(std::exception_ptr thrown) {
    // Rethrowing a null exception_ptr is undefined, so it is ruled out first.
    if (!thrown) return std::nullopt;
    try {
        std::rethrow_exception(thrown);
    } catch (const vondi::ApiError& error) {
        return from(error);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<ApiRefusal> ApiRefusal::from(const vondi::ApiError& error) {
    if (error.code() != "HTTP_409") return std::nullopt;
    // The body can be read only when the error's cause holds text.
    const auto* text = std::get_if<std::string>(&error.cause());
    if (!text) return std::nullopt;
    // Unparseable text reads as null here, which is no refusal either.
    Json body = vondi::parseErrorBody(*text);
    if (!body.is_object()) return std::nullopt;
    ApiRefusal refusal;
    if (const Json* code = body.findMember("code"); code && code->is_string()) refusal.code = code->get<std::string>();
    refusal.error = vondi::optionalText(body, "error").value_or(error.message());
    // Moved last, because the code and error above are read from it.
    refusal.body = std::move(body);
    return refusal;
}

MeasurementCandidate MeasurementCandidate::fromJson(const Json& json) {
    vondi::requireObject(json);
    MeasurementCandidate candidate;
    candidate.measurementId = vondi::requiredText(json, "measurementId");
    candidate.label = vondi::optionalText(json, "label").value_or("");
    // A missing value reads as 0, the same as a real zero.
    candidate.value = vondi::optionalDouble(json, "value").value_or(0);
    candidate.unit = vondi::optionalText(json, "unit").value_or("");
    return candidate;
}

// Doesn't check refusal.code; comparing it with the type's own code is up to the caller.
AmbiguousMeasurementRefusal AmbiguousMeasurementRefusal::fromRefusal(const ApiRefusal& refusal) {
    (void)vondi::optionalText(refusal.body, "annotationId");
    AmbiguousMeasurementRefusal ambiguous;
    ambiguous.error = refusal.error;
    ambiguous.candidates = memberList(refusal.body, "candidates", ListStyle::lenient, MeasurementCandidate::fromJson);
    return ambiguous;
}

}  // namespace quillory
