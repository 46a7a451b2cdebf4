#pragma once

// What a line-item tab places for one assessment: the hierarchical list
// bound to the assessment's selection, 3D-model highlight and quantity
// sources, with the tab's callbacks and two ways to refresh the tree. It
// owns nothing: every rebuild reads its inputs and the providers again.

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillory {

struct AssessmentLineItemsPanelInputs {
    std::string assessmentId;
    // Already scoped and filtered by the tab.
    std::vector<vondi::LineItemPtr> items;
    bool showTotals = true;
    // None: the list sums the items.
    std::optional<double> total;
    std::optional<double> costBeforeMargin;
    std::optional<double> taxRate;
    std::optional<std::string> taxName;
    std::optional<std::string> unitSystem;
    bool readOnly = false;
    // Offers the tree's warnings filter.
    bool enableWarningFilter = false;
    LineItemAction onItemTap;
    LineItemAction onShowDetails;
    LineItemAction onEdit, onDelete, onAddChild;
    LineItemUpdate onPersistUpdate;
    std::function<void()> onAddLineItem;
    std::function<void()> onRequestQuote, onSendToCustomer;
    std::function<void(const std::string& measurementId)> onOpenMeasurement;
    std::function<void(const vondi::LineItemCitation&)> onJumpToCitation;
    std::function<Gtk::Widget*()> headerBuilder;
};

// The tender controller's save of an inline edit, for tabs to pass as
// onPersistUpdate (ref may be the tab's own). The controller outlives the
// view that started the save, and the callback outlives ref, so a tab closed
// mid-save loses nothing on the server side.
LineItemUpdate tenderLineItemUpdate(const engine::Ref& ref, std::string assessmentId);

class AssessmentLineItemsPanel : public engine::ui::View<Gtk::Box> {
public:
    AssessmentLineItemsPanel(engine::Ref ref, AssessmentLineItemsPanelInputs inputs);
    ~AssessmentLineItemsPanel() override;

    void setInputs(AssessmentLineItemsPanelInputs inputs);
    const AssessmentLineItemsPanelInputs& inputs() const { return inputs_; }
    // The tab reaches the list's state through this, also while the panel
    // has not been shown yet (a background tab).
    HierarchicalLineItemsList& list();

    // Refetches the tree through the tender controller, then bumps the
    // line-item counter (and with preserveTree marks the assessment list
    // stale too). A failed refetch reaches the caller and notifies nothing.
    engine::Future<void> refresh(bool preserveTree);

    // What the list is handed, for the current inputs and provider values.
    HierarchicalLineItemsListInputs listInputs();

private:
    void onMount() override;
    void watchAssessment();
    void rebuild();

    AssessmentLineItemsPanelInputs inputs_;
    std::optional<std::string> selectedId_;
    std::set<std::string> litIds_;
    std::shared_ptr<const std::map<std::string, QuantitySource>> quantitySources_;
    std::vector<engine::ListenerHandle> watched_;
    HierarchicalLineItemsList* list_ = nullptr;
    bool ready_ = false;
};

}  // namespace quillory
