#pragma once

// The workspace's Line Items tab in its least form: the line-items panel over
// the assessment's tree (its roots and totals) with the tab's actions; a tap
// selects the item for the details tab.

#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace vondi {
struct LineItemCitation;
struct MeasurementRef;
}  // namespace vondi

namespace quillory {

class AssessmentLineItemsPanel;

struct LineItemsTabInputs {
    std::string assessmentId;
    // Given only when the user may edit.
    std::function<void(const vondi::LineItemPtr&)> onDelete, onEdit, onAddChild;
    std::function<void()> onAdd;
    std::function<void()> onRequestQuote, onSendToCustomer;
    std::optional<double> taxRate;
    std::optional<std::string> taxName;
    std::optional<std::string> unitSystem;
    bool readOnly = true;
    std::function<void(const vondi::MeasurementRef&, const std::set<std::string>&)> onJumpToMeasurement;
    std::function<void(const vondi::LineItemCitation&)> onJumpToCitation;
};

class LineItemsTab : public engine::ui::View<Gtk::Box> {
public:
    LineItemsTab(engine::Ref ref, LineItemsTabInputs inputs);
    ~LineItemsTab() override;

    const LineItemsTabInputs& inputs() const { return inputs_; }
    AssessmentLineItemsPanel* panel() const { return panel_; }

private:
    void onMount() override;
    void showTree();

    LineItemsTabInputs inputs_;
    AssessmentLineItemsPanel* panel_ = nullptr;
};

}  // namespace quillory
