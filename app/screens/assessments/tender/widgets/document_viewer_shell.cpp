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
    return "label";
}

const char* labelDetailTooltip(vondi::MeasurementLabelDetail detail) {
    switch (detail) {
        case vondi::MeasurementLabelDetail::full: return "Labels: all figures — tap for totals only";
        case vondi::MeasurementLabelDetail::quantity: return "Labels: totals only — tap to hide";
        case vondi::MeasurementLabelDetail::none: return "Labels hidden — tap to show all figures";
    }
    return "";
}

}  // namespace

const vondi::AnnotationOverlayData* DocumentViewer::currentOverlay() const {
    auto at = pageOverlays_.find(inputs_.pageIndex + 1);
    if (at == pageOverlays_.end() || !at->second) return nullptr;
    return &*at->second;
}

void DocumentViewer::adoptPageOverlay(int pageNumber, std::optional<vondi::AnnotationOverlayData> overlay) {
    pageOverlays_[pageNumber] = std::move(overlay);
    buildShell();
}

void DocumentViewer::buildShell() {
    ++rebuilds_;
    buildToolbar();
    buildPageBar();
    placeMeasureToolbar();
    placePageChips();
    refreshDirectSelectOverlay();
    invalidateChangedPages();
}

void DocumentViewer::buildToolbar() {
    const auto& theme = viewers::themeOf(*this);
    const vondi::AnnotationOverlayData* overlay = currentOverlay();
    const std::string fileId = inputs_.file ? inputs_.file->id : std::string();
    vondi::MeasurementLabelDetail detail = vondi::MeasurementLabelDetail::full;
    const bool withContainer = containerRef().mounted();
    if (withContainer) detail = read(takeoffOverlayVisibilityProvider({inputs_.assessmentId, fileId})).labelDetail;

    // Everything below reads only these.
    std::string look;
    {
        const auto flag = [&look](bool on) { look += on ? '1' : '0'; };
        flag(overlay != nullptr);
        if (overlay && overlay->scaleDenominator && *overlay->scaleDenominator > 0 && overlay->paperFormat) {
            look += vondi::formatScaleDenominator(*overlay->scaleDenominator) + '\x1f' + *overlay->paperFormat;
        }
        look += '\x1f';
        flag(overlay && !overlay->symbolDetectorIds.empty());
        flag(measuring_);
        flag(showAllIndexMarks_);
        flag(findSimilar_);
        flag(withContainer);
        flag(hasAssessment());
        flag(updatingTakeoff_);
        look += std::to_string(static_cast<int>(detail)) + '\x1f' + std::to_string(similarCount_) + '\x1f' +
                similarName_.value_or("") + '\x1f' + std::to_string(static_cast<int>(zoom_ * 100)) + '\x1f' +
                fileId + '\x1f' + (inputs_.file ? inputs_.file->name.value_or("") : std::string()) + '\x1f' +
                inputs_.assessmentId + '\x1f' + vondi::cssColor(theme.colorScheme.onSurface) +
                vondi::cssColor(theme.colorScheme.primary) + vondi::cssColor(theme.colorScheme.surfaceContainerHighest);
    }
    if (look == toolbarLook_) return;
    toolbarLook_ = std::move(look);
    for (Gtk::Widget* child : toolbarSlot_->get_children()) engine::ui::destroyOnIdle(*child);

    std::vector<Gtk::Widget*> actions;
    if (!measuring_ && overlay && overlay->scaleDenominator && *overlay->scaleDenominator > 0 && overlay->paperFormat) {
        auto* scale = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        scale->set_name("document_viewer_scale");
        scale->set_tooltip_text("Drawing scale of this page");
        scale->set_valign(Gtk::ALIGN_CENTER);
        scale->pack_start(*viewerIcon("straighten", 14), false, false);
        auto* text = viewers::styledLabel("1:" + vondi::formatScaleDenominator(*overlay->scaleDenominator) + " · " +
                                              *overlay->paperFormat,
                                          theme.textTheme.bodySmall, std::nullopt, theme.colorScheme.onSurface);
        text->set_name("document_viewer_scale_text");
        scale->pack_start(*text, false, false);
        viewers::setFill(*scale, theme.colorScheme.surfaceContainerHighest, vondi::AppShape::xs, 8, 4);
        scale->set_margin_end(8);
        actions.push_back(scale);
    }
    if (overlay) {
        auto* marks = iconButton<Gtk::Button>("document_viewer_marks", "Measurements", viewerIcon("format_list_bulleted"));
        marks->signal_clicked().connect([this] { toggleAnnotationsPopover(); });
        actions.push_back(marks);
    }
    actions.push_back(toggle("document_viewer_label_detail", labelDetailTooltip(detail), viewerIcon(labelDetailIcon(detail)),
                             detail != vondi::MeasurementLabelDetail::none, [this, fileId, withContainer] {
                                 if (!withContainer) return;
                                 read(takeoffOverlayVisibilityProvider({inputs_.assessmentId, fileId}).notifier())
                                     ->cycleLabelDetail();
                             }));
    if (!measuring_) {
        actions.push_back(toggle("document_viewer_index_marks",
                                 showAllIndexMarks_ ? "Show only used measurements" : "Show all measurements",
                                 viewerIcon(showAllIndexMarks_ ? "layers" : "layers_clear"), showAllIndexMarks_, [this] {
                                     showAllIndexMarks_ = !showAllIndexMarks_;
                                     buildShell();
                                 }));
    }
    if (!measuring_ && overlay && !overlay->symbolDetectorIds.empty()) {
        actions.push_back(toggle("document_viewer_find_similar",
                                 findSimilar_ ? "Exit find similar mode"
                                              : "Find similar symbols — tap one instance to highlight all",
                                 viewerIcon("image_search"), findSimilar_, [this] { toggleVisualSearch(); }));
    }
    if (similarCount_ > 0) {
        auto* similar = viewers::styledLabel(similarName_.value_or("Similar") + " · " + std::to_string(similarCount_),
                                             theme.textTheme.bodySmall, std::nullopt, theme.colorScheme.onSurface);
        similar->set_name("document_viewer_similar");
        similar->set_margin_start(4);
        actions.push_back(similar);
    }
    if (hasAssessment()) {
        auto* ruler = viewerIcon("straighten");
        if (measuring_) vondi::setOwnStylesheet(*ruler, "measure-on", "label { color: " + vondi::cssColor(theme.colorScheme.primary) + "; }");
        actions.push_back(toggle("document_viewer_measure", measuring_ ? "Exit measure mode" : "Measure", ruler, measuring_,
                                 [this] { toggleMeasureMode(); }));
        auto* update = Gtk::manage(new Gtk::Button());
        update->set_name("takeoff_update_button");
        auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        if (updatingTakeoff_) inner->pack_start(*Gtk::manage(new viewers::ProgressRing(14, 2)), false, false);
        else inner->pack_start(*viewerIcon("refresh", 16), false, false);
        inner->pack_start(*Gtk::manage(new Gtk::Label("Update take-off")), false, false);
        update->add(*inner);
        update->set_tooltip_text("Update take-off");
        update->set_sensitive(!updatingTakeoff_);
        update->signal_clicked().connect([this] { spawn(updateTakeoff()); });
        update->set_valign(Gtk::ALIGN_CENTER);
        update->set_margin_start(8);
        outlined(*update, theme);
        actions.push_back(update);
    }
    auto* out = iconButton<Gtk::Button>("document_viewer_zoom_out", "Zoom out", viewerIcon("zoom_out"));
    out->set_margin_start(8);
    out->signal_clicked().connect([this] { zoomOut(); });
    actions.push_back(out);
    auto* level = viewers::styledLabel(std::to_string(static_cast<int>(zoom_ * 100)) + "%", theme.textTheme.bodySmall,
                                       std::nullopt, theme.colorScheme.onSurface);
    level->set_name("document_viewer_zoom_level");
    level->set_valign(Gtk::ALIGN_CENTER);
    viewers::setFill(*level, theme.colorScheme.surfaceContainerHighest, vondi::AppShape::xs, 8, 4);
    viewers::useTabularFigures(*level);
    actions.push_back(level);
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

    auto* bar = Gtk::manage(new FileViewerToolbar({.fileUid = fileId,
                                                  .fileName = inputs_.file ? inputs_.file->name : std::nullopt,
                                                  .fallbackTitle = "Document",
                                                  .fileType = vondi::SupportedFileType::pdf,
                                                  .actions = std::move(actions)}));
    bar->set_name("document_viewer_toolbar");
    toolbarSlot_->pack_start(*bar, false, false);
    toolbarSlot_->show_all();
}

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
    if (look != pageBarLook_ || !pageBarLabel_) {
        pageBarLook_ = look;
        for (Gtk::Widget* child : pageBarSlot_->get_children()) engine::ui::destroyOnIdle(*child);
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
    pageBarPrevious_->set_sensitive(inputs_.pageIndex >= 1);
    pageBarNext_->set_sensitive(inputs_.pageIndex < pageCount_ - 1);
}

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

void DocumentViewer::zoomAroundCentre(double zoom) {
    if (!pdfController_->ready()) return;
    pdfController_->zoomTo(std::clamp(zoom, kMinZoom, kMaxZoom));
}

void DocumentViewer::zoomIn() { zoomAroundCentre(zoom_ + 0.25); }
void DocumentViewer::zoomOut() { zoomAroundCentre(zoom_ - 0.25); }
void DocumentViewer::resetZoom() { zoomAroundCentre(1.0); }

}  // namespace quillory
