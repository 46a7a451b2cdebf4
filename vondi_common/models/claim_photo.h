#pragma once

#include "vondi_common/models/any_value.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace vondi {

// An evidence photo of a claim.
class ClaimPhoto : public BaseModelWithStatus {
public:
    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<S3Object> s3Object;
    std::optional<std::string> userFeedback;
    std::optional<bool> isRelevant;
    std::optional<double> qualityScore;
    std::optional<double> relevanceScore;
    // Always a JSON object; empty when none was received.
    Json metadata = Json::object();

    using BaseModelWithStatus::BaseModelWithStatus;

    // A missing or null "id" gives ""; unreadable "metadata" and score texts
    // that are not numbers give empty values. Other wrong JSON types raise
    // TypeError, a malformed time FormatException.
    static ClaimPhoto fromJson(const Json& json);
    // "metadata" is written as compact JSON text, and only when not empty.
    Json toJson() const override;
    AnyMap toMap() const override;

    // The name, else the last segment of the stored object's key, else "Evidence Photo".
    std::string displayName() const;
};

// Text that holds a JSON object, as claims and photos carry some of their
// details: the object, or an empty one when the text is not JSON, holds
// another JSON type, or is nested or keyed beyond what any reply needs.
// Never throws.
Json readJsonObjectText(std::string_view text);

}  // namespace vondi
