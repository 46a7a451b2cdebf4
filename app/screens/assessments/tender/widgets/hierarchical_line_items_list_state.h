#pragma once

// What the line-item tree keeps between builds (open parents, selection,
// filters, highlights, the last scroll token) and the rules that derive rows
// from it. No widgets: the list and the bench drive it alike. Trees come from
// the server, so every walk keeps its own stack and opens no item twice along
// one path: no nesting depth or cycle overflows the stack or loops.

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_rows.h"
#include "vondi_common/models/model_fwd.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillory {

enum class LineItemSelectionState { unticked, ticked, indeterminate };

// A check's value for a selection state: none while some children are ticked.
std::optional<bool> selectionValue(LineItemSelectionState state);

// What the body of the list shows.
enum class LineItemListBody { empty, filteredEmpty, rows };

// Ids in the order they were added, each once.
class OrderedIdSet {
public:
    bool contains(const std::string& id) const { return index_.contains(id); }
    bool insert(const std::string& id);
    bool erase(const std::string& id);
    bool empty() const { return order_.empty(); }
    std::size_t size() const { return order_.size(); }
    const std::vector<std::string>& ids() const { return order_; }

private:
    std::vector<std::string> order_;
    std::unordered_set<std::string> index_;
};

class HierarchicalLineItemsListState {
public:
    using Items = std::vector<vondi::LineItemPtr>;

    std::unordered_set<std::string> expandedParentIds;
    std::unordered_set<std::string> expandedDependencyIds;
    bool initialExpansionDone = false;
    bool warningsOnly = false;
    bool changedOnly = false;
    std::set<std::string> selectedTagKeys;
    OrderedIdSet selectedIds;
    std::unordered_map<std::string, LineItemSelectionState> selectionStates;
    std::set<std::string> highlightedIds;
    std::int64_t lastScrollToken = 0;
    // One per visible row; none for a banner row.
    std::vector<std::optional<std::string>> visibleRowIds;
    // How many rows the last build showed: room kept for as many in the next.
    std::size_t visibleRowsHint = 0;

    // Rows of the (sorted, filtered) roots under the present expansion.
    std::vector<_VisibleRow> visibleRows(const Items& roots) const;
    // The same into rows, whose room is kept: a list rebuilt again and again takes no new buffer.
    void visibleRows(const Items& roots, std::vector<_VisibleRow>& rows) const;

    bool anyFilterOn() const { return warningsOnly || changedOnly || !selectedTagKeys.empty(); }
    Items applyWarningFilter(const Items& roots) const;
    Items applyTagFilter(const Items& roots) const;
    Items applyChangedFilter(const Items& roots) const;
    bool itemMatchesTag(const vondi::LineItem& item) const;
    // Sorted for display, then warnings, tags and changed in that order.
    Items displayedTree(const Items& base) const;
    LineItemListBody bodyFor(const Items& base, const Items& displayed) const;

    std::unordered_map<std::string, LineItemSelectionState> computeSelectionStates(const Items& items) const;
    LineItemSelectionState selectionStateFor(const vondi::LineItem& item) const;
    // Ticks or unticks the item with its descendants (indeterminate unticks);
    // false, and nothing changed, when no item has that id.
    bool onCheckboxChanged(const Items& items, const std::string& id, LineItemSelectionState value);
    // The selected ids that some item of the tree still has, in selection order.
    std::vector<std::string> selectedIdsIn(const Items& items) const;
    // Unticks every id the chat no longer holds; never adds one. Whether any went.
    bool keepOnlySelected(const std::vector<std::string>& held);

    // Opens every ancestor of the item with that id (through children only);
    // whether an item has it.
    bool expandAncestorsOf(const std::string& id, const Items& items);
    // The first expansion rule over one subtree: a parent opens when one of
    // its children has children of its own.
    void expandGroupLayersRecursive(const vondi::LineItemPtr& item);
    // Runs the first expansion once the tree has items; whether it ran now.
    bool runInitialExpansion(const Items& items);
    // Opens an item's children and dependencies, or closes both; false when missing.
    bool toggleParentExpansion(const Items& items, const std::string& id);
    // The same for an item already found (a row shown of the tree).
    void toggleParentExpansion(const vondi::LineItem& item);
    bool isExpanded(const std::string& id) const {
        return expandedParentIds.contains(id) || expandedDependencyIds.contains(id);
    }

    // The scroll token reaction: the id to scroll to when the token is new
    // and the controller holds highlights (its ancestors are opened).
    std::optional<std::string> takeScrollToken(std::int64_t token, const std::set<std::string>& controllerIds,
                                               const Items& items);
    // The first visible row, in display order, that is in ids.
    std::optional<std::string> firstVisibleOf(const std::set<std::string>& ids) const;
};

bool anyLineItemHasWarning(const std::vector<vondi::LineItemPtr>& roots);
bool anyLineItemHasUnseenChange(const std::vector<vondi::LineItemPtr>& roots);
int maxLineItemExpandLevel(const std::vector<vondi::LineItemPtr>& roots);
// Ids of the item and everything below it through children, each once.
std::vector<std::string> lineItemSubtreeIds(const vondi::LineItem& item);
// The ids in after that were not in before.
std::vector<std::string> newlyAddedIds(const std::set<std::string>& before, const std::set<std::string>& after);

}  // namespace quillory
