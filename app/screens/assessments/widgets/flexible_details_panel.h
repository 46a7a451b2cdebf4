#pragma once

// The details panel beside the main content of the damage screen: the
// selected damage item's or line item's details, or a prompt to pick one.
// It keeps no state of its own: every build follows its inputs.

#include "app/screens/assessments/widgets/damage_item_details_view.h"
#include "app/screens/assessments/widgets/line_item_scopes.h"
#include "engine/ui/view.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace quillory {

enum class SelectionType { none, damageItem, lineItem };

// What the panel is asked to show; the item may be of either kind whatever the type says.
struct SelectionState {
    SelectionType type = SelectionType::none;
    std::variant<std::monostate, vondi::DamageItemPtr, vondi::LineItemPtr> item;

    static SelectionState none() { return {}; }
    static SelectionState ofDamageItem(vondi::DamageItemPtr item) { return {SelectionType::damageItem, std::move(item)}; }
    static SelectionState ofLineItem(vondi::LineItemPtr item) { return {SelectionType::lineItem, std::move(item)}; }
};

struct FlexibleDetailsPanelInputs {
    SelectionState selection;
    std::function<void(FieldChanges)> onDamageItemUpdate;
    std::function<void()> onCodeCompliance;
    std::function<void(FieldChanges)> onLineItemUpdate;
    std::function<void(const vondi::LineItemCitation&)> onCitationTap;
    std::function<void(const std::string& itemId)> onOpenRelatedItem;
    vondi::MeasurementJumpActionPtr onJumpToMeasurement;
    std::function<void()> onClose;
    bool isReadOnly = false;
    std::optional<std::string> assessmentId;
};

class FlexibleDetailsPanel : public engine::ui::View<Gtk::Box> {
public:
    static constexpr const char* kEmptyText = "Select an issue or line item to view details";

    FlexibleDetailsPanel(engine::Ref ref, FlexibleDetailsPanelInputs inputs);
    ~FlexibleDetailsPanel() override;

    // A selection of the same kind updates the shown view; another kind builds a new one.
    void setInputs(FlexibleDetailsPanelInputs inputs);
    const FlexibleDetailsPanelInputs& inputs() const { return inputs_; }

    // The details view or the empty state shown now.
    Gtk::Widget* content() const { return content_; }

private:
    enum class Shown { empty, damageItem, lineItem };
    void rebuild();
    Gtk::Widget* buildEmptyState();

    FlexibleDetailsPanelInputs inputs_;
    Shown shown_ = Shown::empty;
    Gtk::Widget* content_ = nullptr;
};

}  // namespace quillory
