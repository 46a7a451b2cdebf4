/*
 * Reads the report on dependent quantities that follows a saved or deleted mark, and sorts its
 * changes by status and error. The same sorting feeds two outlets: a one-line summary, and a check
 * that throws when something needs attention. A change can count as both protected and in need of
 * review, because "APPROVED" belongs to both groups while "LOCKED" is only protected.
 */
#include "app/services/api/annotation_mutation_result.h"

#include "app/services/api/api_reply.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quillory {

namespace {

bool isProtectedStatus(const std::string& status) { return status == "LOCKED" || status == "APPROVED"; }

// Matching is exact and case-sensitive. A status outside this list, the empty one included, asks
// for no review by itself.
bool isReviewStatus(const std::string& status) {
    static constexpr std::array<std::string_view, 9> statuses = {
        "APPROVED",     "ERROR",      "BLOCKED",           "IMPACTED", "UNCONVERTED",
        "UNCOMBINED",   "GROUP_UNIT_REQUIRED", "SET_FIGURE_DRIFTED", "UNBACKED"};
    return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
}

// "GROUP_UNIT_REQUIRED" reads "group unit required".
std::string readableStatus(const std::string& status) {
    std::string out = status;
    for (char& c : out) {
        if (c == '_') {
            c = ' ';
        } else if (c >= 'A' && c <= 'Z') {
            // Shifts ASCII capitals only; other characters pass through unchanged.
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

}  // namespace

MeasurementQuantityChange MeasurementQuantityChange::fromJson(const Json& json) {
    vondi::requireObject(json);
    MeasurementQuantityChange change;
    // A missing uid or status becomes empty text rather than a failure, and an empty status falls
    // in neither group.
    change.uid = vondi::optionalText(json, "uid").value_or("");
    change.status = vondi::optionalText(json, "status").value_or("");
    change.note = vondi::optionalText(json, "note");
    change.error = vondi::optionalText(json, "error");
    (void)vondi::requiredText(json, "kind");
    // Read only for the type check; the values are dropped.
    for (const char* key : {"previous", "current", "calculated"}) (void)vondi::optionalDouble(json, key);
    return change;
}

AnnotationMutationResult AnnotationMutationResult::fromJson(const Json& value) {
    if (!value.is_object()) throw vondi::FormatException("Expected a measurement save result object");
    AnnotationMutationResult result;
    result.changes = memberList(value, "propagation", ListStyle::lenient, MeasurementQuantityChange::fromJson);
    result.propagationError = vondi::optionalText(value, "propagationError");
    return result;
}

std::size_t AnnotationMutationResult::protectedQuantities() const {
    return static_cast<std::size_t>(
        std::count_if(changes.begin(), changes.end(), [](const auto& c) { return isProtectedStatus(c.status); }));
}

std::vector<MeasurementQuantityChange> AnnotationMutationResult::needsReview() const {
    std::vector<MeasurementQuantityChange> out;
    for (const auto& change : changes) {
        // An error asks for review whatever the status says.
        if (isReviewStatus(change.status) || change.error) out.push_back(change);
    }
    return out;
}

std::string AnnotationMutationResult::summary() const {
    std::vector<std::string> parts;
    if (std::size_t kept = protectedQuantities(); kept >= 1) {
        parts.push_back(std::to_string(kept) + " approved or locked " + (kept == 1 ? "quantity" : "quantities") +
                        " preserved");
    }
    if (propagationError) parts.push_back(*propagationError);
    if (std::size_t review = needsReview().size(); review > 0) {
        parts.push_back(std::to_string(review) + " dependent quantities need review");
    }
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += " \u00B7 ";
        out += part;
    }
    return out;
}

// Reports the most specific cause first: the overall propagation error, then the first change with
// an error, then the review texts together.
void AnnotationMutationResult::requireQuantitiesUpdated() const {
    const auto failed = std::find_if(changes.begin(), changes.end(), [](const auto& c) { return c.error.has_value(); });
    if (propagationError) throw MeasurementPropagationException(*propagationError);
    if (failed != changes.end()) throw MeasurementPropagationException(*failed->error);
    // No change has an error at this point, so what is left was picked by its status alone.
    const auto review = needsReview();
    if (review.empty()) return;
    std::vector<std::string> texts;
    for (const auto& change : review) {
        std::string text = change.note ? *change.note : readableStatus(change.status);
        // Equal texts are kept once, in order of first appearance: UNBACKED, UNBACKED and
        // SET_FIGURE_DRIFTED without notes give "unbacked; set figure drifted".
        if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
    }
    std::string message;
    for (const auto& text : texts) {
        if (!message.empty()) message += "; ";
        message += text;
    }
    throw MeasurementPropagationException(message);
}

// text_ is built from message_, not from the moved-from parameter. This relies on message_ being
// declared first in the class.
MeasurementPropagationException::MeasurementPropagationException(std::string message)
    : message_(std::move(message)), text_("Measurement saved; quantities need attention: " + message_) {}

}  // namespace quillory
