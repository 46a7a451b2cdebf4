// Direct selection: a saved mark of the shown page is edited in place, with
// no measure toolbar, through the direct-select overlay; and the chips that
// float over the page while a filing is armed or a mark is being edited.
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/direct_select_overlay.h"
#include "app/screens/assessments/tender/widgets/document_viewer_saving.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/tender/widgets/uncounted_marks_chip.h"
#include "app/screens/assessments/tender/widgets/unsourced_items_chip.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "engine/state/observer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/button.h>
#include <glibmm/main.h>
#include <gtkmm/label.h>

namespace quillory {

namespace {

// A rounded chip: a small icon, plain-text label and a delete control.
Gtk::Widget* floatingChip(Gtk::Widget& themed, const char* name, const char* icon, const std::string& text,
                          const char* deleteIcon, const char* deleteTooltip, std::function<void()> onDelete) {
    // Colours are read from the theme when the chip is built, so a chip already on screen keeps
    // its colours until it is placed again.
    const auto& theme = viewers::themeOf(themed);
    auto* chip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    chip->set_name(name);
    chip->set_halign(Gtk::ALIGN_CENTER);
    vondi::setOwnStylesheet(*chip, "page-chip",
                            "box { background: " + vondi::cssColor(theme.colorScheme.surfaceContainerHigh) +
                                "; border: 1px solid " + vondi::cssColor(theme.colorScheme.outlineVariant) +
                                "; border-radius: " + std::to_string(static_cast<int>(vondi::AppShape::sm)) +
                                "px; padding: 2px 4px 2px 10px; }");
    chip->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 16))), false, false);
    auto* label = Gtk::manage(new Gtk::Label());
    // The text can hold a filing's description, so markup stays off and characters such as & or <
    // appear as typed.
    label->set_use_markup(false);
    label->set_text(text);
    // Label and button names derive from the chip's name: "armed_filing_chip" gives
    // "armed_filing_chip_label" and "armed_filing_chip_delete". Two chips with different names
    // therefore never share a widget name.
    label->set_name(std::string(name) + "_label");
    chip->pack_start(*label, false, false);
    auto* remove = Gtk::manage(new Gtk::Button());
    remove->set_name(std::string(name) + "_delete");
    remove->set_tooltip_text(deleteTooltip);
    remove->set_relief(Gtk::RELIEF_NONE);
    vondi::setOwnStylesheet(*remove, "page-chip-delete", "button { padding: 2px; min-width: 0; min-height: 0; }");
    remove->add(*Gtk::manage(Glib::wrap(vondi::materialIcon(deleteIcon, 16))));
    remove->signal_clicked().connect(std::move(onDelete));
    chip->pack_start(*remove, false, false);
    return chip;
}

}  // namespace

// Rebuilds the upper chips from the current mode on each call, so it has to be called again
// whenever measuring_, armedFiling_ or directSelect_ changes.
void DocumentViewer::placePageChips() {
    if (!pageChips_) return;
    // Destruction waits for the idle loop, so a chip whose click handler leads back here isn't
    // destroyed while that handler is still running.
    for (Gtk::Widget* child : pageChips_->get_children()) engine::ui::destroyOnIdle(*child);
    if (measuring_ && armedFiling_) {
        pageChips_->pack_start(*floatingChip(*this, "armed_filing_chip", "inventory_2",
                                             "Drawing: " + armedFiling_->description(), "close",
                                             "Stop filing marks this way", [this] { disarmFiling(); }),
                               false, false);
    }
    // The test of measuring_ makes this case and the one above exclude each other, so at most one
    // of the two chips is added.
    if (directSelect_ && !measuring_) {
        pageChips_->pack_start(*floatingChip(*this, "direct_select_editing_chip", "edit", "Editing mark — Esc to finish",
                                             "check", "Finish editing", [this] { spawn(exitDirectSelect()); }),
                               false, false);
    }
    // GTK 3 widgets start hidden, so the new chips need this call to appear.
    pageChips_->show_all();
    // The marks not yet counted and the items without a source, once per page area, with an assessment.
    if (bottomChips_ && hasAssessment() && containerRef().mounted() && bottomChips_->get_children().empty()) {
        // The callbacks hold a plain pointer to the viewer. Each one tests this token first and
        // does nothing once the viewer is gone.
        const std::weak_ptr<bool> alive = aliveToken_;
        auto* uncounted = Gtk::manage(new UncountedMarksChip(
            containerRef(), inputs_.assessmentId,
            [this, alive](const UncountedMark& mark) {
                if (alive.expired()) return;
                // A mark without a label is called "this mark", so the filing step always has some
                // wording to use.
                spawn(fileMark(mark.annotationId, mark.label.empty() ? "this mark" : mark.label, mark.reading));
            },
            [this, alive] {
                if (!alive.expired()) refreshAfterFiling();
            }));
        auto* unsourced = Gtk::manage(new UnsourcedItemsChip(containerRef(), inputs_.assessmentId,
                                                             [this, alive](const vondi::LineItemPtr& item) {
                                                                 if (!alive.expired() && item) openLineItem(*item);
                                                             }));
        bottomChips_->pack_start(*uncounted, false, false);
        bottomChips_->pack_start(*unsourced, false, false);
        bottomChips_->show_all();
    }
}

Gtk::Widget* DocumentViewer::buildPageOverlay(int pageIndex) {
    // A host per page that the viewer fills and empties as the mode changes;
    // the page view keeps it as long as it lives itself.
    auto* host = Gtk::manage(new Gtk::Box());
    // Page indexes count from 0 and the names from 1, so index 0 gives
    // "document_viewer_page_overlay_1".
    host->set_name("document_viewer_page_overlay_" + std::to_string(pageIndex + 1));
    // The map stores a plain pointer and doesn't own the host. A host built again for the same
    // page replaces the old entry.
    pageOverlayHosts_[pageIndex] = host;
    // Waiting for idle lets this function return the host to its caller before the overlay is
    // filled. Only the shown page asks for a refresh, and the token covers a viewer destroyed in
    // between.
    if (pageIndex == inputs_.pageIndex) Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(aliveToken_)] {
        if (!alive.expired()) refreshDirectSelectOverlay();
    });
    return host;
}

void DocumentViewer::refreshDirectSelectOverlay() {
    // Measuring and find similar fill the hosts in their own way, so the work is handed over
    // before anything is touched here.
    if (measuring_ || findSimilar_) return refreshPageOverlayHosts();
    const int pageNumber = inputs_.pageIndex + 1;
    for (auto& [index, host] : pageOverlayHosts_) {
        // The shown page's host is left alone unless hostKeys_ has an entry for it. With an entry,
        // its content goes too and directSelectOverlay_ is reset, so a new overlay is built below.
        // Hosts of the other pages are emptied in either case.
        if (index == inputs_.pageIndex && hostKeys_.count(index) == 0) continue;
        for (Gtk::Widget* child : host->get_children()) engine::ui::destroyOnIdle(*child);
        if (index == inputs_.pageIndex) directSelectOverlay_ = nullptr;
        hostKeys_.erase(index);
    }
    auto at = pageOverlayHosts_.find(inputs_.pageIndex);
    if (at == pageOverlayHosts_.end()) return;
    Gtk::Box* host = at->second;
    // The editor's session must belong to the shown page. If it is on another page, the overlay
    // shows this page's saved marks instead of the editor's.
    const bool active = !measuring_ && directSelect_ && editor().pageNumber() == pageNumber;
    // While a mark is edited the overlay follows the editor itself; built anew it would lose the press and focus.
    if (active && directSelectOverlay_ && directSelectOverlay_->editing()) return;
    auto clear = [this, host] {
        for (Gtk::Widget* child : host->get_children()) engine::ui::destroyOnIdle(*child);
        directSelectOverlay_ = nullptr;
    };
    const vondi::AnnotationOverlayData* saved = currentOverlay();
    // During a session the editor's marks are the current ones, including edits not saved yet.
    // Otherwise the saved marks are used, and a page with no overlay data counts as having none.
    const std::vector<vondi::AnnotationPtr> marks =
        active ? editor().annotations() : (saved ? saved->annotations : std::vector<vondi::AnnotationPtr>{});
    if (marks.empty()) return clear();
    if (active) sizeEditorToPage(pageNumber);
    const auto& theme = viewers::themeOf(*this);
    // Gathers the values an overlay is built from, so that comparing it with the previous basis
    // tells whether a rebuild is needed. A new value that affects the overlay's look belongs here
    // too, or a change in it would leave the old overlay standing.
    DirectSelectBasis basis{.active = active,
                            .saved = saved ? saved->annotations : std::vector<vondi::AnnotationPtr>{},
                            .unitSystem = resolvedUnitSystem(),
                            .highlight = theme.colorScheme.primary};
    if (containerRef().mounted()) {
        const std::string fileId = inputs_.file ? inputs_.file->id : std::string();
        basis.labelDetail =
            static_cast<int>(read(takeoffOverlayVisibilityProvider({inputs_.assessmentId, fileId})).labelDetail);
    }
    // An equal basis isn't enough on its own: the overlay must also sit in this very host, since
    // the page view may have asked for a new one.
    if (directSelectOverlay_ && directSelectOverlay_->get_parent() == host && basis == directSelectBasis_) return;
    clear();
    // Stored only when a new overlay is about to be built, so the next refresh compares with what
    // is really on screen.
    directSelectBasis_ = basis;
    DirectSelectOverlayFields fields;
    fields.controller = editor_;
    fields.savedAnnotations = saved ? saved->annotations : std::vector<vondi::AnnotationPtr>{};
    // The page number is fixed when the overlay is built, so a session started from it is for the
    // page it was drawn on, even if inputs_ has moved on.
    fields.ensureSession = [this, pageNumber] { return ensureDirectSelectSession(pageNumber); };
    fields.onExit = [this] { spawn(exitDirectSelect()); };
    fields.onDeleteSelected = [this, pageNumber] { deleteSelectedDirectly(pageNumber); };
    fields.highlightColor = basis.highlight;
    fields.unitSystem = basis.unitSystem;
    // The basis keeps the detail level as a plain number, which is turned back into its enum here.
    fields.labelDetail = static_cast<vondi::MeasurementLabelDetail>(basis.labelDetail);
    fields.onToggleFocus = [this](const std::string& id) { toggleOverlayFocus(id); };
    directSelectOverlay_ = Gtk::manage(new DirectSelectOverlay(containerRef(), std::move(fields)));
    directSelectOverlay_->set_name("direct_select_overlay_" + std::to_string(pageNumber));
    directSelectOverlay_->set_hexpand(true);
    directSelectOverlay_->set_vexpand(true);
    host->pack_start(*directSelectOverlay_, true, true);
    host->show_all();
}

void DocumentViewer::sizeEditorToPage(int pageNumber) {
    const auto size = pageSizesMM_.find(pageNumber);
    // Millimetres become PDF points, 72 to an inch of 25.4 mm: an A4 page of 210 by 297 mm gives
    // about 595.28 by 841.89. When the page's size isn't known, the editor keeps the size it had.
    if (size != pageSizesMM_.end()) editor().pageSize = {size->second.width * 72 / 25.4, size->second.height * 72 / 25.4};
}

// Called by the overlay when it needs a session. True means the editor is on this page. False in
// direct selection means there are no saved overlay data to start from, and nothing has been
// changed.
bool DocumentViewer::ensureDirectSelectSession(int pageNumber) {
    // Measure mode never gives its session up to direct selection.
    if (measuring_) return editor().pageNumber() == pageNumber;
    if (directSelect_ && editor().pageNumber() == pageNumber) return true;
    const auto at = pageOverlays_.find(pageNumber);
    if (at == pageOverlays_.end() || !at->second) return false;
    const vondi::AnnotationOverlayData& saved = *at->second;
    directSelect_ = true;
    sessionFileId_ = inputs_.file ? std::optional<std::string>(inputs_.file->id) : std::nullopt;
    // Records the marks, paper format and scale that the session starts from, before the editor
    // can change anything. An older entry for the same page is replaced.
    saveLink_->savedMarks.insert_or_assign(pageNumber, SavedMarks(saved.annotations, saved.paperFormat, saved.scaleDenominator));
    std::optional<std::string> pageId;
    // An empty page uid is passed on as no id at all, not as an empty string.
    if (!saved.pageUid.empty()) pageId = saved.pageUid;
    editor().startSession(saved.annotations, pageId, pageNumber, saved.paperFormat, saved.resultId, saved.scaleDenominator);
    sizeEditorToPage(pageNumber);
    // directSelect_ is already true at this point, so this call brings up the editing chip.
    placePageChips();
    if (!editorHasUsableScale()) {
        // Saves of this session wait for the page's stated scale.
        saveLink_->scaleWork = resolveStatedScale(pageNumber, true);
    }
    return true;
}

engine::Future<void> DocumentViewer::exitDirectSelect() {
    if (!directSelect_) co_return;
    // The pending save is awaited while the editor still has its session and savedMarks is still
    // filled. Ending the session first would risk losing edits that were waiting to be saved.
    co_await flushEditSave();
    editor().endSession();
    sessionFileId_.reset();
    saveLink_->savedMarks.clear();
    directSelect_ = false;
    // Rebuilding comes last, so the shell is drawn with directSelect_ already off.
    buildShell();
}

void DocumentViewer::deleteSelectedDirectly(int pageNumber) {
    // The overlay passes the page it was built for. If the editor has since moved to another page,
    // or nothing is selected, no mark is deleted and no toast appears.
    if (editor().pageNumber() != pageNumber || !editor().selectedAnnotation()) return;
    editor().deleteSelected();
    if (containerRef().mounted()) BuildContextExtensions::showSuccessToast(*this, "Measurement deleted");
}

void DocumentViewer::toggleOverlayFocus(const std::string& markId) {
    if (!containerRef().mounted()) return;
    const std::string fileId = inputs_.file ? inputs_.file->id : std::string();
    // Uses the same assessment and file key as the label detail read in
    // refreshDirectSelectOverlay, so both work on one provider entry. Without a file, the id part
    // of the key is empty in both places.
    read(takeoffOverlayVisibilityProvider({inputs_.assessmentId, fileId}).notifier())->toggleFocus({markId});
}

}  // namespace quillory
