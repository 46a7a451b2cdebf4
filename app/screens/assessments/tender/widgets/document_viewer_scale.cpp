// The viewer's sheet scale: finding a page's scale when a session opens on
// it, the scale status control, saving a scale the user set and measuring
// the marks again under it, and the values the drawing tools derive from it.
#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/document_viewer_saving.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/tender/widgets/scale_edit_dialog.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/services/api/pdf_pages_api.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/signed_in_user.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "app/services/scale_extraction_service.h"
#include "engine/ui/pdf/pdf_view.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/kit_utils/record_units.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/measurement/annotation_overlay_sources.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cmath>

namespace quillory {

bool DocumentViewer::editorHasUsableScale() {
    const auto denominator = editor().scaleDenominator();
    return denominator && *denominator > 0 && editor().paperFormat().has_value();
}

// Asked again after waits, since the user may have turned the page or closed the viewer meanwhile.
// Mounted is tested first, so the editor is not touched once the widget is gone; an editor with no
// page matches no number.
bool DocumentViewer::editorOnPage(int pageNumber) {
    return containerRef().mounted() && editor().pageNumber() == pageNumber;
}

// The choice stays empty when there is no assessment or it has not loaded, which leaves the
// decision to the signed-in user's own settings.
std::optional<std::string> DocumentViewer::resolvedUnitSystem() {
    if (!containerRef().mounted()) return std::nullopt;
    vondi::AssessmentUnitChoice choice;
    if (hasAssessment()) {
        try {
            // Only the signed-out error is swallowed here; anything else this read throws reaches
            // the caller.
            const auto& assessment = read(tenderAssessmentControllerProvider(inputs_.assessmentId)).assessment;
            if (assessment) choice = {assessment->country, assessment->unitSystem};
        } catch (const engine::SignedOutError&) {
            // No assessment without a session: the user alone decides.
        }
    }
    const vondi::UserPtr user = currentSignedInUser(containerRef());
    return vondi::resolveAssessmentUnitSystem(user.get(), choice);
}

// ---- Finding the scale ----

engine::Future<void> DocumentViewer::resolveStatedScale(int pageNumber, bool readSavedFirst) {
    // The scale saved on the server comes before the one stated on the sheet. refreshSavedScale
    // logs its failures instead of throwing, so a failed read simply falls through to the sheet.
    if (!editorHasUsableScale() && readSavedFirst) co_await refreshSavedScale(pageNumber);
    // Tested again because the wait may have brought a scale or outlived the widget. The page is
    // not compared here: readSheetScale drops its answer when the editor has moved on.
    if (!containerRef().mounted() || editorHasUsableScale()) co_return;
    co_await readSheetScale(pageNumber);
}

// Copies the page record's id and scale into the editor. Callers learn the result only by asking
// editorHasUsableScale afterwards.
engine::Future<void> DocumentViewer::refreshSavedScale(int pageNumber) {
    // The session's file wins over the one passed in; with neither, the id is an empty string.
    const std::string fileId = sessionFileId_.value_or(inputs_.file ? inputs_.file->id : std::string());
    try {
        auto client = read(vondi::httpClientProvider.future());
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
        auto page = co_await PdfPagesApi(http).getByPageNumber(inputs_.assessmentId, fileId, pageNumber);
        if (!page || !editorOnPage(pageNumber)) co_return;
        // An id the editor already holds is kept. The id is taken even from a record without a
        // usable scale.
        if (!editor().pdfPageId()) editor().setPdfPageId(page->uid);
        if (page->scaleDenominator && *page->scaleDenominator > 0 && page->paperFormat) {
            editor().setScale(page->paperFormat, *page->scaleDenominator);
            // Also rebuilds the shell, which is why no buildShell call follows the new scale here.
            cacheScale(pageNumber, page->uid, *page->paperFormat, *page->scaleDenominator);
        }
    } catch (...) {
        vondi::logWarning("Failed to refresh saved scale for page " + std::to_string(pageNumber) + ": " +
                          vondi::errorText(std::current_exception()));
    }
}

engine::Future<void> DocumentViewer::readSheetScale(int pageNumber) {
    const std::string fileId = sessionFileId_.value_or(inputs_.file ? inputs_.file->id : std::string());
    try {
        auto client = read(vondi::httpClientProvider.future());
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
        const SheetScale stated = co_await PdfPagesApi(http).sheetScale(inputs_.assessmentId, fileId, pageNumber);
        if (!editorOnPage(pageNumber)) co_return;
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values.
        if (!stated.found || !(stated.scaleDenominator > 0)) {
            // Becomes the caption of the set button in buildScaleStatus. With nothing usable
            // found, two or more regions give "Scales differ here"; none or one gives "No scale on
            // this sheet".
            scaleStatus_ = stated.regions >= 2 ? "Scales differ here" : "No scale on this sheet";
            buildShell();
            co_return;
        }
        // A missing format must not stay empty, or editorHasUsableScale would reject a good
        // denominator. A stated 100 without a format is then shown as 1:100 with "Unknown".
        const std::string format = stated.paperFormat.empty() ? std::string("Unknown") : stated.paperFormat;
        editor().setScale(format, stated.scaleDenominator);
        // Shows the scale before the wait for the page id, so the badge does not depend on that
        // request.
        buildShell();
        co_await refreshEditorPageId(pageNumber);
        // Without this second check, pdfPageId could belong to the page the user turned to, and
        // this scale would be cached under the wrong id.
        if (editorOnPage(pageNumber)) cacheScale(pageNumber, editor().pdfPageId(), format, stated.scaleDenominator);
    } catch (...) {
        vondi::logWarning("Reading page " + std::to_string(pageNumber) + "'s stated scale failed: " +
                          vondi::errorText(std::current_exception()));
    }
}

// Runs detection on request from the status control. Each way out after the request starts passes
// through clearScaleResolving, otherwise "Detecting scale..." would stay up.
engine::Future<void> DocumentViewer::resolveScale(int pageNumber) {
    scaleResolvingPage_ = pageNumber;
    scaleStatus_.reset();
    buildShell();
    const std::string fileId = sessionFileId_.value_or(inputs_.file ? inputs_.file->id : std::string());
    try {
        auto auth = read(vondi::authControllerProvider.notifier());
        const std::string token = co_await auth->getAccessToken();
        const ScaleExtractionResult detected =
            co_await ScaleExtractionService().extractScale(token, inputs_.assessmentId, fileId, pageNumber);
        if (!editorOnPage(pageNumber)) {
            clearScaleResolving(pageNumber);
            co_return;
        }
        // Throwing sends an unusable answer down the same path as a failed request, so both end in
        // "Could not detect scale".
        if (!(detected.scaleDenominator > 0)) throw std::runtime_error("extraction returned no usable scale");
        const std::string format = detected.paperFormat.empty() ? std::string("Unknown") : detected.paperFormat;
        editor().setScale(format, detected.scaleDenominator);
        co_await refreshEditorPageId(pageNumber);
        // If the user left the page during the last wait, no id is passed and cacheScale falls
        // back on the one cached for this page. The detected scale can thus still be kept for a
        // later visit.
        cacheScale(pageNumber, editorOnPage(pageNumber) ? editor().pdfPageId() : std::nullopt, format,
                   detected.scaleDenominator);
        clearScaleResolving(pageNumber);
    } catch (...) {
        vondi::logWarning("Scale extraction failed: " + vondi::errorText(std::current_exception()));
        // Comes before the status text because it runs whichever page is open, while the text is
        // set only if the user is still on the page that failed.
        clearScaleResolving(pageNumber);
        if (editorOnPage(pageNumber)) {
            scaleStatus_ = "Could not detect scale";
            buildShell();
        }
    }
}

// Merges a scale into the page's cached overlay. Without an id, given or cached, nothing is stored
// and the shell is not rebuilt.
void DocumentViewer::cacheScale(int pageNumber, std::optional<std::string> pageId, std::string paperFormat,
                                double denominator) {
    const auto at = pageOverlays_.find(pageNumber);
    // An entry may exist yet hold no overlay, so both are tested. The pointer leads into the map.
    const vondi::AnnotationOverlayData* old = at != pageOverlays_.end() && at->second ? &*at->second : nullptr;
    if (!pageId && old && !old->pageUid.empty()) pageId = old->pageUid;
    if (!pageId || !containerRef().mounted()) return;
    // Starting from a copy keeps the rest of the cached overlay, and leaves old unread by the time
    // its entry is overwritten below.
    vondi::AnnotationOverlayData next = old ? *old : vondi::AnnotationOverlayData{};
    next.pageUid = *pageId;
    next.scaleDenominator = denominator;
    next.paperFormat = std::move(paperFormat);
    next.physicalPageSizeMM = physicalSizeOf(pageNumber);
    pageOverlays_[pageNumber] = std::move(next);
    buildShell();
}

void DocumentViewer::clearScaleResolving(int pageNumber) {
    // A later detection may have taken over: if page 3 finishes while page 5 is being detected,
    // page 5's progress display must stay.
    if (scaleResolvingPage_ != pageNumber) return;
    scaleResolvingPage_.reset();
    if (containerRef().mounted()) buildShell();
}

// ---- Editing and saving the scale ----

engine::Future<void> DocumentViewer::editScale() {
    const std::optional<std::int64_t> page = editor().pageNumber();
    if (!page) co_return;
    const int pageNumber = static_cast<int>(*page);
    ScaleEditDialogInputs inputs{.scaleDenominator = editor().scaleDenominator(),
                                 .paperFormat = editor().paperFormat(),
                                 .physicalPageSizeMM = vondi::pdfPhysicalPageSizeMM(editor().pageSize),
                                 .referenceFraction = calibrationReferenceFraction(),
                                 .unitSystem = resolvedUnitSystem()};
    // The dialog stays open for as long as the user likes, hence the page check on return. No
    // result means nothing is changed.
    const std::optional<ScaleEditResult> result = co_await showScaleEditDialog(*this, std::move(inputs));
    if (!result || !editorOnPage(pageNumber)) co_return;
    // Pending mark edits go out before scaleWork is set, because saves wait for that future and
    // these edits would otherwise queue behind the new scale.
    co_await flushEditSave();
    if (!editorOnPage(pageNumber)) co_return;
    engine::Future<void> work = applyEditedScale(pageNumber, *result);
    // Published in the shared link so that mark saves started from now on wait until the new scale
    // has been applied.
    saveLink_->scaleWork = work;
    std::exception_ptr failure;
    try {
        // Awaits a copy, leaving work with its state for the comparison below.
        co_await engine::Future<void>(work);
    } catch (...) {
        // Held back until scaleWork has been cleared, then rethrown; otherwise later saves would
        // find a failed future in the link.
        failure = std::current_exception();
    }
    // Cleared only if it is still this edit's work, as another edit may have put its own there
    // during the wait.
    if (saveLink_->scaleWork.valid() && saveLink_->scaleWork.state() == work.state()) saveLink_->scaleWork = {};
    if (failure) std::rethrow_exception(failure);
}

// Failures are returned as an outcome that is not committed, with the error text in its message,
// so the caller needs no handler of its own.
engine::Future<ScaleSaveOutcome> DocumentViewer::saveScaleToBackend(int pageNumber,
                                                                                    std::string paperFormat,
                                                                                    double denominator) {
    const std::string fileId = sessionFileId_.value_or(inputs_.file ? inputs_.file->id : std::string());
    try {
        auto client = read(vondi::httpClientProvider.future());
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
        const std::string url = vondi::apiUrl(
            {"assessment", inputs_.assessmentId, "file", fileId, "page", std::to_string(pageNumber), "scale"});
        vondi::HttpResponse reply = co_await http->put(
            url, {.body = vondi::Json::object({{"scale_denominator", denominator}, {"paper_format", paperFormat}}),
                  .operationName = "savePdfPageScale"});
        ScaleSaveOutcome outcome = scaleSaveOutcomeOf(reply.json());
        co_return outcome;
    } catch (...) {
        const std::string error = vondi::errorText(std::current_exception());
        vondi::logWarning("Save scale failed: " + error);
        co_return ScaleSaveOutcome{false, false, "Scale was not saved. " + error};
    }
}

// The editor keeps its old scale until the server has committed the new one. From then on,
// problems only produce warnings, since the scale is already stored.
engine::Future<void> DocumentViewer::applyEditedScale(int pageNumber, ScaleEditResult result) {
    // Taken before the first wait, so it holds the marks as they were when the scale was
    // submitted, without edits made during the requests. adoptSavedAnnotations gets it beside the
    // server's marks.
    std::vector<vondi::AnnotationPtr> snapshot = editor().annotations();
    const ScaleSaveOutcome outcome = co_await saveScaleToBackend(pageNumber, result.format, result.denominator);
    if (!editorOnPage(pageNumber)) co_return;
    if (!outcome.committed) {
        BuildContextExtensions::showErrorToast(*this, outcome.message.value_or("Scale was not saved."));
        co_return;
    }
    editor().setScale(result.format, result.denominator);
    buildShell();
    // Committed but incomplete still goes on to reload the marks; only the user is warned.
    if (!outcome.complete) {
        BuildContextExtensions::showWarningToast(*this,
                                                 outcome.message.value_or("Scale saved; dependent quantities need review."));
    }
    try {
        co_await refreshEditorPageId(pageNumber);
        if (!editorOnPage(pageNumber)) co_return;
        const std::optional<std::string> pageId = editor().pdfPageId();
        // Caught below, so a missing page ends in the same reload warning as a failed request.
        if (!pageId) throw std::runtime_error("Saved page is unavailable.");
        auto client = read(vondi::httpClientProvider.future());
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
        vondi::PDFPagePtr page = co_await PdfPagesApi(http).getById(*pageId);
        if (!editorOnPage(pageNumber)) co_return;
        if (!page) throw std::runtime_error("Saved page is unavailable.");
        const vondi::AnnotationOverlayData data = vondi::annotationOverlayFromResults(
            *pageId, page->imageMeasurementResults, result.format, physicalSizeOf(pageNumber), result.denominator);
        std::optional<double> denominator = result.denominator;
        std::optional<std::string> format = result.format;
        editor().adoptSavedAnnotations(data.annotations, snapshot, format, denominator);
        // Replaces the whole entry, including fingerprints made under the old scale. The new one
        // has none, so the next save builds them from these marks and this scale.
        saveLink_->savedMarks.insert_or_assign(pageNumber, SavedMarks(data.annotations, format, denominator));
        // Caches the editor's marks after adoption rather than the server's list, so the overlay
        // matches what the editor now holds.
        syncOverlayCache(editor().annotations(), data.resultId, pageId, pageNumber, format, denominator);
        notifyMeasurementsChangedFromWidget(containerRef());
        if (hasAssessment()) {
            auto controller = read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier());
            co_await controller->refreshLineItems();
        }
    } catch (...) {
        vondi::logWarning("Scale committed but refreshed measurements could not be loaded: " +
                          vondi::errorText(std::current_exception()));
        // The log entry is written either way, but a toast needs a widget that is still mounted.
        if (containerRef().mounted()) {
            BuildContextExtensions::showWarningToast(
                *this, "Scale saved, but updated measurements could not be loaded. Reload this page.");
        }
    }
}

// ---- Derived values ----

std::optional<double> DocumentViewer::snapRadiusMM() {
    // Twelve units of the view's width, converted to millimetres on paper. A sheet 840 mm wide
    // shown 1680 wide gives 840 * 12 / 1680 = 6 mm; zoomed to 3360 it gives 3 mm, so the reach on
    // screen stays the same.
    const vondi::MarkSize physical = vondi::pdfPhysicalPageSizeMM(editor().pageSize);
    if (!(physical.width > 0) || !(physical.height > 0)) return std::nullopt;
    // The editor's view size is the page on screen already, zoom included.
    const double onScreen = editor().viewSize.width;
    if (!(onScreen > 0)) return std::nullopt;
    return physical.width * 12 / onScreen;
}

std::optional<double> DocumentViewer::calibrationReferenceFraction() {
    // The cast yields null both for no selection and for a mark that is not a line, so either
    // gives no reference.
    const auto* line = dynamic_cast<const vondi::LinearAnnotation*>(editor().selectedAnnotation().get());
    if (!line) return std::nullopt;
    return vondi::sheetFractionForNormalizedSpan(line->startPoint, editor().pageSize, line->endPoint);
}

// ---- The status control ----

Gtk::Widget* DocumentViewer::buildScaleStatus() {
    const auto& theme = viewers::themeOf(*this);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    box->set_name("scale_status");
    box->set_valign(Gtk::ALIGN_CENTER);
    // Comes first, so a running detection hides an existing badge and both buttons, and no second
    // detection can be started from here.
    if (scaleResolvingPage_) {
        box->pack_start(*Gtk::manage(new viewers::ProgressRing(14, 2)), false, false);
        auto* text = viewers::styledLabel("Detecting scale...", theme.textTheme.bodySmall, std::nullopt,
                                          theme.colorScheme.onSurfaceVariant);
        text->set_name("scale_status_text");
        box->pack_start(*text, false, false);
        return box;
    }
    if (editorHasUsableScale()) {
        auto* badge = Gtk::manage(new Gtk::Button());
        badge->set_name("scale_status_badge");
        badge->set_tooltip_text("Edit drawing scale");
        badge->set_relief(Gtk::RELIEF_NONE);
        auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        inner->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("straighten", 14))), false, false);
        // Both optionals may be dereferenced because editorHasUsableScale has just found them set.
        auto* text = viewers::styledLabel("1:" + vondi::formatScaleDenominator(*editor().scaleDenominator()) + " · " +
                                              *editor().paperFormat(),
                                          theme.textTheme.bodySmall, 600, theme.colorScheme.onSurface);
        text->set_name("scale_status_text");
        inner->pack_start(*text, false, false);
        inner->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("edit", 12))), false, false);
        badge->add(*inner);
        viewers::setFill(*badge, theme.colorScheme.surfaceContainerHighest, 6, 8, 4);
        badge->signal_clicked().connect([this] { spawn(editScale()); });
        box->pack_start(*badge, false, false);
        return box;
    }
    auto* detect = Gtk::manage(new Gtk::Button("Detect scale"));
    detect->set_name("scale_status_detect");
    // Detection needs a page number. The click handler asks for it again, since the editor may
    // have changed after this button was built.
    detect->set_sensitive(editor().pageNumber().has_value());
    detect->signal_clicked().connect([this] {
        if (const auto page = editor().pageNumber()) spawn(resolveScale(static_cast<int>(*page)));
    });
    box->pack_start(*detect, false, false);
    // Doubles as the place for the last failure text: after a failed detection it reads "Could not
    // detect scale", and a click still opens the dialog to enter one by hand.
    auto* set = Gtk::manage(new Gtk::Button(scaleStatus_.value_or("Set scale")));
    set->set_name("scale_status_set");
    viewers::setFill(*set, theme.colorScheme.errorContainer, 6, 12, 6);
    set->signal_clicked().connect([this] { spawn(editScale()); });
    box->pack_start(*set, false, false);
    return box;
}

}  // namespace quillory
