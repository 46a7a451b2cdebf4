/*
 * Turns a line item's compliance entries, citations and grounding summary into GTK widgets. Two
 * converters, complianceRecord and sourceRecord, map model objects to DocRecord values; the
 * builders pass those to a record list, or to one tile per record in the dialog. Data is read from
 * the LineItemDetailsContext while building, and click handlers hold their own copies of the
 * context or callback they use, because they run long after the builder has returned. Widgets are
 * made with Gtk::manage, so each belongs to the container it is packed into, and a caller has to
 * pack what a builder returns.
 */
#include "app/screens/assessments/widgets/line_item_details/line_item_evidence_blocks.h"

#include "app/screens/assessments/widgets/line_item_details/line_item_details_context.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_details_styles.h"
#include "app/screens/assessments/widgets/line_items/line_item_citations.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/models/cost_code.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/cards/card_surface.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <fmt/format.h>
#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <pango/pango.h>

#include <cmath>

namespace quillory {
namespace {

constexpr char32_t kRecordIcon = 0xE212;
constexpr char32_t kDetailsIcon = 0xE05F;
// Shared by the compliance list and the sources list through recordList; the dialog does not use
// it.
constexpr int kPreviewRows = 3;

// The label is a bare pointer and must point at text that lives as long as the program, such as
// the literals in statusLook: complianceRecord stores a copy of this struct in a tag factory that
// outlives the call.
struct StatusLook {
    const char* label;
    char32_t icon;
    vondi::Argb color;
};

StatusLook statusLook(const vondi::AppThemeData& theme, vondi::ComplianceStatus status) {
    const auto semantic = vondi::semanticColors(theme);
    switch (status) {
        case vondi::ComplianceStatus::compliant:
            return {"Compliant", 0xE07C, semantic.success};
        case vondi::ComplianceStatus::nonCompliant:
            return {"Non-compliant", 0xE084, theme.colorScheme.error};
        case vondi::ComplianceStatus::required:
            // Leaves the switch for the return below, which also catches a value outside the three
            // cases, so such a status looks like "Required".
            break;
    }
    return {"Required", 0xE087, semantic.warning};
}

// A missing list and an empty one give the same result, no records, which recordList then shows as
// "No records". The item's order is kept.
std::vector<vondi::DocRecord> complianceRecords(const vondi::AppThemeData& theme, const vondi::LineItem& item) {
    std::vector<vondi::DocRecord> records;
    if (item.codeCompliances) {
        for (const auto& compliance : *item.codeCompliances) records.push_back(complianceRecord(theme, compliance));
    }
    return records;
}

// Takes the records by value so that a caller can move them in. Both callers end the name with the
// item's id, which keeps the lists of different items apart.
vondi::DocRecordList* recordList(std::vector<vondi::DocRecord> records, const std::string& name) {
    auto* list = Gtk::manage(new vondi::DocRecordList(
        {.records = std::move(records), .emptyLabel = "No records", .previewRows = kPreviewRows}));
    list->set_name(name);
    return list;
}

// Builds the dialog's content and hands its close button back through closeOut, so that the caller
// can focus it once the card is in a window. The card owns the button, so the pointer is good only
// while the card lives.
Gtk::Widget* complianceDialogCard(const LineItemDetailsContext& context, const vondi::AppThemeData& theme,
                                  std::function<void()> close, Gtk::Button*& closeOut) {
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    card->set_name("line_item_details_compliance_dialog");
    const auto& scheme = theme.colorScheme;
    vondi::setOwnStylesheet(*card, "line-item-details-compliance-dialog",
                            "* { background-color: " + vondi::cssColor(scheme.surfaceContainerHigh) +
                                "; border-radius: 16px; padding: 24px; }");
    Gtk::Label* title = detailsLabel("Code Compliance Details", theme.textTheme.titleLarge, scheme.onSurface);
    title->set_name("line_item_details_compliance_dialog_title");
    card->pack_start(*title, Gtk::PACK_SHRINK);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name("line_item_details_compliance_dialog_content");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // A size request is a minimum in GTK. With horizontal scrolling off the width can grow with
    // the content, while rows beyond the available height scroll.
    scroller->set_size_request(500, 400);
    auto* tiles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    // Each record gets a tile here, with no preview limit; that is what the dialog adds to the
    // short list.
    for (auto& record : complianceRecords(theme, *context.item)) {
        tiles->pack_start(*Gtk::manage(new vondi::DocRecordTile(record, std::nullopt)), Gtk::PACK_SHRINK);
    }
    scroller->add(*tiles);
    card->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    auto* closeButton = Gtk::manage(new Gtk::Button("Close"));
    closeButton->set_name("line_item_details_compliance_dialog_close");
    closeButton->set_relief(Gtk::RELIEF_NONE);
    closeButton->signal_clicked().connect(std::move(close));
    closeOut = closeButton;
    actions->pack_end(*closeButton, Gtk::PACK_SHRINK);
    card->pack_start(*actions, Gtk::PACK_SHRINK);
    card->show_all();
    return card;
}

// The citation icons are named for the theme's icon lookup; record tiles draw the document glyphs.
char32_t recordGlyph(std::string_view icon) {
    if (icon == "straighten") return 0xE14B;
    if (icon == "link") return 0xE102;
    if (icon == "image") return 0xE0F6;
    if (icon == "apartment") return 0xE1CC;
    // The fallback for a name not listed above, so a source record always has an icon.
    return 0xE0CC;
}

// Draws "label: value" as one Gtk::Label in two weights, so that the text wraps as a single
// paragraph instead of as two columns.
Gtk::Label* assumptionLine(const vondi::AppThemeData& theme, const std::string& label, const std::string& value) {
    const std::string prefix = label + ": ";
    const std::string text = prefix + value;
    auto* line = detailsLabel(text, smallBodyAt(theme, 12));
    line->set_name("line_item_details_assumption_line");
    line->set_margin_top(2);
    PangoAttrList* attributes = pango_attr_list_new();
    const vondi::Argb muted = mutedTextColor(theme);
    vondi::insertTextStyle(attributes, smallBodyAt(theme, 12), muted);
    // Pango counts attribute ranges in bytes, which is what size() gives, so a label outside ASCII
    // would work too. For "Method" the prefix "Method: " is 8 bytes long, and weight 600 covers
    // bytes 0 to 8 on top of the style set for the whole line.
    vondi::insertTextStyle(attributes, smallBodyAt(theme, 12, 600), muted, 0, static_cast<unsigned>(prefix.size()));
    gtk_label_set_attributes(line->gobj(), attributes);
    // The label keeps its own reference to the list, so the one from pango_attr_list_new is
    // released here; otherwise it would leak with every line.
    pango_attr_list_unref(attributes);
    return line;
}

}  // namespace

// Used for both the short list and the dialog, so an entry reads the same in each. Tags are stored
// as factories, not widgets: a GTK widget can have only one parent, whereas a record may be copied
// and its tags made anew. The category tag is always there, the status tag only when the entry has
// a status.
vondi::DocRecord complianceRecord(const vondi::AppThemeData& theme, const vondi::CodeCompliance& compliance) {
    vondi::DocRecord record;
    record.title = compliance.code;
    if (compliance.description) {
        const std::string_view description = vondi::trimWhitespace(*compliance.description);
        // A description of nothing but whitespace leaves the subtitle unset instead of blank.
        if (!description.empty()) record.subtitle = std::string(description);
    }
    const std::string category = compliance.category ? std::string(compliance.category->name()) : "General";
    // Category and colour are captured by value, since the factory runs after this function has
    // returned and must not depend on the theme or compliance references.
    record.tags.push_back([category, color = theme.colorScheme.primary]() -> Gtk::Widget* {
        return Gtk::manage(new vondi::DocTag({.label = category, .color = color}));
    });
    if (compliance.status) {
        const StatusLook look = statusLook(theme, *compliance.status);
        record.tags.push_back([look]() -> Gtk::Widget* {
            return Gtk::manage(new vondi::DocTag({.label = look.label, .icon = look.icon, .color = look.color}));
        });
    }
    record.icon = kRecordIcon;
    return record;
}

// The preview list with a "Details" button below it. Both buildLiveCompliance and the code
// compliance piece of buildAdvanced use it, and each adds its own heading.
Gtk::Widget* buildCodeCompliancesList(const LineItemDetailsContext& context) {
    const auto& theme = detailsTheme(context);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_name("line_item_details_compliance");
    column->pack_start(*recordList(complianceRecords(theme, *context.item),
                                   "line_item_details_compliance_" + context.item->id),
                       Gtk::PACK_SHRINK);
    auto* details = Gtk::manage(new Gtk::Button());
    details->set_name("line_item_details_compliance_details");
    details->set_relief(Gtk::RELIEF_NONE);
    details->set_halign(Gtk::ALIGN_START);
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    inner->pack_start(*vondi::docIcon(kDetailsIcon, 16, theme.colorScheme.primary), Gtk::PACK_SHRINK);
    inner->pack_start(*detailsLabel("Details", theme.textTheme.labelLarge, theme.colorScheme.primary),
                      Gtk::PACK_SHRINK);
    details->add(*inner);
    // The host's callback wins when there is one; the built-in dialog is only the fallback.
    details->signal_clicked().connect([context] {
        if (context.onViewComplianceDetails) {
            context.onViewComplianceDetails();
        } else {
            showViewFullDetailsDialog(context);
        }
    });
    column->pack_start(*details, Gtk::PACK_SHRINK);
    column->show_all();
    return column;
}

void showViewFullDetailsDialog(const LineItemDetailsContext& context) {
    // Without a layer the card would be deleted at once, and the focus below would reach a freed button.
    if (!context.dialogParent || !engine::ui::OverlayLayer::of(*context.dialogParent)) return;
    const vondi::AppThemeData theme = vondi::appThemeOf(*context.dialogParent);
    // Built before it is packed: it takes its colours from the opener's theme.
    const vondi::AppThemeForNewWidgets inTheme(theme);
    // Filled in by the builder lambda below. That lambda captures locals by reference, so it must
    // run before this function returns and must not be kept for later.
    Gtk::Button* closeButton = nullptr;
    engine::unawaited(vondi::showOverlayDialog<bool>(
        *context.dialogParent,
        [&](std::function<void(std::optional<bool>)> complete) {
            // The dialog has no answer to give, so closing completes it with nullopt, and its
            // result is not awaited.
            return complianceDialogCard(context, theme, [complete] { complete(std::nullopt); }, closeButton);
        },
        {.name = "line_item_details_compliance_overlay"}));
    // The layer focuses the barrier; the keyboard starts on the dialog's action instead.
    if (closeButton) closeButton->grab_focus();
}

// Does not look at whether there are entries: an item without any still gets the heading and a
// list reading "No records".
Gtk::Widget* buildLiveCompliance(const LineItemDetailsContext& context) {
    auto* block = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    block->set_name("line_item_details_live_compliance");
    block->pack_start(*sectionHeading(detailsTheme(context), "Code compliance"), Gtk::PACK_SHRINK);
    block->pack_start(*buildCodeCompliancesList(context), Gtk::PACK_SHRINK);
    block->show_all();
    return block;
}

// The title is worked out first because the detail parts are derived from the citation together
// with that title.
vondi::DocRecord sourceRecord(const LineItemDetailsContext& context, const vondi::LineItemCitation& citation) {
    vondi::DocRecord record;
    record.key = "line_item_details_source_" + citation.id;
    record.title = labelForLineItemCitation(citation);
    const auto parts = detailPartsForLineItemCitation(citation, record.title);
    if (!parts.empty()) {
        std::string subtitle;
        // The separator goes in only once there is text before it: parts "A" and "B" give "A · B",
        // and a single part stands alone. With no parts the subtitle stays unset.
        for (const auto& part : parts) subtitle += (subtitle.empty() ? "" : " · ") + part;
        record.subtitle = subtitle;
    }
    record.icon = recordGlyph(iconForLineItemCitation(citation));
    // Without a jump target or a host callback, onTap stays empty, so the record has no tap
    // action. Otherwise the callback and the citation are copied into it, as the tap comes later.
    if (citation.isJumpable() && context.onJumpToCitation) {
        record.onTap = [jump = context.onJumpToCitation, citation] { jump(citation); };
    }
    return record;
}

Gtk::Widget* buildSources(const LineItemDetailsContext& context) {
    const auto& sources = context.nonMeasurementSources;
    auto* block = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    block->set_name("line_item_details_sources");
    // Counts all the sources, whatever the preview limit of the list: five sources read "Sources ·
    // 5".
    block->pack_start(*sectionHeading(detailsTheme(context), "Sources · " + std::to_string(sources.size())),
                      Gtk::PACK_SHRINK);
    std::vector<vondi::DocRecord> records;
    for (const auto& citation : sources) records.push_back(sourceRecord(context, citation));
    block->pack_start(*recordList(std::move(records), "line_item_details_sources_" + context.item->id),
                      Gtk::PACK_SHRINK);
    block->show_all();
    return block;
}

// One grounding axis: its label, a tinted pill with the band's word and, if present, a note that
// takes the remaining width. The parts are aligned on their baselines because the pill's text is
// smaller, 10.5 against 12.
Gtk::Widget* axisRow(const vondi::AppThemeData& theme, const std::string& label, const LineItemGroundingAxis& axis) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    row->set_name("line_item_details_axis_" + vondi::lowerAscii(label));
    row->set_margin_top(4);
    const vondi::Argb muted = mutedTextColor(theme);
    Gtk::Label* name = detailsLabel(label, smallBodyAt(theme, 12), muted);
    name->set_name("line_item_details_axis_label");
    // A common minimum width makes the pills of successive rows start at the same place, as long
    // as the label fits into 64.
    name->set_size_request(64, -1);
    name->set_valign(Gtk::ALIGN_BASELINE);
    row->pack_start(*name, Gtk::PACK_SHRINK);

    const vondi::Argb color = lineItemGroundingColor(theme, axis.band);
    auto* pill = Gtk::manage(new vondi::DocBox());
    pill->set_name("line_item_details_band");
    // Keeps the band's red, green and blue and replaces its alpha with 12 percent: 0.12 * 255 is
    // 30.6, rounded to 31 or 0x1F, so 0xFF336699 becomes 0x1F336699. The word itself keeps the
    // full colour.
    pill->setLook({.fill = (color & 0x00FFFFFFu) | (static_cast<vondi::Argb>(std::lround(0.12 * 255)) << 24),
                   .radius = vondi::AppShape::xs});
    pill->set_valign(Gtk::ALIGN_BASELINE);
    Gtk::Label* word = detailsLabel(std::string(groundingLabel(axis.band)), smallBodyAt(theme, 10.5, 700), color);
    word->set_name("line_item_details_band_label");
    word->set_line_wrap(false);
    word->set_margin_start(6);
    word->set_margin_end(6);
    word->set_margin_top(1);
    word->set_margin_bottom(1);
    pill->pack_start(*word, Gtk::PACK_SHRINK);
    row->pack_start(*pill, Gtk::PACK_SHRINK);

    if (axis.note) {
        Gtk::Label* note = detailsLabel(*axis.note, smallBodyAt(theme, 12), muted);
        note->set_name("line_item_details_axis_note");
        note->set_margin_start(8);
        note->set_valign(Gtk::ALIGN_BASELINE);
        row->pack_start(*note, Gtk::PACK_EXPAND_WIDGET);
    }
    return row;
}

Gtk::Widget* buildAssumptionBlock(const vondi::AppThemeData& theme, const AssumptionBlock& block) {
    vondi::CardSurface* box =
        lowestSurfaceBox(theme, vondi::EdgeInsets::all(8), vondi::semanticColors(theme).warning, 3);
    box->set_name("line_item_details_assumption");
    box->set_margin_top(8);
    box->pack_start(*assumptionLine(theme, "Assumption", block.assumption), Gtk::PACK_SHRINK);
    // Holds pointers into the block instead of copies, which is fine for a loop that ends before
    // the block can go away. Hence the double dereference below: first the pointer, then the
    // optional.
    const std::pair<const char*, const std::optional<std::string>*> optionalLines[] = {
        {"Based on", &block.basedOn}, {"Method", &block.method}, {"Confidence", &block.confidence}};
    for (const auto& [label, value] : optionalLines) {
        if (*value) box->pack_start(*assumptionLine(theme, label, **value), Gtk::PACK_SHRINK);
    }
    return box;
}

Gtk::Widget* buildGrounding(const LineItemDetailsContext& context) {
    const auto& summary = context.groundingSummary;
    // A confidence score alone does not bring the block up; it is only added when a summary or an
    // assumption is there too. Callers must check for null before packing.
    if (!summary && !context.assumptionBlock) return nullptr;
    const auto& theme = detailsTheme(context);
    auto* block = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    block->set_name("line_item_details_grounding");
    block->pack_start(*sectionHeading(theme, "Grounding"), Gtk::PACK_SHRINK);
    // The two axes are independent, and either may be missing. The cost axis is labelled "Rate".
    if (summary && summary->quantity) block->pack_start(*axisRow(theme, "Quantity", *summary->quantity), Gtk::PACK_SHRINK);
    if (summary && summary->cost) block->pack_start(*axisRow(theme, "Rate", *summary->cost), Gtk::PACK_SHRINK);
    if (const auto score = context.item->confidenceScore) {
        // std::round takes halves away from zero, so 72.5 shows as 73, where formatting alone
        // would round to the even 72. Adding 0.0 turns a negative zero into a plain one: -0.3
        // rounds to -0.0 and would otherwise print as "-0".
        Gtk::Label* line = detailsLabel("Confidence " + fmt::format("{:.0f}", std::round(*score) + 0.0) + " / 100",
                                        smallBodyAt(theme, 11), mutedTextColor(theme));
        line->set_name("line_item_details_confidence");
        line->set_margin_top(4);
        block->pack_start(*line, Gtk::PACK_SHRINK);
    }
    if (context.assumptionBlock) block->pack_start(*buildAssumptionBlock(theme, *context.assumptionBlock), Gtk::PACK_SHRINK);
    block->show_all();
    return block;
}

}  // namespace quillory
