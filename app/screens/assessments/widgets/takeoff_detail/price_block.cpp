/*
 * Turns a line item's price data first into strings and then into at most two managed widgets: a
 * one-step formula, and a column of rate-basis chips above labelled rows. The string functions
 * build on each other: hasCostLadder decides whether there is an expression and what costSummary
 * falls back to, and priceGist supplies both that fallback and the first price row. costChildren
 * joins them, and each of its two widgets has its own condition, so the result can be empty.
 * Nothing is kept between calls; the open callback is copied into the chips.
 */
#include "app/screens/assessments/widgets/takeoff_detail/price_block.h"

#include "app/screens/assessments/widgets/takeoff_detail/line_item_takeoff_detail.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/line_item_custom_values.h"
#include "vondi_common/models/line_item_type.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_field_rows.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_formula.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gtkmm/box.h>

namespace quillory {
namespace {

constexpr int kRateBasisPreview = 4;

std::string trimmedText(std::string_view text) { return std::string(vondi::trimWhitespace(text)); }

// Empty parts are dropped before a separator is written, so callers can pass optional pieces
// unchecked: "$45.00", "" and "quote" come out as "$45.00 · quote", and a list of empty parts as
// "".
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += " · ";
        out += part;
    }
    return out;
}

// The builder keeps its own copies of lines and onOpen, because the fold can call it again long
// after the caller's arguments are gone.
Gtk::Widget* rateBasisTags(const std::vector<std::string>& lines, const std::function<void()>& onOpen) {
    return Gtk::manage(new vondi::DocFoldedList(
        {.count = static_cast<int>(lines.size()),
         .previewCount = kRateBasisPreview,
         .builder = [lines, onOpen](int shown, Gtk::Widget* toggle) -> Gtk::Widget* {
             auto* wrap = Gtk::manage(new vondi::DocTagWrap(6));
             wrap->set_name("takeoff_detail_rate_basis");
             for (int i = 0; i < shown && i < static_cast<int>(lines.size()); ++i) {
                 auto* tag = Gtk::manage(new vondi::DocTag({.label = lines[i]}));
                 Gtk::Widget* chip = tag;
                 // The numbered name goes on the outermost widget of the chip: the tap area when
                 // there is a callback, the tag itself when there is none. A lookup by name
                 // therefore finds the chip in both cases.
                 if (onOpen) {
                     auto* tap = Gtk::manage(new vondi::DocTapArea([onOpen] { vondi::runDocCallback(onOpen); }, 999));
                     tap->set_name("takeoff_detail_rate_basis_" + std::to_string(i));
                     // A selectable label would take the press meant for the chip.
                     vondi::provideDocSelectionArea(*tap, false);
                     tap->add(*tag);
                     chip = tap;
                 } else {
                     tag->set_name("takeoff_detail_rate_basis_" + std::to_string(i));
                 }
                 wrap->append(*chip);
             }
             if (toggle) wrap->append(*toggle);
             wrap->show_all();
             return wrap;
         }}));
}

}  // namespace

// Tests presence and not value, so a quantity or unit price of 0 still gives a ladder. The other
// functions dereference both fields only after this returns true.
bool hasCostLadder(const vondi::LineItem& item) { return item.quantity && item.unitPrice; }

// Text made of whitespace counts as nothing for the cost source, rate basis and wastage, while a
// product id or a material spec counts by being there. A price or a supplier alone does not bring
// the block up, although priceRows prints both once it is shown.
bool hasPriceBlock(const vondi::LineItem& item, const vondi::LineItemFacts& facts) {
    const auto blank = [](std::string_view text) { return vondi::trimWhitespace(text).empty(); };
    return (item.costSource && !blank(*item.costSource)) || item.purchaseProductId().has_value() ||
           !item.materialSpec().empty() || !blank(facts.rateBasis) || !blank(facts.wastage);
}

// The reserved custom field wins over unitPrice, and a stored 0 still wins, since the test is on
// the optional. costExpression reads unitPrice alone.
std::string priceGist(const vondi::LineItem& item, const QsFormat& format) {
    const std::optional<double> stored =
        vondi::LineItemCustomValues(item.customFieldValues).reservedDouble("price_per_unit");
    if (stored) return format.rate(*stored);
    if (item.unitPrice) return format.rate(*item.unitPrice);
    return "—";
}

// Traced for 12.5 at a rate of 45 with a 10% discount and a 20% margin: 562.50, times 0.9 is
// 506.25, divided by 0.8 is 632.81. A factor that is absent, zero or negative is left out of the
// text.
std::string costExpression(const vondi::LineItem& item, const QsFormat& format) {
    if (!hasCostLadder(item)) return {};
    std::string out = format.quantityWithUnit(*item.quantity, item.unit) + " × " + format.rate(*item.unitPrice);
    if (item.discount.value_or(0) > 0) out += " × (1 − " + format.percent(*item.discount) + ")";
    if (item.margin.value_or(0) > 0) out += " ÷ (1 − " + format.percent(*item.margin) + ")";
    // The total comes from the item's own cost and is not computed from the text above, so a new
    // factor written here changes only the wording. A missing cost prints as a total of 0.
    return out + " = " + format.total(item.cost().value_or(0));
}

std::string costSummary(const vondi::LineItem& item, const QsFormat& format) {
    return hasCostLadder(item) ? format.total(item.cost().value_or(0)) : priceGist(item, format);
}

std::vector<std::pair<std::string, std::string>> priceRows(const vondi::LineItem& item,
                                                           const vondi::LineItemFacts& facts, const QsFormat& format) {
    std::vector<std::pair<std::string, std::string>> rows;
    const std::string source = item.costSource ? trimmedText(*item.costSource) : std::string();
    // This row is added without a test, since priceGist gives at least a dash. The product id,
    // supplier and title-cased source follow it when they are not blank.
    rows.emplace_back("Price used", joined({priceGist(item, format), trimmedText(item.purchaseProductId().value_or("")),
                                            trimmedText(item.purchaseSupplier().value_or("")),
                                            source.empty() ? std::string() : takeoffTitleCase(source)}));
    std::vector<std::string> specified;
    // Only the values of the spec are printed; the keys are dropped, and blank values vanish in
    // joined.
    for (const auto& [key, value] : item.materialSpec()) specified.push_back(trimmedText(value));
    if (const std::string text = joined(specified); !text.empty()) rows.emplace_back("Specified", text);
    if (const std::string wastage = trimmedText(facts.wastage); !wastage.empty()) rows.emplace_back("Wastage", wastage);
    return rows;
}

// The widgets come back without a parent and in display order, formula first; the caller has to
// put them in a container, which then owns them.
std::vector<Gtk::Widget*> costChildren(const vondi::LineItem& item, const vondi::LineItemFacts& facts,
                                       const QsFormat& format, const std::function<void()>& onOpenResourceWindow,
                                       const vondi::AppThemeData& theme) {
    std::vector<Gtk::Widget*> out;
    if (hasCostLadder(item)) {
        auto* holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        holder->set_name("takeoff_detail_cost");
        auto* formula = Gtk::manage(new vondi::DocFormula({.steps = {costExpression(item, format)}}));
        formula->set_name("takeoff_detail_cost_result");
        holder->pack_start(*formula, Gtk::PACK_SHRINK);
        holder->show_all();
        out.push_back(holder);
    }
    if (!hasPriceBlock(item, facts)) return out;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_name("takeoff_detail_price");
    column->set_hexpand(true);
    // The caption and the chips depend on the split lines, not on hasPriceBlock: an item with only
    // a cost source gets the rows without a "Rate built from" heading.
    if (const auto lines = facts.rateBasisLines(); !lines.empty()) {
        auto* caption = Gtk::manage(new vondi::DocText(
            "Rate built from", {.style = theme.textTheme.bodySmall, .color = theme.colorScheme.onSurfaceVariant}));
        caption->set_halign(Gtk::ALIGN_START);
        caption->set_margin_bottom(4);
        column->pack_start(*caption, Gtk::PACK_SHRINK);
        Gtk::Widget* tags = rateBasisTags(lines, onOpenResourceWindow);
        tags->set_margin_bottom(8);
        column->pack_start(*tags, Gtk::PACK_SHRINK);
    }
    vondi::DocFieldRowsInputs fields;
    for (auto& [label, value] : priceRows(item, facts, format)) fields.rows.push_back({label, value});
    auto* rows = Gtk::manage(new vondi::DocFieldRows(std::move(fields)));
    rows->set_name("takeoff_detail_price_rows");
    column->pack_start(*rows, Gtk::PACK_SHRINK);
    column->show_all();
    out.push_back(column);
    return out;
}

}  // namespace quillory
