#pragma once

// How well a line item's quantity and cost are backed by evidence: the four
// bands, read from the grounding fields or from the "**Grounding:**" lines of
// the explanation texts, and the weakest band of a group's subtree.

#include "vondi_common/models/line_item_type.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/ordered_map.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vondi {
struct AppThemeData;
}

namespace quillory {

// Strongest first; the value is the rank.
enum class LineItemGroundingBand { grounded = 0, inferred = 1, assumed = 2, allowed = 3 };

int groundingRank(LineItemGroundingBand band);
// "Grounded", "Inferred", "Assumed", "Allowed".
std::string_view groundingLabel(LineItemGroundingBand band);
// "LineItemGroundingBand.assumed".
std::string toString(LineItemGroundingBand band);

struct LineItemGroundingAxis {
    LineItemGroundingBand band;
    // Trimmed, never empty; only a grounding line carries one.
    std::optional<std::string> note;
    bool operator==(const LineItemGroundingAxis&) const = default;
};

struct LineItemGroundingSummary {
    std::optional<LineItemGroundingAxis> quantity;
    std::optional<LineItemGroundingAxis> cost;
    LineItemGroundingBand band;
    // The descendant this summary came from; only the recursive resolution names one.
    std::optional<std::string> attributedItem;

    // Throws std::logic_error when both axes are missing.
    LineItemGroundingSummary(std::optional<LineItemGroundingAxis> quantity, std::optional<LineItemGroundingAxis> cost,
                             LineItemGroundingBand band, std::optional<std::string> attributedItem = std::nullopt);

    LineItemGroundingSummary attributedTo(std::string name) const;
    bool operator==(const LineItemGroundingSummary&) const = default;
};

// The item's own grounding: the fields when either names a band (the texts are
// then not read), else the weakest axes of the explanations' grounding lines.
std::optional<LineItemGroundingSummary> resolveLineItemGrounding(const vondi::LineItem& item);
// The weakest summary among the costable descendants, named after the item it
// came from; without one, the item's own, unnamed. Each id is visited once.
std::optional<LineItemGroundingSummary> resolveLineItemGroundingRecursive(const vondi::LineItem& item);

// What a group's row shows of its whole subtree, from one walk, each part as
// its own function gives it: lineItemGroupCostBreakdown,
// resolveLineItemGroundingRecursive and lineItemWarningMessagesRecursive.
struct LineItemGroupSubtree {
    vondi::OrderedMap<vondi::LineItemType, double> costBreakdown;
    std::optional<LineItemGroundingSummary> grounding;
    std::vector<std::string> warningMessages;
};
LineItemGroupSubtree lineItemGroupSubtree(const vondi::LineItem& group);
// lineItemGroupSubtree of every group item of a tree (reached through children and dependencies),
// from one walk of the whole tree. None when the tree meets an item or an id twice, or nests groups
// too deep: each group's own walk then skips repeats of its own, so those go group by group.
std::optional<std::vector<std::pair<vondi::LineItemPtr, LineItemGroupSubtree>>> lineItemGroupSubtrees(
    const std::vector<vondi::LineItemPtr>& roots);

// The badge's tooltip and accessible text: evidence, quantity, cost and
// effective band lines, then the weakest item when named.
std::string groundingTooltip(const LineItemGroundingSummary& summary);

vondi::Argb lineItemGroundingColor(bool dark, LineItemGroundingBand band);
vondi::Argb lineItemGroundingColor(const vondi::AppThemeData& theme, LineItemGroundingBand band);

}  // namespace quillory
