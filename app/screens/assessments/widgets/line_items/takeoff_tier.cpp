#include "app/screens/assessments/widgets/line_items/takeoff_tier.h"

#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/utils/text.h"

#include <string_view>

namespace quillory {

namespace {
constexpr std::string_view kTierNames[] = {"measured", "derived", "inferred", "assumed", "allowance", "unknown"};
}

std::string toString(TakeoffTier tier) { return "TakeoffTier." + std::string(kTierNames[static_cast<int>(tier)]); }

TakeoffTier takeoffTierOf(const std::optional<std::string>& text) {
    const std::string key = vondi::lowerCaseForMatching(vondi::trimWhitespace(text.value_or("")));
    for (int i = 0; i < static_cast<int>(TakeoffTier::unknown); ++i) {
        if (key == kTierNames[i]) return static_cast<TakeoffTier>(i);
    }
    return TakeoffTier::unknown;
}

vondi::Argb takeoffTierColor(const vondi::AppThemeData& theme, TakeoffTier tier) {
    switch (tier) {
    case TakeoffTier::measured:
    case TakeoffTier::derived: return lineItemGroundingColor(theme, LineItemGroundingBand::grounded);
    case TakeoffTier::inferred: return lineItemGroundingColor(theme, LineItemGroundingBand::inferred);
    case TakeoffTier::assumed: return lineItemGroundingColor(theme, LineItemGroundingBand::assumed);
    case TakeoffTier::allowance: return lineItemGroundingColor(theme, LineItemGroundingBand::allowed);
    case TakeoffTier::unknown: break;
    }
    return theme.colorScheme.onSurfaceVariant;
}

}  // namespace quillory
