#pragma once

// The agent's memories: named texts the agent keeps per user, company or
// assessment.

#include "vondi_common/utils/json.h"

#include <string>

namespace vondi {

enum class MemoryScope { user, company, assessment, board };

struct Memory {
    std::string name;
    std::string content;

    // Missing or non-text fields read as empty.
    static Memory fromJson(const Json& json);

    bool operator==(const Memory&) const = default;
};

}  // namespace vondi
