#pragma once

// A prompt the user saved to run an assessment with.

#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>

namespace quillory {

struct CustomPrompt {
    std::string id;
    std::string name;
    std::string content;
    std::optional<vondi::DateTime> createdAt;
    std::optional<vondi::DateTime> updatedAt;

    // A missing "id", "name" or "content" reads as empty (one of another type
    // fails with TypeError); a time that is not ISO-8601 counts as none.
    static CustomPrompt fromJson(const vondi::Json& json);

    bool operator==(const CustomPrompt&) const = default;
};

}  // namespace quillory
