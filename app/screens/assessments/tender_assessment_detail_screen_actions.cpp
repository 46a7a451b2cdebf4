// The tender page's operations: files in, downloads, jumps, summary events,
// agent runs, the header's actions and line-item edits. Each reads the tender
// state as it is when it runs; a member coroutine ends with the page, so
// nothing is shown for a page that has gone.

#include "app/screens/assessments/tender_assessment_detail_screen.h"

#include "app/core/build_context_extensions.h"
#include "app/core/permissions/record_permissions.h"
#include "app/core/routing/route_extras.h"
#include "app/screens/assessments/assessment_detail_screen.h"
#include "app/screens/assessments/handlers/line_item_handler.h"
#include "app/screens/assessments/line_item_document_data.h"
#include "app/screens/assessments/linked_project_programme_launcher.h"
#include "app/screens/assessments/reports/report_generation_options_dialog.h"
#include "app/screens/assessments/tender/agent_instruction_dispatch.h"
#include "app/screens/assessments/widgets/add_line_item_dialog.h"
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/screens/assessments/widgets/assessment_todo_dialog.h"
#include "app/screens/assessments/widgets/line_items/edit_line_item_dialog.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/run_assessment_menu.h"
#include "app/screens/assessments/widgets/run_assessment_wording.h"
#include "app/screens/assessments/widgets/run_detection_prompt_dialog.h"
#include "app/screens/assessments/widgets/snapshots_dialog.h"
#include "app/screens/files/file_viewer_item.h"
#include "app/services/api/assessment_files_api.h"
#include "app/services/api/line_items_api.h"
#include "app/services/providers/agent_operations_provider.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/project_link_provider.h"
#include "app/services/providers/report_generation.h"
#include "app/services/providers/run_delivery_provider.h"
#include "app/services/providers/signed_in_user.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "app/services/report_renderer/anchored_edit.h"
#include "app/widgets/shared/components/assessment_creation_dialog.h"
#include "app/widgets/shared/components/dialog_card.h"
#include "vondi_common/theme/theme_scope.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/overlay_layer.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/chat/chat_delivery_providers.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/storage/supported_file_picker.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/files/existing_file_source_actions.h"
#include "vondi_common/widgets/files/expand_dropped_items.h"
#include "vondi_common/widgets/files/file_upload_surface.h"
#include "vondi_common/storage/trigger_url_download.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>

namespace quillory {

namespace {
namespace tender_page_actions {

// Works without a slash too: find_last_of then gives npos, and npos + 1 wraps round to 0, so the
// whole text is returned. For "/a/b.pdf" the last slash is at 2 and the name starts at 3, giving
// "b.pdf". A path that ends in a slash gives an empty name.
std::string nameOfPath(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Everything except immediate delivery counts as deferred, so a new kind of delivery is treated as
// deferred without a change here.
bool deferred(const vondi::ChatDeliverySelection& delivery) {
    return !std::holds_alternative<vondi::ChatDeliveryImmediate>(delivery);
}

// Strips spaces, tabs and line ends from both sides. For "  ab " the first kept position is 2 and
// the last is 3, so two characters are taken. Text made up of blanks only has no first position
// and must return early, since substr with npos would throw.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The progress card of an upload: a spinner beside the line, on the dialogs' card.
Gtk::Widget* uploadProgressCard(const std::string& line) {
    // The card is created with an empty heading and then emptied. get_children returns its own
    // vector, so removing children inside the loop does not upset the loop.
    auto* card = dialogCard("tender-upload-progress", "", -1);
    // No heading: the line says it all.
    for (Gtk::Widget* child : card->get_children()) card->remove(*child);
    card->set_halign(Gtk::ALIGN_CENTER);
    card->set_valign(Gtk::ALIGN_CENTER);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_size_request(24, 24);
    spinner->start();
    row->pack_start(*spinner, false, false);
    auto* text = Gtk::manage(new Gtk::Label(line));
    text->set_name("tender-upload-progress-text");
    row->pack_start(*text, false, false);
    card->pack_start(*row, false, false);
    card->show_all();
    return card;
}

// Opens the card over the page, not closable by the user; the function closes
// this card only, once.
std::function<void()> openUploadProgress(Gtk::Widget& context, std::size_t count) {
    // The function that completes the dialog is only handed over when the overlay builds its
    // content. This shared holder lets the closer returned below reach it, and keeps it alive
    // after this function has returned.
    auto close = std::make_shared<std::function<void(std::optional<bool>)>>();
    // The dialog's future is let go, because the card asks nothing and its answer is not used.
    // Waiting for it here would hold up the upload, which is what closes the card.
    engine::unawaited(vondi::showOverlayDialog<bool>(
        context,
        [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            *close = std::move(complete);
            return uploadProgressCard("Uploading " + std::to_string(count) + " file(s)...");
        },
        {.barrierDismissible = false, .name = "tender-upload-progress-overlay"}));
    return [close] {
        // An empty holder means that the card has been closed already or was never built, so the
        // call does nothing.
        if (!*close) return;
        // The holder is emptied before the dialog is completed. A second call, even one made from
        // within the completion, then stops at the check above.
        auto complete = std::exchange(*close, nullptr);
        complete(std::nullopt);
    };
}

// Gives a text only if the payload is an object that has the key with a string under it:
// {"itemId": 7} gives none. An empty string is returned as a value, so callers that need a real id
// check for that themselves.
std::optional<std::string> payloadText(const vondi::Json& payload, const char* key) {
    if (!payload.is_object()) return std::nullopt;
    auto it = payload.find(key);
    if (it == payload.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// The line-item create call, its tree reload and toasts; not a member, so a
// dialog that closes with the page still finishes its save.
engine::Future<void> createTenderLineItem(engine::Ref ref, std::shared_ptr<TenderAssessmentController> controller,
                                          WidgetHandle context, std::string assessmentId, vondi::LineItemPtr item,
                                          vondi::LineItemPtr parent) {
    // Kept outside the try block so that one place below builds the error text, with wording that
    // depends on whether there is a parent.
    std::exception_ptr failure;
    try {
        auto user = currentSignedInUser(ref);
        vondi::Json body = buildLineItemCreateData(*item, user.get());
        // The assessment and the parent are sent as objects that hold only an id. The parent key
        // is left out altogether for a top-level item.
        body["assessment"] = vondi::Json::object({{"id", assessmentId}});
        if (parent) body["parentLineItem"] = vondi::Json::object({{"id", parent->id}});
        auto client = co_await ref.read(vondi::httpClientProvider.future());
        auto created = co_await LineItemsApi(client).create(std::move(body));
        // The parent record is shared, so whoever holds it sees the new child before the reload
        // has finished. The list is copied, extended and then assigned as a whole. If the call
        // gave no record back, this step is skipped and the reload still runs.
        if (parent && created) {
            auto children = parent->childLineItems;
            children.push_back(created);
            parent->childLineItems = std::move(children);
        }
        co_await controller->refreshLineItems();
        // The controller has just reloaded the line items, so the change is announced with the
        // variant that leaves the tree alone.
        notifyLineItemsChangedFromWidgetWithoutTreeRefresh(ref);
        // The handle gives no widget once the page has gone. The item is saved all the same and
        // only the toast is dropped.
        if (auto* widget = context.get()) {
            BuildContextExtensions::showInfoToast(*widget, parent ? "Child line item added" : "Line item added");
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (auto* widget = context.get()) {
        BuildContextExtensions::showErrorToast(
            *widget, std::string(parent ? "Failed to add child line item: " : "Failed to add line item: ") +
                         vondi::errorText(failure));
    }
}

}  // namespace tender_page_actions
}  // namespace

namespace actions = tender_page_actions;

// Connects each hook to its member function. Operations that return a future go through spawn,
// which ties them to the page, and plain ones are called directly. A hook added to the struct
// needs a line here too, since an unset one is not offered.
void TenderAssessmentDetailScreen::installActions() {
    hooks_.handleBack = [this] { handleBack(); };
    hooks_.handleRefresh = [this] { spawn(handleRefresh()); };
    hooks_.handleRunAssessment = [this] { handleRunAssessment(); };
    hooks_.handleRunScopeGeneration = [this] { spawn(handleRunScopeGeneration()); };
    hooks_.handleInstructAgent = [this] { spawn(handleInstructAgent()); };
    hooks_.handleRegenerateSummary = [this] { spawn(handleRegenerateSummary()); };
    hooks_.handleGenerateReport = [this] { spawn(handleGenerateReport()); };
    hooks_.handleGenerateProjectProgramme = [this] { spawn(handleGenerateProjectProgramme()); };
    hooks_.handleShowSnapshots = [this] { handleShowSnapshots(); };
    hooks_.handleEditAssessment = [this] { spawn(handleEditAssessment()); };
    hooks_.handleClearChat = [this] { spawn(handleClearChat()); };
    hooks_.handleUploadFiles = [this] { spawn(handleUploadFiles()); };
    hooks_.handleFilesDropped = [this](const std::vector<std::string>& paths) { spawn(handleFilesDropped(paths)); };
    hooks_.handleRetryIndex = [this](const vondi::AssessmentFilePtr& file) { spawn(handleRetryIndex(file)); };
    hooks_.handleDownloadFile = [this](const vondi::AssessmentFilePtr& file) { spawn(handleDownloadFile(file)); };
    hooks_.handleWaitForIndexingChanged = [this](bool wait) { handleWaitForIndexingChanged(wait); };
    hooks_.handleJumpToCitation = [this](const vondi::LineItemCitation& citation) {
        spawn(handleJumpToCitation(citation));
    };
    // The set is converted to the optional argument of the member function, so a jump made through
    // the hook always carries a set, even an empty one.
    hooks_.handleJumpToMeasurement = [this](const vondi::MeasurementRef& reference, const std::set<std::string>& ids) {
        handleJumpToMeasurement(reference, ids);
    };
    hooks_.handleOpenMeasurementSource = [this](const vondi::SourceAnchor& anchor) {
        handleOpenMeasurementSource(anchor);
    };
    hooks_.openRelatedLineItemById = [this](const std::string& itemId) { openRelatedLineItemById(itemId); };
    hooks_.handleDeleteLineItem = [this](const vondi::LineItemPtr& item) { spawn(handleDeleteLineItem(item)); };
    hooks_.handleEditLineItem = [this](const vondi::LineItemPtr& item) { handleEditLineItem(item); };
    hooks_.handleAddChildLineItem = [this](const vondi::LineItemPtr& item) { handleAddChildLineItem(item); };
    hooks_.handleAddLineItem = [this] { handleAddLineItem(); };
}

std::vector<vondi::FilesSourceAction> TenderAssessmentDetailScreen::guidedSourceActions(
    const TenderAssessmentState& state) {
    // Collects the ids of the files the assessment has at this moment and skips null entries. The
    // actions keep this list, so they have to be asked for again after the files change.
    std::vector<std::string> attached;
    for (const auto& file : state.files) {
        if (file) attached.push_back(file->id);
    }
    auto out = vondi::existingFileSourceActions(ref(), std::move(attached), [this](std::vector<vondi::AssessmentFilePtr> files) {
        spawn(handleAttachExistingFiles(std::move(files)));
    });
    return out;
}

// --- files in ---

engine::Future<void> TenderAssessmentDetailScreen::uploadWithProgress(std::size_t count,
                                                                      std::function<engine::Future<void>()> upload) {
    // Taken before the first wait, while the page certainly exists. After a wait, handle.mounted()
    // has to be asked before *this is used for a toast.
    const auto handle = WidgetHandle::ofView(*this, scopes());
    std::function<void()> close = actions::openUploadProgress(*this, count);
    std::exception_ptr failure;
    try {
        co_await upload();
    } catch (...) {
        // The exception is kept and not handled here, so that the card is closed first, in one
        // place, whether the upload worked or failed.
        failure = std::current_exception();
    }
    // Comes before the check of the page, because the card has to go in either case.
    close();
    if (!handle.mounted()) co_return;
    if (!failure) {
        BuildContextExtensions::showInfoToast(*this, std::to_string(count) + " file(s) uploaded successfully");
        co_return;
    }
    // The failure is reported twice on purpose: the toast carries the error text for the user, and
    // the central handler gets the exception itself.
    BuildContextExtensions::showErrorToast(*this, "Upload failed: " + vondi::errorText(failure));
    vondi::CentralizedErrorHandler::instance().handleException(failure, "File upload failed");
}

engine::Future<void> TenderAssessmentDetailScreen::handleUploadFiles() {
    // There is no wait between this test and setting the flag, so two quick clicks on the UI
    // thread cannot both get past it. The flag also covers the picker, so a second picker is not
    // opened.
    if (uploadInProgress_) co_return;
    uploadInProgress_ = true;
    // Cleared on every way out, also when the page's end destroys this frame.
    struct ClearFlag {
        // Watches the screen without keeping it alive. The flag is a field of the screen, so it
        // may be written only while alive_ still exists. alive_ is declared last in the class and
        // is therefore the first member to be destroyed, which makes this pointer expire before
        // the other fields go.
        std::weak_ptr<bool> alive;
        bool* flag;
        ~ClearFlag() {
            if (!alive.expired()) *flag = false;
        }
    } clear{alive_, &uploadInProgress_};
    const auto handle = WidgetHandle::ofView(*this, scopes());
    vondi::PickedFilesResult picked;
    // The picker has its own error handling because no progress card is open yet; failures of the
    // upload itself are dealt with in uploadWithProgress.
    try {
        picked = co_await vondi::SupportedFilePicker::pickFiles();
    } catch (...) {
        auto failure = std::current_exception();
        if (!handle.mounted()) co_return;
        BuildContextExtensions::showErrorToast(*this, "Upload failed: " + vondi::errorText(failure));
        vondi::CentralizedErrorHandler::instance().handleException(failure, "File upload failed");
        co_return;
    }
    if (!handle.mounted()) co_return;
    // Rejected files do not stop the others. With three files picked and one rejected, the user
    // sees the warning and the other two are uploaded.
    if (picked.hasRejections()) BuildContextExtensions::showWarningToast(*this, picked.rejectionMessage());
    // Reached with nothing accepted. Returning here avoids a progress card for 0 files.
    if (picked.isEmpty()) co_return;
    // Fetched after the picker has closed. The function below holds the controller and its own
    // list of files, so it does not depend on the local result object.
    auto controller = read(tenderAssessmentControllerProvider(assessmentId()).notifier());
    co_await uploadWithProgress(picked.accepted().size(),
                                [controller, files = picked.accepted()] { return controller->uploadFiles(files); });
}

engine::Future<void> TenderAssessmentDetailScreen::handleFilesDropped(std::vector<std::string> paths) {
    const auto handle = WidgetHandle::ofView(*this, scopes());
    // Expanding comes first because the filter judges single files, by the last part of each path
    // as nameOfPath returns it.
    std::vector<std::string> expanded = co_await vondi::expandDroppedItems(std::move(paths));
    const auto split = vondi::SupportedFilePicker::filter(std::move(expanded), actions::nameOfPath);
    // The page may have closed while the dropped items were being expanded. The filtering above
    // needs no widget, so one check before the first toast is enough.
    if (!handle.mounted()) co_return;
    if (split.hasRejections()) BuildContextExtensions::showWarningToast(*this, split.rejectionMessage());
    if (split.isEmpty()) co_return;
    std::vector<DroppedFile> files;
    for (const std::string& path : split.accepted()) files.push_back(DroppedFile{.path = path});
    auto controller = read(tenderAssessmentControllerProvider(assessmentId()).notifier());
    // Read into a variable before the list is moved into the function below. The order in which
    // call arguments are evaluated is not fixed, so files.size() written inside the call could see
    // a list that is already empty.
    const std::size_t count = files.size();
    co_await uploadWithProgress(count, [controller, files = std::move(files)] { return controller->uploadXFiles(files); });
}

engine::Future<void> TenderAssessmentDetailScreen::handleAttachExistingFiles(std::vector<vondi::AssessmentFilePtr> files) {
    // An empty choice ends without a request or a toast, so "0 files added" is not shown.
    if (files.empty()) co_return;
    const auto handle = WidgetHandle::ofView(*this, scopes());
    // Counted now because the list is moved into the controller call, and the toast afterwards
    // still needs the number.
    const std::size_t count = files.size();
    std::exception_ptr failure;
    try {
        co_await read(tenderAssessmentControllerProvider(assessmentId()).notifier())->attachExistingFiles(std::move(files));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!handle.mounted()) co_return;
    if (!failure) {
        // One file reads "1 file added", four read "4 files added".
        BuildContextExtensions::showInfoToast(*this, count == 1 ? std::string("1 file added")
                                                                : std::to_string(count) + " files added");
        co_return;
    }
    // Turns whatever was thrown into an API error, so that the toast can show its message. The
    // central handler still gets the original exception.
    const auto error = vondi::ApiErrorHandler::handleException(failure);
    BuildContextExtensions::showErrorToast(*this, "Could not add files: " + error->message());
    vondi::CentralizedErrorHandler::instance().handleException(failure, "Failed to add existing files");
}

engine::Future<void> TenderAssessmentDetailScreen::handleRetryIndex(vondi::AssessmentFilePtr file) {
    const auto handle = WidgetHandle::ofView(*this, scopes());
    // Copied before the wait, for use in the toast afterwards. A missing file or name falls back
    // to the word "file", giving "Retrying index for file...".
    const std::string name = file && file->name ? *file->name : "file";
    std::exception_ptr failure;
    try {
        co_await read(tenderAssessmentControllerProvider(assessmentId()).notifier())->retryIndexFile(file);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!handle.mounted()) co_return;
    if (!failure) {
        BuildContextExtensions::showInfoToast(*this, "Retrying index for " + name + "...");
    } else {
        BuildContextExtensions::showErrorToast(*this, "Retry failed: " + vondi::errorText(failure));
    }
}

engine::Future<void> TenderAssessmentDetailScreen::handleDownloadFile(vondi::AssessmentFilePtr file) {
    // Both the record and its stored object are needed, as the object supplies the address.
    // Without either the request is dropped silently.
    if (!file || !file->file) co_return;
    const auto handle = WidgetHandle::ofView(*this, scopes());
    std::exception_ptr failure;
    try {
        vondi::S3PreviewUrlOptions options;
        options.assessmentFileId = file->id;
        // Asks for the file to be sent as an attachment, which tells a browser to save it under
        // the name below and not to display it.
        options.disposition = "attachment";
        options.filename = file->name.value_or("file");
        const auto signedUrl = co_await file->file->previewUrl(std::move(options));
        // The signed address goes to the launcher only: never into a log line.
        co_await vondi::triggerUrlDownload(signedUrl.url);
    } catch (...) {
        failure = std::current_exception();
    }
    // Only a failure is announced here; a download that starts shows no toast.
    if (failure && handle.mounted()) {
        BuildContextExtensions::showErrorToast(*this, "Failed to download: " + vondi::errorText(failure));
    }
}

// --- jumps ---

engine::Future<void> TenderAssessmentDetailScreen::handleJumpToCitation(vondi::LineItemCitation citation) {
    const auto handle = WidgetHandle::ofView(*this, scopes());
    // Holds the id without blanks for the fetch below. The condition that follows looks at the id
    // as it came, so an id of blanks alone still counts as a citation of a file.
    const std::string fileId = actions::trimmed(citation.fileId.value_or(""));
    const bool hasSource = !actions::trimmed(citation.sourceUrl.value_or("")).empty();
    // Chooses between a jump inside the program and a web link. A file id always means a jump,
    // even if there is an address as well. With only an address the link is opened. With neither,
    // the controller is still asked, since the citation may point at something else such as a line
    // item.
    if (!citation.fileId.value_or("").empty() || !hasSource) {
        const CitationJumpResult result =
            read(tenderAssessmentControllerProvider(assessmentId()).notifier())->jumpToCitation(citation);
        // The controller has already moved its own state by now. This switch only brings the right
        // panel into view, or tells the user why there is nothing to show.
        switch (result) {
        case CitationJumpResult::highlightedMeasurement:
        case CitationJumpResult::documentPage:
        case CitationJumpResult::documentFile: revealDocument(); break;
        case CitationJumpResult::lineItem: revealLineItems(); break;
        case CitationJumpResult::unsupportedImage:
            BuildContextExtensions::showErrorToast(*this, "Cited image is unavailable");
            break;
        case CitationJumpResult::missingTarget:
            BuildContextExtensions::showErrorToast(*this, "Citation target is unavailable");
            break;
        case CitationJumpResult::missingFile:
            // With a usable id the file is fetched directly and opened in the preview page. An id
            // of blanks alone is empty after trimming and gets the message instead.
            if (!fileId.empty()) {
                co_await openFileCitationById(fileId);
            } else {
                BuildContextExtensions::showErrorToast(*this, "Citation file is unavailable");
            }
            break;
        }
        // A citation that took this path ends here even if the jump failed; its web address is not
        // tried as a second choice.
        co_return;
    }
    // Only http and https addresses with a host leave the program.
    if (citation.hasExternalTarget()) {
        // A launcher that answers false and one that throws are treated alike: both leave this
        // false and lead to the message at the end. A citation without an acceptable address ends
        // up there too.
        bool opened = false;
        try {
            opened = co_await url_launcher::launchUrl(actions::trimmed(*citation.sourceUrl));
        } catch (...) {
            opened = false;
        }
        if (opened) co_return;
    }
    if (handle.mounted()) BuildContextExtensions::showErrorToast(*this, "Could not open citation link");
}

engine::Future<void> TenderAssessmentDetailScreen::openFileCitationById(std::string fileId) {
    const auto handle = WidgetHandle::ofView(*this, scopes());
    std::exception_ptr failure;
    vondi::AssessmentFilePtr file;
    try {
        auto client = co_await read(vondi::httpClientProvider.future());
        file = co_await AssessmentFilesApi(client).getFile(fileId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Logged before the page is checked, so the failure is recorded even if the user has left
        // in the meantime.
        vondi::logError("Failed to open file citation " + fileId + ": " + vondi::errorText(failure));
        if (handle.mounted()) BuildContextExtensions::showErrorToast(*this, "Citation file is unavailable");
        co_return;
    }
    if (!handle.mounted()) co_return;
    // A preview needs a stored object with a key. A missing record, a record without an object and
    // a key of blanks alone all get the same message.
    if (!file || !file->file || actions::trimmed(file->file->key).empty()) {
        BuildContextExtensions::showErrorToast(*this, "Citation file is unavailable");
        co_return;
    }
    // The router is looked up from this widget, which is why the check that the page is still
    // there comes first.
    auto router = engine::routerOf(*this);
    if (!router) co_return;
    RouteExtraMap extra{{"item", FileViewerItem::fromAssessmentFile(file)}, {"assessmentId", assessmentId()}};
    // The push is not awaited, so this operation ends once the preview has been asked for and does
    // not stay open behind it.
    engine::unawaited(router->push("/file-preview", std::move(extra)));
}

void TenderAssessmentDetailScreen::handleJumpToMeasurement(const vondi::MeasurementRef& reference,
                                                           std::optional<std::set<std::string>> annotationIds) {
    // The controller gets its target before the panel is revealed, so the document comes into view
    // with the new target already set.
    read(tenderAssessmentControllerProvider(assessmentId()).notifier())->jumpToMeasurement(reference,
                                                                                          std::move(annotationIds));
    revealDocument();
}

// The return value of openSourceAnchor is dropped, so the document panel is revealed whatever the
// outcome.
void TenderAssessmentDetailScreen::handleOpenMeasurementSource(const vondi::SourceAnchor& anchor) {
    (void)read(tenderAssessmentControllerProvider(assessmentId()).notifier())->openSourceAnchor(anchor);
    revealDocument();
}

void TenderAssessmentDetailScreen::openRelatedLineItemById(const std::string& itemId) {
    const auto& tree = read(assessmentLineItemsProvider(assessmentId()));
    // While the line items are still loading, or have failed to load, the request does nothing.
    if (!tree.hasValue()) return;
    auto item = LineItemsComponents::findLineItemByUid(tree.value().allItems, itemId);
    // An id that matches no line item is ignored without a message. It may come from the summary
    // document, so it need not exist in the tree.
    if (!item) return;
    // From here on the found record's own id is used, not the text that was passed in. The item is
    // selected and jumped to before its tab is revealed, so the tab opens on it.
    read(selectedLineItemIdProvider(assessmentId()).notifier())->select(item->id);
    (void)read(tenderAssessmentControllerProvider(assessmentId()).notifier())->jumpToLineItem(item->id);
    revealLineItems();
}

// --- summary document ---

void TenderAssessmentDetailScreen::handleSummaryDocumentEvent(const std::string& event, const vondi::Json& payload) {
    // The payload comes from the document: only texts are taken, and only as keys.
    const auto& state = read(tenderAssessmentControllerProvider(assessmentId()));
    // Copied, while state is only a reference into the provider. The jumps below change the
    // controller's state, and the list must stay the same while this event is handled.
    const auto lineItems = state.lineItems;
    if (event == "openCitation") {
        // citationId takes precedence, and sourceId is read only if the first is absent or not a
        // text. An empty citationId still counts as present.
        auto id = actions::payloadText(payload, "citationId");
        if (!id) id = actions::payloadText(payload, "sourceId");
        if (!id) return;
        // The id is looked up in the loaded line items, and the citation comes from there. An
        // unknown id does nothing.
        if (auto citation = remoteUiCitationById(lineItems, *id)) spawn(handleJumpToCitation(*citation));
    } else if (event == "openItem") {
        if (auto id = actions::payloadText(payload, "itemId")) openRelatedLineItemById(*id);
    } else if (event == "focusMeasurement") {
        auto id = actions::payloadText(payload, "measurementId");
        if (!id) return;
        auto reference = remoteUiMeasurementById(lineItems, *id);
        if (!reference) return;
        // Gathers the references of all line items, because measurements on the target's page may
        // belong to items other than the one in focus. Null items are skipped.
        std::vector<vondi::MeasurementRef> all;
        for (const auto& item : lineItems) {
            if (!item) continue;
            for (auto& ref : item->sourceMeasurementRefs()) all.push_back(std::move(ref));
        }
        const auto onPage = vondi::annotationIdsOnSamePage(*reference, all);
        // The ids come as a list and are turned into a set, as the jump expects, which also
        // removes duplicates.
        handleJumpToMeasurement(*reference, std::set<std::string>(onPage.begin(), onPage.end()));
    } else if (event == "openProjectTask") {
        auto id = actions::payloadText(payload, "taskId");
        if (!id || id->empty()) return;
        // The counter has to go up before build runs, so that the rebuilt page sees the new
        // number. The tab is switched last, once the page is up to date.
        ++projectFocusCounter_;
        build();
        animateToTab(TenderDetailTab::project);
    } else if (event == "openReviewTask") {
        auto id = actions::payloadText(payload, "taskId");
        if (!id || id->empty()) return;
        // Editing needs all three: a page that is not a snapshot, a loaded assessment and the
        // permission. The order matters as well, since the test for a loaded assessment keeps the
        // last part from reading through a null pointer.
        const bool readOnly = isSnapshot_ || !state.assessment || !canEditAssessment(*state.assessment, ref());
        AssessmentTodoDialogInputs inputs;
        inputs.assessmentId = assessmentId();
        inputs.taskId = *id;
        inputs.readOnly = readOnly;
        // Jumps made in the dialog run through the same methods as those made on the page, so both
        // reveal panels in the same way.
        inputs.onJumpToCitation = [this](const vondi::LineItemCitation& citation) {
            spawn(handleJumpToCitation(citation));
        };
        inputs.onJumpToMeasurement = [this](const vondi::MeasurementRef& reference, const std::set<std::string>& ids) {
            handleJumpToMeasurement(reference, ids);
        };
        spawn(showAssessmentTodoDialog(*this, ref(), std::move(inputs)));
    }
}

engine::Future<void> TenderAssessmentDetailScreen::handleAssessmentSummaryAnchoredEdit(AssessmentSummaryAnchoredEdit edit) {
    // Copied because it is used on both sides of several waits, in the prompt, the metadata and
    // the provider lookup.
    const std::string id = assessmentId();
    const auto handle = WidgetHandle::ofView(*this, scopes());
    auto scope = read(assessmentSummaryEditScopeProvider(id).notifier());
    // The edit is published before the message is sent, so it is already known when the agent
    // begins. A newer edit simply replaces it.
    scope->update([&edit](const auto&) { return std::optional<AssessmentSummaryAnchoredEdit>(edit); });
    revealChatPanel();
    std::exception_ptr failure;
    try {
        auto session = read(vondi::goAgentSessionControllerProvider(id).notifier());
        // A session that is already open is kept; a new one is started only if there is none,
        // since the message needs a session to go to.
        if (!session->state().session) co_await session->initSession();
        std::string message =
            anchoredEditPrompt(edit.anchor, "the assessment summary (" + id + ")", edit.instruction, edit.selectedText);
        vondi::OutgoingMessageOptions options;
        // The limits on the agent's tools travel as metadata beside the message, separate from the
        // user's instruction in the text.
        options.metadata = vondi::Json::object({{"assessment_id", id}, {"tool_constraints", edit.toolConstraints()}});
        options.messageSubtype = "assessment_summary_anchored_edit";
        co_await session->sendMessage(std::move(message), std::move(options));
        // After a successful send the scope stays set; this method clears it only when sending
        // fails.
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Clears the scope only if it still holds this edit. If edit A fails after edit B has been
    // started, the scope belongs to B and must be left alone.
    if (handle.mounted() && isCurrentAssessmentSummaryEditScope(scope->state(), edit)) {
        scope->update([](const auto&) { return std::optional<AssessmentSummaryAnchoredEdit>(); });
    }
    vondi::logError("TenderDetailScreen: anchored summary edit dispatch failed: " + vondi::errorText(failure));
    if (handle.mounted()) BuildContextExtensions::showErrorToast(*this, "Could not send the summary edit.");
}

// --- agent runs ---

void TenderAssessmentDetailScreen::handleRunAssessment() {
    // Marked before the run is started, so the page can treat it as requested without waiting for
    // an answer.
    markGuidedRunRequested(GuidedRunKind::assessment);
    const auto& state = read(tenderAssessmentControllerProvider(assessmentId()));
    // Copied out of the state, because the run goes on after this function has returned and must
    // not refer to the provider's value. It is empty if the assessment has not loaded.
    std::optional<std::string> category = state.assessment ? state.assessment->category : std::nullopt;
    // Not awaited, and not ended by leaving the page: the run reports its own outcome.
    engine::unawaited(engine::outlivingTheCaller(
        runAssessmentFromMenu(ref(), WidgetHandle::ofView(*this, scopes()), assessmentId(), std::move(category))));
}

engine::Future<void> TenderAssessmentDetailScreen::handleRunScopeGeneration() {
    // Holds the record itself, so the category sent further down comes from the assessment as it
    // was when the user asked, even if the state is reloaded during the waits.
    auto assessment = read(tenderAssessmentControllerProvider(assessmentId())).assessment;
    if (!assessment) {
        BuildContextExtensions::showErrorToast(*this, "Assessment not loaded");
        co_return;
    }
    const auto handle = WidgetHandle::ofView(*this, scopes());
    auto prompt = co_await RunDetectionPromptDialog::show(*this);
    // No prompt means that the dialog was cancelled and nothing runs. An empty prompt is a valid
    // answer and starts the run without one, as handled below.
    if (!prompt || !handle.mounted()) co_return;
    // The prompt is the user's own text: only its length goes to the log.
    vondi::logInfo("Tender scope generation: Starting with custom prompt of " + std::to_string(prompt->size()) +
                   " characters");
    const std::string id = assessmentId();
    // Read once after the dialog and used for both the dispatch and the toast, so the message
    // describes the delivery that was really requested.
    const vondi::ChatDeliverySelection delivery = co_await read(assessmentRunDeliveryProvider(id).future());
    if (!handle.mounted()) co_return;
    std::exception_ptr failure;
    try {
        auto agent = read(agentOperationsProvider.notifier());
        AgentRunRequest request{.category = assessment->category};
        if (!prompt->empty()) request.customPrompt = *prompt;
        // Once sent, the request goes on even if the user leaves the page; only the steps after it
        // belong to the page.
        const AssessmentRunDispatch dispatch =
            co_await engine::outlivingTheCaller(agent->runAssessmentInChat(id, delivery, std::move(request)));
        // The chosen delivery is used up by a run that was accepted. A dispatch that throws skips
        // this, so the choice is still there for another try.
        read(vondi::chatDeliverySelectionControllerProvider(id).notifier())->clear();
        if (!handle.mounted()) co_return;
        auto panel = read(vondi::floatingChatPanelControllerProvider.notifier());
        // Opens the chat panel only if it is minimised, so a panel that is already open is left as
        // it is.
        if (panel->state().isMinimized) panel->setMinimized(false);
        BuildContextExtensions::showInfoToast(*this, dispatch.isScheduled()
                                                         ? "Analysis queued \u2014 it will run " +
                                                               describeDeferredRun(delivery)
                                                         : std::string("Analysis started in chat"));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (handle.mounted()) {
        BuildContextExtensions::showErrorToast(*this, "Scope generation failed: " + vondi::errorText(failure));
    }
}

engine::Future<void> TenderAssessmentDetailScreen::handleInstructAgent() {
    const auto handle = WidgetHandle::ofView(*this, scopes());
    auto text = co_await AgentInstructionDialog::show(*this);
    // Cancelling and sending an empty text both end here, before the run is marked as requested
    // and the chat panel is revealed.
    if (!handle.mounted() || !text || text->empty()) co_return;
    markGuidedRunRequested(GuidedRunKind::assessment);
    revealChatPanel();
    std::exception_ptr failure;
    try {
        // The dispatcher returns the delivery it used, and the toast goes by that answer: a
        // deferred one says when it will run, an immediate one says that it was sent.
        const vondi::ChatDeliverySelection delivery = co_await dispatchAgentInstruction(ref(), assessmentId(), *text);
        if (!handle.mounted()) co_return;
        BuildContextExtensions::showInfoToast(*this, actions::deferred(delivery)
                                                         ? "Queued \u2014 it will run " + describeDeferredRun(delivery)
                                                         : std::string("Sent to the chat panel"));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logError("TenderDetailScreen: agent instruction dispatch failed: " + vondi::errorText(failure));
    if (handle.mounted()) BuildContextExtensions::showErrorToast(*this, "Could not send that to the agent.");
}

engine::Future<void> TenderAssessmentDetailScreen::handleRegenerateSummary() {
    markGuidedRunRequested(GuidedRunKind::summary);
    const auto handle = WidgetHandle::ofView(*this, scopes());
    // Read before the request and used again in the toast, so a change of the setting during the
    // wait does not alter the message.
    const vondi::ChatDeliverySelection delivery = read(vondi::effectiveChatDeliveryProvider(assessmentId()));
    auto dispatch = co_await read(tenderAssessmentControllerProvider(assessmentId()).notifier())->regenerateSummary(delivery);
    // A toast appears only for a queued summary. No dispatch, or one that starts straight away,
    // passes without a message from here.
    if (!handle.mounted() || !dispatch || !dispatch->isScheduled()) co_return;
    BuildContextExtensions::showInfoToast(*this, "Summary queued \u2014 it will run " + describeDeferredRun(delivery));
}

void TenderAssessmentDetailScreen::handleWaitForIndexingChanged(bool wait) {
    auto choice = read(vondi::chatDeliverySelectionControllerProvider(assessmentId()).notifier());
    if (wait) {
        choice->select(vondi::ChatDeliveryFileIndex{});
        return;
    }
    // Turning the wait off replaces only the delivery that this switch stands for. If another
    // deferred choice is in effect, it is kept and the call changes nothing.
    const auto effective = read(vondi::effectiveChatDeliveryProvider(assessmentId()));
    if (std::holds_alternative<vondi::ChatDeliveryFileIndex>(effective)) choice->select(vondi::ChatDeliveryImmediate{});
}

// --- header ---

engine::Future<void> TenderAssessmentDetailScreen::handleRefresh() {
    const auto handle = WidgetHandle::ofView(*this, scopes());
    const std::string id = assessmentId();
    BuildContextExtensions::showInfoToast(*this, "Refreshing...");
    std::exception_ptr failure;
    try {
        auto controller = read(tenderAssessmentControllerProvider(id).notifier());
        co_await controller->refresh();
        // The reload keeps its failure in the state rather than raising it.
        if (auto error = controller->state().error; error && !controller->state().assessment) {
            // Thrown so that it reaches the same handler as failures of the calls below. An error
            // beside an assessment that is still loaded does not get here, and the refresh goes on
            // with the to-dos.
            throw std::runtime_error(*error);
        }
        co_await read(assessmentTodosProvider(id).notifier())->refresh();
        // The old value has to be dropped first; otherwise the read on the next line could give
        // the cached project. Waiting for the new one keeps "Data refreshed" from appearing too
        // early.
        ref().invalidate(linkedProjectProvider(id));
        (void)co_await read(linkedProjectProvider(id).future());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!handle.mounted()) co_return;
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, "Refresh failed: " + vondi::errorText(failure));
    } else {
        BuildContextExtensions::showInfoToast(*this, "Data refreshed");
    }
}

engine::Future<void> TenderAssessmentDetailScreen::handleEditAssessment() {
    auto assessment = read(tenderAssessmentControllerProvider(assessmentId())).assessment;
    if (!assessment) co_return;
    const auto handle = WidgetHandle::ofView(*this, scopes());
    auto saved =
        co_await AssessmentCreationDialog::show(*this, ref(), AssessmentCreationContext::standalone(), assessment);
    // Nothing is reloaded after a cancelled dialog. The page check guards the refresh, whose first
    // step is a toast on this page.
    if (!saved || !handle.mounted()) co_return;
    co_await handleRefresh();
}

void TenderAssessmentDetailScreen::handleShowSnapshots() {
    auto assessment = read(tenderAssessmentControllerProvider(assessmentId())).assessment;
    if (!assessment) return;
    // Holds the controller and not the page, so it does not depend on this widget. The same
    // function serves both creating and restoring a snapshot, as either can change what the page
    // shows.
    auto reload = [controller = read(tenderAssessmentControllerProvider(assessmentId()).notifier())] {
        engine::unawaited(controller->refresh());
    };
    spawn(SnapshotsDialog::show(*this, ref(), {.assessment = assessment, .onSnapshotCreated = reload, .onRestored = reload}));
}

engine::Future<void> TenderAssessmentDetailScreen::handleGenerateReport() {
    auto assessment = read(tenderAssessmentControllerProvider(assessmentId())).assessment;
    // If the state has no assessment yet, the report uses the object that the screen was opened
    // with.
    if (!assessment) assessment = assessment_;
    co_await askAndStartReportGeneration(*this, WidgetHandle::ofView(*this, scopes()), ref(), std::move(assessment));
}

engine::Future<void> TenderAssessmentDetailScreen::handleGenerateProjectProgramme() {
    auto assessment = read(tenderAssessmentControllerProvider(assessmentId())).assessment;
    if (!assessment) co_return;
    std::string name = assessment->name.value_or("");
    // Covers both an unset and an empty name, so the launcher is always given some text.
    if (name.empty()) name = "Project";
    co_await programmeLauncher_->generate(assessmentId(), WidgetHandle::ofView(*this, scopes()), std::move(name),
                                          [this] { animateToTab(TenderDetailTab::project); }, ref());
}

engine::Future<void> TenderAssessmentDetailScreen::handleClearChat() {
    const auto handle = WidgetHandle::ofView(*this, scopes());
    const std::string id = assessmentId();
    // A function and not a stored value, because the answer is needed twice and may change while
    // the dialog is open.
    auto occupied = [this, &id] { return read(vondi::goAgentSessionControllerProvider(id)).runtimeStatus.isOccupied(); };
    if (occupied()) co_return;
    const auto answer = co_await DialogUtils::showConfirmationDialog(*this);
    // Dismissing the dialog gives no answer, and that counts as a refusal just like a plain no.
    // The session is checked again because a run may have begun while the question was on screen;
    // its chat must not be cleared.
    if (!handle.mounted() || answer != true || occupied()) co_return;
    co_await read(vondi::goAgentSessionControllerProvider(id).notifier())->clearSession();
}

void TenderAssessmentDetailScreen::handleBack() {
    auto router = engine::routerOf(*this);
    if (!router) return;
    // With nothing to go back to, for example when this is the first page on the stack, the
    // dashboard is opened instead.
    if (router->canPop()) {
        router->pop();
    } else {
        router->go("/dashboard");
    }
}

// --- line items ---

void TenderAssessmentDetailScreen::handleAddLineItem() { handleAddChildLineItem(nullptr); }

void TenderAssessmentDetailScreen::handleAddChildLineItem(vondi::LineItemPtr parent) {
    const auto& state = read(tenderAssessmentControllerProvider(assessmentId()));
    // The id of the loaded assessment is needed for the new item, so the dialog does not open
    // before loading is done.
    if (!state.assessment) return;
    AddLineItemDialogInputs inputs;
    inputs.unitSystem = heavyInputs_ ? heavyInputs_->unitSystem : std::nullopt;
    inputs.parentLineItem = parent;
    // Everything the save needs is copied in, and the page itself is not, since the save may go on
    // after the page has closed. The handle is there for the closing toast only.
    inputs.onAdd = [ref = ref(), controller = read(tenderAssessmentControllerProvider(assessmentId()).notifier()),
                    context = WidgetHandle::ofView(*this, scopes()), id = state.assessment->id,
                    parent](vondi::LineItemPtr item) {
        // The dialog does not wait for the save. Success or failure is reported later by a toast
        // from createTenderLineItem.
        engine::unawaited(engine::outlivingTheCaller(
            actions::createTenderLineItem(ref, controller, context, id, std::move(item), parent)));
    };
    AddLineItemDialog::show(*this, ref(), std::move(inputs));
}

void TenderAssessmentDetailScreen::handleEditLineItem(vondi::LineItemPtr item) {
    if (!item) return;
    EditLineItemDialogInputs inputs;
    inputs.lineItem = std::move(item);
    inputs.unitSystem = heavyInputs_ ? heavyInputs_->unitSystem : std::nullopt;
    // The controller applies the change at once, logs a failure and passes it to the dialog.
    inputs.onSave = [controller = read(tenderAssessmentControllerProvider(assessmentId()).notifier())](
                        vondi::LineItemPtr line, vondi::Json changes) {
        // The future goes back to the dialog, so it can wait for the save and learn of a failure.
        // Only the controller is held here, not the page.
        return controller->updateLineItem(line->id, std::move(changes));
    };
    EditLineItemDialog::show(*this, ref(), std::move(inputs));
}

engine::Future<void> TenderAssessmentDetailScreen::handleDeleteLineItem(vondi::LineItemPtr item) {
    if (!item) co_return;
    const auto handle = WidgetHandle::ofView(*this, scopes());
    // Copied before the dialog opens. An unset or empty name is shown as "this item", so the
    // question never has an empty pair of quotes.
    const std::string name = item->name && !item->name->empty() ? *item->name : "this item";
    const std::uint32_t danger = vondi::appThemeOf(*this).colorScheme.error;
    auto answer = co_await vondi::showOverlayDialog<bool>(
        *this, [&](std::function<void(std::optional<bool>)> complete) -> Gtk::Widget* {
            auto* card = dialogCard("tender-delete-line-item", "Delete Line Item", 360);
            dialogCardLine(*card, "tender-delete-line-item-message",
                           "Are you sure you want to delete \"" + name + "\"?");
            auto* row = dialogCardActions(*card);
            // Each button holds its own copy of the completing function: Cancel answers false and
            // Delete answers true.
            dialogCardButton(*row, "tender-delete-line-item-cancel", "Cancel")->signal_clicked().connect([complete] {
                complete(false);
            });
            dialogCardButton(*row, "tender-delete-line-item-delete", "Delete", danger)->signal_clicked().connect(
                [complete] { complete(true); });
            card->show_all();
            return card;
        },
        {.name = "tender-delete-line-item-overlay"});
    // Both Cancel and an overlay closed without an answer stop here; only a clear yes deletes.
    if (answer != true) co_return;
    auto controller = read(tenderAssessmentControllerProvider(assessmentId()).notifier());
    // Once confirmed, the delete runs to its end even if the user leaves the page. The page is
    // needed only for the toast, which is shown when the controller reports success.
    const bool deleted = co_await engine::outlivingTheCaller(controller->deleteLineItem(item->id));
    if (deleted && handle.mounted()) BuildContextExtensions::showInfoToast(*this, "Line item deleted");
}

}  // namespace quillory
