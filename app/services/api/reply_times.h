#pragma once

#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string_view>

namespace quillory {

// An ISO-8601 time under key; missing, not text or unparsable gives none.
std::optional<vondi::DateTime> lenientTime(const vondi::Json& object, std::string_view key);

}  // namespace quillory
