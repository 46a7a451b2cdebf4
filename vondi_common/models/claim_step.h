#pragma once

#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

// The step a claim has reached, in the order of the claim flow.
class ClaimStep {
public:
    enum Value : std::uint8_t { describe, evidence, details, review, submitted };

    constexpr ClaimStep(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "DESCRIBE", "EVIDENCE", …
    std::string_view wireText() const;
    std::string_view name() const;
    // The guidance shown for the step.
    std::string_view description() const;
    Json toJson() const { return std::string(wireText()); }
    // "ClaimStep.describe"
    std::string toString() const;

    // Upper-cased wire text; none and unknown texts give describe.
    static ClaimStep fromJsonString(const std::optional<std::string>& text);
    static const std::array<ClaimStep, 5>& values();

private:
    Value v_;
};

}  // namespace vondi
