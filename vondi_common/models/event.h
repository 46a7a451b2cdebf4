#pragma once

// An insurance claim and the kinds of insured event.

#include "vondi_common/models/any_value.h"
#include "vondi_common/models/claim_photo.h"
#include "vondi_common/models/claim_step.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/models/skeleton_model.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class EventType {
public:
    enum Value : std::uint8_t { property, vehicle, personal, commercial, travel, health, life, other };

    constexpr EventType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "PROPERTY", "VEHICLE", …
    std::string_view wireText() const;
    std::string_view name() const;
    std::string_view description() const;
    Json toJson() const { return std::string(wireText()); }
    // "EventType.property"
    std::string toString() const;

    // None gives property; otherwise the lower-cased text is matched against
    // each value's names ("home", "car", "medical", …); anything else gives other.
    static EventType fromString(const std::optional<std::string>& text);
    static const std::array<EventType, 8>& values();

private:
    Value v_;
};

// An insurance claim.
class Event : public BaseModelWithStatus {
public:
    std::optional<std::string> name;
    std::optional<std::string> claimNumber;
    std::optional<EventType> eventType;
    std::optional<DateTime> dateOfClaim;
    std::optional<DateTime> dateOfLoss;
    std::optional<DateTime> dateOfMakeSafe;
    std::optional<bool> isMakeSafe;
    std::optional<std::string> weather;
    std::optional<std::string> description;
    std::optional<std::string> incidentType;
    std::optional<std::string> claimSummary;
    // A JSON object held as text; see extractedDetailsMap.
    std::optional<std::string> extractedDetails;
    std::optional<ClaimStep> currentStep;
    // The claim's own copy.
    PropertyPtr property;
    std::vector<AssessmentPtr> assessments;
    std::vector<ClaimPhoto> images;
    std::vector<S3Object> documents;

    using BaseModelWithStatus::BaseModelWithStatus;

    // "id" must be text. Wrong JSON types raise TypeError, a malformed time
    // FormatException.
    static EventPtr fromJson(const Json& json);
    Json toJson() const override;
    AnyMap toMap() const override;

    // extractedDetails parsed as a JSON object; empty when it is none, empty,
    // not JSON or another JSON type. Never throws.
    Json extractedDetailsMap() const;
};

}  // namespace vondi
