/*
 * Gives a grounding summary its pill look, tooltip and accessible text; construction and update
 * use the same two helpers, so an updated badge matches a new one.
 */
#include "app/screens/assessments/widgets/line_items/line_item_grounding_badge.h"

#include "app/screens/assessments/widgets/line_items/line_items_kit_pills.h"

namespace quillory {

LineItemGroundingBadge::LineItemGroundingBadge(const vondi::AppThemeData& theme,
                                               const LineItemGroundingSummary& summary, bool compact)
    : LineItemPill(groundingBadgePill(theme, summary, compact), "line_item_grounding_badge") {
    const std::string text = groundingTooltip(summary);
    set_tooltip_text(text);
    // Shares the tooltip's text, so a compact badge without a label still tells its band.
    setAccessible(text);
}

void LineItemGroundingBadge::update(const vondi::AppThemeData& theme, const LineItemGroundingSummary& summary,
                                    bool compact) {
    setSpec(groundingBadgePill(theme, summary, compact));
    const std::string text = groundingTooltip(summary);
    set_tooltip_text(text);
    setAccessible(text);
}

}  // namespace quillory
