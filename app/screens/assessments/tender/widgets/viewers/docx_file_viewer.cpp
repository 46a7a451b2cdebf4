/*
 * Shows one of four states under a toolbar: progress, an error with a retry button, the document's
 * pages, or an empty notice. Mounting, a changed file id and the retry button all go through
 * startLoad, which takes a new generation number and, if the file has a stored object, starts the
 * download coroutine. The coroutine records its outcome in the fields, and showContent rebuilds
 * the area from them. A download whose generation is no longer the latest leaves the fields as
 * they are when it ends.
 */
#include "app/screens/assessments/tender/widgets/viewers/docx_file_viewer.h"

#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/files/office/docx_document_view.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <exception>

namespace quillory {

namespace {

std::string stackTraceOf(const std::exception_ptr& error) {
    // No unwinder is linked: the trace is the failure's own text.
    return "#0 " + vondi::errorText(error);
}

}  // namespace

// Builds the toolbar and an empty area; loading waits for onMount. The file pointer is read here
// at once, so it must not be null.
DocxFileViewer::DocxFileViewer(engine::Ref ref, DocxFileViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("docx_file_viewer");
    set_hexpand(true);
    set_vexpand(true);
    pack_start(*Gtk::manage(new FileViewerToolbar({.fileUid = inputs_.file->id,
                                                   .fileName = inputs_.file->name,
                                                   .fallbackTitle = "Document",
                                                   .fileType = vondi::SupportedFileType::docx,
                                                   .badge = "DOCX"})),
               false, false);
    area_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    pack_start(*area_, true, true);
    show_all();
}

// The progress listener holds a share of this flag, which outlives the view and tells it that the
// view is gone.
DocxFileViewer::~DocxFileViewer() { *alive_ = false; }

void DocxFileViewer::onMount() { startLoad(); }

void DocxFileViewer::setInputs(DocxFileViewerInputs inputs) {
    // Compared before the inputs are replaced; afterwards both ids would be the same and nothing
    // would reload. With an unchanged id the new file is still kept, and a later retry uses it.
    const bool reload = inputs.file->id != inputs_.file->id;
    inputs_ = std::move(inputs);
    if (!reload) return;
    viewers::replaceToolbar(*this, *area_,
                            *Gtk::manage(new FileViewerToolbar({.fileUid = inputs_.file->id,
                                                                .fileName = inputs_.file->name,
                                                                .fallbackTitle = "Document",
                                                                .fileType = vondi::SupportedFileType::docx,
                                                                .badge = "DOCX"})));
    startLoad();
}

void DocxFileViewer::startLoad() {
    // Raised before the check for a stored object, so that a download still running for the former
    // file becomes stale even when the new file has nothing to load.
    const std::uint64_t generation = ++generation_;
    if (!inputs_.file->file) {
        bytes_.reset();
        error_ = "No document file attached";
        loading_ = false;
        showContent();
        return;
    }
    spawn(loadDocument(generation));
}

engine::Future<void> DocxFileViewer::loadDocument(std::uint64_t generation) {
    // The file and its object are kept in the coroutine itself, because setInputs may replace
    // inputs_ while the download is waiting.
    const auto file = inputs_.file;
    const vondi::S3Object object = *file->file;
    bytes_.reset();
    loading_ = true;
    error_.reset();
    transfer_ = {0, object.size};
    // Puts the progress display up before the first wait, with 0 bytes received.
    showContent();
    // Tells whether this load is still the wanted one. If load 1 is running and the file changes,
    // generation_ becomes 2, and load 1 finds 1 against 2 and drops its result.
    auto current = [this, generation, id = file->id] { return generation == generation_ && inputs_.file->id == id; };
    const auto onProgress = transferProgressListener(alive_, current, transfer_, object.size, [this] {
        // A progress report that comes after loading has ended must not rebuild the area, as that
        // would throw away the document view and make a new one.
        if (loading_) showContent();
    });
    std::shared_ptr<const vondi::Bytes> bytes;
    std::exception_ptr failure;
    try {
        bytes = std::make_shared<const vondi::Bytes>(co_await object.getBinary(onProgress));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Logged before the check below, so the failure of an outdated load is recorded too,
        // though the user doesn't see it.
        vondi::logError("Error loading DOCX: " + vondi::errorText(failure),
                        vondi::Json::object({{"fileId", object.id.empty() ? std::string("unknown") : object.id},
                                             {"stackTrace", stackTraceOf(failure)}}));
        if (!current()) co_return;
        error_ = "Failed to load document: " + vondi::errorText(failure);
        loading_ = false;
        showContent();
        co_return;
    }
    if (!current()) co_return;
    bytes_ = std::move(bytes);
    loading_ = false;
    vondi::logInfo("DOCX downloaded successfully");
    showContent();
}

void DocxFileViewer::showContent() {
    // The whole area is rebuilt on every call, progress reports included, so nothing in it may
    // hold state that has to last.
    viewers::clearBox(*area_);
    const auto& theme = viewers::themeOf(*this);
    // Loading is tested first and hides the other states. Each path that ends loading sets either
    // error_ or bytes_ beforehand, so the last branch is a fallback.
    if (loading_) {
        auto* loading = Gtk::manage(new FileTransferLoading("Loading document:", transfer_.received, transfer_.expected));
        loading->set_name("docx_viewer_loading");
        area_->pack_start(*loading, true, true);
    } else if (error_) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("error_outline", 48)));
        vondi::setOwnStylesheet(*icon, "glyph-colour", "* { color: " + vondi::cssColor(theme.colorScheme.error) + "; }");
        column->pack_start(*icon, false, false);
        column->pack_start(*viewers::centredMessage("docx_viewer_error", *error_, theme.textTheme.bodyLarge,
                                                    theme.colorScheme.onSurface),
                           false, false);
        auto* retry = viewers::glyphButton("docx_viewer_retry", 0xE145, "Retry");
        retry->set_halign(Gtk::ALIGN_CENTER);
        // Retrying goes through startLoad, so it gets a new generation and checks again for a
        // stored object.
        retry->signal_clicked().connect([this] { startLoad(); });
        column->pack_start(*retry, false, false);
        area_->pack_start(*column, true, true);
    } else if (bytes_) {
        area_->pack_start(*Gtk::manage(new vondi::DocxDocumentView(ref(), bytes_)), true, true);
    } else {
        area_->pack_start(*viewers::centredMessage("docx_viewer_empty", "No document loaded",
                                                   theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant),
                          true, true);
    }
    area_->show_all();
}

}  // namespace quillory
