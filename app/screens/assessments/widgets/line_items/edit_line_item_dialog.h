#pragma once

// The form that changes one line item or group. Save compares every field
// with the item as opened and hands only the differences, as a change map,
// to onSave; it waits for it and closes on success, or reports the failure
// and stays open.

#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/models/cost_code.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class ComboBoxText;
class Entry;
class EntryBuffer;
class Label;
class ProgressBar;
class Spinner;
class TextView;
}

namespace quillory {

class LineItemUnitAutocompleteField;
class MarginMarkupLink;

struct EditLineItemDialogInputs {
    vondi::LineItemPtr lineItem;
    // Applies the change map (a JSON object in its key order); fails by failing the future.
    std::function<engine::Future<void>(vondi::LineItemPtr, vondi::Json changes)> onSave;
    std::optional<std::string> unitSystem;
    // The save action shows its own toast for a failure: the dialog then only stays open,
    // so the user reads the failure once.
    bool saveShowsFailure = false;
};

class EditLineItemDialog : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kCostCodeLimit = 500;

    EditLineItemDialog(engine::Ref ref, EditLineItemDialogInputs inputs, std::function<void()> close,
                       bool narrow = false);
    ~EditLineItemDialog() override;

    static void show(Gtk::Widget& context, engine::Ref ref, EditLineItemDialogInputs inputs);

    // The name shown on opening: name, material name, else the cost explanation up to its first separator.
    static std::string resolveDisplayName(const vondi::LineItem& item);
    static std::string resolveDescription(const vondi::LineItem& item);
    static std::optional<vondi::CostCode> lineItemCostCode(const vondi::LineItem& item);
    // At least one child that is not a PRODUCT.
    static bool isGroup(const vondi::LineItem& item);
    // The text a number is shown in: shortest round trip, ".0" on whole numbers.
    static std::string defaultDecimal(double value);

    bool busy() const { return saving_ || rewritingName_ || rewritingDescription_; }

private:
    void onMount() override;
    void build();
    engine::Future<void> loadCostCodes();
    void showCostCodes(const std::vector<vondi::CostCode>& codes);
    engine::Future<void> save();
    engine::Future<void> rewrite(bool name);
    void refreshBusy();
    void onTypeChosen();
    void hint(const std::string& name, std::optional<std::string> message);
    std::vector<vondi::LineItemType> typeOptions() const;

    EditLineItemDialogInputs inputs_;
    std::function<void()> close_;
    bool narrow_ = false;
    bool group_ = false;
    std::string symbol_ = "$";
    vondi::LineItemType selectedType_ = vondi::LineItemType::MATERIAL;
    std::optional<vondi::CostCode> costCode_;
    std::optional<vondi::CostCode> ownCostCode_;
    std::vector<vondi::LineItemType> types_;
    std::vector<vondi::CostCode> offeredCodes_;  // in drop-down order after "Unassigned"
    std::string shownTotal_;
    std::string shownMargin_;
    std::string shownDiscount_;
    bool saving_ = false;
    bool rewritingName_ = false;
    bool rewritingDescription_ = false;

    Glib::RefPtr<Gtk::EntryBuffer> unitBuffer_;
    Gtk::Entry* name_ = nullptr;
    Gtk::TextView* description_ = nullptr;
    Gtk::Button* rewriteName_ = nullptr;
    Gtk::Button* rewriteDescription_ = nullptr;
    Gtk::Entry* quantity_ = nullptr;
    LineItemUnitAutocompleteField* unit_ = nullptr;
    Gtk::ComboBoxText* type_ = nullptr;
    Gtk::Box* costCodeBox_ = nullptr;
    Gtk::ProgressBar* costCodeProgress_ = nullptr;
    Gtk::ComboBoxText* costCodes_ = nullptr;
    Gtk::Label* priceLabel_ = nullptr;
    Gtk::Label* pricePrefix_ = nullptr;
    Gtk::Entry* unitPrice_ = nullptr;
    Gtk::Label* totalPrefix_ = nullptr;
    Gtk::Entry* total_ = nullptr;
    Gtk::Entry* margin_ = nullptr;
    Gtk::Entry* markup_ = nullptr;
    Gtk::Entry* discount_ = nullptr;
    Gtk::Button* close_button_ = nullptr;
    Gtk::Button* cancel_ = nullptr;
    Gtk::Button* confirm_ = nullptr;
    Gtk::Label* confirmLabel_ = nullptr;
    Gtk::Spinner* savingSpinner_ = nullptr;
    std::map<std::string, Gtk::Label*> errors_;
    std::unique_ptr<MarginMarkupLink> link_;
};

}  // namespace quillory
