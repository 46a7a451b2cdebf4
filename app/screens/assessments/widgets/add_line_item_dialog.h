#pragma once

// The form that adds one line item, at the top level or under a parent, with
// a live cost preview and AI rewrites of the name and description. It talks
// to no backend: Add Item closes it and hands the new record to onAdd.

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Button;
class ComboBoxText;
class Entry;
class Label;
class Spinner;
class TextView;
}

namespace quillory {

class MarginMarkupLink;

struct AddLineItemDialogInputs {
    // Runs once, after the dialog has closed, in the caller's own scope.
    std::function<void(vondi::LineItemPtr)> onAdd;
    std::optional<std::string> unitSystem;
    vondi::LineItemPtr parentLineItem;
};

class AddLineItemDialog : public engine::ui::View<Gtk::Box> {
public:
    // close pops the dialog; the dialog calls it before onAdd.
    AddLineItemDialog(engine::Ref ref, AddLineItemDialogInputs inputs, std::function<void()> close,
                      bool narrow = false);
    ~AddLineItemDialog() override;

    // Opens the dialog over the nearest dialog layer above context, in the
    // currency scope found there now.
    static void show(Gtk::Widget& context, engine::Ref ref, AddLineItemDialogInputs inputs);

    double totalCost() const;
    // Parent cost after the add; only with a parent.
    double parentCostAfterAdd() const;
    vondi::LineItemPtr proposedLineItem() const;
    // The currency symbol, two decimals, no grouping; "-" before the symbol.
    std::string formatCost(double value) const;

private:
    void onMount() override;
    void build();
    Gtk::Entry* numberField(const char* name, const std::string& label, const std::string& hint,
                            const std::string& suffix, Gtk::Box& row, Gtk::Label*& caption);
    bool validate();
    void submit();
    void refreshPreview();
    void refreshBusy();
    void selectType(int index);
    engine::Future<void> rewrite(bool name);

    AddLineItemDialogInputs inputs_;
    std::function<void()> close_;
    bool narrow_ = false;
    bool closed_ = false;
    std::string symbol_ = "$";
    int typeIndex_ = 1;
    std::string selectedUnit_;
    bool rewritingName_ = false;
    bool rewritingDescription_ = false;

    Gtk::Entry* name_ = nullptr;
    Gtk::Entry* quantity_ = nullptr;
    Gtk::ComboBoxText* unit_ = nullptr;
    Gtk::ComboBoxText* type_ = nullptr;
    Gtk::Label* priceLabel_ = nullptr;
    Gtk::Label* pricePrefix_ = nullptr;
    Gtk::Entry* unitPrice_ = nullptr;
    Gtk::Entry* margin_ = nullptr;
    Gtk::Entry* markup_ = nullptr;
    Gtk::Entry* discount_ = nullptr;
    Gtk::TextView* description_ = nullptr;
    Gtk::Button* rewriteName_ = nullptr;
    Gtk::Button* rewriteDescription_ = nullptr;
    Gtk::Label* newCost_ = nullptr;
    Gtk::Label* current_ = nullptr;
    Gtk::Label* after_ = nullptr;
    Gtk::Label* change_ = nullptr;
    std::map<std::string, Gtk::Label*> errors_;
    std::unique_ptr<MarginMarkupLink> link_;
};

// The longest leading part of text made of digits with at most one point.
std::string decimalInputPrefix(std::string_view text);

}  // namespace quillory
