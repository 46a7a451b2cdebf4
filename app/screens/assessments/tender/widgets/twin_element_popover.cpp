/*
 * Builds the card for one picked element of the model, with its figures, the line items it is
 * priced into, how it was measured, its drawing evidence and its actions. The card is built on
 * mount, and sections that cost more are filled when they are first opened. A different element
 * goes through showElement, which empties and refills the card, while fresh data for the same
 * element goes through update, which keeps the widgets and passes new values into them. Price rows
 * and figure fields are kept in maps by key so that typing under way survives such a refresh.
 * Changes are sent out through the callbacks in the inputs, apart from unlocking, which calls the
 * assessment controller directly.
 */
#include "app/screens/assessments/tender/widgets/twin_element_popover.h"

#include "app/core/build_context_extensions.h"
#include "app/models/pooled_overlay_change.h"
#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/screens/assessments/tender/widgets/twin_element_popover_texts.h"
#include "app/screens/assessments/tender/widgets/twin_line_item_links.h"
#include "app/screens/assessments/tender/widgets/twin_review_texts.h"
#include "app/screens/assessments/widgets/line_items/edited_lock_badge.h"
#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "app/screens/assessments/widgets/line_items/line_item_quantity_input.h"
#include "app/screens/assessments/widgets/line_items/line_item_quick_edit_row.h"
#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "app/services/api/annotation_mutation_result.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/overlay_pool_notifier.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_formula.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/takeoff/measurement_swatch.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

namespace quillory {

namespace {

vondi::DocTagWrap* wrapBox(int spacing) { return Gtk::manage(new vondi::DocTagWrap(spacing, spacing, Gtk::ALIGN_START)); }

Gtk::Widget* icon(const char* name, int size) { return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size))); }

// The assumed tier leaves the switch and shares the final return, so a value outside the enum is
// also treated as the least certain band. Leaving out a default lets a compiler that checks enum
// switches point at a newly added tier.
LineItemGroundingBand bandOf(TwinFigureTier tier) {
    switch (tier) {
    case TwinFigureTier::grounded:
        return LineItemGroundingBand::grounded;
    case TwinFigureTier::inferred:
        return LineItemGroundingBand::inferred;
    case TwinFigureTier::assumed:
        break;
    }
    return LineItemGroundingBand::assumed;
}

std::string tierTip(TwinFigureTier tier) {
    switch (tier) {
    case TwinFigureTier::grounded:
        return "Read off the drawing";
    case TwinFigureTier::inferred:
        return "Inferred: not read off the drawing";
    case TwinFigureTier::assumed:
        break;
    }
    return "Assumed: not read off the drawing";
}

// Used as the label of a figure that has none, and as the key of a figure with no measurement id,
// so these words are also part of widget names such as twin_figure_height.
const char* fieldName(TwinEditableField field) {
    switch (field) {
    case TwinEditableField::length:
        return "length";
    case TwinEditableField::height:
        return "height";
    case TwinEditableField::area:
        return "area";
    case TwinEditableField::count:
        break;
    }
    return "count";
}

bool isLocked(const vondi::LineItem& item) { return item.editState && item.editState->locked; }

// An empty focus id counts as none: with focus "" and line items a and b the result is a. With no
// line items either there is nothing to open, and the details button is built insensitive.
std::optional<std::string> focusLineItem(const TwinElementSelection& selection) {
    if (selection.focusLineItemId && !selection.focusLineItemId->empty()) return selection.focusLineItemId;
    if (!selection.lineItemIds.empty()) return selection.lineItemIds.front();
    return std::nullopt;
}

}  // namespace


// ---- the figure field ----

TwinFigureField::TwinFigureField(engine::Ref ref, TwinEditableFigure figure,
                                 std::function<engine::Future<void>(double value)> submit)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 2),
      figure_(std::move(figure)),
      submit_(std::move(submit)),
      committed_(figure_.value) {
    // committed_ is initialised from figure_, as the parameter has been moved from by then.
    // Members are initialised in the order they are declared, so figure_ has to stay declared
    // ahead of committed_.
    const auto& theme = vondi::appThemeOf(*this);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* label = plainTextLabel(figure_.label && !figure_.label->empty() ? *figure_.label : fieldName(figure_.field));
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    vondi::setLabelTextStyle(*label, theme.textTheme.bodySmall);
    row->pack_start(*label, true, true);
    if (figure_.editState && figure_.editState->locked) {
        row->pack_start(*Gtk::manage(new EditedLockBadge(containerRef(), EditedLockBadgeInputs::fromEditState(
                                                                             *figure_.editState))),
                        false, false);
    }
    retry_ = Gtk::make_managed<Gtk::Button>();
    retry_->set_name("twin_figure_retry");
    retry_->set_tooltip_text("Retry save");
    retry_->set_relief(Gtk::RELIEF_NONE);
    retry_->add(*icon("refresh", 16));
    // Keeps the button hidden when a parent calls show_all. Only setError shows it.
    retry_->set_no_show_all(true);
    retry_->signal_clicked().connect([this] { commit(); });
    row->pack_start(*retry_, false, false);
    entry_ = Gtk::make_managed<Gtk::Entry>();
    entry_->set_name("twin_figure_entry");
    entry_->set_alignment(1.0);
    entry_->set_width_chars(6);
    entry_->set_size_request(96, -1);
    entry_->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
    entry_->set_text(twinShortestText(figure_.value));
    entry_->signal_activate().connect([this] { commit(); });
    // Leaving the entry saves just as Enter does. Doing both sends one request, because commit
    // returns while a save runs and also when the figure equals committed_. Returning false lets
    // GTK go on with its own focus handling.
    entry_->signal_focus_out_event().connect(
        [this](GdkEventFocus*) {
            commit();
            return false;
        },
        false);
    row->pack_start(*entry_, false, false);
    if (figure_.unit && !figure_.unit->empty()) {
        auto* suffix = plainTextLabel(*figure_.unit);
        vondi::setLabelTextStyle(*suffix, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        row->pack_start(*suffix, false, false);
    }
    pack_start(*row, false, false);
    error_ = plainTextLabel("", "twin_figure_error");
    error_->set_xalign(1);
    vondi::setLabelTextStyle(*error_, theme.textTheme.bodySmall, theme.colorScheme.error);
    error_->set_no_show_all(true);
    pack_start(*error_, false, false);
}

TwinFigureField::~TwinFigureField() = default;

// Takes a refreshed figure without overwriting what the user is typing. With 2.4 committed and
// "2.4" in the entry, a new value of 3 replaces the text; with "2.7" typed, the text stays.
void TwinFigureField::setFigure(TwinEditableFigure figure) {
    const bool changed = figure.value != figure_.value;
    const double previousCommitted = committed_;
    figure_ = std::move(figure);
    if (!changed) return;
    const auto typed = LineItemQuantityInput::parse(std::string(entry_->get_text()));
    // Compared as numbers, so "2.40" still counts as unedited against 2.4. This relies on the text
    // from twinShortestText parsing back to the same double; otherwise an untouched entry would
    // look edited and never refresh.
    const bool unedited = typed && *typed == previousCommitted;
    // Focus, a running save or a shown error each mean the text still belongs to the user, even if
    // it happens to match the committed figure.
    if (entry_->has_focus() || saving_ || fieldError_ || !unedited) return;
    committed_ = figure_.value;
    entry_->set_text(twinShortestText(figure_.value));
}

// Shared by Enter, focus out and the retry button. It reads the entry anew each time, so a retry
// sends what is there now and not the figure that failed.
void TwinFigureField::commit() {
    if (saving_) return;
    const auto value = LineItemQuantityInput::parse(std::string(entry_->get_text()));
    // Rejects text that does not parse, zero, negative numbers and the infinities or NaN a parser
    // may accept.
    const bool valid = value && std::isfinite(*value) && *value > 0;
    // Runs before the comparison with committed_, so typing the saved figure back in also clears
    // an old error, although nothing is then sent.
    setError(valid ? std::nullopt : std::optional<std::string>("Enter a positive figure"));
    if (!valid || *value == committed_) return;
    // Set before the save starts, so that a focus out arriving straight after Enter finds saving_
    // true and sends nothing.
    setSaving(true);
    spawn(save(*value));
}

// Finishes the save begun by commit. Any exception is caught here, so the entry always becomes
// editable again. After a failure committed_ keeps its old value, and that difference is what lets
// the same figure be sent again.
engine::Future<void> TwinFigureField::save(double value) {
    std::exception_ptr failure;
    try {
        co_await submit_(value);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // From now on a refresh carrying this value finds the entry unedited and may rewrite the
        // text in its standard form.
        committed_ = value;
    } else {
        vondi::logWarning("TwinElementPopover: figure save failed: " + vondi::errorText(failure));
        bool propagation = false;
        // The stored exception is thrown again only to learn its type. A propagation failure means
        // the figure itself was saved and the quantities that depend on it were not all brought up
        // to date, so it needs different wording from a save that failed outright.
        try {
            std::rethrow_exception(failure);
        } catch (const MeasurementPropagationException&) {
            propagation = true;
        } catch (...) {
        }
        setError(propagation ? "Saved; quantities need attention." : "Not saved. Retry.");
    }
    // Comes last, so a refresh that arrives while the save is running is kept from changing the
    // entry by the saving_ check in setFigure.
    setSaving(false);
}

// The stored error does more than feed the label: setFigure leaves the entry alone while one is
// set. Passing nullopt hides the message and the retry button together.
void TwinFigureField::setError(std::optional<std::string> error) {
    fieldError_ = std::move(error);
    error_->set_text(fieldError_.value_or(""));
    error_->set_visible(fieldError_.has_value());
    retry_->set_visible(fieldError_.has_value());
    if (retry_->get_visible()) retry_->show_all();
}

void TwinFigureField::setSaving(bool saving) {
    saving_ = saving;
    // The entry becomes read-only and not insensitive, so it can keep the focus and its text stays
    // readable during the save.
    entry_->set_editable(!saving);
    retry_->set_sensitive(!saving);
}

// ---- the card ----

TwinElementPopover::TwinElementPopover(engine::Ref ref, TwinElementPopoverInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("twin_element_popover");
}

TwinElementPopover::~TwinElementPopover() = default;

void TwinElementPopover::onMount() {
    // Built once in place, so it takes the theme of the window it is in.
    if (!column_) {
        build();
        show_all();
    }
    listen(assessmentLineItemsProvider(inputs_.assessmentId), [this](const auto&) { rebuildPrices(); });
    listen(overlayPoolProvider(inputs_.assessmentId), [this](const auto&) { rebuildPrices(); });
    // Takes in data that was loaded before the card was mounted. The section starts closed, so at
    // this point only its count is set; the rows wait until it is opened.
    rebuildPrices();
}

void TwinElementPopover::build() {
    // A named local, so it lasts until the function returns and covers the widgets made in fill as
    // well. Those are styled before they are in the window's tree.
    const vondi::AppThemeForNewWidgets newWidgets(vondi::appThemeOf(*this));
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    vondi::setOwnStylesheet(*this, "twin-popover",
                            "* { background-color: " + vondi::cssColor(scheme.surfaceContainerHigh) +
                                "; border: 1px solid " + vondi::cssColor(scheme.outlineVariant) +
                                "; border-radius: 12px; }");
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // The card never scrolls sideways. It passes its natural height up, so it is as tall as its
    // content where there is room and scrolls only when the pane is shorter.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    // A card cut by a short pane shows its scrollbar, so the actions below are seen to be there.
    scroller->set_overlay_scrolling(false);
    scroller->set_vexpand(true);
    column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column_->set_border_width(12);
    scroller->add(*column_);
    pack_start(*scroller, true, true);
    fill();
}

// Puts another element on the mounted card by rebuilding everything below the scroller. Use update
// for new data on the same element, since this drops typed text and closes the sections.
void TwinElementPopover::showElement(TwinElementPopoverInputs inputs) {
    inputs_ = std::move(inputs);
    if (!column_) return;  // built with these inputs once mounted
    const vondi::AppThemeForNewWidgets newWidgets(vondi::appThemeOf(*this));
    for (Gtk::Widget* child : column_->get_children()) delete child;
    // These members and both maps point into the widgets just deleted, so they are cleared before
    // fill. fill sets most of them again, while pricedNotes_ and pricedRows_ must be null for
    // rebuildPrices to make new ones.
    pricesBody_ = pricedContent_ = pricedNotes_ = pricedRows_ = nullptr;
    pricesSection_ = nullptr;
    pricesCount_ = nullptr;
    priceRows_.clear();
    figureFields_.clear();
    fill();
    column_->show_all();
    rebuildPrices();
}

// Expects an empty column and adds the parts from top to bottom. The selection here is a reference
// into inputs_, so the click handlers do not capture it; they read inputs_ when they run and so
// see what a later update has put there.
void TwinElementPopover::fill() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    const auto& selection = inputs_.selection;
    column_->pack_start(*header(), false, false);
    if (!selection.figures.empty()) column_->pack_start(*figures(), false, false);
    if (auto* chipRow = chips()) column_->pack_start(*chipRow, false, false);
    if (const auto provenance = twinPopoverProvenance(selection)) {
        auto* label = plainTextLabel(*provenance, "twin_popover_provenance");
        vondi::setLabelTextStyle(*label, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
        column_->pack_start(*label, false, false);
    }
    column_->pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);

    // Priced into: the link editor stays across rebuilds, so its search and list do too.
    Gtk::Expander* prices = section("twin_popover_prices", "Priced into", twinPricedCountLabel(selection.lineItemIds),
                                    pricesBody_, &pricesCount_);
    // The editor links marks to line items, so it is offered only when the selection has marks and
    // the card may be edited.
    if (!inputs_.readOnly && !selection.marks.empty()) {
        // section() sets this pointer through its reference parameter. It must run before the
        // handler below is connected, because the handler copies the pointer.
        Gtk::Box* linkBody = nullptr;
        Gtk::Expander* link = section("twin_popover_link", "Link or unlink", std::nullopt, linkBody);
        // Built when first opened: the tree can hold thousands of items.
        link->property_expanded().signal_changed().connect([this, link, linkBody] {
            // The signal fires on closing as well as on opening. A body that already has a child
            // was filled earlier, so opening it again keeps the same editor with its search.
            if (!link->get_expanded() || !linkBody->get_children().empty()) return;
            auto* editor = Gtk::manage(new TwinLineItemLinkEditor(containerRef(), inputs_.assessmentId,
                                                                  inputs_.selection));
            linkBody->pack_start(*editor, false, false);
            editor->show_all();
        });
        pricesBody_->pack_start(*link, false, false);
    }
    // A box of its own next to the link editor, so rebuildPrices can replace what is in it without
    // touching the editor.
    pricedContent_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    pricesBody_->pack_start(*pricedContent_, false, false);
    column_->pack_start(*prices, false, false);
    // The priced rows are built when the section opens: most picks never open it.
    pricesSection_ = prices;
    prices->property_expanded().signal_changed().connect([this, prices] {
        // Rebuilds skip the rows while the section is closed, so opening it has to catch up with
        // whatever changed in the meantime.
        if (prices->get_expanded()) rebuildPrices();
    });

    Gtk::Box* measuredBody = nullptr;
    Gtk::Expander* measured = section("twin_popover_measurement", "How it was measured", std::nullopt, measuredBody);
    measured->property_expanded().signal_changed().connect([this, measured, measuredBody] {
        if (!measured->get_expanded() || !measuredBody->get_children().empty()) return;
        // Needed again here: the handler runs on a later click, when the one held by build or
        // showElement has gone out of scope.
        const vondi::AppThemeForNewWidgets newWidgets(vondi::appThemeOf(*this));
        fillMeasured(*measuredBody);
        measuredBody->show_all();
    });
    column_->pack_start(*measured, false, false);

    // An opener alone is not enough without a page to open, but an evidence widget is shown with
    // or without one. The count "page 3" appears only when the page is known.
    if (inputs_.evidence || (inputs_.onOpenDrawing && selection.page)) {
        Gtk::Box* evidenceBody = nullptr;
        std::optional<std::string> count;
        if (selection.page) count = "page " + std::to_string(*selection.page);
        Gtk::Expander* evidence = section("twin_popover_evidence", "Drawing evidence", count, evidenceBody);
        if (inputs_.evidence) evidenceBody->pack_start(*inputs_.evidence, false, false);
        if (inputs_.onOpenDrawing) {
            // The handler calls onOpenDrawing without a test because the button exists only if it
            // is set, and showElement, which replaces the inputs, also replaces the button.
            evidenceBody->pack_start(*action("description", "twin_popover_sheet", "Open drawing",
                                             [this] { inputs_.onOpenDrawing(); }),
                                     false, false);
        }
        column_->pack_start(*evidence, false, false);
    }

    auto* details = Gtk::make_managed<Gtk::Button>();
    details->set_name("twin_popover_open_details");
    details->set_relief(Gtk::RELIEF_NONE);
    details->set_size_request(-1, 36);
    auto* detailsRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    detailsRow->pack_start(*plainTextLabel("Open details"), true, true);
    detailsRow->pack_end(*icon("chevron_right", 18), false, false);
    details->add(*detailsRow);
    const auto focus = focusLineItem(selection);
    details->set_sensitive(focus.has_value());
    details->signal_clicked().connect([this] {
        // Worked out again on the click, since update may have changed the selection after the
        // button was built.
        const auto target = focusLineItem(inputs_.selection);
        if (target && inputs_.onOpenDetails) inputs_.onOpenDetails(*target);
    });
    column_->pack_start(*details, false, false);

    // Both the edit and the delete action work on a mark, so an element without a mark id gets
    // neither, nor the separator above them.
    if (!inputs_.readOnly && selection.markId) {
        column_->pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);
        auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        actions->set_name("twin_popover_actions");
        actions->pack_start(*action("edit", "twin_popover_edit", "Edit on drawing",
                                    [this] {
                                        if (inputs_.onEditOnDrawing) inputs_.onEditOnDrawing();
                                    }),
                            false, false);
        // Properties belong to a component, so a mark that has none offers only editing on the
        // drawing and deletion.
        if (inputs_.onOpenProperties && selection.componentId) {
            actions->pack_start(*action("tune", "twin_popover_properties", "Properties",
                                        [this] { inputs_.onOpenProperties(); }),
                                false, false);
        }
        auto* del = Gtk::make_managed<Gtk::Button>();
        del->set_name("twin_popover_delete");
        del->set_tooltip_text("Delete mark");
        del->set_relief(Gtk::RELIEF_NONE);
        auto* glyph = icon("delete", 18);
        vondi::setDocInk(*glyph, scheme.error);
        del->add(*glyph);
        del->signal_clicked().connect([this] { spawn(confirmDelete()); });
        actions->pack_end(*del, false, false);
        column_->pack_start(*actions, false, false);
    }
}

// Runs once for each filling of the card, when the section is first opened. It puts the editable
// figures first and the steps of the calculation under them.
void TwinElementPopover::fillMeasured(Gtk::Box& measuredBody) {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& selection = inputs_.selection;
    if (!inputs_.readOnly && selection.editable) {
        for (const auto& figure : selection.editable->figures) {
            // A figure with no measurement behind it is left out unless it is a height. An area
            // without a measurement id gets no field, while a height without one gets the key
            // twin_figure_height.
            if (!figure.isMeasured() && figure.field != TwinEditableField::height) continue;
            const std::string key = "twin_figure_" + (figure.isMeasured() ? *figure.measurementId
                                                                          : std::string(fieldName(figure.field)));
            // Captures a copy of the figure, because the loop's reference is gone by the time a
            // save is made. The callback is looked up in inputs_ at that time. With no callback
            // set, the finished future counts as a completed save.
            auto submit = [this, figure](double value) -> engine::Future<void> {
                if (!inputs_.onRestateFigure) return engine::makeReadyFuture();
                return inputs_.onRestateFigure(figure, value);
            };
            auto* field = Gtk::manage(new TwinFigureField(containerRef(), figure, std::move(submit)));
            field->set_name(key);
            // update finds the field by this key and builds the key in the same way, so the two
            // expressions have to stay alike.
            figureFields_[key] = field;
            measuredBody.pack_start(*field, false, false);
        }
    }
    const auto lines = twinMeasuredLines(selection);
    if (!lines.empty()) {
        auto* formula = Gtk::manage(new vondi::DocFormula({.steps = lines, .style = theme.textTheme.bodySmall}));
        formula->set_name("twin_popover_formula");
        measuredBody.pack_start(*formula, false, false);
    }
}

Gtk::Widget* TwinElementPopover::header() {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& selection = inputs_.selection;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* swatch = Gtk::manage(new vondi::MeasurementSwatch(selection.colour, std::nullopt, 12));
    swatch->set_valign(Gtk::ALIGN_START);
    swatch->set_margin_top(4);
    row->pack_start(*swatch, false, false);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = plainTextLabel(selection.displayName(), "twin_popover_title");
    // GTK applies the limit of two lines only when wrapping and ellipsizing are both on, so these
    // three calls belong together.
    title->set_line_wrap(true);
    title->set_lines(2);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    auto titleStyle = theme.textTheme.titleSmall;
    titleStyle.fontWeight = 600;
    vondi::setLabelTextStyle(*title, titleStyle);
    texts->pack_start(*title, false, false);
    if (const auto subtitle = twinPopoverSubtitle(selection)) {
        auto* label = plainTextLabel(*subtitle, "twin_popover_subtitle");
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        vondi::setLabelTextStyle(*label, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        texts->pack_start(*label, false, false);
    }
    row->pack_start(*texts, true, true);
    if (selection.editState && selection.editState->locked) {
        // No unlock callback is passed, so this badge only shows the state of the element. The
        // badges on price rows get one from lockOf.
        auto* badge = Gtk::manage(new EditedLockBadge(containerRef(), EditedLockBadgeInputs::fromEditState(
                                                                          *selection.editState)));
        badge->set_name("twin_popover_lock");
        badge->set_valign(Gtk::ALIGN_START);
        row->pack_start(*badge, false, false);
    }
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_name("twin_popover_close");
    close->set_tooltip_text("Close");
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_valign(Gtk::ALIGN_START);
    close->add(*icon("close", 18));
    close->signal_clicked().connect([this] {
        if (inputs_.onClose) inputs_.onClose();
    });
    row->pack_end(*close, false, false);
    return row;
}

Gtk::Widget* TwinElementPopover::figures() {
    const auto& theme = vondi::appThemeOf(*this);
    auto* flow = wrapBox(8);
    flow->set_name("twin_popover_figures");
    for (const auto& figure : inputs_.selection.figures) {
        auto* cell = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        auto* term = plainTextLabel(figure.term);
        vondi::setLabelTextStyle(*term, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        auto* value = plainTextLabel(figure.value);
        auto valueStyle = theme.textTheme.titleSmall;
        valueStyle.fontWeight = 600;
        vondi::setLabelTextStyle(*value, valueStyle);
        cell->pack_start(*term, false, false);
        cell->pack_start(*value, false, false);
        // The tier is told twice, by the tooltip in words and by the colour of the left border.
        cell->set_tooltip_text(tierTip(figure.tier));
        vondi::setSharedStylesheet(
            *cell, "twin-figure-cell",
            "* { background-color: " + vondi::cssColor(theme.colorScheme.surfaceContainerLow) +
                "; border-left: 3px solid " + vondi::cssColor(lineItemGroundingColor(theme, bandOf(figure.tier))) +
                "; padding: 4px 8px; border-radius: 4px; }");
        flow->append(*cell);
    }
    return flow;
}

// Returns null when there are no chips, and fill then adds nothing, so no empty row takes up
// spacing in the column.
Gtk::Widget* TwinElementPopover::chips() {
    const auto chipList = twinPopoverChips(inputs_.selection);
    if (chipList.empty()) return nullptr;
    const auto& theme = vondi::appThemeOf(*this);
    auto* flow = wrapBox(4);
    flow->set_name("twin_popover_chips");
    for (const auto& chip : chipList) {
        const vondi::Argb color = chip.warning ? theme.colorScheme.tertiary : theme.colorScheme.onSurfaceVariant;
        auto* box = Gtk::make_managed<Gtk::Box>();
        auto* label = plainTextLabel(chip.label);
        vondi::setLabelTextStyle(*label, theme.textTheme.labelSmall, color);
        box->pack_start(*label, false, false);
        // The mask drops the alpha byte and puts 0x80 in its place, so the border is the text
        // colour at about half strength: 0xFF1A2B3C becomes 0x801A2B3C.
        vondi::setSharedStylesheet(*box, "twin-chip",
                                   "* { border: 1px solid " + vondi::cssColor((color & 0x00FFFFFFu) | 0x80000000u) +
                                       "; border-radius: 10px; padding: 2px 8px; background-color: transparent; }");
        flow->append(*box);
    }
    return flow;
}

// Makes a closed section. The caller receives the box to fill through body, and through countOut,
// if given, the label it can rewrite later. Neither is added to the column here; the caller packs
// the returned expander.
Gtk::Expander* TwinElementPopover::section(const std::string& key, const std::string& title,
                                           std::optional<std::string> count, Gtk::Box*& body,
                                           Gtk::Label** countOut) {
    const auto& theme = vondi::appThemeOf(*this);
    auto* expander = Gtk::make_managed<Gtk::Expander>();
    expander->set_name(key);
    expander->set_expanded(false);
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    head->set_size_request(-1, 36);
    auto* titleLabel = plainTextLabel(title);
    vondi::setLabelTextStyle(*titleLabel, theme.textTheme.bodyMedium);
    head->pack_start(*titleLabel, true, true);
    auto* countLabel = plainTextLabel(count.value_or(""), key + "_count");
    vondi::setLabelTextStyle(*countLabel, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
    // Without a count the label is hidden and also kept out of show_all, which would otherwise
    // show it empty. The label is still made, under the same kind of name.
    countLabel->set_visible(count.has_value());
    countLabel->set_no_show_all(!count.has_value());
    head->pack_end(*countLabel, false, false);
    if (countOut) *countOut = countLabel;
    head->set_hexpand(true);
    // Lets the heading span the full width of the expander, so the count packed at its end sits at
    // the right edge and not directly after the title.
    expander->set_label_fill(true);
    expander->set_label_widget(*head);
    body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    body->set_margin_top(4);
    expander->add(*body);
    return expander;
}

Gtk::Widget* TwinElementPopover::action(const char* iconName, const std::string& key, const std::string& label,
                                        std::function<void()> run) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(key);
    button->set_relief(Gtk::RELIEF_NONE);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    row->pack_start(*icon(iconName, 15), false, false);
    row->pack_start(*plainTextLabel(label), false, false);
    button->add(*row);
    button->signal_clicked().connect(std::move(run));
    return button;
}

// Null for an unlocked item, which leaves its row without a badge. On a read-only card the badge
// is made with an empty callback, so it shows the lock but has nothing to run.
Gtk::Widget* TwinElementPopover::lockOf(const vondi::LineItem& item) {
    if (!isLocked(item)) return nullptr;
    std::function<void()> onUnlock;
    if (!inputs_.readOnly) {
        // Copies the id and not the item, because the tree may have been replaced by the time the
        // badge is clicked.
        onUnlock = [this, id = item.id] { spawn(unlock({id})); };
    }
    auto* badge = Gtk::manage(
        new EditedLockBadge(containerRef(), EditedLockBadgeInputs::fromEditState(*item.editState, std::move(onUnlock))));
    badge->set_name("twin_popover_item_lock_" + item.id);
    return badge;
}

namespace {

// The items of the tree with one of the ids, in tree order; stops once all are found.
void collectPriced(const std::vector<vondi::LineItemPtr>& items, const std::set<std::string>& wanted,
                   std::vector<vondi::LineItemPtr>& out) {
    for (const auto& item : items) {
        // Tested before each item, so a nested call that finds the last id also ends the loops
        // above it. With no ids wanted it returns at once; with an id that is not in the tree the
        // whole tree is walked.
        if (out.size() == wanted.size()) return;
        if (!item) continue;
        // The item is added before its children are searched, which puts a group ahead of the
        // items inside it.
        if (wanted.count(item->id)) out.push_back(item);
        collectPriced(item->childLineItems, wanted, out);
    }
}

}  // namespace

// Brings the priced section up to date after a change to the tree, the overlay pool or the
// selection, and when the section opens. Notes are made anew each time, while rows are matched by
// item id and reused. Before the card is built there is no box to fill and it returns.
void TwinElementPopover::rebuildPrices() {
    if (!pricedContent_) return;
    const vondi::AppThemeForNewWidgets newWidgets(vondi::appThemeOf(*this));
    // Made on the first call after fill. Notes and rows have separate boxes so that clearing the
    // notes leaves the rows, and any typing in them, in place.
    if (!pricedNotes_) {
        pricedNotes_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        pricedRows_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
        pricedContent_->pack_start(*pricedNotes_, false, false);
        pricedContent_->pack_start(*pricedRows_, false, false);
    }
    const auto& selection = inputs_.selection;
    // Set ahead of the early return, so the heading of a closed section still shows the right
    // count. It needs only the ids of the selection and not the tree.
    if (pricesCount_) pricesCount_->set_text(twinPricedCountLabel(selection.lineItemIds));
    if (pricesSection_ && !pricesSection_->get_expanded()) return;
    for (auto* child : pricedNotes_->get_children()) pricedNotes_->remove(*child);

    const auto& tree = ref().read(assessmentLineItemsProvider(inputs_.assessmentId));
    std::vector<vondi::LineItemPtr> priced;
    // Until the tree has a value nothing is found, and rows left from an earlier call are taken
    // out at the end.
    if (tree.hasValue()) {
        // A set counts a repeated id once: a, b, a gives size 2, and the walk can stop after two
        // finds. With the repeat counted it would look for a third.
        const std::set<std::string> wanted(selection.lineItemIds.begin(), selection.lineItemIds.end());
        collectPriced(tree.value().allItems, wanted, priced);
    }
    const auto& pool = ref().read(overlayPoolProvider(inputs_.assessmentId));
    // Stands in while the pool is loading or has no value, so changes from an earlier load are not
    // announced as awaiting review.
    static const std::vector<PooledOverlayChange> none;
    const auto& changes = pool.hasValue() && !pool.isLoading() ? pool.value() : none;
    if (const auto waiting = twinAwaitingReview(selection, changes)) {
        auto* label = plainTextLabel(*waiting, "twin_popover_awaiting_review");
        vondi::setLabelTextStyle(*label, vondi::appThemeOf(*this).textTheme.bodySmall);
        pricedNotes_->pack_start(*label, false, false);
    }
    std::vector<std::string> locked;
    for (const auto& item : priced) {
        if (isLocked(*item)) locked.push_back(item->id);
    }
    if (!inputs_.readOnly && !locked.empty()) {
        auto* unlockAll =
            Gtk::make_managed<Gtk::Button>("Unlock " + std::to_string(locked.size()) + " priced quantities");
        unlockAll->set_name("twin_popover_unlock_prices");
        unlockAll->set_relief(Gtk::RELIEF_NONE);
        unlockAll->set_halign(Gtk::ALIGN_START);
        // Copies the ids found locked now, so the button unlocks the items its label counted even
        // if the tree has changed since.
        unlockAll->signal_clicked().connect([this, locked] { spawn(unlock(locked)); });
        pricedNotes_->pack_start(*unlockAll, false, false);
    }
    pricedNotes_->show_all();

    // A row still priced is given its new inputs, so an edit under way in it stays.
    const QsFormat format;
    // Rows move from priceRows_ to kept as they are matched, so what remains in priceRows_ is no
    // longer priced. With rows a and b and priced items c, a: c is created at position 0, a is
    // updated and moved to 1, and b is removed.
    std::map<std::string, LineItemQuickEditRow*> kept;
    int position = 0;
    for (const auto& item : priced) {
        LineItemQuickEditRowInputs row;
        row.assessmentId = inputs_.assessmentId;
        row.lineItemId = item->id;
        // A missing name and an empty one both get the placeholder, so the row always has text to
        // show.
        row.name = item->name && !item->name->empty() ? *item->name : "Unnamed item";
        row.quantity = item->quantity;
        row.unit = item->unit;
        if (item->unitPrice) row.rateText = format.rate(*item->unitPrice);
        if (const auto cost = item->cost()) row.totalText = format.total(*cost);
        row.isGroup = item->lineItemType.value_or("") == "GROUP";
        row.readOnly = inputs_.readOnly;
        row.onOpen = [this, id = item->id] {
            if (inputs_.onOpenDetails) inputs_.onOpenDetails(id);
        };
        row.trailing = lockOf(*item);
        row.onSaved = [this](double) {
            if (inputs_.onChanged) inputs_.onChanged();
        };
        LineItemQuickEditRow* quick = nullptr;
        if (const auto found = priceRows_.find(item->id); found != priceRows_.end()) {
            quick = found->second;
            // Must be taken out of the map here; a row left in it would be removed by the loop at
            // the end although it is still priced.
            priceRows_.erase(found);
            quick->update(std::move(row));
        } else {
            quick = Gtk::manage(new LineItemQuickEditRow(containerRef(), std::move(row)));
            quick->set_name("twin_popover_item_" + item->id);
            pricedRows_->pack_start(*quick, false, false);
            quick->show_all();
        }
        // Reused rows keep their old place and new ones are packed last, so each is moved to its
        // position in tree order.
        pricedRows_->reorder_child(*quick, position++);
        kept[item->id] = quick;
    }
    for (const auto& [id, gone] : priceRows_) pricedRows_->remove(*gone);
    priceRows_ = std::move(kept);
}

// Takes the ids by value because the coroutine goes on after its caller has returned, and the copy
// lives in its frame. Items are unlocked one after another up to the first failure: with a, b, c
// and a failure at b, a stays unlocked and c is not tried.
engine::Future<void> TwinElementPopover::unlock(std::vector<std::string> lineItemIds) {
    auto controller = ref().read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier());
    for (const auto& id : lineItemIds) {
        std::exception_ptr failure;
        try {
            co_await controller->updateLineItem(id, vondi::Json::object({{"isLocked", false}}));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            const std::string error = vondi::errorText(failure);
            vondi::logError("TwinElementPopover: unlock failed: " + error);
            BuildContextExtensions::showErrorToast(*this, "Could not unlock the line item: " + error);
            // Leaves before onChanged, which is called once and only after every id has been
            // unlocked.
            co_return;
        }
    }
    if (inputs_.onChanged) inputs_.onChanged();
}

// The value paired with the button pressed becomes the answer. A dialog closed without one gives
// no value, which counts as cancel, so only the Delete button leads to onDelete.
engine::Future<void> TwinElementPopover::confirmDelete() {
    const auto answer = co_await engine::ui::showDialog<bool>(
        *this, {.title = "Delete this mark?",
                .message = "Remove " + inputs_.selection.displayName() +
                           " from its drawing. Linked quantities update; locked quantities stay protected.",
                .buttons = {{"Cancel", "twin_popover_delete_cancel", false},
                            {"Delete", "twin_popover_delete_confirm", true}},
                .name = "twin_popover_delete_dialog"});
    if (answer.value_or(false) && inputs_.onDelete) co_await inputs_.onDelete();
}

// Takes new data for the element already shown. No section is rebuilt, so those that are open stay
// open, and each figure field decides in setFigure whether its text may change.
void TwinElementPopover::update(TwinElementSelection selection) {
    inputs_.selection = std::move(selection);
    if (inputs_.selection.editable) {
        for (const auto& figure : inputs_.selection.editable->figures) {
            const std::string key = "twin_figure_" + (figure.isMeasured() ? *figure.measurementId
                                                                          : std::string(fieldName(figure.field)));
            // Fields exist only once the measurement section has been opened. Before that nothing
            // is found here, and fillMeasured later reads the new selection by itself.
            if (const auto found = figureFields_.find(key); found != figureFields_.end()) {
                found->second->setFigure(figure);
            }
        }
    }
    // The new selection may be priced into other line items, so the count and, if the section is
    // open, the rows are matched against it again.
    rebuildPrices();
}

}  // namespace quillory
