#include "app/models/clarification.h"

#include "app/models/record_read.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/errors.h"

namespace quillory {

using vondi::Json;

namespace {

// A required ISO-8601 time, checked and not kept.
void requireTime(const Json& json, std::string_view key) {
    const std::string text = vondi::requiredText(json, key);
    if (!vondi::SkeletonModel::parseDateTimeText(text)) {
        throw vondi::FormatException("Invalid date format: \"" + text + "\"");
    }
}

}  // namespace

Clarification Clarification::fromJson(const Json& json) {
    vondi::requireObject(json);
    Clarification out;
    out.id = vondi::requiredText(json, "id");
    out.kind = vondi::requiredText(json, "kind");
    out.severity = vondi::optionalText(json, "severity").value_or("info");
    out.status = vondi::requiredText(json, "status");
    out.title = vondi::requiredText(json, "title");
    out.context = vondi::optionalText(json, "context");
    out.interimAssumption = vondi::optionalText(json, "interimAssumption");
    if (const Json* options = json.findMember("options"); options && options->is_array()) {
        out.options = textElements(json, "options");
    }
    out.multiSelect = vondi::optionalBool(json, "multiSelect").value_or(false);
    out.answer = vondi::optionalText(json, "answer");
    requireTime(json, "createdAt");
    requireTime(json, "updatedAt");
    if (std::optional<std::string> answeredAt = vondi::optionalText(json, "answeredAt")) {
        try {
            vondi::SkeletonModel::parseDateTimeText(*answeredAt);
        } catch (const vondi::FormatException&) {
            // Read leniently: an unreadable answer time does not fail the question.
        }
    }
    checkTexts(json, {"source", "linkedLineItemUID", "linkedSheet"});
    return out;
}

}  // namespace quillory
