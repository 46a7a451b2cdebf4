#pragma once

// What the programme dialog hands to the programme generation.

#include "vondi_common/utils/date_time.h"

#include <optional>
#include <string>

namespace quillory {

struct ProjectProgrammeDialogResult {
    // Trimmed, not empty.
    std::string name;
    vondi::DateTime commencementDate;
    std::optional<vondi::DateTime> contractCompletionDate;
    // Trimmed; none when nothing but blanks was typed.
    std::optional<std::string> instructions;
};

}  // namespace quillory
