#include "app/screens/assessments/widgets/line_items/line_items_kit_pills.h"

#include "app/screens/assessments/widgets/line_items/line_item_citations.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/extensions/app_extensions.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <cmath>

namespace quillory {

using vondi::LineItemType;

vondi::Argb lineItemTypeColor(const vondi::AppThemeData& theme, LineItemType type) {
    const vondi::AppSemanticColors palette = vondi::semanticColors(theme);
    switch (type) {
    case LineItemType::SOQ:
    case LineItemType::SPRINT: return palette.success;
    case LineItemType::MATERIAL: return palette.categoryTeal;
    case LineItemType::PRODUCT:
    case LineItemType::FEATURE:
    case LineItemType::MILESTONE: return palette.warning;
    case LineItemType::LABOUR:
    case LineItemType::TASK: return palette.info;
    case LineItemType::EQUIPMENT: return palette.statusToday;
    case LineItemType::SUBCONTRACT: return palette.statusReview;
    case LineItemType::OVERHEAD: return palette.categoryBlueGrey;
    case LineItemType::SITESERVICE: return palette.categoryIndigo;
    case LineItemType::GROUP: return theme.colorScheme.primary;
    case LineItemType::EPIC: return palette.statusBacklog;
    case LineItemType::STORY: return 0xFF06B6D4;
    case LineItemType::BUG: return palette.statusBlocked;
    }
    return palette.categoryTeal;
}

std::string_view lineItemTypeIcon(LineItemType type) {
    static constexpr std::string_view kIcons[] = {
        "list_alt",        "inventory_2",         "shopping_bag", "engineering",    "construction", "handshake",
        "account_balance", "home_repair_service", "folder",       "auto_awesome",   "directions_run", "menu_book",
        "task_alt",        "bug_report",          "star",         "flag"};
    return kIcons[static_cast<int>(static_cast<LineItemType::Value>(type))];
}

PillSpec typeBadgePill(const vondi::AppThemeData& theme, LineItemType type) {
    PillSpec pillSpec = tintedPill(lineItemTypeColor(theme, type), 0.12, 0.3);
    pillSpec.icon = std::string(lineItemTypeIcon(type));
    pillSpec.iconSize = 16;
    pillSpec.square = 24;
    return pillSpec;
}

std::string ConfidenceReading::text() const { return std::to_string(percent) + "% " + band; }

ConfidenceReading confidenceReading(const vondi::AppThemeData& theme, double score, bool withContext) {
    ConfidenceReading reading;
    reading.fraction = std::isnan(score) ? 0 : std::clamp(score, 0.0, 1.0);
    reading.percent = static_cast<int>(std::round(reading.fraction * 100));
    const vondi::AppSemanticColors palette = vondi::semanticColors(theme);
    if (reading.percent < 50) {
        reading.band = "Low";
        reading.color = withContext ? theme.colorScheme.error : 0xFFF44336;
    } else if (reading.percent < 80) {
        reading.band = "Medium";
        reading.color = withContext ? palette.warning : 0xFFFF9800;
    } else {
        reading.band = "High";
        reading.color = withContext ? palette.success : 0xFF4CAF50;
    }
    return reading;
}

PillSpec confidencePill(const vondi::AppThemeData& theme, const ConfidenceReading& reading) {
    PillSpec pillSpec;
    pillSpec.icon = "speed";
    pillSpec.iconColor = reading.color;
    pillSpec.barFraction = reading.fraction;
    pillSpec.barTrack = theme.divider;
    pillSpec.barFill = reading.color;
    pillSpec.runs = {{reading.text(), reading.color, 600}};
    pillSpec.paddingX = 0;
    pillSpec.gap = 6;
    return pillSpec;
}

WarningTagLook warningTagLook(const vondi::AppThemeData& theme, const std::optional<std::string>& reviewStatus,
                              int warningCount) {
    static constexpr std::pair<std::string_view, std::string_view> kStatuses[] = {
        {"unpriced", "Unpriced"}, {"provisional", "Provisional"}, {"verify", "Verify"}};
    const std::string key = vondi::lowerCaseForMatching(vondi::trimWhitespace(reviewStatus.value_or("")));
    std::optional<std::string> label;
    for (const auto& [statusKey, statusLabel] : kStatuses) {
        if (key == statusKey) label = std::string(statusLabel);
    }
    WarningTagLook look;
    const auto* palette = theme.extension<vondi::AppSemanticColorsExtension>();
    look.color = !label || key == "unpriced" || !palette ? theme.colorScheme.error : palette->colors.warning;
    look.title = warningCount >= 2 ? "Warnings " + std::to_string(warningCount) : label.value_or("Warning");
    if (warningCount > 1) {
        look.bodyText = std::to_string(warningCount);
    } else {
        look.bodyText = label;
    }
    return look;
}

PillSpec warningTagPill(const WarningTagLook& look) {
    PillSpec pillSpec = tintedPill(look.color, 0.12, 0.3);
    pillSpec.icon = "warning_amber";
    pillSpec.iconSize = 14;
    if (look.bodyText) pillSpec.runs = {{*look.bodyText, look.color, 600, 11}};
    return pillSpec;
}

std::string_view groundingIcon(LineItemGroundingBand band) {
    static constexpr std::string_view kIcons[] = {"verified", "insights", "help_outline", "request_quote"};
    return kIcons[groundingRank(band)];
}

PillSpec groundingBadgePill(const vondi::AppThemeData& theme, const LineItemGroundingSummary& summary, bool compact) {
    const vondi::Argb color = lineItemGroundingColor(theme, summary.band);
    PillSpec pillSpec = tintedPill(color, 0.12, 0.55);
    pillSpec.radius = 4;
    pillSpec.icon = std::string(groundingIcon(summary.band));
    pillSpec.iconSize = 14;
    if (compact) {
        pillSpec.square = 24;
        return pillSpec;
    }
    pillSpec.runs = {{std::string(groundingLabel(summary.band)), color, 700, 11}};
    pillSpec.maxWidth = 96;
    return pillSpec;
}

PillSpec sourceChipPill(const vondi::AppThemeData& theme, const vondi::LineItemCitation& citation,
                        const std::string& label, bool active) {
    const vondi::Argb color =
        active ? theme.colorScheme.primary : vondi::withOpacity(theme.colorScheme.onSurfaceVariant, 0.85);
    PillSpec pillSpec;
    pillSpec.icon = std::string(iconForLineItemCitation(citation));
    pillSpec.iconColor = color;
    pillSpec.runs = {{label, color, 500}};
    pillSpec.underline = active;
    pillSpec.maxWidth = 220;
    pillSpec.paddingX = 2;
    return pillSpec;
}

PillSpec tagChipsPill(const vondi::AppThemeData& theme) {
    PillSpec pillSpec = tintedPill(theme.colorScheme.onSurfaceVariant, 0.08, std::nullopt);
    pillSpec.iconColor = theme.colorScheme.onSurfaceVariant;
    pillSpec.icon = "sell";
    pillSpec.iconSize = 14;
    pillSpec.square = 22;
    return pillSpec;
}

}  // namespace quillory
