#pragma once

// What the line-item card and the group header show, apart from drawing:
// the display options, the layout a width gives, names, chip texts, status
// labels, menu entries and the group's cost breakdown.

#include "vondi_common/models/line_item_type.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/utils/ordered_map.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

class QuantitySource;

// The display options of every card of a list; the list replaces the four
// per-row values with copyWith.
struct LineItemCardConfig {
    bool showLocation = false;
    bool showDescription = true;
    bool showQuantity = false;
    bool showUnit = false;
    bool showType = false;
    bool showMargin = true;
    bool showEditAction = true;
    bool showDeleteAction = true;
    bool isChild = false;
    int depth = 0;
    bool showTypeBadge = true;
    bool showConfidence = true;
    bool unifiedLayout = true;
    bool showRateAndQuantity = true;

    struct RowValues {
        std::optional<int> depth;
        std::optional<bool> isChild;
        std::optional<bool> showEditAction;
        std::optional<bool> showDeleteAction;
    };
    LineItemCardConfig copyWith(const RowValues& values) const;
    bool usesUnifiedLayout() const { return showTypeBadge || unifiedLayout; }
};

enum class LineItemCardLayout { classic, wide, narrow, extraNarrow };

// Above 800 wide, from 400 to 800 narrow, below 400 extra narrow; classic at
// any width when the configuration asks for it.
LineItemCardLayout lineItemCardLayoutFor(const LineItemCardConfig& config, int width);
std::string_view lineItemCardLayoutName(LineItemCardLayout layout);

// The unified layouts' name: name, description, material name, the words
// before the cost explanation's first separator, then the type's label.
std::string lineItemCardDisplayName(const vondi::LineItem& item);
// The unit, "ea" when missing or empty.
std::string lineItemCardUnit(const vondi::LineItem& item);
std::string lineItemCardQuantityText(const vondi::LineItem& item);
// "$12.50/ea".
std::string lineItemCardRateText(std::string_view currencySymbol, const vondi::LineItem& item);
// "2 m2 → 3 m2" for an unseen change of quantity; none otherwise.
std::optional<std::string> lineItemChangedQuantityText(const vondi::LineItem& item);
// The changed quantity, else the quantity with " · " and the source's label.
std::string lineItemQuantityChipText(const vondi::LineItem& item, const std::optional<QuantitySource>& source);
// "Before markup: $80.00" or "Before margin: …"; none unless asked for and known.
std::optional<std::string> lineItemPreMarginCostText(std::string_view currencySymbol, bool showMarkup,
                                                     bool showPreMarginCost, std::optional<double> costBeforeMargin);

// "Queued", "Processing", …
std::string_view processingStatusLabel(vondi::ProcessingStatus status);
// Only work that is under way spins.
bool processingStatusSpins(vondi::ProcessingStatus status);
// processingStatus, else the item's own; none when neither is known.
std::optional<vondi::ProcessingStatus> lineItemCardStatus(const vondi::LineItem& item,
                                                          const std::optional<vondi::ProcessingStatus>& processingStatus);

// The checkbox: tri-state taps select unless fully selected.
bool lineItemTriStateTapValue(const std::optional<bool>& selectionState);

struct LineItemMenuEntry {
    std::string value;  // "edit", "create_child", "details", "delete"
    std::string label;
    std::string icon;
    bool destructive = false;
};
// In order: Edit, Add ChildItem, Details (always), Delete.
std::vector<LineItemMenuEntry> lineItemMenuEntries(bool edit, bool createChild, bool del);

// The group's leaves summed by type, in the order their type is first met;
// nested groups are walked, never counted themselves.
vondi::OrderedMap<vondi::LineItemType, double> lineItemGroupCostBreakdown(const vondi::LineItem& group);
// No direct child is a group or has children.
bool lineItemGroupHasOnlyLeaves(const vondi::LineItem& group);
bool lineItemGroupHasVisibleQuantity(const vondi::LineItem& group);
// The name, "Group" when it has none (an empty name stays empty).
std::string lineItemGroupName(const vondi::LineItem& group);
// Above 800 wide the one-row layout.
inline bool lineItemGroupHeaderIsWide(int width) { return width > 800; }
// The subtree's warnings joined by a blank line, with their count.
struct LineItemGroupWarnings {
    std::string text;
    int count = 0;
};
LineItemGroupWarnings lineItemGroupWarnings(const vondi::LineItem& group);
LineItemGroupWarnings lineItemGroupWarnings(const std::vector<std::string>& messages);

}  // namespace quillory
