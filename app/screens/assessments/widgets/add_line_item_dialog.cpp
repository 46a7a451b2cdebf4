#include "app/screens/assessments/widgets/add_line_item_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/line_items/line_item_dialog_parts.h"
#include "app/screens/assessments/widgets/line_items/line_item_margin_markup.h"
#include "engine/async/clock.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/utils/units.h"
#include "vondi_common/widgets/currency_scope.h"

#include <gtkmm.h>

#include <charconv>
#include <cmath>

namespace quillory {

using vondi::LineItem;
using vondi::LineItemType;

std::string decimalInputPrefix(std::string_view text) {
    std::size_t end = 0;
    bool point = false;
    while (end < text.size()) {
        const char c = text[end];
        if (c == '.' && !point) {
            point = true;
        } else if (c < '0' || c > '9') {
            break;
        }
        ++end;
    }
    return std::string(text.substr(0, end));
}

namespace {

double numberOrZero(const Gtk::Entry& entry) { return readDecimalField(entry.get_text().raw()).value_or(0); }

// Keeps only the leading decimal part on every change, pastes included.
void filterDecimalInput(Gtk::Entry& entry) {
    entry.signal_changed().connect([&entry] {
        const std::string text = entry.get_text().raw();
        const std::string kept = decimalInputPrefix(text);
        if (kept != text) {
            entry.set_text(kept);
            entry.set_position(-1);
        }
    });
}

}  // namespace

AddLineItemDialog::AddLineItemDialog(engine::Ref ref, AddLineItemDialogInputs inputs, std::function<void()> close,
                                     bool narrow)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12),
      inputs_(std::move(inputs)),
      close_(std::move(close)),
      narrow_(narrow) {
    set_name("add_line_item_dialog");
    selectedUnit_ = vondi::defaultLineItemUnitForType(std::string(LineItemType(LineItemType::MATERIAL).name()));
    build();
}

AddLineItemDialog::~AddLineItemDialog() = default;

void AddLineItemDialog::onMount() {
    symbol_ = vondi::currencySymbol(*this);
    pricePrefix_->set_text(symbol_ + " ");
    pricePrefix_->show();
    refreshPreview();
}

Gtk::Entry* AddLineItemDialog::numberField(const char* name, const std::string& label, const std::string& hint,
                                           const std::string& suffix, Gtk::Box& row, Gtk::Label*& caption) {
    auto field = dialog_parts::labelledEntry(name, label, hint, suffix, errors_);
    caption = field.caption;
    if (std::string_view(name) == "add_item_unit_price") pricePrefix_ = field.prefix;
    filterDecimalInput(*field.entry);
    field.entry->signal_changed().connect([this] { refreshPreview(); });
    field.entry->signal_activate().connect(
        [entry = field.entry] { entry->get_toplevel()->child_focus(Gtk::DIR_TAB_FORWARD); });
    row.pack_start(*field.box, true, true);
    return field.entry;
}

void AddLineItemDialog::build() {
    auto* form = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    Gtk::Label* ignored = nullptr;

    auto nameRow = dialog_parts::rewriteRow("add_item_name", "Name", "Enter item name", errors_);
    name_ = nameRow.entry;
    rewriteName_ = nameRow.rewrite;
    name_->signal_activate().connect([this] { quantity_->grab_focus(); });
    rewriteName_->signal_clicked().connect([this] { spawn(rewrite(true)); });
    form->pack_start(*nameRow.box, false, false);

    auto* row2 = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row2->set_homogeneous(true);
    quantity_ = numberField("add_item_quantity", "Quantity", "", "", *row2, ignored);
    quantity_->set_text("1");
    auto unit = dialog_parts::labelledCombo("add_item_unit", "Unit", errors_);
    unit_ = unit.combo;
    row2->pack_start(*unit.box, true, true);
    form->pack_start(*row2, false, false);

    auto type = dialog_parts::labelledCombo("add_item_type", "Line Item Type", errors_);
    type_ = type.combo;
    for (LineItemType t : dialog_parts::estimatingTypes()) type_->append(std::string(t.label()));
    form->pack_start(*type.box, false, false);

    auto* row4 = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    unitPrice_ = numberField("add_item_unit_price", "Unit Price", "", "", *row4, priceLabel_);
    unitPrice_->set_text("0");
    form->pack_start(*row4, false, false);

    auto* row5 = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row5->set_homogeneous(true);
    margin_ = numberField("add_item_margin", "Margin", "0", "%", *row5, ignored);
    markup_ = numberField("add_item_markup", "Markup", "0", "%", *row5, ignored);
    margin_->set_text("0");
    markup_->set_text("0");
    form->pack_start(*row5, false, false);
    link_ = std::make_unique<MarginMarkupLink>(*margin_, *markup_);

    auto* row6 = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    discount_ = numberField("add_item_discount", "Discount", "0", "%", *row6, ignored);
    discount_->set_text("0");
    form->pack_start(*row6, false, false);

    auto descriptionRow =
        dialog_parts::rewriteArea("add_item_description", "Description", "Enter detailed description...", 3, errors_);
    description_ = descriptionRow.view;
    rewriteDescription_ = descriptionRow.rewrite;
    rewriteDescription_->signal_clicked().connect([this] { spawn(rewrite(false)); });
    description_->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if ((event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) &&
                !(event->state & GDK_SHIFT_MASK)) {
                submit();
                return true;
            }
            return false;
        },
        false);
    form->pack_start(*descriptionRow.box, false, false);

    // The preview panel.
    auto* preview = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    preview->set_name("add_item_preview");
    dialog_parts::tintPanel(*preview);
    auto* costRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    costRow->pack_start(*Gtk::manage(new Gtk::Label("New item cost")), false, false);
    newCost_ = Gtk::manage(new Gtk::Label());
    newCost_->set_name("add_item_new_cost");
    dialog_parts::emphasize(*newCost_, true);
    costRow->pack_end(*newCost_, false, false);
    preview->pack_start(*costRow, false, false);
    if (inputs_.parentLineItem) {
        preview->pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
        auto* heading = Gtk::manage(new Gtk::Label("Parent cost impact"));
        heading->set_xalign(0);
        preview->pack_start(*heading, false, false);
        std::string parentName(vondi::trimWhitespace(inputs_.parentLineItem->name.value_or("")));
        auto* parent = Gtk::manage(new Gtk::Label(parentName.empty() ? "Parent line item" : parentName));
        parent->set_name("add_item_parent_name");
        parent->set_xalign(0);
        parent->set_ellipsize(Pango::ELLIPSIZE_END);
        preview->pack_start(*parent, false, false);
        auto* columns = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        columns->set_homogeneous(true);
        auto column = [&](const char* caption, const char* name) {
            auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
            auto* small = Gtk::manage(new Gtk::Label(caption));
            small->set_xalign(0);
            small->get_style_context()->add_class("dim-label");
            auto* value = Gtk::manage(new Gtk::Label());
            value->set_name(name);
            value->set_xalign(0);
            value->set_ellipsize(Pango::ELLIPSIZE_END);
            box->pack_start(*small, false, false);
            box->pack_start(*value, false, false);
            columns->pack_start(*box, true, true);
            return value;
        };
        current_ = column("Current", "add_item_parent_current");
        after_ = column("After", "add_item_parent_after");
        change_ = column("Change", "add_item_parent_change");
        dialog_parts::emphasize(*after_, true);
        preview->pack_start(*columns, false, false);
    }
    form->pack_start(*preview, false, false);

    auto actions = dialog_parts::frame(*this, "add_item", "Add New Line Item", "add", *form, "Add Item", "add", narrow_);
    actions.cancel->signal_clicked().connect([this] { close_(); });
    if (actions.close) actions.close->signal_clicked().connect([this] { close_(); });
    actions.confirm->signal_clicked().connect([this] { submit(); });

    type_->set_active(typeIndex_);
    type_->signal_changed().connect([this] { selectType(type_->get_active_row_number()); });
    for (const auto& option : vondi::lineItemUnitOptionsForSystem(inputs_.unitSystem)) unit_->append(option);
    dialog_parts::selectText(*unit_, selectedUnit_);
    unit_->signal_changed().connect([this] {
        if (unit_->get_active_row_number() >= 0) selectedUnit_ = unit_->get_active_text().raw();
        refreshPreview();
    });
}

void AddLineItemDialog::selectType(int index) {
    if (index < 0) return;
    typeIndex_ = index;
    const LineItemType type = dialog_parts::estimatingTypes()[static_cast<std::size_t>(index)];
    priceLabel_->set_text(type == LineItemType::LABOUR ? "Hourly Rate" : "Unit Price");
    selectedUnit_ = vondi::defaultLineItemUnitForType(std::string(type.name()));
    dialog_parts::selectText(*unit_, selectedUnit_);
    refreshPreview();
}

double AddLineItemDialog::totalCost() const {
    const double p = numberOrZero(*unitPrice_);
    const double q = numberOrZero(*quantity_);
    const double m = numberOrZero(*margin_);
    const double d = numberOrZero(*discount_);
    const double f = 1 - m / 100;
    return f > 0 ? p * q * (1 - d / 100) / f : 0;
}

vondi::LineItemPtr AddLineItemDialog::proposedLineItem() const {
    auto item = std::make_shared<LineItem>("preview-child");
    item->lineItemType = std::string(dialog_parts::estimatingTypes()[static_cast<std::size_t>(typeIndex_)].name());
    item->unitPrice = numberOrZero(*unitPrice_);
    item->quantity = numberOrZero(*quantity_);
    item->unit = selectedUnit_;
    item->margin = numberOrZero(*margin_) / 100;
    item->discount = numberOrZero(*discount_) / 100;
    return item;
}

double AddLineItemDialog::parentCostAfterAdd() const {
    const auto& parent = inputs_.parentLineItem;
    if (!parent) return 0;
    LineItem after(parent->id);
    after.lineItemType = parent->lineItemType;
    after.storedCost = parent->cost().value_or(0);
    after.childLineItems = parent->childLineItems;
    after.childLineItems.push_back(proposedLineItem());
    return after.cost().value_or(0);
}

std::string AddLineItemDialog::formatCost(double value) const {
    // to_chars: a point whatever the process locale, and room for any finite double.
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, 2).ptr;
    const std::string digits(buffer, end);
    const bool negative = value < 0 && digits != "0.00";
    return (negative ? "-" : "") + symbol_ + digits;
}

void AddLineItemDialog::refreshPreview() {
    if (!newCost_ || !unitPrice_ || !discount_) return;
    newCost_->set_text(formatCost(totalCost()));
    if (!inputs_.parentLineItem || !current_) return;
    const double current = inputs_.parentLineItem->cost().value_or(0);
    const double after = parentCostAfterAdd();
    double change = after - current;
    if (std::fabs(change) < 0.005) change = 0;
    current_->set_text(formatCost(current));
    after_->set_text(formatCost(after));
    change_->set_text((change > 0 ? "+" : "") + formatCost(change));
    dialog_parts::emphasize(*change_, change != 0);
}

bool AddLineItemDialog::validate() {
    using dialog_parts::showError;
    bool ok = true;
    auto check = [&](const char* name, std::optional<std::string> message) {
        showError(errors_, name, message);
        if (message) ok = false;
    };
    auto number = [](const Gtk::Entry& entry, auto fails, const char* message) -> std::optional<std::string> {
        const std::string text = entry.get_text().raw();
        if (text.empty()) return std::string("Required");
        auto value = readDecimalField(text);
        if (!value || fails(*value)) return std::string(message);
        return std::nullopt;
    };
    check("add_item_name", name_->get_text().empty() ? std::optional<std::string>("Name is required") : std::nullopt);
    check("add_item_quantity", number(*quantity_, [](double v) { return v <= 0; }, "Must be > 0"));
    check("add_item_unit", unit_->get_active_row_number() < 0 ? std::optional<std::string>("Unit is required")
                                                             : std::nullopt);
    check("add_item_type", type_->get_active_row_number() < 0 ? std::optional<std::string>("Type is required")
                                                             : std::nullopt);
    check("add_item_unit_price", number(*unitPrice_, [](double v) { return v < 0; }, "Must be >= 0"));
    check("add_item_margin", number(*margin_, [](double v) { return v < 0 || v >= 100; }, "Must be 0\u2013<100"));
    check("add_item_markup", number(*markup_, [](double v) { return v < 0; }, "Must be >= 0"));
    check("add_item_discount", number(*discount_, [](double v) { return v < 0 || v > 100; }, "Must be 0-100"));
    check("add_item_description",
          dialog_parts::viewText(*description_).empty() ? std::optional<std::string>("Description is required") : std::nullopt);
    return ok;
}

void AddLineItemDialog::submit() {
    // A press that reaches the dialog while it goes adds nothing more.
    if (closed_ || !validate()) return;
    closed_ = true;
    auto item = std::make_shared<LineItem>(
        std::to_string(engine::Clock::current().wallNowMicros() / 1000));
    item->name = name_->get_text().raw();
    item->lineItemType = std::string(dialog_parts::estimatingTypes()[static_cast<std::size_t>(typeIndex_)].name());
    item->unitPrice = readDecimalField(unitPrice_->get_text().raw());
    item->quantity = readDecimalField(quantity_->get_text().raw());
    item->unit = selectedUnit_;
    item->margin = readDecimalField(margin_->get_text().raw()).value_or(0) / 100;
    item->discount = readDecimalField(discount_->get_text().raw()).value_or(0) / 100;
    item->description = dialog_parts::viewText(*description_);
    // The dialog may be gone once closed: keep what the host needs first.
    auto onAdd = inputs_.onAdd;
    auto close = close_;
    close();
    if (onAdd) onAdd(std::move(item));
}

void AddLineItemDialog::refreshBusy() {
    const bool busy = rewritingName_ || rewritingDescription_;
    dialog_parts::setRewriting(*rewriteName_, rewritingName_, busy);
    dialog_parts::setRewriting(*rewriteDescription_, rewritingDescription_, busy);
    name_->set_editable(!busy);
    description_->set_editable(!busy);
}

engine::Future<void> AddLineItemDialog::rewrite(bool name) {
    const std::string text = name ? name_->get_text().raw() : dialog_parts::viewText(*description_);
    if (vondi::trimWhitespace(text).empty()) {
        BuildContextExtensions::showWarningToast(*this, "Please enter some text before using AI rewrite");
        co_return;
    }
    if (rewritingName_ || rewritingDescription_) co_return;
    (name ? rewritingName_ : rewritingDescription_) = true;
    refreshBusy();
    auto result = co_await dialog_parts::rewriteText(ref(), text, std::nullopt);
    // Only reached while the dialog is open: its task scope ends with it.
    if (result) dialog_parts::replaceText(name ? name_ : nullptr, name ? nullptr : description_, *result);
    (name ? rewritingName_ : rewritingDescription_) = false;
    refreshBusy();
}

void AddLineItemDialog::show(Gtk::Widget& context, engine::Ref ref, AddLineItemDialogInputs inputs) {
    dialog_parts::openDialog(context, "add_line_item", [&](std::function<void()> close, bool narrow) -> Gtk::Widget* {
        return Gtk::manage(new AddLineItemDialog(std::move(ref), std::move(inputs), std::move(close), narrow));
    });
}

}  // namespace quillory
