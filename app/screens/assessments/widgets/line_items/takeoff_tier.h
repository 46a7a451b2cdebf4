#pragma once

// The tier of a take-off quantity and its colour, borrowed from the grounding bands.

#include "vondi_common/theme/tokens/argb.h"

#include <optional>
#include <string>

namespace vondi {
struct AppThemeData;
}

namespace quillory {

enum class TakeoffTier { measured, derived, inferred, assumed, allowance, unknown };

// "TakeoffTier.derived".
std::string toString(TakeoffTier tier);
// Trimmed and lower-cased; any other text is unknown.
TakeoffTier takeoffTierOf(const std::optional<std::string>& text);
// Measured and derived in the grounded colour, unknown in on-surface-variant.
vondi::Argb takeoffTierColor(const vondi::AppThemeData& theme, TakeoffTier tier);

}  // namespace quillory
