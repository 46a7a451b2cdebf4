#pragma once

// The short record of the delivery project linked to an assessment.

#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>

namespace vondi {

// Immutable in use; compares by identity only.
struct LinkedProjectSummary {
    std::string id;
    std::string name;
    std::optional<std::string> description;
    std::optional<std::string> category;
    // The service's own status text.
    std::string status;
    std::optional<DateTime> commencementDate;
    std::optional<DateTime> contractCompletionDate;
    DateTime createdAt;
    // Sent back as the expected update time of a baseline update.
    DateTime updatedAt;

    LinkedProjectSummary() = default;
    explicit LinkedProjectSummary(std::string id) : id(std::move(id)) {}

    // Missing times are the time of reading.
    static LinkedProjectSummary fromJson(const Json& json);
    Json toJson() const;
};

}  // namespace vondi
