// The viewer's shell: its toolbar, the page bar, zoom and page navigation.
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "engine/ui/pdf/pdf_view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>

namespace quillory {

namespace {

Gtk::Widget* viewerIcon(const char* name, int size = 18) { return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size))); }

// B is the button class to make, so plain and toggle buttons share one look. The button is
// managed, so the container it is packed into owns it, and it takes the glyph as its child.
template <typename B>
B* iconButton(const char* name, const std::string& tooltip, Gtk::Widget* glyph) {
    auto* button = Gtk::manage(new B());
    button->set_name(name);
    button->set_tooltip_text(tooltip);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_size_request(36, 36);
    button->set_valign(Gtk::ALIGN_CENTER);
    button->add(*glyph);
    return button;
}

// The starting state is set before the handler is connected, so making the button never calls
// pressed. Every later set_active that changes the state does emit toggled, which is why the
// toolbar's handlers test the setting flag first.
Gtk::ToggleButton* toggle(const char* name, const std::string& tooltip, Gtk::Widget* glyph, bool on,
                          std::function<void()> pressed) {
    auto* button = iconButton<Gtk::ToggleButton>(name, tooltip, glyph);
    // Flat like the other icon buttons; only the selected state is filled.
    vondi::setOwnStylesheet(*button, "viewer-toggle",
                            "button { border: none; box-shadow: none; background: none; } button:checked { background: " +
                                vondi::cssColor(viewers::themeOf(*button).colorScheme.surfaceContainerHighest) +
                                "; border-radius: " + std::to_string(static_cast<int>(vondi::AppShape::sm)) + "px; }");
    button->set_active(on);
    button->signal_toggled().connect(std::move(pressed));
    return button;
}

void outlined(Gtk::Button& button, const vondi::AppThemeData& theme) {
    vondi::setOwnStylesheet(button, "viewer-outline",
                            "button { background: none; box-shadow: none; min-height: 0; min-width: 0; padding: 6px 12px; "
                            "border: 1px solid " + vondi::cssColor(theme.colorScheme.outline) + "; border-radius: " +
                                std::to_string(static_cast<int>(vondi::AppShape::sm)) + "px; }");
}

const char* labelDetailIcon(vondi::MeasurementLabelDetail detail) {
    switch (detail) {
        case vondi::MeasurementLabelDetail::full: return "label";
        case vondi::MeasurementLabelDetail::quantity: return "label_outline";
        case vondi::MeasurementLabelDetail::none: return "visibility_off";
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new detail level is not handled.
    return "label";
}

// Each text names the present state and what the next tap does, so the three together spell out
// the cycle: all figures, totals only, hidden, and back to all figures. A change to that cycle has
// to be matched here.
const char* labelDetailTooltip(vondi::MeasurementLabelDetail detail) {
    switch (detail) {
        case vondi::MeasurementLabelDetail::full: return "Labels: all figures — tap for totals only";
        case vondi::MeasurementLabelDetail::quantity: return "Labels: totals only — tap to hide";
        case vondi::MeasurementLabelDetail::none: return "Labels hidden — tap to show all figures";
    }
    return "";
}

}  // namespace

// The map is keyed by page number from 1, so pageIndex 0 looks up key 1. Null covers both a page
// with no entry and one whose entry is empty. The pointer leads into the map, so it must not be
// kept across adoptPageOverlay, which overwrites the entry.
const vondi::AnnotationOverlayData* DocumentViewer::currentOverlay() const {
    auto at = pageOverlays_.find(inputs_.pageIndex + 1);
    if (at == pageOverlays_.end() || !at->second) return nullptr;
    return &*at->second;
}

// An empty overlay is stored too, and replaces whatever the page had. The shell is rebuilt
// whichever page the overlay belongs to, since the toolbar looks up the current page itself.
void DocumentViewer::adoptPageOverlay(int pageNumber, std::optional<vondi::AnnotationOverlayData> overlay) {
    pageOverlays_[pageNumber] = std::move(overlay);
    buildShell();
}

// Takes no arguments: each step reads the viewer's fields, so callers change the state first and
// call this last. The toolbar and the page bar keep their widgets when nothing they were made from
// has changed, which lets this run after every small change.
void DocumentViewer::buildShell() {
    ++rebuilds_;
    updateToolbar();
    buildPageBar();
    placeMeasureToolbar();
    placePageChips();
    refreshDirectSelectOverlay();
    invalidateChangedPages();
}

// Every part the toolbar can show, made with the bar; a part that does not apply is hidden
// (kept out of show_all from above), so the row's order, and the keyboard's, never changes.
struct DocumentViewer::ToolbarParts {
    // The file and the colours the bar was made for.
    std::string frame;
    // The raw pointers own nothing. The widgets are managed and belong to the containers they are
    // packed into, so they are good only as long as this bar is the one in the slot.
    FileViewerToolbar* bar = nullptr;
    Gtk::Box* scale = nullptr;
    Gtk::Label* scaleText = nullptr;
    Gtk::Button* marks = nullptr;
    Gtk::ToggleButton* labelDetail = nullptr;
    Gtk::ToggleButton* indexMarks = nullptr;
    Gtk::ToggleButton* findSimilar = nullptr;
    Gtk::Label* similar = nullptr;
    Gtk::ToggleButton* measure = nullptr;
    Gtk::Widget* ruler = nullptr;
    Gtk::Button* update = nullptr;
    Gtk::Box* updateInner = nullptr;
    // The refresh icon, or the ring while an update runs.
    Gtk::Widget* updateLead = nullptr;
    Gtk::Label* zoomLevel = nullptr;
    // The names of the icons now on the two buttons, which setGlyph compares with the wanted name
    // to leave an unchanged icon alone.
    std::string labelDetailGlyph;
    std::string indexGlyph;
    // Both start empty, and an empty optional differs from true and from false. The first update
    // of a new bar therefore always styles the ruler and adds the update button's icon.
    std::optional<bool> rulerOn;
    std::optional<bool> updating;
    // Set while the bar is brought up to date: the toggles' own signals are not the user's.
    bool setting = false;
};

namespace {

// Shown only as the bar decides; a show_all from a parent leaves it as it is.
template <typename W>
W* part(W* widget) {
    // The order matters: once no_show_all is set, show_all on this widget does nothing, so its
    // children have to be shown before that.
    widget->show_all();
    widget->set_no_show_all(true);
    return widget;
}

// Swaps the icon only when the name differs, and records the new name in shown. The button can
// hold a single child, so the old icon has to be taken out before the new one is added. The new
// one needs its own show, since no show_all reaches into this button any more.
void setGlyph(Gtk::Bin& button, std::string& shown, const char* name) {
    if (shown == name) return;
    shown = name;
    if (Gtk::Widget* old = button.get_child()) {
        button.remove();
        engine::ui::destroyOnIdle(*old);
    }
    Gtk::Widget* glyph = viewerIcon(name);
    button.add(*glyph);
    glyph->show();
}

// Sets the text only when it differs, because the toolbar is updated on every shell rebuild and
// most of those change no tooltip.
void setTooltip(Gtk::Widget& widget, const std::string& text) {
    if (widget.get_tooltip_text() != text) widget.set_tooltip_text(text);
}

void setText(Gtk::Label& label, const std::string& text) {
    if (label.get_text() != text) label.set_text(text);
}

}  // namespace

// Gives null before the first bar is made and while the button is hidden, which is the case on a
// page without an overlay. The pointer goes stale when a new bar is made, so ask again rather than
// keep it.
Gtk::Widget* DocumentViewer::marksButton() const {
    return toolbar_ && toolbar_->marks->get_visible() ? toolbar_->marks : nullptr;
}

// Makes every part once, mostly with empty texts and with the toggles off; updateToolbar, its
// caller, fills in the texts, states and visibility straight afterwards. The order of the pushes
// into actions is the order handed to the bar. Handlers reach the parts through toolbar_ and not
// through the local pointer, so they hold no reference that would keep an old bar's parts alive.
void DocumentViewer::makeToolbar(std::string frame) {
    const auto& theme = viewers::themeOf(*this);
    // The call can come from a handler of a button in this very bar, since several of them update
    // the toolbar. The old widgets therefore go to destroyOnIdle instead of being deleted while
    // their signal is still running.
    for (Gtk::Widget* child : toolbarSlot_->get_children()) engine::ui::destroyOnIdle(*child);
    auto parts = std::make_shared<ToolbarParts>();
    parts->frame = std::move(frame);
    ToolbarParts& p = *parts;
    std::vector<Gtk::Widget*> actions;

    p.scale = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    p.scale->set_name("document_viewer_scale");
    p.scale->set_tooltip_text("Drawing scale of this page");
    p.scale->set_valign(Gtk::ALIGN_CENTER);
    p.scale->pack_start(*viewerIcon("straighten", 14), false, false);
    p.scaleText = viewers::styledLabel("", theme.textTheme.bodySmall, std::nullopt, theme.colorScheme.onSurface);
    p.scaleText->set_name("document_viewer_scale_text");
    p.scale->pack_start(*p.scaleText, false, false);
    viewers::setFill(*p.scale, theme.colorScheme.surfaceContainerHighest, vondi::AppShape::xs, 8, 4);
    p.scale->set_margin_end(8);
    actions.push_back(part(p.scale));

    p.marks = iconButton<Gtk::Button>("document_viewer_marks", "Measurements", viewerIcon("format_list_bulleted"));
    p.marks->signal_clicked().connect([this] { toggleAnnotationsPopover(); });
    actions.push_back(part(p.marks));

    p.labelDetail = toggle("document_viewer_label_detail", "", viewerIcon("label"), false, [this] {
        // A click has already flipped the button when this runs. From all figures to totals only,
        // GTK releases the button, but labels are still shown, so the updateToolbar call below
        // presses it again. That second change emits toggled too, and without this test it would
        // move the detail on once more.
        if (toolbar_->setting) return;
        const std::string fileId = inputs_.file ? inputs_.file->id : std::string();
        if (containerRef().mounted()) {
            read(takeoffOverlayVisibilityProvider({inputs_.assessmentId, fileId}).notifier())->cycleLabelDetail();
        }
        updateToolbar();
    });
    // Must name the icon the button was just made with, or setGlyph would skip a change that is
    // needed or redo one that is not.
    p.labelDetailGlyph = "label";
    actions.push_back(part(p.labelDetail));

    p.indexMarks = toggle("document_viewer_index_marks", "", viewerIcon("layers_clear"), false, [this] {
        if (toolbar_->setting) return;
        showAllIndexMarks_ = !showAllIndexMarks_;
        // The whole shell is rebuilt and not just the toolbar, because the choice also affects
        // what is drawn on the pages.
        buildShell();
    });
    p.indexGlyph = "layers_clear";
    actions.push_back(part(p.indexMarks));

    p.findSimilar = toggle("document_viewer_find_similar", "", viewerIcon("image_search"), false, [this] {
        if (toolbar_->setting) return;
        toggleVisualSearch();
        // Brings the pressed look back in line with findSimilar_, whatever the call above made of
        // the click.
        updateToolbar();
    });
    actions.push_back(part(p.findSimilar));

    p.similar = viewers::styledLabel("", theme.textTheme.bodySmall, std::nullopt, theme.colorScheme.onSurface);
    p.similar->set_name("document_viewer_similar");
    p.similar->set_margin_start(4);
    actions.push_back(part(p.similar));

    // The icon is kept apart from its button so that updateToolbar can colour it while measuring.
    p.ruler = viewerIcon("straighten");
    p.measure = toggle("document_viewer_measure", "", p.ruler, false, [this] {
        if (toolbar_->setting) return;
        // Left pressed while the mode starts; the bar follows the mode once it has.
        toggleMeasureMode();
    });
    actions.push_back(part(p.measure));

    p.update = Gtk::manage(new Gtk::Button());
    p.update->set_name("takeoff_update_button");
    p.updateInner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    // Only the text is packed here. The leading icon or ring is added by updateToolbar, which
    // finds updating empty on a new bar and puts it in first place.
    p.updateInner->pack_start(*Gtk::manage(new Gtk::Label("Update take-off")), false, false);
    p.update->add(*p.updateInner);
    p.update->set_tooltip_text("Update take-off");
    p.update->signal_clicked().connect([this] { spawn(updateTakeoff()); });
    p.update->set_valign(Gtk::ALIGN_CENTER);
    p.update->set_margin_start(8);
    outlined(*p.update, theme);
    actions.push_back(part(p.update));

    auto* out = iconButton<Gtk::Button>("document_viewer_zoom_out", "Zoom out", viewerIcon("zoom_out"));
    out->set_margin_start(8);
    out->signal_clicked().connect([this] { zoomOut(); });
    // The zoom controls and the Fit button are not passed through part, since they are never
    // hidden and can follow the show_all below.
    actions.push_back(out);
    p.zoomLevel = viewers::styledLabel("", theme.textTheme.bodySmall, std::nullopt, theme.colorScheme.onSurface);
    p.zoomLevel->set_name("document_viewer_zoom_level");
    p.zoomLevel->set_valign(Gtk::ALIGN_CENTER);
    viewers::setFill(*p.zoomLevel, theme.colorScheme.surfaceContainerHighest, vondi::AppShape::xs, 8, 4);
    viewers::useTabularFigures(*p.zoomLevel);
    actions.push_back(p.zoomLevel);
    auto* in = iconButton<Gtk::Button>("document_viewer_zoom_in", "Zoom in", viewerIcon("zoom_in"));
    in->signal_clicked().connect([this] { zoomIn(); });
    actions.push_back(in);
    auto* fit = Gtk::manage(new Gtk::Button("Fit"));
    fit->set_name("document_viewer_fit");
    fit->set_tooltip_text("Fit");
    fit->set_valign(Gtk::ALIGN_CENTER);
    fit->set_margin_start(8);
    outlined(*fit, theme);
    fit->signal_clicked().connect([this] { resetZoom(); });
    actions.push_back(fit);

    p.bar = Gtk::manage(new FileViewerToolbar({.fileUid = inputs_.file ? inputs_.file->id : std::string(),
                                               .fileName = inputs_.file ? inputs_.file->name : std::nullopt,
                                               .fallbackTitle = "Document",
                                               .fileType = vondi::SupportedFileType::pdf,
                                               .actions = std::move(actions)}));
    p.bar->set_name("document_viewer_toolbar");
    toolbarSlot_->pack_start(*p.bar, false, false);
    toolbarSlot_->show_all();
    // Set last, once every pointer is filled in. No handler runs before this, as the toggles are
    // connected only after their starting state is set.
    toolbar_ = std::move(parts);
}

// Brings the bar in line with the viewer's fields, making a new one first if the frame changed.
// Hidden parts may keep an old text, because a part's text is set again before it is shown.
// Calling it twice with the same state changes nothing the second time.
void DocumentViewer::updateToolbar() {
    const auto& theme = viewers::themeOf(*this);
    const vondi::AnnotationOverlayData* overlay = currentOverlay();
    const std::string fileId = inputs_.file ? inputs_.file->id : std::string();
    vondi::MeasurementLabelDetail detail = vondi::MeasurementLabelDetail::full;
    if (containerRef().mounted()) detail = read(takeoffOverlayVisibilityProvider({inputs_.assessmentId, fileId})).labelDetail;

    // A new file or theme makes a new bar; everything else is set on the one there.
    const std::string frame = fileId + '\x1f' + vondi::cssColor(theme.colorScheme.onSurface) +
                              vondi::cssColor(theme.colorScheme.primary) +
                              vondi::cssColor(theme.colorScheme.surfaceContainerHighest) +
                              vondi::cssColor(theme.colorScheme.outline);
    if (!toolbar_ || toolbar_->frame != frame) makeToolbar(frame);
    ToolbarParts& p = *toolbar_;
    // From here to the end of the method each set_active may emit toggled, and the handlers must
    // take none of these for a click. An early return in between would leave the flag set and the
    // toggles deaf to the user.
    p.setting = true;

    const std::optional<std::string> fileName = inputs_.file ? inputs_.file->name : std::nullopt;
    if (p.bar->fields().fileName != fileName) p.bar->setFileName(fileName);

    // A scale is shown only with a denominator above zero and a known paper format; with either
    // missing the whole chip is hidden rather than half filled.
    const bool scaled = overlay && overlay->scaleDenominator && *overlay->scaleDenominator > 0 && overlay->paperFormat;
    if (!measuring_ && scaled) {
        setText(*p.scaleText, "1:" + vondi::formatScaleDenominator(*overlay->scaleDenominator) + " · " + *overlay->paperFormat);
    }
    p.scale->set_visible(!measuring_ && scaled);
    p.marks->set_visible(overlay != nullptr);

    setGlyph(*p.labelDetail, p.labelDetailGlyph, labelDetailIcon(detail));
    setTooltip(*p.labelDetail, labelDetailTooltip(detail));
    // Pressed for all figures as well as for totals only; the icon and tooltip tell those two
    // apart.
    p.labelDetail->set_active(detail != vondi::MeasurementLabelDetail::none);

    p.indexMarks->set_visible(!measuring_);
    setGlyph(*p.indexMarks, p.indexGlyph, showAllIndexMarks_ ? "layers" : "layers_clear");
    setTooltip(*p.indexMarks, showAllIndexMarks_ ? "Show only used measurements" : "Show all measurements");
    p.indexMarks->set_active(showAllIndexMarks_);

    // Offered only when the page's overlay names at least one symbol detector, and never while
    // measuring.
    p.findSimilar->set_visible(!measuring_ && overlay && !overlay->symbolDetectorIds.empty());
    setTooltip(*p.findSimilar, findSimilar_ ? "Exit find similar mode"
                                            : "Find similar symbols — tap one instance to highlight all");
    p.findSimilar->set_active(findSimilar_);

    // With a count of 3 and no name this reads "Similar · 3". At zero the text is left as it was
    // and the label hidden.
    if (similarCount_ > 0) setText(*p.similar, similarName_.value_or("Similar") + " · " + std::to_string(similarCount_));
    p.similar->set_visible(similarCount_ > 0);

    p.measure->set_visible(hasAssessment());
    p.update->set_visible(hasAssessment());
    if (p.rulerOn != measuring_) {
        p.rulerOn = measuring_;
        // An empty stylesheet takes the colour away again when measuring ends.
        vondi::setOwnStylesheet(*p.ruler, "measure-on",
                                measuring_ ? "label { color: " + vondi::cssColor(theme.colorScheme.primary) + "; }"
                                           : std::string());
    }
    setTooltip(*p.measure, measuring_ ? "Exit measure mode" : "Measure");
    p.measure->set_active(measuring_);
    // The lead is replaced only when the update starts or ends, so a shell rebuild in the middle
    // of an update keeps the ring that is already turning.
    if (p.updating != updatingTakeoff_) {
        p.updating = updatingTakeoff_;
        if (p.updateLead) {
            p.updateInner->remove(*p.updateLead);
            engine::ui::destroyOnIdle(*p.updateLead);
        }
        Gtk::Widget* lead = updatingTakeoff_ ? static_cast<Gtk::Widget*>(Gtk::manage(new viewers::ProgressRing(14, 2)))
                                             : viewerIcon("refresh", 16);
        p.updateInner->pack_start(*lead, false, false);
        // pack_start appended the lead after the text; this moves it in front.
        p.updateInner->reorder_child(*lead, 0);
        lead->show();
        p.updateLead = lead;
    }
    p.update->set_sensitive(!updatingTakeoff_);

    // The cast cuts the fraction off and does not round: 1.25 gives 125%, while 0.999 gives 99%.
    setText(*p.zoomLevel, std::to_string(static_cast<int>(zoom_ * 100)) + "%");
    p.setting = false;
}

// The bar is made again only when its look string changes, that is the page count, the colours or
// the font; turning a page just sets the label and the two buttons. With no pages the look is
// empty, the slot is cleared and the method returns early.
void DocumentViewer::buildPageBar() {
    const auto& theme = viewers::themeOf(*this);
    const vondi::TextStyle& style = theme.textTheme.bodyMedium;
    // Nothing to count while the document loads or when it failed: no "Page 1 of 0".
    const std::string look = pageCount_ <= 0 ? std::string()
                                             : std::to_string(pageCount_) + '\x1f' + vondi::cssColor(theme.divider) + '\x1f' +
                                                   vondi::cssColor(theme.colorScheme.onSurface) + '\x1f' +
                                                   std::to_string(style.fontSize.value_or(0)) + '\x1f' +
                                                   std::to_string(style.fontWeight.value_or(0)) + '\x1f' +
                                                   style.fontFamily.value_or("");
    // The label test covers the first call and the no-page case, where the look may match though
    // there is no bar. Past this block the label and both buttons are never null.
    if (look != pageBarLook_ || !pageBarLabel_) {
        pageBarLook_ = look;
        for (Gtk::Widget* child : pageBarSlot_->get_children()) engine::ui::destroyOnIdle(*child);
        // The old widgets are on their way out, so the pointers are cleared before the early
        // return can leave them dangling.
        pageBarLabel_ = nullptr;
        pageBarPrevious_ = pageBarNext_ = nullptr;
        if (pageCount_ <= 0) return;
        auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
        bar->set_name("document_viewer_page_bar");
        vondi::setOwnStylesheet(*bar, "page-bar",
                                "box { border-top: 1px solid " + vondi::cssColor(theme.divider) + "; padding: 4px 0; }");
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
        row->set_halign(Gtk::ALIGN_CENTER);
        row->set_hexpand(true);
        auto* previous = iconButton<Gtk::Button>("document_viewer_previous_page", "Previous page", viewerIcon("chevron_left", 20));
        previous->signal_clicked().connect([this] { previousPage(); });
        auto* label = viewers::styledLabel("", style, std::nullopt, theme.colorScheme.onSurface);
        label->set_name("document_viewer_page_label");
        auto* next = iconButton<Gtk::Button>("document_viewer_next_page", "Next page", viewerIcon("chevron_right", 20));
        next->signal_clicked().connect([this] { nextPage(); });
        row->pack_start(*previous, false, false);
        row->pack_start(*label, false, false);
        row->pack_start(*next, false, false);
        bar->pack_start(*row, true, false);
        pageBarSlot_->pack_start(*bar, false, false);
        pageBarSlot_->show_all();
        pageBarLabel_ = label;
        pageBarPrevious_ = previous;
        pageBarNext_ = next;
    }
    pageBarLabel_->set_text("Page " + std::to_string(inputs_.pageIndex + 1) + " of " + std::to_string(pageCount_));
    // At pageIndex 0 of 12 the label says "Page 1 of 12", the previous button is off and the next
    // one on, as 0 is below 11. At index 11 it is the other way round.
    pageBarPrevious_->set_sensitive(inputs_.pageIndex >= 1);
    pageBarNext_->set_sensitive(inputs_.pageIndex < pageCount_ - 1);
}

// The viewer does not change pageIndex itself; it asks the host through onPageChanged, and the new
// index comes back in with the inputs. Find similar is ended first, and only if a page can really
// be turned. With no pages the limit is -1, so the method returns at once.
void DocumentViewer::nextPage() {
    if (inputs_.pageIndex >= pageCount_ - 1) return;
    endFindSimilar();
    if (inputs_.onPageChanged) inputs_.onPageChanged(inputs_.pageIndex + 1);
}

void DocumentViewer::previousPage() {
    if (inputs_.pageIndex <= 0) return;
    endFindSimilar();
    if (inputs_.onPageChanged) inputs_.onPageChanged(inputs_.pageIndex - 1);
}

// Does nothing until the PDF controller is ready. The value is clamped here, so the callers can
// add or take off a step without looking at the limits. zoom_ is not written here, only passed on
// as a request to the controller.
void DocumentViewer::zoomAroundCentre(double zoom) {
    if (!pdfController_->ready()) return;
    pdfController_->zoomTo(std::clamp(zoom, kMinZoom, kMaxZoom));
}

// The step is added, not multiplied: 1.0 goes to 1.25 and then to 1.5, and close to a limit the
// clamp shortens the last step.
void DocumentViewer::zoomIn() { zoomAroundCentre(zoom_ + 0.25); }
void DocumentViewer::zoomOut() { zoomAroundCentre(zoom_ - 0.25); }
void DocumentViewer::resetZoom() { zoomAroundCentre(1.0); }

}  // namespace quillory
