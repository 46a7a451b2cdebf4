#pragma once

// A prompt the user saved to run an assessment with.

#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <string>

namespace quillory {

struct CustomPrompt {
    std::string id;
    std::string name;
    std::string content;
    vondi::DateTime createdAt;
    vondi::DateTime updatedAt;

    // A missing "id", "name" or "content" reads as empty (one of another type
    // fails with TypeError). A missing time reads as now (local); a present
    // one must be an ISO-8601 text.
    static CustomPrompt fromJson(const vondi::Json& json);
    // {"id", "name", "content", "createdAt", "updatedAt"}, times in ISO-8601.
    vondi::Json toJson() const;

    bool operator==(const CustomPrompt&) const = default;
};

}  // namespace quillory
