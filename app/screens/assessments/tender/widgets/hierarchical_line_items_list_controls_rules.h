#pragma once

// The line-item tree controls' rules, free of widgets so the bench and the
// fuzz target drive them too: the expand-level scheme, the tags present and
// their counts, the totals' figures, the "Options" label and menu rows, and
// the tag picker's size.

#include "app/screens/assessments/widgets/line_items/line_item_outline_spec.h"
#include "app/screens/assessments/widgets/line_items/line_item_tags.h"
#include "vondi_common/models/model_fwd.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quillory {

class HierarchicalLineItemsListState;

// ---- expand levels (children only; dependency items take no part) ----

struct LineItemExpandLevels {
    int current = 0;
    int max = 0;
    // The greatest depth of an open parent; -1 when none is open.
    int deepestExpanded = -1;
    bool canExpand() const { return current < max; }
    bool canCollapse() const { return deepestExpanded >= 0; }
};

LineItemExpandLevels lineItemExpandLevels(const std::vector<vondi::LineItemPtr>& items,
                                          const std::unordered_set<std::string>& expandedParentIds);
// Each returns whether it changed the state.
bool expandOneLineItemLevel(const std::vector<vondi::LineItemPtr>& items, HierarchicalLineItemsListState& state);
bool collapseOneLineItemLevel(const std::vector<vondi::LineItemPtr>& items, HierarchicalLineItemsListState& state);
// Every parent and every dependency list, through dependency items too.
void expandAllLineItems(const std::vector<vondi::LineItemPtr>& items, HierarchicalLineItemsListState& state);
void collapseAllLineItems(HierarchicalLineItemsListState& state);

// ---- tags and totals ----

// Every distinct tag of the items and their children (not dependencies), the
// first of a key kept: categorised tags first, by group letter, then by label.
std::vector<LineItemTag> presentLineItemTags(const std::vector<vondi::LineItemPtr>& items);
// Whether presentLineItemTags would list any: stops at the first tagged item.
bool anyLineItemTag(const std::vector<vondi::LineItemPtr>& items);
// Items of the tree carrying each tag key, dependency items left out.
std::map<std::string, int> countLineItemTags(const std::vector<vondi::LineItemPtr>& items);
// Every item, child and dependency item at any depth.
int countAllLineItems(const std::vector<vondi::LineItemPtr>& items);
// Over the top-level items only, 0 where an item has none.
double lineItemsTotalCost(const std::vector<vondi::LineItemPtr>& items);
double lineItemsCostBeforeMargin(const std::vector<vondi::LineItemPtr>& items);

// ---- the bar ----

struct LineItemControlsBarInputs {
    // Offered controls.
    bool warningsOffered = false;
    bool changedOffered = false;
    bool levelsOffered = false;
    bool reviewOffered = false;
    bool outlineOffered = false;
    bool moneyOffered = false;
    bool displayModeOffered = false;
    bool addItemOffered = false;
    // Some item of the tree has a tag: the chip is offered. The tags themselves are
    // gathered only when the picker opens.
    bool tagsOffered = false;
    // The outline control: a chip when the rail fits, else the outline menu.
    bool railFits = false;
    bool railVisible = false;
    std::optional<LineItemOutlineSpec> outline;
    // What the controls show.
    bool warningsOnly = false;
    bool changedOnly = false;
    std::size_t selectedTagCount = 0;
    bool reviewOn = false;
    bool tableMode = false;
    bool showMarkup = false;
    bool showPreMarginCost = true;
    LineItemExpandLevels levels;
    // What they do.
    std::function<void(bool)> onWarnings, onChanged, onOutline, onMarkup, onPreMargin;
    std::function<void(bool table)> onDisplayMode;
    std::function<void()> onTags, onReview, onAddItem;
    std::function<void()> onExpandOne, onCollapseOne, onExpandAll, onCollapseAll;

    // Whether the bar shows at all (tags alone do not make it).
    bool anyOffered() const {
        return warningsOffered || changedOffered || levelsOffered || reviewOffered || outlineOffered || moneyOffered ||
               displayModeOffered;
    }
};

// Settings away from their defaults, for the "Options (N)" label; the display mode does not count.
int lineItemOptionsCount(const LineItemControlsBarInputs& in);
std::string lineItemTagsLabel(std::size_t selected);
// The pre-margin chip and menu row: "Pre-markup cost" while markup is shown.
std::string lineItemPreMarginLabel(bool markup);

struct LineItemControlsMenuRow {
    std::string value;
    std::string label;
    std::optional<std::string> trailingText;
    bool checked = false;
    bool enabled = true;
    bool dividerBefore = false;
};
std::vector<LineItemControlsMenuRow> lineItemControlsMenuRows(const LineItemControlsBarInputs& in);

// The dialog's widest: 680, and the window's width less 24 (below 600) or 64.
double lineItemTagPickerMaxWidth(double windowWidth);
double lineItemTagPickerMaxHeight(double windowWidth, double windowHeight);

}  // namespace quillory
