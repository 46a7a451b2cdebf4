// The viewer's document: its reference, loading, progress, failures and retries.
#include "app/screens/assessments/tender/widgets/document_viewer.h"

#include "app/screens/assessments/tender/widgets/pdf_document_source.h"
#include "engine/ui/pdf/document_ref.h"
#include "engine/ui/pdf/pdf_document.h"
#include "engine/ui/pdf/pdf_view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

namespace quillory {

namespace {

// The label is managed, so the container it is packed into owns it.
Gtk::Label* centredLabel(const std::string& text, const char* name) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name(name);
    label->set_line_wrap(true);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    return label;
}

}  // namespace

// Rebuilds the whole content area from the loading state. Loading comes before an error, and an
// error before the pages, so callers must set loading_, loadError_ and documentRef_ before they
// call this.
void DocumentViewer::buildDocumentContent() {
    // The call can come from a child's own handler, as with the Retry button, so the old widgets
    // are destroyed later and not in the middle of their signal.
    for (Gtk::Widget* child : content_->get_children()) engine::ui::destroyOnIdle(*child);
    pageView_ = nullptr;
    // The old page view lives on until idle. Dropping the token makes its remaining callbacks do
    // nothing in the meantime.
    pageViewToken_.reset();
    pageArea_ = nullptr;
    pageChips_ = nullptr;
    pageOverlayHosts_.clear();
    hostKeys_.clear();
    paintedBasis_.reset();
    editOverlayViewer_.reset();
    directSelectOverlay_ = nullptr;
    // These point into the old widgets. Other methods test them for null, which is what they stay
    // while the spinner or the load error is shown.
    progress_ = nullptr;
    renderError_ = nullptr;
    Gtk::Widget* body = nullptr;
    if (loading_) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
        box->set_name("pdf_preparing");
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_size_request(32, 32);
        spinner->start();
        box->pack_start(*spinner, false, false);
        box->pack_start(*centredLabel("Preparing PDF...", "pdf_preparing_text"), false, false);
        body = box;
    } else if (loadError_ || !documentRef_) {
        // With neither an error nor a document reference, the general text is used.
        body = buildErrorView(loadError_.value_or("Failed to load document"), std::nullopt, "pdf_load_error");
    } else {
        body = buildPageView();
    }
    // The spinner and the error view sit in the middle, while the page area keeps filling the
    // space.
    if (body != pageArea_) {
        body->set_halign(Gtk::ALIGN_CENTER);
        body->set_valign(Gtk::ALIGN_CENTER);
    }
    body->set_hexpand(true);
    body->set_vexpand(true);
    content_->pack_start(*body, true, true);
    content_->show_all();
    // Must follow show_all, which makes every child visible, including the progress label and the
    // error cover that belong hidden at this point.
    if (progress_ && pdfController_->ready()) progress_->hide();
    if (renderError_) renderError_->hide();
    engine::ui::queueResizeAfterChildChange(*content_);
}

// Serves both a document that could not be loaded and one that could not be drawn. The widget name
// tells the two apart, and both share the same Retry button.
Gtk::Widget* DocumentViewer::buildErrorView(const std::string& title, const std::optional<std::string>& detail,
                                            const char* name) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    box->set_name(name);
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("error_outline", 48)));
    vondi::applyThemeRole(GTK_WIDGET(icon->gobj()), vondi::ThemeRole::error);
    box->pack_start(*icon, false, false);
    box->pack_start(*centredLabel(title, "pdf_error_title"), false, false);
    if (detail) {
        auto* smaller = centredLabel(*detail, "pdf_error_detail");
        smaller->get_style_context()->add_class("dim-label");
        Pango::AttrList attributes;
        // Relative to the label's own font: at 10 points the detail is drawn at 8.5.
        auto size = Pango::Attribute::create_attr_scale(0.85);
        attributes.insert(size);
        smaller->set_attributes(attributes);
        box->pack_start(*smaller, false, false);
    }
    auto* retry = Gtk::manage(new Gtk::Button());
    retry->set_name("pdf_retry");
    retry->set_halign(Gtk::ALIGN_CENTER);
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    inner->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("refresh", 18))), false, false);
    inner->pack_start(*Gtk::manage(new Gtk::Label("Retry")), false, false);
    retry->add(*inner);
    // The same handler fits both kinds of failure, because retryPdf itself chooses between a full
    // load and a reload of the reference.
    retry->signal_clicked().connect([this] { spawn(retryPdf()); });
    box->pack_start(*retry, false, false);
    return box;
}

// Builds the page view with its callbacks and stacks the progress text, the error cover and the
// chips over it. It relies on buildDocumentContent to hide the progress and the cover again when
// they aren't wanted.
Gtk::Widget* DocumentViewer::buildPageView() {
    engine::ui::pdf::PdfPageViewParams params;
    // The inputs count pages from 0 and the page view from 1, so index 0 opens page 1.
    params.initialPageNumber = inputs_.pageIndex + 1;
    params.gesturesEnabled = !measuring_;
    params.margin = 8;
    // 100 × 1024 × 1024 bytes.
    params.maxImageBytes = 104'857'600;
    // Each page view gets its own token, and its callbacks hold it weakly. They check it before
    // using the viewer, so a replaced view or a destroyed viewer is never acted on.
    pageViewToken_ = std::make_shared<bool>(true);
    const std::weak_ptr<bool> live = pageViewToken_;
    params.renderingScale = [this, live](int, engine::ui::pdf::PageSize page, engine::ui::pdf::ViewSize view, double r) {
        // Answers without touching the viewer, which may no longer exist.
        if (live.expired()) return 2 * r;
        // Before its first allocation the view has no size; the window's size stands in so that
        // the scale isn't worked out from zero.
        if (view.width <= 0 || view.height <= 0) {
            if (auto* window = get_toplevel(); window && window->get_is_toplevel())
                view = {static_cast<double>(window->get_allocated_width()), static_cast<double>(window->get_allocated_height())};
        }
        return pdfRenderingScale(page.width, page.height, view.width, view.height, r);
    };
    params.onProgress = [this, live](std::int64_t received, std::optional<std::int64_t> total) {
        if (!live.expired()) showProgress(received, total);
    };
    params.onPageChanged = [this, live](std::optional<int> pageNumber) {
        if (!live.expired()) onViewPageChanged(pageNumber);
    };
    params.onViewSizeChanged = [this, live](engine::ui::pdf::ViewSize) {
        if (!live.expired()) onViewSizeChanged();
    };
    params.onReady = [this, live](std::shared_ptr<engine::ui::pdf::Document> document, engine::ui::pdf::PdfViewController&) {
        if (!live.expired()) onViewReady(document);
    };
    params.onError = [this, live](const std::string& error, const std::string& stack) {
        if (!live.expired()) onRenderingFailure(error, stack);
    };

    // 5,000 marks take far longer than a frame: they are painted on a worker
    // while the last painting of the page stays shown.
    params.preparePagePaint = [this, live](int pageIndex, engine::ui::pdf::ViewRect rect) -> std::function<void(cairo_t*)> {
        if (live.expired()) return {};
        return pagePainting(pageIndex, rect);
    };
    params.buildPageOverlay = [this, live](int pageIndex) -> Gtk::Widget* {
        return live.expired() ? nullptr : buildPageOverlay(pageIndex);
    };
    pageOverlayHosts_.clear();
    directSelectOverlay_ = nullptr;

    // The page view is the base and each overlay lies above those added before it, so the chips
    // stay on top of the error cover.
    pageArea_ = Gtk::manage(new Gtk::Overlay());
    pageArea_->set_name("pdf_page_area_overlay");
    // The parameters are moved in here, so every callback has to be set before this line.
    pageView_ = Gtk::manage(new engine::ui::pdf::PdfPageView(documentRef_, pdfController_, std::move(params)));
    pageArea_->add(*pageView_);
    progress_ = centredLabel("Loading PDF: 0 bytes", "pdf_progress");
    progress_->set_halign(Gtk::ALIGN_CENTER);
    progress_->set_valign(Gtk::ALIGN_CENTER);
    pageArea_->add_overlay(*progress_);
    // Built in advance and kept hidden, so that a rendering failure only has to show it.
    auto* failure = buildErrorView("Unable to display this PDF",
                                   std::string("The document may be corrupted or use an unsupported format."),
                                   "pdf_render_error_content");
    failure->set_halign(Gtk::ALIGN_CENTER);
    failure->set_valign(Gtk::ALIGN_CENTER);
    // Opaque over the pages, the message in its middle.
    auto* centre = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    centre->set_name("pdf_render_error");
    centre->get_style_context()->add_class("background");
    centre->pack_start(*failure, true, false);
    pageArea_->add_overlay(*centre);
    renderError_ = centre;
    pageChips_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    pageChips_->set_name("document_viewer_page_chips");
    pageChips_->set_halign(Gtk::ALIGN_CENTER);
    pageChips_->set_valign(Gtk::ALIGN_START);
    pageChips_->set_margin_top(8);
    pageArea_->add_overlay(*pageChips_);
    // Lets clicks between the chips reach the pages below; without it the box would take them over
    // its whole area.
    pageArea_->set_overlay_pass_through(*pageChips_, true);
    bottomChips_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    bottomChips_->set_name("document_viewer_bottom_chips");
    bottomChips_->set_halign(Gtk::ALIGN_START);
    bottomChips_->set_valign(Gtk::ALIGN_END);
    bottomChips_->set_margin_start(8);
    bottomChips_->set_margin_bottom(8);
    pageArea_->add_overlay(*bottomChips_);
    pageArea_->set_overlay_pass_through(*bottomChips_, true);
    // Comes last because the chips need both of their boxes in place.
    placePageChips();
    return pageArea_;
}

// With 2048 bytes received of 8192 the text reads "Loading PDF: 2048 / 8192 bytes"; with an
// unknown or zero total it reads "Loading PDF: 2048 bytes".
void DocumentViewer::showProgress(std::int64_t received, std::optional<std::int64_t> total) {
    if (!progress_) return;
    // The page view may not know the total; the size recorded with the stored object is used then,
    // if there is one.
    if (!total) {
        const vondi::S3Object* object = inputs_.file ? pdfStoredObjectOf(*inputs_.file) : nullptr;
        if (object && object->size) total = *object->size;
    }
    std::string text = "Loading PDF: " + std::to_string(received);
    if (total && *total >= 1) text += " / " + std::to_string(*total);
    progress_->set_text(text + " bytes");
    // A report that arrives after the document is ready still changes the text but doesn't bring
    // the label back.
    if (!pdfController_->ready()) progress_->show();
}

// Loads the document of the current file from the start: it clears the old state, shows the
// spinner, waits for the reference and then shows the pages or an error.
engine::Future<void> DocumentViewer::loadPdf() {
    // Numbers the loads so that only the latest one changes the view. If load 1 is waiting when
    // load 2 starts, load 1 finds 2 in the field when it resumes and leaves the result alone.
    const std::uint64_t generation = ++loadGeneration_;
    // Held locally because the inputs may get another file during the wait.
    auto file = inputs_.file;
    const vondi::S3Object* found = file ? pdfStoredObjectOf(*file) : nullptr;
    // Nothing of the document before stays, also when this one has nothing to load.
    pageOverlays_.clear();
    pageSizesMM_.clear();
    overlayLoads_.clear();
    ++overlayGeneration_;
    if (!found) {
        // No stored object means nothing to wait for, so the error view is built at once. The
        // generation has still moved on, which drops any load under way.
        loadError_ = "No PDF file attached";
        loading_ = false;
        pageCount_ = 0;
        documentRef_.reset();
        buildDocumentContent();
        co_return;
    }
    const vondi::S3Object object = *found;
    loading_ = true;
    // Each load allows one automatic retry without ranges; see onRenderingFailure.
    rangeRetryDone_ = false;
    loadError_.reset();
    pageCount_ = 0;
    documentRef_.reset();
    buildDocumentContent();
    std::exception_ptr failure;
    std::string stack;
    // Kept in a variable so that the handler below can ask it for the stack text of the failure.
    auto making = pdfDocumentRefForFile(*file, object);
    try {
        auto ref = co_await making;
        // The file changed meanwhile: that load is under way and this one is dropped.
        const vondi::S3Object* now = inputs_.file ? pdfStoredObjectOf(*inputs_.file) : nullptr;
        // Either test drops the result: a newer load has begun, or the current file now has a
        // different stored object, or none, even though no newer load has started.
        if (generation != loadGeneration_ || !now || now->id != object.id) co_return;
        documentRef_ = std::move(ref);
        loading_ = false;
        vondi::logInfo("PDF URL resolved");
        buildDocumentContent();
        co_return;
    } catch (...) {
        failure = std::current_exception();
        stack = making.hasError() ? making.stackText() : std::string();
    }
    // Logged before the generation is tested, so the failure of an outdated load still reaches the
    // log without changing the view.
    vondi::logError("Error loading PDF: " + engine::ui::pdf::withoutAddresses(vondi::errorText(failure)),
                    vondi::Json::object({{"fileId", object.id.empty() ? std::string("unknown") : object.id},
                                         {"stackTrace", engine::ui::pdf::withoutAddresses(stack)}}));
    if (generation != loadGeneration_) co_return;
    loadError_ = "Failed to load PDF document";
    loading_ = false;
    buildDocumentContent();
}

// Retries in one of two ways. Without a reference of the viewer's own kind, as after a failed
// load, it runs loadPdf again; with one, it reloads that reference without range requests.
engine::Future<void> DocumentViewer::retryPdf() {
    auto* own = dynamic_cast<PdfAssessmentDocumentRef*>(documentRef_.get());
    if (!own) co_return co_await loadPdf();
    // A second owner keeps the reference alive through the wait, even if a new load resets
    // documentRef_ meanwhile.
    std::shared_ptr<engine::ui::pdf::DocumentRef> held = documentRef_;
    // The document already open under this key may hang on another reference than this viewer's;
    // the reload has to go to that one to reach the open document.
    if (auto shared = engine::ui::pdf::SharedDocument::find(documentRef_->key())) held = shared->ref();
    auto* ref = dynamic_cast<PdfAssessmentDocumentRef*>(held.get());
    // Cast again, because the shared reference may be of another kind than the one tested above.
    if (!ref) co_return co_await loadPdf();
    try {
        co_await ref->retryWithoutRanges();
    } catch (const std::exception& error) {
        // documentRef_ is kept here, so the next press of Retry comes through this method's reload
        // again and not through loadPdf.
        loadError_ = "Failed to reload PDF document: " + engine::ui::pdf::withoutAddresses(error.what());
        buildDocumentContent();
        co_return;
    }
    // The failed reload's error view had replaced the page view, so no document of
    // this key was left to reload in place: show a page view over the fresh address.
    if (loadError_ && !engine::ui::pdf::SharedDocument::find(held->key())) {
        documentRef_ = held;
        loadError_.reset();
        buildDocumentContent();
    }
}

// Runs once the document is open: takes its page sizes and count, removes the progress and error
// covers, then asks for the marks of the current page and rebuilds the shell.
void DocumentViewer::onViewReady(const std::shared_ptr<engine::ui::pdf::Document>& document) {
    if (inputs_.file) markMainPdfReady(*inputs_.file);
    pageSizesMM_.clear();
    for (int i = 0; i < document->pageCount(); ++i) {
        const auto size = document->pageSize(i);
        // Turns points, 72 to the inch, into millimetres, keyed by page number from 1. A page of
        // 595 × 842 points becomes about 209.9 × 297.0 mm.
        pageSizesMM_[i + 1] = {size.width * 25.4 / 72, size.height * 25.4 / 72};
    }
    pageCount_ = document->pageCount();
    if (progress_) progress_->hide();
    onRenderingRecovered();
    requestPageOverlays(inputs_.pageIndex + 1);
    buildShell();
    // Left to the end, when the page sizes and the page count are known.
    applyPendingFrame();
}

// Passes the user's own page changes to the owner. Changes during a jump made by the viewer itself
// are ignored, as are reports without a page.
void DocumentViewer::onViewPageChanged(std::optional<int> pageNumber) {
    if (jumpingToPage_ || !pageNumber) return;
    // The view counts from 1 and the inputs from 0, so page 4 matches index 3 and nothing is
    // reported.
    if (*pageNumber - 1 == inputs_.pageIndex) return;
    endFindSimilar();
    // inputs_.pageIndex isn't changed here; the owner is told the index, counted from 0.
    if (inputs_.onPageChanged) inputs_.onPageChanged(*pageNumber - 1);
}

void DocumentViewer::onViewSizeChanged() {
    // Until the controller is ready its transform isn't read, and zoom_ keeps its last value.
    if (pdfController_->ready()) zoom_ = pdfController_->transform().scale;
}

// Handles a document that was located but can't be drawn. The first failure of a load that uses
// ranges also schedules a reload without them; later ones are only logged and shown.
void DocumentViewer::onRenderingFailure(const std::string& error, const std::string& stackText) {
    auto* ref = dynamic_cast<PdfAssessmentDocumentRef*>(documentRef_.get());
    if (ref && ref->useRanges() && !rangeRetryDone_) {
        rangeRetryDone_ = true;
        // Put off until after a frame, because this runs inside a callback of the page view and
        // the retry may rebuild the content around it.
        retryAfterFrame_ = afterFrame([this] { spawn(retryPdf()); });
        // Asks for a frame, since an idle widget might not draw one and the retry would keep
        // waiting.
        queue_draw();
    }
    const std::string fileName = inputs_.file && inputs_.file->name ? *inputs_.file->name : std::string("unknown");
    vondi::logError("PDF rendering error: " + engine::ui::pdf::withoutAddresses(error),
                    vondi::Json::object({{"fileId", inputs_.file ? inputs_.file->id : std::string()},
                                         {"fileName", fileName},
                                         {"stackTrace", engine::ui::pdf::withoutAddresses(stackText)}}));
    if (progress_) progress_->hide();
    // Shown even when a retry has been scheduled; if that one succeeds, onViewReady hides it
    // again.
    if (renderError_) renderError_->show();
}

void DocumentViewer::onRenderingRecovered() {
    if (renderError_) renderError_->hide();
}

}  // namespace quillory
