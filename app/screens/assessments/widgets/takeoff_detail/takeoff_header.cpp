/*
 * Fills the head of the take-off detail panel from one line item, packing only the parts that have
 * data. fillTakeoffHeader() empties the box first and then adds the parts from top to bottom, so
 * it can be called again on the same box. The functions before it decide wording and colour
 * without touching a widget, and the tags pass through as plain label and colour pairs before they
 * become widgets. The item pointer in the inputs must be set, as it is dereferenced without a
 * test.
 */
#include "app/screens/assessments/widgets/takeoff_detail/takeoff_header.h"

#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "app/screens/assessments/widgets/takeoff_detail/fact_bullets.h"
#include "app/screens/assessments/widgets/takeoff_detail/line_item_takeoff_detail.h"
#include "app/screens/assessments/widgets/takeoff_detail/takeoff_detail_icons.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/resource_schedule.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_callout.h"
#include "vondi_common/widgets/document/doc_metric.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"
#include "vondi_common/widgets/document/doc_tone.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cmath>
#include <limits>

namespace quillory {
namespace {

std::string bandName(LineItemGroundingBand band) {
    switch (band) {
        case LineItemGroundingBand::grounded: return "grounded";
        case LineItemGroundingBand::inferred: return "inferred";
        case LineItemGroundingBand::assumed: return "assumed";
        case LineItemGroundingBand::allowed: return "allowed";
    }
    // Reached only by a value outside the cases above.
    return "assumed";
}

}  // namespace

std::optional<int> takeoffConfidencePercent(double score) {
    // NaN fails both comparisons of the range test below and would get through to the cast, so it
    // is turned away first.
    if (!std::isfinite(score)) return std::nullopt;
    // Scores up to and including 1 are read as fractions and larger ones as percent: 0.85 gives
    // 85, 1 gives 100 and 72.4 gives 72.
    const double percent = std::round(score <= 1 ? score * 100 : score);
    // A score from the server that no int holds would overflow the cast.
    if (percent < std::numeric_limits<int>::min() || percent > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(percent);
}

std::optional<std::string> takeoffSetTagLabel(const vondi::LineItem& item, const vondi::MaterialUsage& usage,
                                              const QsFormat& format) {
    if (!usage.set) return std::nullopt;
    const std::string type = item.lineItemType ? std::string(vondi::trimWhitespace(*item.lineItemType)) : "";
    // A missing type reads like any other that is not labour. The calculated figure is added only
    // when the set value has drifted from it and the figure is known.
    std::string label = type == "LABOUR" ? "Hours set" : "To buy set";
    if (usage.drifted && usage.calculatedAtSet) {
        label += " · calc. was " + format.quantityWithUnit(*usage.calculatedAtSet, item.unit);
    }
    return label;
}

std::string lumpSumTitle(const vondi::LineItemFinding& finding) {
    if (finding.madeOf.empty()) return "Made up of more than one resource.";
    std::string out;
    for (const std::string& resource : finding.madeOf) {
        if (!out.empty()) out += ", ";
        out += takeoffTitleCase(resource);
    }
    return "Made up of: " + out + ".";
}

std::string lumpSumText(const vondi::LineItemFinding& finding) {
    const std::string note = finding.note ? std::string(vondi::trimWhitespace(*finding.note)) : "";
    // The note is trimmed first, so one made of blanks gets the standard sentence too.
    return note.empty() ? "Not enough information to split this row by resource." : note;
}

// The order of the pushes is the order on screen, and fillTakeoffHeader() numbers the widget names
// by it: for an item without a type, the next tag present becomes number 0. A tag without a colour
// leaves the choice to DocTag.
std::vector<TakeoffHeaderTag> takeoffHeaderTags(const TakeoffHeaderInputs& in, const vondi::AppThemeData& theme,
                                                vondi::Argb warning) {
    const vondi::LineItem& item = *in.item;
    std::vector<TakeoffHeaderTag> tags;
    if (item.lineItemType) {
        if (const std::string type = takeoffTitleCase(vondi::trimWhitespace(*item.lineItemType)); !type.empty())
            tags.push_back({type, std::nullopt});
    }
    if (const auto grounding = resolveLineItemGrounding(item)) {
        if (grounding->quantity)
            tags.push_back({"Quantity " + bandName(grounding->quantity->band),
                            lineItemGroundingColor(theme, grounding->quantity->band)});
        if (grounding->cost)
            tags.push_back(
                {"Price " + bandName(grounding->cost->band), lineItemGroundingColor(theme, grounding->cost->band)});
    }
    if (in.openQuestions > 0) {
        tags.push_back({in.openQuestions == 1 ? std::string("1 open question")
                                              : std::to_string(in.openQuestions) + " open questions",
                        warning});
    }
    if (item.confidenceScore) {
        if (const auto percent = takeoffConfidencePercent(*item.confidenceScore))
            tags.push_back({"Confidence " + std::to_string(*percent) + "%", std::nullopt});
    }
    if (in.resourceUsage) {
        if (const auto label = takeoffSetTagLabel(item, *in.resourceUsage, in.format)) {
            // A set value gets its tag in any case, and the warning colour only marks one that has
            // drifted.
            tags.push_back({*label, in.resourceUsage->drifted ? std::optional(warning) : std::nullopt});
        }
    }
    return tags;
}

void fillTakeoffHeader(Gtk::Box& box, const TakeoffHeaderInputs& in, const vondi::AppThemeData& theme) {
    // get_children() returns a list of its own, so removing children does not disturb the loop.
    // Each leaves the box at once, which makes room for the new parts, but is destroyed on idle,
    // as a handler of one of them may still be running.
    for (Gtk::Widget* child : box.get_children()) {
        box.remove(*child);
        engine::ui::destroyOnIdle(*child);
    }
    const vondi::LineItem& item = *in.item;
    const QsFormat& f = in.format;
    if (in.modifiedByLabel) {
        auto* modified = Gtk::manage(new vondi::DocText("Last modified by " + *in.modifiedByLabel,
                                                        {.style = theme.textTheme.labelSmall}));
        modified->set_name("takeoff_detail_modified_by");
        modified->set_halign(Gtk::ALIGN_START);
        box.pack_start(*modified, Gtk::PACK_SHRINK);
    }
    std::vector<vondi::DocMetricInputs> tiles;
    if (const auto cost = item.cost()) {
        tiles.push_back({.label = "Total",
                         .value = f.total(*cost),
                         .caption = "ex GST",
                         .valueKey = "takeoff_detail_total",
                         .emphasized = in.changePending});
    }
    if (item.quantity) {
        tiles.push_back({.label = "Quantity",
                         .value = f.quantityWithUnit(*item.quantity, item.unit),
                         .valueKey = "takeoff_detail_quantity_value",
                         .emphasized = in.changePending});
    }
    if (item.unitPrice) {
        std::optional<std::string> caption;
        // A missing margin counts as 0 and fails the test, so the dereference happens only when
        // there is a value.
        if (item.margin.value_or(0) > 0) caption = "+ " + f.percent(*item.margin) + " margin";
        tiles.push_back({.label = "Rate", .value = f.rate(*item.unitPrice), .caption = caption,
                         .valueKey = "takeoff_detail_rate"});
    }
    if (!tiles.empty()) {
        auto* grid = Gtk::manage(new vondi::DocMetricGrid(140, static_cast<int>(tiles.size())));
        grid->set_name("takeoff_detail_metrics");
        grid->set_margin_top(8);
        for (auto& tile : tiles) grid->append(*Gtk::manage(new vondi::DocMetric(std::move(tile))));
        box.pack_start(*grid, Gtk::PACK_SHRINK);
    }
    if (in.onEditQuantity) {
        auto* edit = makeFoldTextButton("takeoff_detail_edit_quantity");
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        row->pack_start(*vondi::docIcon(takeoff_icons::kEditQuantity, 16), Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::manage(new Gtk::Label("Edit quantity")), Gtk::PACK_SHRINK);
        edit->add(*row);
        // The handler holds its own copy of the callback, because in is a reference that may be
        // gone by the time of a click.
        edit->signal_clicked().connect([open = in.onEditQuantity] { vondi::runDocCallback(open); });
        box.pack_start(*edit, Gtk::PACK_SHRINK);
    }
    // Looked up once and handed to takeoffHeaderTags(), so that the comparison in the loop below
    // is with the very value the tags were given.
    const vondi::Argb warning = vondi::docToneColor(vondi::DocTone::warning, box);
    const auto tags = takeoffHeaderTags(in, theme, warning);
    if (!tags.empty()) {
        auto* wrap = Gtk::manage(new vondi::DocTagWrap(6));
        wrap->set_name("takeoff_detail_tags");
        wrap->set_margin_top(12);
        for (std::size_t i = 0; i < tags.size(); ++i) {
            // The words match both "1 open question" and "3 open questions". The colour is tested
            // as well because an item type could contain the same words, but its tag has no colour
            // and so gets no icon.
            const bool question = tags[i].label.find("open question") != std::string::npos && tags[i].color == warning;
            auto* tag = Gtk::manage(new vondi::DocTag(
                {.label = tags[i].label,
                 .icon = question ? std::optional<char32_t>(takeoff_icons::kOpenQuestion) : std::nullopt,
                 .color = tags[i].color}));
            tag->set_name("takeoff_detail_tag_" + std::to_string(i));
            wrap->append(*tag);
        }
        box.pack_start(*wrap, Gtk::PACK_SHRINK);
    }
    if (const auto finding = item.lumpSumNotSplit()) {
        auto* notice = Gtk::manage(new vondi::DocCallout(
            {.tone = vondi::DocTone::warning, .title = lumpSumTitle(*finding), .body = lumpSumText(*finding)}));
        notice->set_name("takeoff_detail_lump_notice");
        notice->set_margin_top(12);
        box.pack_start(*notice, Gtk::PACK_SHRINK);
    }
    box.show_all();
}

}  // namespace quillory
