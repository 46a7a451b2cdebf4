/*
 * Builds a form from a line item, lets the user edit it, and passes only the fields that differ to
 * the host's onSave as a JSON object. The constructor derives the group flag, type and cost code,
 * build() creates the widgets from them, and onMount() adds the currency symbol and starts loading
 * cost codes. Live hints under the fields only inform; save() checks the texts again and stops at
 * the first bad one. Saving and AI rewriting run as coroutines that set a flag, call refreshBusy()
 * to lock controls, and call it again when they end with the dialog still open.
 */
#include "app/screens/assessments/widgets/line_items/edit_line_item_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/line_items/line_item_dialog_parts.h"
#include "app/screens/assessments/widgets/line_items/line_item_margin_markup.h"
#include "app/screens/assessments/widgets/line_items/line_item_quantity_input.h"
#include "app/screens/assessments/widgets/line_items/line_item_unit_autocomplete_field.h"
#include "engine/async/task_scope.h"
#include "engine/async/uncaught.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/settings/api/cost_codes_api.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/utils/units.h"
#include "vondi_common/widgets/currency_scope.h"

#include <gtkmm.h>

#include <algorithm>
#include <exception>

namespace quillory {

using vondi::CostCode;
using vondi::Json;
using vondi::LineItem;
using vondi::LineItemType;

namespace {

// Returns a string of its own, so it can be called on the temporary that get_text() gives.
std::string trimmedText(const Glib::ustring& text) { return std::string(vondi::trimWhitespace(text.raw())); }

// Joins code, cost type and description with middle dots; a code without a cost type reads
// "Unallocated" in the middle.
std::string costCodeOption(const CostCode& code) {
    const std::string type = code.costType ? std::string(code.costType->label()) : "Unallocated";
    return code.code + " \u00b7 " + type + " \u00b7 " + code.description;
}

// What the user reads: an HTTP error's own message, anything else its text form.
std::string errorMessage(const std::exception_ptr& error) {
    // Rethrowing is the way to get at the type behind an exception_ptr, so that ApiError can be
    // told from the rest.
    try {
        std::rethrow_exception(error);
    } catch (const vondi::ApiError& e) {
        return e.message();
    } catch (...) {
        return engine::exceptionMessage(error);
    }
}

// The host's save runs to its end even when the dialog closes while it runs
// (Escape, a barrier tap, the page going): cutting it short could leave an
// update half applied. Its failure is logged either way, then passed on.
engine::Future<void> saveOutlivingTheDialog(std::function<engine::Future<void>()> start, std::string changes) {
    try {
        co_await start();
    } catch (...) {
        // Held before logging, so the caller receives the same exception object that was logged
        // here.
        const std::exception_ptr failure = std::current_exception();
        vondi::logError("Error updating line item: " + engine::exceptionMessage(failure));
        vondi::logError("Updates that failed: " + changes);
        // Has to run inside the catch block, because it works on the exception being handled at
        // this moment.
        vondi::logError("Stack trace: " + engine::detail::stackTextForCurrentException());
        std::rethrow_exception(failure);
    }
}

}  // namespace

std::string EditLineItemDialog::defaultDecimal(double value) { return vondi::marks::doubleText(value); }

// Takes the first non-empty of name, material name and the start of the cost explanation. The
// explanation is cut at whichever separator comes earliest in the text, not at the first one in
// the list. In "Concrete - 3 @ 120" the "@" at 13 sets the cut first, then " - " at 8 lowers it,
// which leaves "Concrete". With no separator the whole explanation is used.
std::string EditLineItemDialog::resolveDisplayName(const LineItem& item) {
    if (item.name && !item.name->empty()) return *item.name;
    const std::string material = item.materialName.value_or("");
    if (!material.empty()) return material;
    const std::string explanation = item.costExplanation.value_or("");
    if (explanation.empty()) return "";
    std::size_t cut = explanation.size();
    for (const char* separator : {"@", "\u00d7", ":", " - ", "\n"}) {
        const std::size_t at = explanation.find(separator);
        // A separator at position 0 is passed over, since cutting there would leave an empty name.
        if (at != std::string::npos && at > 0 && at < cut) cut = at;
    }
    return std::string(vondi::trimWhitespace(std::string_view(explanation).substr(0, cut)));
}

// Falls back to the whole cost explanation, uncut, unlike the name; an empty stored description
// counts as none.
std::string EditLineItemDialog::resolveDescription(const LineItem& item) {
    if (item.description && !item.description->empty()) return *item.description;
    return item.costExplanation.value_or("");
}

// Reads the code out of the item's JSON form. A missing key, or a value that is not an object such
// as null, means the item has no cost code.
std::optional<CostCode> EditLineItemDialog::lineItemCostCode(const LineItem& item) {
    const Json json = item.toJson();
    if (!json.is_object() || !json.contains("costCode")) return std::nullopt;
    const Json& code = json["costCode"];
    if (!code.is_object()) return std::nullopt;
    return CostCode::fromJson(code);
}

// An item is a group once one child is something other than a PRODUCT. A child without a type
// counts as such, a null child does not, and an item with no children is not a group. The result
// decides how quantity is validated, whether discount can be edited, and which changes may be
// saved together.
bool EditLineItemDialog::isGroup(const LineItem& item) {
    return std::any_of(item.childLineItems.begin(), item.childLineItems.end(), [](const vondi::LineItemPtr& child) {
        return child && child->lineItemType.value_or("") != "PRODUCT";
    });
}

EditLineItemDialog::EditLineItemDialog(engine::Ref ref, EditLineItemDialogInputs inputs, std::function<void()> close,
                                       bool narrow)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12),
      inputs_(std::move(inputs)),
      close_(std::move(close)),
      narrow_(narrow) {
    set_name("edit_line_item_dialog");
    // The item is dereferenced here without a check, so inputs must carry a line item.
    const LineItem& item = *inputs_.lineItem;
    // These four values have to be set before build(), which reads the group flag and the selected
    // type while it creates the widgets.
    group_ = isGroup(item);
    selectedType_ = LineItemType::fromString(item.lineItemType);
    ownCostCode_ = lineItemCostCode(item);
    // The selection starts at the item's own code. ownCostCode_ stays as it was at opening, so
    // that save() can tell whether the user chose another one.
    costCode_ = ownCostCode_;
    build();
}

// Defined in this file, where MarginMarkupLink is a complete type, as the unique_ptr in link_
// needs in order to delete it.
EditLineItemDialog::~EditLineItemDialog() = default;

// Fixed at opening: an item of an agile type can be given its own type back.
std::vector<LineItemType> EditLineItemDialog::typeOptions() const {
    std::vector<LineItemType> options = dialog_parts::estimatingTypes();
    // Without this extra entry the item's current type would have no row in the combo and could
    // not be shown as selected.
    if (!selectedType_.isEstimating()) options.push_back(selectedType_);
    return options;
}

// A nullopt message stands for valid input, and is what the change handlers pass when a text is
// acceptable.
void EditLineItemDialog::hint(const std::string& name, std::optional<std::string> message) {
    dialog_parts::showError(errors_, name, message);
}

void EditLineItemDialog::build() {
    const LineItem& item = *inputs_.lineItem;
    auto* form = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));

    auto nameRow = dialog_parts::rewriteRow("edit_item_name", "Name", "", errors_);
    name_ = nameRow.entry;
    rewriteName_ = nameRow.rewrite;
    // Set from code before the user sees the form; the text may be the material name or part of
    // the explanation when the item has no name.
    name_->set_text(resolveDisplayName(item));
    rewriteName_->signal_clicked().connect([this] { spawn(rewrite(true)); });
    form->pack_start(*nameRow.box, false, false);

    auto descriptionRow = dialog_parts::rewriteArea("edit_item_description", "Description", "", 2, errors_);
    description_ = descriptionRow.view;
    rewriteDescription_ = descriptionRow.rewrite;
    description_->get_buffer()->set_text(resolveDescription(item));
    rewriteDescription_->signal_clicked().connect([this] { spawn(rewrite(false)); });
    form->pack_start(*descriptionRow.box, false, false);

    auto* row3 = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row3->set_homogeneous(true);
    auto quantity = dialog_parts::labelledEntry("edit_item_quantity", "Quantity", "", "", errors_);
    quantity_ = quantity.entry;
    quantity_->set_text(item.quantity ? defaultDecimal(*item.quantity) : "");
    row3->pack_start(*quantity.box, true, true);
    unitBuffer_ = Gtk::EntryBuffer::create(item.unit ? *item.unit : vondi::defaultLineItemUnitForType(item.lineItemType));
    unit_ = Gtk::manage(new LineItemUnitAutocompleteField(ref(), unitBuffer_, {.unitSystem = inputs_.unitSystem}));
    row3->pack_start(*unit_, true, true);
    form->pack_start(*row3, false, false);

    auto type = dialog_parts::labelledCombo("edit_item_type", "Line Item Type", errors_);
    type_ = type.combo;
    // Combo rows and types_ share their order, so a row number is also an index into types_.
    // onTypeChosen() relies on this, and both must be filled from the same list.
    types_ = typeOptions();
    for (LineItemType option : types_) type_->append(std::string(option.label()));
    type_->set_active(static_cast<int>(std::find(types_.begin(), types_.end(), selectedType_) - types_.begin()));
    // Connected after set_active, so choosing the opening row does not run the handler; build()
    // calls onTypeChosen() itself once the price caption exists.
    type_->signal_changed().connect([this] { onTypeChosen(); });
    form->pack_start(*type.box, false, false);

    costCodeBox_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    auto* costCaption = Gtk::manage(new Gtk::Label("Cost Code"));
    costCaption->set_xalign(0);
    costCodeBox_->pack_start(*costCaption, false, false);
    costCodeProgress_ = Gtk::manage(new Gtk::ProgressBar());
    costCodeProgress_->set_name("edit_item_cost_code_progress");
    costCodeProgress_->set_size_request(-1, 2);
    costCodeProgress_->pulse();
    costCodeBox_->pack_start(*costCodeProgress_, false, false);
    costCodes_ = Gtk::manage(new Gtk::ComboBoxText());
    costCodes_->set_name("edit_item_cost_code");
    // Keeps show_all from revealing the combo while the codes load. Until showCostCodes() swaps
    // the two, the progress bar stands in its place.
    costCodes_->set_no_show_all(true);
    // Cost code rows can be long; ellipsizing lets the combo stay narrower than its longest row.
    if (auto* cell = dynamic_cast<Gtk::CellRendererText*>(costCodes_->get_first_cell())) {
        cell->property_ellipsize() = Pango::ELLIPSIZE_END;
    }
    costCodes_->signal_changed().connect([this] {
        const int row = costCodes_->get_active_row_number();
        // No active row is not a choice. Clearing the list can leave the combo in that state, and
        // costCode_ must survive it, because showCostCodes() then uses it to find the row to
        // select.
        if (row < 0) return;
        // Row 0 is "Unassigned", so row 3 stands for offeredCodes_[2].
        costCode_ = row == 0 ? std::nullopt : std::optional<CostCode>(offeredCodes_[static_cast<std::size_t>(row - 1)]);
    });
    costCodeBox_->pack_start(*costCodes_, false, false);
    form->pack_start(*costCodeBox_, false, false);

    auto price = dialog_parts::labelledEntry("edit_item_unit_price", "Unit Price", "", "", errors_);
    unitPrice_ = price.entry;
    priceLabel_ = price.caption;
    pricePrefix_ = price.prefix;
    unitPrice_->set_text(item.unitPrice ? defaultDecimal(*item.unitPrice) : "");
    form->pack_start(*price.box, false, false);
    // Gives the price caption the wording for the opening type; it has to follow the assignment of
    // priceLabel_, or the caption would stay "Unit Price" for labour.
    onTypeChosen();

    auto total = dialog_parts::labelledEntry("edit_item_total", "Total Cost", "", "", errors_);
    total_ = total.entry;
    totalPrefix_ = total.prefix;
    // The text as opened is kept, so that save() can tell an untouched total from one the user
    // typed. Margin and discount keep theirs for the same reason.
    shownTotal_ = defaultDecimal(item.cost().value_or(0));
    total_->set_text(shownTotal_);
    total_->signal_changed().connect([this] {
        auto value = readDecimalField(total_->get_text().raw());
        hint("edit_item_total", value && *value >= 0 ? std::nullopt : std::optional<std::string>("Enter a valid total"));
    });
    form->pack_start(*total.box, false, false);

    if (group_) {
        auto* note = Gtk::manage(
            new Gtk::Label("Group prices are distributed to child items in proportion to their current costs."));
        note->set_name("edit_item_group_note");
        note->set_xalign(0);
        note->set_line_wrap(true);
        note->get_style_context()->add_class("dim-label");
        form->pack_start(*note, false, false);
    }

    auto* row9 = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row9->set_homogeneous(true);
    auto margin = dialog_parts::labelledEntry("edit_item_margin", "Margin", "", "%", errors_);
    auto markup = dialog_parts::labelledEntry("edit_item_markup", "Markup", "", "%", errors_);
    margin_ = margin.entry;
    markup_ = markup.entry;
    const double storedMargin = item.margin.value_or(0);
    // Margin and discount are stored as fractions and shown as percents: 0.2 appears as 20, and
    // save() divides by 100 again.
    shownMargin_ = defaultDecimal(storedMargin * 100);
    margin_->set_text(shownMargin_);
    // Markup is profit over cost, margin is profit over price, hence m / (1 - m): a margin of 0.2
    // gives 0.2 / 0.8 = 25%. A margin of 1 or more would divide by zero or turn negative, so it
    // shows 0.
    markup_->set_text(twoDecimalPercent(1 - storedMargin > 0 ? storedMargin / (1 - storedMargin) * 100 : 0));
    row9->pack_start(*margin.box, true, true);
    row9->pack_start(*markup.box, true, true);
    if (group_) row9->set_tooltip_text("Applies the margin to all priced child items.");
    form->pack_start(*row9, false, false);
    // Created after both opening texts are set, so filling them in does not go through the link.
    // save() reads the margin entry and not the markup entry, so the two must be kept in step.
    link_ = std::make_unique<MarginMarkupLink>(*margin_, *markup_);
    margin_->signal_changed().connect([this] {
        const std::string text = trimmedText(margin_->get_text());
        auto value = readDecimalField(text);
        // A blank margin is acceptable and means no change. 100 is excluded because the matching
        // markup would be infinite.
        hint("edit_item_margin", text.empty() || (value && *value >= 0 && *value < 100)
                                     ? std::nullopt
                                     : std::optional<std::string>("Must be 0\u2013<100"));
    });
    markup_->signal_changed().connect([this] {
        const std::string text = trimmedText(markup_->get_text());
        auto value = readDecimalField(text);
        // Markup has no upper limit, as it grows without bound when the margin nears 100%: a
        // margin of 99% is already a markup of 9900%.
        hint("edit_item_markup",
             text.empty() || (value && *value >= 0) ? std::nullopt : std::optional<std::string>("Must be >= 0"));
    });

    auto discount = dialog_parts::labelledEntry("edit_item_discount", "Discount", "", "%", errors_);
    discount_ = discount.entry;
    shownDiscount_ = defaultDecimal(item.discount.value_or(0) * 100);
    discount_->set_text(shownDiscount_);
    if (group_) discount.box->set_tooltip_text("A group's discount is derived from its child items.");
    form->pack_start(*discount.box, false, false);

    auto actions = dialog_parts::frame(*this, "edit_item", "Edit Line Item", "", *form, "Save Changes", "", narrow_);
    close_button_ = actions.close;
    cancel_ = actions.cancel;
    confirm_ = actions.confirm;
    confirmLabel_ = actions.confirmLabel;
    savingSpinner_ = Gtk::manage(new Gtk::Spinner());
    savingSpinner_->set_name("edit_item_saving");
    savingSpinner_->set_size_request(20, 20);
    savingSpinner_->set_no_show_all(true);
    // The cast holds only as long as dialog_parts::frame gives the confirm button a Gtk::Box as
    // its child. The spinner sits beside the label, and refreshBusy() shows one or the other.
    static_cast<Gtk::Box*>(confirm_->get_child())->pack_start(*savingSpinner_, false, false);
    cancel_->signal_clicked().connect([this] { close_(); });
    // The frame may come without a close button, so the pointer is tested here and in
    // refreshBusy().
    if (close_button_) close_button_->signal_clicked().connect([this] { close_(); });
    confirm_->signal_clicked().connect([this] { spawn(save()); });
    // Puts every control into its idle state; it has to come last because it touches nearly all
    // the widgets made above.
    refreshBusy();
}

void EditLineItemDialog::onMount() {
    symbol_ = vondi::currencySymbol(*this);
    for (Gtk::Label* prefix : {pricePrefix_, totalPrefix_}) {
        prefix->set_text(symbol_ + " ");
        prefix->show();
    }
    // The form is usable while this runs; only the cost code combo waits for it.
    spawn(loadCostCodes());
}

void EditLineItemDialog::onTypeChosen() {
    // The row is -1 when nothing is selected; the type chosen before then stays in force.
    const int row = type_->get_active_row_number();
    if (row >= 0 && static_cast<std::size_t>(row) < types_.size()) selectedType_ = types_[static_cast<std::size_t>(row)];
    if (priceLabel_) priceLabel_->set_text(selectedType_ == LineItemType::LABOUR ? "Hourly Rate" : "Unit Price");
}

engine::Future<void> EditLineItemDialog::loadCostCodes() {
    std::vector<CostCode> codes;
    try {
        auto api = co_await ref().read(vondi::costCodesApiProvider.future());
        // The combo offers at most kCostCodeLimit codes, so an item's own code can be absent even
        // after a successful load.
        codes = (co_await api->list(true, kCostCodeLimit)).costCodes;
    } catch (...) {
        // A failed load offers what the item already has, without a message.
        codes.clear();
    }
    showCostCodes(codes);
}

void EditLineItemDialog::showCostCodes(const std::vector<CostCode>& codes) {
    offeredCodes_ = codes;
    // The item's own code is added when the load did not bring it. Otherwise no row would match
    // it, row 0 would be selected, the changed handler would clear costCode_, and saving would
    // remove the code from the item.
    if (ownCostCode_ && std::none_of(codes.begin(), codes.end(),
                                     [&](const CostCode& code) { return code.id == ownCostCode_->id; })) {
        offeredCodes_.push_back(*ownCostCode_);
    }
    costCodes_->remove_all();
    costCodes_->append("Unassigned");
    int active = 0;
    for (std::size_t i = 0; i < offeredCodes_.size(); ++i) {
        costCodes_->append(costCodeOption(offeredCodes_[i]));
        // One is added because "Unassigned" takes row 0. Codes are matched by id, and row 0 stays
        // active when nothing is selected.
        if (costCode_ && offeredCodes_[i].id == costCode_->id) active = static_cast<int>(i) + 1;
    }
    // This fires the changed handler, which sets costCode_ again from the offered list.
    costCodes_->set_active(active);
    costCodeProgress_->hide();
    costCodes_->show();
}

void EditLineItemDialog::refreshBusy() {
    // Two levels of locking: busy() locks the texts and buttons that a rewrite or a save depends
    // on, while saving_ alone locks cost code, margin, markup and discount, which stay editable
    // during a rewrite.
    const bool isBusy = busy();
    dialog_parts::setRewriting(*rewriteName_, rewritingName_, isBusy);
    dialog_parts::setRewriting(*rewriteDescription_, rewritingDescription_, isBusy);
    name_->set_sensitive(!isBusy);
    description_->set_sensitive(!isBusy);
    unit_->set_sensitive(!isBusy);
    if (close_button_) close_button_->set_sensitive(!isBusy);
    cancel_->set_sensitive(!isBusy);
    confirm_->set_sensitive(!isBusy);
    costCodes_->set_sensitive(!saving_);
    margin_->set_sensitive(!saving_);
    markup_->set_sensitive(!saving_);
    // A group's discount stays locked even when idle, matching save(), which skips it for groups.
    discount_->set_sensitive(!group_ && !saving_);
    confirmLabel_->set_visible(!saving_);
    savingSpinner_->set_visible(saving_);
    if (saving_) {
        savingSpinner_->start();
    } else {
        savingSpinner_->stop();
    }
}

engine::Future<void> EditLineItemDialog::save() {
    // Stops a second start while a save or rewrite is under way, whatever route led here.
    if (busy()) co_return;
    const LineItem& item = *inputs_.lineItem;
    auto fail = [this](const std::string& message) { BuildContextExtensions::showErrorToast(*this, message); };
    auto reads = [](const std::string& text) { return readDecimalField(text); };
    // Filled with changed fields only. Until the save starts nothing outside this coroutine is
    // altered, so each early return leaves the form as the user typed it.
    Json changes = Json::object();

    const std::string name = trimmedText(name_->get_text());
    if (name != item.name.value_or("")) changes["name"] = name;
    const std::string description(vondi::trimWhitespace(dialog_parts::viewText(*description_)));
    if (description != item.description.value_or("")) changes["description"] = description;

    const std::string quantityText = trimmedText(quantity_->get_text());
    // validate() returns a message for bad input and nothing for good input; it is told about
    // groups because their rule may differ.
    if (auto message = LineItemQuantityInput::validate(quantityText, group_)) {
        fail(*message);
        co_return;
    }
    if (auto quantity = LineItemQuantityInput::parse(quantityText); quantity && quantity != item.quantity) {
        changes["quantity"] = *quantity;
    }

    const std::string unit = trimmedText(unitBuffer_->get_text());
    // A blank unit is taken as no change, so a unit cannot be cleared from here.
    if (!unit.empty() && std::optional<std::string>(unit) != item.unit) changes["unit"] = unit;
    const std::string typeName(selectedType_.name());
    if (std::optional<std::string>(typeName) != item.lineItemType) changes["lineItemType"] = typeName;

    const std::optional<std::string> selectedId = costCode_ ? std::optional<std::string>(costCode_->id) : std::nullopt;
    const std::optional<std::string> ownId = ownCostCode_ ? std::optional<std::string>(ownCostCode_->id) : std::nullopt;
    // Compared by id, since the selected object may come from the loaded list and the other from
    // the item itself.
    if (selectedId != ownId) {
        if (!costCode_) {
            // Removal has its own flag instead of an empty costCodeId; a new code sends its id,
            // and its cost type too when it has one.
            changes["removeCostCode"] = true;
        } else {
            changes["costCodeId"] = costCode_->id;
            if (costCode_->costType) changes["costType"] = std::string(costCode_->costType->value());
        }
    }

    const std::string priceText = trimmedText(unitPrice_->get_text());
    const auto price = reads(priceText);
    // A blank price passes and changes nothing, while unreadable text or a negative number such as
    // -5 ends the save. The total below follows the same rule.
    if (!priceText.empty() && !(price && *price >= 0)) {
        fail("Enter a valid unit price");
        co_return;
    }
    if (price && price != item.unitPrice) changes["unitPrice"] = *price;

    const std::string totalText = trimmedText(total_->get_text());
    const auto total = reads(totalText);
    if (!totalText.empty() && !(total && *total >= 0)) {
        fail("Enter a valid total cost");
        co_return;
    }
    const auto cost = item.cost();
    // An item without a cost shows 0: leaving that untouched writes no cost.
    const bool untouchedWithoutCost = !cost && totalText == shownTotal_;
    // For an item without a cost, retyping the zero in another form, such as 0.00, no longer
    // matches the opening text and is written as a cost of 0.
    if (total && total != cost && !untouchedWithoutCost) changes["cost"] = *total;

    const std::string marginText = trimmedText(margin_->get_text());
    const auto margin = reads(marginText);
    if (!marginText.empty() && !margin) {
        fail("Enter a valid margin");
        co_return;
    }
    if (margin) {
        const double t = *margin / 100;
        // Works on the fraction: 25 becomes 0.25 and passes, 100 becomes 1 and is refused.
        if (t < 0 || t >= 1) {
            fail("Margin must be below 100%");
            co_return;
        }
        // A percent text can miss its fraction by a last digit (0.007 shows as
        // 0.7000000000000001): the text as opened is no change.
        if (t != item.margin.value_or(0) && marginText != shownMargin_) changes["margin"] = t;
    }

    // A group's margin is applied to its priced children and its prices are shared out among them,
    // so the two kinds of edit are not sent in one update. The test looks at recorded changes, so
    // a margin that merely stands in its field does not block a price edit.
    if (group_ && changes.contains("margin") &&
        (changes.contains("cost") || changes.contains("quantity") || changes.contains("unitPrice"))) {
        fail("Save group margin separately from cost, quantity, or unit price");
        co_return;
    }

    if (!group_) {
        const std::string discountText = trimmedText(discount_->get_text());
        if (auto discount = reads(discountText)) {
            const double d = *discount / 100;
            if (d != item.discount.value_or(0) && discountText != shownDiscount_) changes["discount"] = d;
        }
    }

    // With nothing to write, the dialog closes without calling onSave.
    if (changes.empty()) {
        close_();
        co_return;
    }
    // Set before the first suspension, so a second click on Save finds busy() true while the host
    // works.
    saving_ = true;
    refreshBusy();
    std::exception_ptr failure;
    try {
        // The lambda copies the callback, the item and the changes instead of capturing this,
        // because it may still run after the dialog is destroyed. The dumped JSON is the text
        // logged on failure.
        co_await engine::outlivingTheCaller(saveOutlivingTheDialog(
            [onSave = inputs_.onSave, item = inputs_.lineItem, changes] { return onSave(item, changes); },
            changes.dump()));
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only while the dialog is open: its task scope ends with it.
    if (!failure) {
        close_();
        co_return;
    }
    // Unlocks the form with the user's edits still in it, so the save can be tried again.
    saving_ = false;
    refreshBusy();
    // Here the host reports the failure itself; a toast as well would tell the user twice.
    if (inputs_.saveShowsFailure) co_return;
    fail("Error updating line item: " + errorMessage(failure));
}

// Serves both fields: true rewrites the name, false the description, each with its own flag so
// that the right button shows progress.
engine::Future<void> EditLineItemDialog::rewrite(bool name) {
    if (busy()) co_return;
    const std::string text = name ? name_->get_text().raw() : dialog_parts::viewText(*description_);
    // Blank text is refused before a flag is set or a request made; otherwise the text is sent
    // untrimmed.
    if (vondi::trimWhitespace(text).empty()) {
        BuildContextExtensions::showWarningToast(*this, "Please enter some text before using AI rewrite");
        co_return;
    }
    (name ? rewritingName_ : rewritingDescription_) = true;
    refreshBusy();
    auto result = co_await dialog_parts::rewriteText(
        ref(), text, name ? "Error rewriting line item name: " : "Error rewriting line item description: ");
    // Only reached while the dialog is open: its task scope ends with it.
    if (result) dialog_parts::replaceText(name ? name_ : nullptr, name ? nullptr : description_, *result);
    (name ? rewritingName_ : rewritingDescription_) = false;
    // Runs whether or not a result came back; without one the field keeps its text and the
    // controls unlock.
    refreshBusy();
}

void EditLineItemDialog::show(Gtk::Widget& context, engine::Ref ref, EditLineItemDialogInputs inputs) {
    // The builder captures by reference and moves ref and inputs out, so openDialog must call it
    // before returning and no more than once. Gtk::manage leaves deletion of the dialog to the
    // container it is put in.
    dialog_parts::openDialog(context, "edit_line_item", [&](std::function<void()> close, bool narrow) -> Gtk::Widget* {
        return Gtk::manage(new EditLineItemDialog(std::move(ref), std::move(inputs), std::move(close), narrow));
    });
}

}  // namespace quillory
