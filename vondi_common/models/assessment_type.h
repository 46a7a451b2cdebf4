#pragma once

#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

// The kind of an assessment. Assessments keep it as their `category` text;
// the kind is derived from that text wherever it is needed.
class AssessmentType {
public:
    enum Value : std::uint8_t {
        basicAssessment,
        damageAssessment,
        tenderAssessment,
        projectManagement,
    };

    constexpr AssessmentType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "BASICASSESSMENT", "DAMAGEASSESSMENT", … (what creation sends as the category)
    std::string_view wireText() const;
    // "basicAssessment", …
    std::string_view name() const;
    // "Rapid Assessment", "Damage & Maintenance Assessment", …
    std::string_view displayName() const;
    Json toJson() const { return std::string(wireText()); }
    // The display name: what the kind is called on screen.
    std::string toString() const { return std::string(displayName()); }

    // Lower-cased (not trimmed) and matched against the known spellings;
    // none and anything unknown give damageAssessment. Never throws.
    static AssessmentType fromString(const std::optional<std::string>& text);
    static const std::array<AssessmentType, 4>& values();

private:
    Value v_;
};

}  // namespace vondi
