/*
 * Shows the result of a take-off update in a modal dialog. The data flows one way: the dialog
 * function copies the result, picks the currency from the calling widget and hands both to the
 * body builder, which makes one row for each changed line item and a closing line about Oxa. The
 * wording of quantities and of the Oxa line comes from the text helpers, so this code decides only
 * layout, colour and sizes. Styles that depend on the theme of the box or the Oxa line are applied
 * when those widgets are realized.
 */
#include "app/screens/assessments/tender/widgets/takeoff_update_summary_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/services/api/drawing_file_clients.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/currency_scope.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace quillory {

namespace {

constexpr char32_t kUpdateGlyph = 0xE145;    // refresh-cw, as on the update button
constexpr char32_t kNoChangeGlyph = 0xE226;  // circle-check
constexpr char32_t kSentGlyph = 0xE158;      // send
constexpr char32_t kNoSessionGlyph = 0xE06C; // check

// Makes a left-aligned label that wraps, so a long item name or reason grows in height rather than
// widening the dialog. The name is the handle by which the widget can be found.
Gtk::Label* line(const std::string& text, const vondi::TextStyle& style, vondi::Argb color, const char* name) {
    auto* label = viewers::styledLabel(text, style, std::nullopt, color);
    label->set_name(name);
    label->set_xalign(0);
    label->set_line_wrap(true);
    return label;
}

}  // namespace

// Stacks the quantity line, the cost line and an optional reason, 2 px apart. Everything is copied
// into label text here, so the row keeps no reference to the change.
TakeoffChangeRow::TakeoffChangeRow(const TakeoffLineItemChange& change, const std::string& currencySymbol) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2) {
    set_name("takeoff_change_row");
    const auto& theme = viewers::themeOf(*this);
    const vondi::Argb muted = theme.colorScheme.onSurfaceVariant;
    pack_start(*line(takeoffChangeText(change), theme.textTheme.bodyMedium, theme.colorScheme.onSurface,
                     "takeoff_change_quantity"),
               false, false);
    pack_start(*line(LineItemsComponents::formatMoney(currencySymbol, change.costBefore) + " → " +
                         LineItemsComponents::formatMoney(currencySymbol, change.costAfter),
                     theme.textTheme.bodySmall, muted, "takeoff_change_cost"),
               false, false);
    // Without a reason no label is packed, so the row doesn't carry an empty line and its spacing.
    if (!change.reason.empty())
        pack_start(*line(change.reason, theme.textTheme.bodySmall, muted, "takeoff_change_reason"), false, false);
    set_margin_start(12);
    set_margin_end(12);
    set_margin_top(10);
    set_margin_bottom(10);
}

// Returns a managed box for the caller to put in a container. The Oxa line is added in both cases,
// below either the list or the message that nothing changed.
Gtk::Widget* takeoffUpdateSummaryBody(const TakeoffUpdateResult& result, const std::string& currencySymbol) {
    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    body->set_name("takeoff_update_summary_body");
    if (result.changes.empty()) {
        body->pack_start(*Gtk::manage(new PaneMessage({.icon = kNoChangeGlyph, .title = "No line items changed."})), false,
                         false);
    } else {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        box->set_name("takeoff_update_changes");
        // Dividers go between rows only: three changes give row, divider, row, divider, row.
        bool first = true;
        for (const TakeoffLineItemChange& change : result.changes) {
            if (!first) {
                auto* divider = Gtk::manage(new Gtk::Box());
                divider->set_name("takeoff_change_divider");
                // One pixel high; -1 leaves the width to the box.
                divider->set_size_request(-1, 1);
                box->pack_start(*divider, false, false);
            }
            first = false;
            box->pack_start(*Gtk::manage(new TakeoffChangeRow(change, currencySymbol)), false, false);
        }
        body->pack_start(*box, false, false);
        // The theme is looked up on realize, when the box sits in its final hierarchy, and not
        // while the body is still being put together.
        box->signal_realize().connect([box] {
            const auto& theme = viewers::themeOf(*box);
            const std::string outline = vondi::cssColor(theme.colorScheme.outlineVariant);
            // The cast writes the corner radius as a whole number of pixels in the CSS text.
            vondi::setOwnStylesheet(*box, "takeoff-changes",
                                    "box { border: 1px solid " + outline + "; border-radius: " +
                                        std::to_string(static_cast<int>(vondi::AppShape::md)) + "px; }");
            // Dividers are told from rows by the name set above, so that name has to change in
            // both places together.
            for (Gtk::Widget* child : box->get_children())
                if (child->get_name() == "takeoff_change_divider")
                    vondi::setOwnStylesheet(*child, "takeoff-change-divider", "box { background: " + outline + "; }");
        });
    }
    auto* oxa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    oxa->set_margin_top(12);
    // A hand-over with no mark ids counts as none, which is also how takeoffSentToOxaText reads
    // it, so the glyph and the text agree.
    const bool sent = result.sentToOxa && !result.sentToOxa->markIds.empty();
    oxa->pack_start(*viewers::glyph(sent ? kSentGlyph : kNoSessionGlyph, 14), false, false);
    auto* text = Gtk::manage(new Gtk::Label());
    text->set_name("takeoff_update_oxa");
    text->set_text(takeoffSentToOxaText(result));
    text->set_xalign(0);
    oxa->pack_start(*text, false, false);
    oxa->signal_realize().connect([oxa, text] {
        const auto& theme = viewers::themeOf(*oxa);
        vondi::setLabelTextStyle(*text, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
    });
    body->pack_start(*oxa, false, false);
    return body;
}

// A coroutine that stays suspended while the dialog is open. Its locals live in the coroutine
// frame, which is what lets the builder below capture them by reference.
engine::Future<void> showTakeoffUpdateSummary(Gtk::Widget& context, const TakeoffUpdateResult& result) {
    const Gtk::Widget* top = context.get_toplevel();
    // get_toplevel returns the topmost ancestor even when that is no window, so the flag is
    // checked before its height is used; otherwise the height of context itself serves.
    const bool windowed = top && top->get_is_toplevel();
    const double width = BuildContextExtensions::screenWidth(context);
    const double height = windowed ? top->get_allocated_height() : context.get_allocated_height();
    // Copied because the caller's result may be gone while the dialog is still open.
    const TakeoffUpdateResult shown = result;
    const std::string currency = vondi::currencySymbol(context);
    co_await vondi::showOverlayDialog<bool>(
        context,
        [&shown, &currency, width, height](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            // Picks the tone of the dialog and of the first chip. With 3 changes and 40 items left
            // alone the chips read "3 changed" in the primary tone and "40 unchanged" in neutral;
            // with no changes both are neutral.
            const bool changed = !shown.changes.empty();
            auto* done = Gtk::manage(new Gtk::Button("Done"));
            done->set_name("takeoff_update_summary_close_button");
            done->get_style_context()->add_class("suggested-action");
            done->signal_clicked().connect([complete] { complete(true); });
            PaneDialogOptions options{
                .title = "Take-off updated",
                .body = takeoffUpdateSummaryBody(shown, currency),
                .icon = kUpdateGlyph,
                .eyebrow = std::string("Take-off"),
                .tone = changed ? PaneTone::primary : PaneTone::neutral,
                .chips = {Gtk::manage(new TonePill(std::to_string(shown.changes.size()) + " changed",
                                                   changed ? PaneTone::primary : PaneTone::neutral)),
                          Gtk::manage(new TonePill(std::to_string(shown.unchanged) + " unchanged", PaneTone::neutral, 0,
                                                   std::nullopt, true))},
                .actions = {done},
                .maxWidth = 560,
                .scrollBody = true};
            // This callback completes with no value and "Done" with true, but the co_await drops
            // the value, so both simply end the wait.
            auto* dialog = Gtk::manage(new PaneDialog(std::move(options), width, height, [complete] { complete(std::nullopt); }));
            dialog->set_name("takeoff_update_summary_dialog");
            dialog->show_all();
            return dialog;
        },
        {.name = "takeoff_update_summary_layer"});
}

}  // namespace quillory
