#pragma once

// The workspace's Line Items tab: the assessment's tree through the
// line-items panel, searched 300 ms after the last keystroke and scoped to
// the page in view, under a header (from 768 wide) or with the search inside
// the tree and a compact total bar (narrower). It decides where an item's
// details show (the workspace's pane, or a dialog of its own) and saves the
// tree's field edits. The one tree widget stays across both layouts, so its
// expansion, selection and filters survive a resize.

#include "app/screens/assessments/tender/line_items_search.h"
#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "engine/async/subscription.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Entry;
class Label;
class Spinner;
class ToggleButton;
}  // namespace Gtk

namespace vondi {
struct LineItemCitation;
struct MeasurementRef;
}  // namespace vondi

namespace quillory {

class AssessmentLineItemsPanel;
class LineItemTotalBar;
struct LineItemsGroupedData;

struct LineItemsTabInputs {
    std::string assessmentId;
    // Given only when the user may edit.
    std::function<void(const vondi::LineItemPtr&)> onDelete, onEdit, onAddChild;
    std::function<void()> onAdd;
    // Run by the tree's bulk actions once a quote request or a customer quote exists.
    std::function<void()> onRequestQuote, onSendToCustomer;
    std::optional<double> taxRate;
    std::optional<std::string> taxName;
    std::optional<std::string> unitSystem;
    bool readOnly = true;
    std::function<void(const vondi::MeasurementRef&, const std::set<std::string>&)> onJumpToMeasurement;
    std::function<void(const vondi::LineItemCitation&)> onJumpToCitation;
};

// "ALL" and "THIS PAGE": the line-item scope of one assessment.
class _ScopeToggle : public engine::ui::View<Gtk::Box> {
public:
    _ScopeToggle(engine::Ref ref, std::string assessmentId);
    ~_ScopeToggle() override;

private:
    void onMount() override;
    void show(bool currentSheet);

    std::string assessmentId_;
    Gtk::ToggleButton* all_ = nullptr;
    Gtk::ToggleButton* page_ = nullptr;
    bool updating_ = false;
};

class LineItemsTab : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kDesktopFrom = 768;
    static constexpr int kDetailsWideFrom = 1100;

    LineItemsTab(engine::Ref ref, LineItemsTabInputs inputs);
    ~LineItemsTab() override;

    const LineItemsTabInputs& inputs() const { return inputs_; }
    AssessmentLineItemsPanel* panel() const { return panel_; }
    const std::string& searchQuery() const { return searchQuery_; }
    bool desktop() const { return desktop_; }
    bool detailsWide() const { return detailsWide_; }
    bool detailsHostAvailable() const { return detailsHostAvailable_; }
    // The tree shown now: searched, then scoped.
    const std::vector<vondi::LineItemPtr>& shownItems() const { return shown_; }

    // The search field's change: the query follows 300 ms after the last one.
    void onSearchChanged(const std::string& text);
    void handleShowDetails(const vondi::LineItemPtr& item);
    void selectLineItem(const vondi::LineItemPtr& item);
    void openRelatedItem(const std::string& uid);
    engine::Future<void> persistLineItemUpdate(vondi::LineItemPtr item, std::map<std::string, vondi::Json> changes);

private:
    void onMount() override;
    void rebuild();
    void layout();
    void publishDetailsPlacement(int width);
    engine::Future<void> showDetailsDialog(vondi::LineItemPtr item);
    Gtk::Entry* makeSearchField(const char* name);
    void setSearchText(const std::string& text);
    void clearSearch();
    Gtk::Widget* buildHeader();
    Gtk::Widget* buildEmptyState();
    void refreshPanel(const LineItemsGroupedData& data);
    void refreshCompactTotals(const LineItemsGroupedData& data);

    LineItemsTabInputs inputs_;
    std::string searchQuery_;
    engine::Timer searchDebounce_;
    bool detailsWide_ = true;
    bool detailsHostAvailable_ = false;
    bool desktop_ = true;
    int width_ = 0;
    std::vector<vondi::LineItemPtr> shown_;

    Gtk::Spinner* loading_ = nullptr;
    Gtk::Box* error_ = nullptr;
    Gtk::Label* errorText_ = nullptr;
    Gtk::Box* content_ = nullptr;
    Gtk::Widget* header_ = nullptr;
    Gtk::Label* count_ = nullptr;
    Gtk::Widget* scopeSlot_ = nullptr;
    Gtk::Entry* headerSearch_ = nullptr;
    Gtk::Entry* inlineSearch_ = nullptr;
    Gtk::Box* inlineHeader_ = nullptr;
    Gtk::Button* addItem_ = nullptr;
    Gtk::Widget* empty_ = nullptr;
    LineItemTotalBar* compactTotals_ = nullptr;
    AssessmentLineItemsPanel* panel_ = nullptr;
    bool syncingText_ = false;
    engine::Subscription layoutAfterFrame_, placementAfterFrame_;
};

}  // namespace quillory
