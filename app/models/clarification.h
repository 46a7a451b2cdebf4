#pragma once

// A clarification question the agent asks about an assessment.

#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct Clarification {
    std::string id;
    // "info_request", "provisional_scope", "risk_flag", "deal_breaker".
    std::string kind;
    std::string severity = "info";
    // "open" or "answered".
    std::string status;
    std::string title;
    std::optional<std::string> context;
    std::optional<std::string> interimAssumption;
    // None when the reply's "options" is not a list (not an empty list).
    std::optional<std::vector<std::string>> options;
    bool multiSelect = false;
    std::optional<std::string> answer;

    // A missing required text fails with TypeError; a "createdAt" or
    // "updatedAt" that is not an ISO-8601 time with FormatException.
    static Clarification fromJson(const vondi::Json& json);

    // Only questions the user can answer take an answer; risks and deal breakers are shown.
    bool isAnswerable() const { return kind == "info_request" || kind == "provisional_scope"; }
    bool isOpen() const { return status == "open"; }
    bool isAnswered() const { return status == "answered"; }
};

}  // namespace quillory
