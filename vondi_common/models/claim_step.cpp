/*
 * Gives each claim step its wire text, name and guidance from one table, and finds the step for a
 * received text. The step's numeric value is the index into that table in both directions.
 */
#include "vondi_common/models/claim_step.h"

#include "vondi_common/utils/text.h"

namespace vondi {

namespace {

struct StepNames {
    std::string_view wire;
    std::string_view name;
    std::string_view description;
};

// Rows must stay in the order of ClaimStep::Value: review is 3, so kSteps[3] has to be the REVIEW
// row. A new step needs a row here, an entry in values() and larger array sizes.
constexpr std::array<StepNames, 5> kSteps = {{
    {"DESCRIBE", "describe",
     "Tell us what happened in your own words. Our AI assistant will guide you through the process."},
    {"EVIDENCE", "evidence",
     "Upload photos and documents that support your claim. Take clear pictures of any damage or relevant items."},
    {"DETAILS", "details",
     "Provide additional details such as dates, locations, and contact information to complete your claim."},
    {"REVIEW", "review", "Review all the information you've provided and submit your claim for processing."},
    {"SUBMITTED", "submitted", "Your claim has been successfully submitted and is being processed."},
}};

}  // namespace

std::string_view ClaimStep::wireText() const { return kSteps[v_].wire; }
std::string_view ClaimStep::name() const { return kSteps[v_].name; }
std::string_view ClaimStep::description() const { return kSteps[v_].description; }
std::string ClaimStep::toString() const { return "ClaimStep." + std::string(name()); }

ClaimStep ClaimStep::fromJsonString(const std::optional<std::string>& text) {
    if (!text) return describe;
    const std::string upper = upperCaseForMatching(*text);
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
        // The cast is valid because row and enum order agree: "review" becomes "REVIEW", matches
        // at 3 and gives review.
        if (kSteps[i].wire == upper) return ClaimStep(static_cast<Value>(i));
    }
    return describe;
}

const std::array<ClaimStep, 5>& ClaimStep::values() {
    static const std::array<ClaimStep, 5> all = {describe, evidence, details, review, submitted};
    return all;
}

}  // namespace vondi
