#include "app/services/api/drawing_disagreement.h"

#include "vondi_common/models/annotation.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <algorithm>

namespace quillory {

namespace {

// The trimmed text when the member is a text that is not blank.
std::optional<std::string> nonBlankText(const Json& json, std::string_view key) {
    const Json* value = json.findMember(key);
    if (!value || !value->is_string()) return std::nullopt;
    std::string_view trimmed = vondi::trimWhitespace(value->get_ref<const std::string&>());
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// As nonBlankText, but a present value that is not a text is a TypeError.
std::optional<std::string> nonBlankTypedText(const Json& json, std::string_view key) {
    (void)vondi::optionalText(json, key);
    return nonBlankText(json, key);
}

}  // namespace

DrawingDisagreement DrawingDisagreement::fromBody(const Json& json) {
    vondi::requireObject(json);
    DrawingDisagreement disagreement;
    if (auto message = nonBlankText(json, "message")) disagreement.message = *message;
    disagreement.details = nonBlankText(json, "details");
    if (const Json* ids = vondi::presentMember(json, "annotationIds")) {
        if (!ids->is_array()) vondi::throwWrongType(*ids, "List<dynamic>?", "annotationIds");
        for (const Json& id : *ids) {
            if (id.is_string() && !id.get_ref<const std::string&>().empty()) {
                disagreement.annotationIds.push_back(id.get<std::string>());
            }
        }
    }
    disagreement.useDrawingOutlinePath = nonBlankTypedText(json, "useDrawingOutlinePath");
    disagreement.expectedDrawingDisagreementKey = nonBlankTypedText(json, "reviewKey");
    const Json* kept = json.findMember("kept");
    const Json* reason = json.findMember("acceptedReason");
    disagreement.kept = (kept && kept->is_boolean() && kept->get<bool>()) ||
                        (reason && reason->is_string() && !reason->get_ref<const std::string&>().empty());
    return disagreement;
}

std::optional<DrawingDisagreement> DrawingDisagreement::fromAnnotation(const vondi::Annotation& mark) {
    const Json* agreement = mark.metadata.is_object() ? mark.metadata.findMember("drawingAgreement") : nullptr;
    if (!agreement || !agreement->is_object()) return std::nullopt;
    const Json* status = agreement->findMember("status");
    const bool disputed = status && *status == "disputed";
    const bool unanswered = status && *status == "unanswered" && nonBlankText(*agreement, "message");
    if (!disputed && !unanswered) return std::nullopt;
    Json body = *agreement;
    body["annotationIds"] = Json::array({mark.id});
    return fromBody(body);
}

Json DrawingDisagreement::acceptanceInput(const std::string& markId) const {
    const bool named = std::find(annotationIds.begin(), annotationIds.end(), markId) != annotationIds.end();
    if (kept || !expectedDrawingDisagreementKey || !named) {
        throw vondi::StateError("Reload this measurement before keeping its shape.");
    }
    Json input = Json::object();
    input["acceptDrawingDisagreement"] = true;
    input["expectedDrawingDisagreementKey"] = *expectedDrawingDisagreementKey;
    return input;
}

}  // namespace quillory
