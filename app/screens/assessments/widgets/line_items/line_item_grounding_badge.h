#pragma once

// The grounding badge of cards and group headers: the band's icon (and label
// unless compact) on a tint of the band colour, the axes in its tooltip.

#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "app/screens/assessments/widgets/line_items/line_item_pill_widget.h"

namespace quillory {

// Named "line_item_grounding_badge"; its accessible name is the tooltip text.
class LineItemGroundingBadge : public LineItemPill {
public:
    LineItemGroundingBadge(const vondi::AppThemeData& theme, const LineItemGroundingSummary& summary,
                           bool compact = false);

    // As a new badge of that summary.
    void update(const vondi::AppThemeData& theme, const LineItemGroundingSummary& summary, bool compact = false);
};

}  // namespace quillory
