#pragma once

// The tree and table view of an assessment's line items: the visible tree
// flattened in display order and shown as the spreadsheet grid or as cards
// and group headers, with the outline rail, a small controls bar and the
// totals section. It saves nothing itself: edits go to the owner's update
// callback. Inserting, moving, pasting and bulk actions are not offered here.

#include "app/models/quantity_source.h"
#include "app/screens/assessments/widgets/line_items/line_item_grid_table.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline_spec.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace Gtk {
class Button;
class ScrolledWindow;
}  // namespace Gtk

namespace quillory {

class LineItemOutlineRail;
class LineItemTotalBar;

using LineItemAction = std::function<void(const vondi::LineItemPtr&)>;
using LineItemUpdate = std::function<engine::Future<void>(vondi::LineItemPtr, std::map<std::string, vondi::Json>)>;
using LineItemRefresh = std::function<engine::Future<void>()>;

struct HierarchicalLineItemsListInputs {
    std::vector<vondi::LineItemPtr> items;
    std::string assessmentId;
    // Body tap, selection and the information action.
    LineItemAction onItemTap;
    LineItemAction onSelect;
    LineItemAction onShowDetails;
    LineItemAction onEdit, onDelete, onAddChild;
    // Inline save; without it the rows are read-only.
    LineItemUpdate onUpdate;
    std::function<void()> onAddLineItem;
    // Bulk actions on selected items; kept for the full list, not offered here.
    std::function<void()> onRequestQuote, onSendToCustomer;
    std::function<void(const std::string& measurementId)> onOpenMeasurement;
    std::function<void(const vondi::LineItemCitation&)> onJumpToCitation;
    // A header drawn inside the list, above the rows.
    std::function<Gtk::Widget*()> headerBuilder;
    std::optional<std::string> unitSystem;
    // None follows the display-mode preference.
    std::optional<bool> tableMode;
    bool showTotals = true;
    std::optional<double> taxRate;
    std::optional<std::string> taxName;
    // Marked as selected, with the tender controller's highlighted items merged in.
    std::optional<std::set<std::string>> selectedIds;
    std::optional<vondi::Argb> selectedColor;
    // Lit by the 3D model's selection.
    std::set<std::string> twinHighlightedIds;
    std::shared_ptr<const std::map<std::string, QuantitySource>> quantitySources;
    std::map<std::string, vondi::ProcessingStatus> processingStatuses;
    bool readOnly = false;
    bool shrinkWrap = false;
    LineItemRefresh onRefresh;
    LineItemRefresh onRefreshPreservingTree;
    // Shown by the totals section instead of sums over the items.
    std::optional<double> total;
    std::optional<double> costBeforeMargin;
    std::function<void()> onLineItemsChanged, onLineItemsAndAssessmentListChanged;
};

// The rows of the visible tree: siblings in display order; under an expanded
// item first its dependencies (a header row, then one row each) and then its
// children. Dependency rows are not opened further, so cycles end.
std::vector<LineItemTableRowData> flattenVisibleLineItems(const std::vector<vondi::LineItemPtr>& roots,
                                                          const std::unordered_set<std::string>& expandedIds);
// Every item with children or dependencies, the way the list starts.
std::unordered_set<std::string> expandableLineItemIds(const std::vector<vondi::LineItemPtr>& roots);
// The items the totals count: every item that is not a group, through children.
int countedLineItems(const std::vector<vondi::LineItemPtr>& roots);

class HierarchicalLineItemsList : public engine::ui::View<Gtk::Box> {
public:
    // Cards built at a time; more follow as the user nears the end.
    static constexpr std::size_t kCardPage = 30;

    HierarchicalLineItemsList(engine::Ref ref, HierarchicalLineItemsListInputs inputs);
    ~HierarchicalLineItemsList() override;

    void setInputs(HierarchicalLineItemsListInputs inputs);
    const HierarchicalLineItemsListInputs& inputs() const { return inputs_; }

    const std::vector<LineItemTableRowData>& rows() const { return rows_; }
    bool isTableMode() const { return table_ != nullptr; }
    LineItemGridTable* grid() { return table_; }
    LineItemTotalBar* totalBar() { return totalBar_; }
    LineItemOutlineRail* rail() { return rail_; }
    const std::optional<LineItemOutlineSpec>& outline() const { return outline_; }
    const std::unordered_set<std::string>& expandedIds() const { return expanded_; }
    // Cards built so far (cards mode).
    std::size_t builtCardCount() const { return cardWidgets_.size(); }
    // The selected ids as the rows mark them.
    const std::set<std::string>& markedIds() const { return markedIds_; }

    void toggleExpansion(const std::string& itemId);
    // Brings the item's row into view (building cards up to it).
    void scrollToItem(const std::string& itemId);

private:
    void onMount() override;
    void rebuild();
    void placeMode();
    void refreshTable();
    void refreshCards();
    void buildCardsUpTo(std::size_t count);
    Gtk::Widget* makeCard(const LineItemTableRowData& row);
    void refreshTotals();
    void refreshOutline();
    void scheduleOutline();
    void applyOutline();
    void setActiveRow(int firstVisibleRow);
    void onCardsScrolled();
    void tapRow(const vondi::LineItemPtr& item);
    bool wantsTable() const;
    bool editable() const;

    HierarchicalLineItemsListInputs inputs_;
    std::vector<LineItemTableRowData> rows_;
    // The nearest group above (or at) each row, for the outline's active node.
    std::vector<std::string> rowGroups_;
    std::unordered_set<std::string> expanded_;
    std::unordered_set<std::string> seenExpandable_;
    std::set<std::string> markedIds_;
    std::set<std::string> controllerHighlight_;
    bool ready_ = false;
    bool showMarkup_ = false;
    bool showPreMarginCost_ = true;
    bool tablePreference_ = false;
    std::optional<bool> outlinePreference_;
    std::optional<LineItemOutlineSpec> outline_;
    OutlineNodesPtr outlineNodes_;
    std::size_t outlineGroupCount_ = 0;
    bool outlineStale_ = true;
    std::optional<std::string> activeGroup_;

    Gtk::Box* controls_ = nullptr;
    Gtk::Button* outlineToggle_ = nullptr;
    Gtk::Button* addItem_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Box* content_ = nullptr;
    Gtk::Widget* header_ = nullptr;
    LineItemOutlineRail* rail_ = nullptr;
    LineItemGridTable* table_ = nullptr;
    Gtk::ScrolledWindow* cardScroll_ = nullptr;
    Gtk::Box* cardColumn_ = nullptr;
    std::vector<Gtk::Widget*> cardWidgets_;
    std::vector<std::string> cardKeys_;
    LineItemTotalBar* totalBar_ = nullptr;
    engine::Subscription outlineAfterFrame_, scrollAfterFrame_;
};

}  // namespace quillory
