#pragma once

// What each badge and chip of the line-item kit draws, as pills: the widgets
// wrap these, and the cairo grid paints the very same ones in its cells.

#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "app/screens/assessments/widgets/line_items/line_item_pill.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/line_item_type.h"

#include <optional>
#include <string>
#include <string_view>

namespace vondi {
struct AppThemeData;
}

namespace quillory {

// The type's table colour: the theme's palette (its dark variant in a dark
// theme), the fixed cyan for stories, the primary colour for groups.
vondi::Argb lineItemTypeColor(const vondi::AppThemeData& theme, vondi::LineItemType type);
std::string_view lineItemTypeIcon(vondi::LineItemType type);
PillSpec typeBadgePill(const vondi::AppThemeData& theme, vondi::LineItemType type);

struct ConfidenceReading {
    int percent = 0;          // the clamped score × 100, halves away from zero
    std::string band;         // "Low", "Medium", "High"
    vondi::Argb color = 0;
    double fraction = 0;      // the clamped score
    std::string text() const; // "72% Medium"
};
ConfidenceReading confidenceReading(const vondi::AppThemeData& theme, double score, bool withContext);
PillSpec confidencePill(const vondi::AppThemeData& theme, const ConfidenceReading& reading);

struct WarningTagLook {
    std::string title;                     // "Warnings 3", the status label, or "Warning"
    std::optional<std::string> bodyText;   // the count, else the status label
    vondi::Argb color = 0;
};
WarningTagLook warningTagLook(const vondi::AppThemeData& theme, const std::optional<std::string>& reviewStatus,
                              int warningCount);
PillSpec warningTagPill(const WarningTagLook& look);

// Compact: a 24 × 24 square with the icon alone; otherwise at most 96 wide.
PillSpec groundingBadgePill(const vondi::AppThemeData& theme, const LineItemGroundingSummary& summary, bool compact);
std::string_view groundingIcon(LineItemGroundingBand band);

// Active chips in the primary colour, underlined; others muted at 85 %. At most 220 wide.
PillSpec sourceChipPill(const vondi::AppThemeData& theme, const vondi::LineItemCitation& citation,
                        const std::string& label, bool active);

// The small tag icon on its faint plate.
PillSpec tagChipsPill(const vondi::AppThemeData& theme);

}  // namespace quillory
