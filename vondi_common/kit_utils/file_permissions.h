#pragma once

#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>

namespace vondi {

// Whether the user may delete, rename or move the file: an owner or admin
// role on it. No user id (or an empty one) may not.
bool userCanManageFile(const AssessmentFile& file, const std::optional<std::string>& userId);

}  // namespace vondi
