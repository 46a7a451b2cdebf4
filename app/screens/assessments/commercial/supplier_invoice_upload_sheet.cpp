/*
 * Shows a modal sheet that collects a file, an optional supplier, a number and notes, then uploads
 * the file, files it as a supplier invoice and asks the server to read it. The sheet view and the
 * submit coroutine share one InvoiceSheetModel through a shared_ptr, so the steps can finish after
 * the view is gone. The view writes the picks into the model, and the coroutine writes back the
 * ids it obtains, which mark the steps already done. Progress text travels the other way through a
 * callback that the view installs on mount and clears in its destructor. The caller gets the new
 * invoice's id, or nothing if the sheet ends without one.
 */
#include "app/screens/assessments/commercial/supplier_invoice_upload_sheet.h"

#include "app/screens/quotes/customer_quote_widgets.h"
#include "app/services/api/assessment_files_api.h"
#include "app/services/providers/assessment_files_providers.h"
#include "app/services/providers/commercial_documents_providers.h"
#include "app/widgets/shared/supplier_picker_dialog.h"
#include "engine/async/task_scope.h"
#include "engine/state/container_scope.h"
#include "engine/ui/bottom_sheet.h"
#include "engine/ui/view.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/storage/file_picker_lock.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/uploads/file_upload_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"

#include <gtkmm.h>

#include <stdexcept>
#include <utility>

namespace quillory {

namespace {

// The sheet's own failures; their text reads "Bad state: <message>".
class InvoiceSheetStateError : public std::logic_error {
public:
    explicit InvoiceSheetStateError(const std::string& message) : std::logic_error("Bad state: " + message) {}
};

// Changes only the bytes a to z, so "pdf" becomes "PDF" while digits and the bytes of multi-byte
// UTF-8 characters stay as they are.
std::string upperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// What one sheet holds across its submits. The steps done for the current
// pick are kept, so a submit after a failure goes on where it stopped
// instead of uploading or filing the invoice a second time.
struct InvoiceSheetModel {
    vondi::AssessmentPtr assessment;
    vondi::PlatformFilePtr file;
    std::optional<std::string> supplierId;
    std::optional<std::string> supplierName;
    // Set once the upload has produced a file record; invoiceId follows once the invoice is filed.
    // Both belong to the current file and have to be reset together when it changes.
    std::optional<std::string> fileId;
    std::optional<std::string> invoiceId;
    // The sheet's progress line while it is shown; cleared when it goes.
    std::function<void(const std::string&)> progress;

    // Does nothing once the view has cleared the callback, so the submit steps can report without
    // knowing whether the sheet is still there.
    void report(const std::string& text) const {
        if (progress) progress(text);
    }
};

// Text copied out of the widgets before the steps start, so the coroutine never has to reach back
// into a sheet that may be gone.
struct SubmitFields {
    std::string invoiceNumber;
    std::string notes;
};

// The steps not done yet, in order; the new invoice's id. Runs to its end even
// when the sheet is dismissed half-way: it touches no widget.
engine::Future<std::string> submitSupplierInvoice(engine::Ref ref, std::shared_ptr<InvoiceSheetModel> model,
                                                  SubmitFields fields) {
    // Needs a non-null assessment, which show ensures by returning early without one. The id is
    // copied because the lambda below captures it too.
    const std::string assessmentId = model->assessment->id;
    if (!model->fileId) {
        model->report("Uploading the document…");
        auto client = co_await ref.read(vondi::httpClientProvider.future());
        // Passed to the upload to create the job's file record. The client and id are captured by
        // value, but a coroutine lambda keeps its captures in the closure and not in its own
        // frame, so the function object has to stay alive until the returned future completes.
        vondi::RegisterUploadedFile registration =
            [client, assessmentId](vondi::UploadedFileData data) -> engine::Future<std::optional<std::string>> {
            // Without a stored object there is no id to put under "file", so no record is posted.
            if (!data.s3Object) co_return std::nullopt;
            vondi::Json body = vondi::Json::object();
            body["name"] = data.name;
            body["status"] = "QUEUED";
            body["isChecked"] = false;
            body["file"] = vondi::Json::object({{"id", data.s3Object->id}});
            vondi::AssessmentFilePtr created = co_await AssessmentFilesApi(client).create(assessmentId, std::move(body));
            // A missing record and one with an empty id count alike as not created, so an empty
            // string is never passed on as a file id.
            if (!created || created->id.empty()) co_return std::nullopt;
            co_return created->id;
        };
        std::optional<std::string> fileId = co_await vondi::FileUploadService::uploadAndIndexFile(
            assessmentId, client, /*createRecord=*/true, model->file, std::move(registration));
        // Thrown before model->fileId is set, so the next submit starts with the upload again.
        if (!fileId) throw InvoiceSheetStateError("The upload did not produce a file on this job.");
        // Stored before anything later can fail. If the import below throws, the next submit finds
        // this id and goes straight to filing.
        model->fileId = fileId;
        // The job has just gained a file, so what the provider holds for this assessment is out of
        // date.
        ref.invalidate(assessmentFilesProvider(assessmentId));
    }
    if (!model->invoiceId) {
        model->report("Filing the invoice…");
        // Number and notes are trimmed here, so " INV-7 " is sent as "INV-7" and a field of blanks
        // as an empty string. The supplier may be absent.
        std::string invoiceId = co_await importSupplierInvoice(ref, {.assessmentId = assessmentId,
                                                                     .fileId = *model->fileId,
                                                                     .invoiceNumber = std::string(vondi::trimAsciiWhitespace(fields.invoiceNumber)),
                                                                     .notes = std::string(vondi::trimAsciiWhitespace(fields.notes)),
                                                                     .supplierId = model->supplierId});
        // An empty id is treated as a failure and not stored, since the guard above tests only
        // whether the optional is set and would then skip filing for good.
        if (invoiceId.empty()) throw InvoiceSheetStateError("The server did not return the new invoice.");
        model->invoiceId = invoiceId;
    }
    model->report("Asking the server to read it…");
    // Has no guard of its own and so runs on each submit that gets this far. If it throws, both
    // ids stay in the model and the next submit repeats just this request.
    co_await recaptureSupplierInvoice(ref, {.assessmentId = assessmentId, .invoiceId = *model->invoiceId});
    co_return *model->invoiceId;
}

// The sheet's content. Clicks start the pick and submit coroutines, which change the model or the
// flags and then call refresh to bring the widgets into line; finish_ ends the sheet with an id or
// with nothing.
class InvoiceSheetView : public engine::ui::View<Gtk::Box> {
public:
    using Finish = std::function<void(std::optional<std::string>)>;

    InvoiceSheetView(engine::Ref ref, std::shared_ptr<InvoiceSheetModel> model, Finish finish)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12), model_(std::move(model)), finish_(std::move(finish)) {
        set_name("supplier-invoice-sheet-content");
        set_border_width(20);
        build();
    }
    // The submit steps may still be running and share the model. The callback captures this view,
    // so leaving it in place would have the next report write to a destroyed label.
    ~InvoiceSheetView() override { model_->progress = nullptr; }

private:
    void onMount() override {
        model_->progress = [this](const std::string& text) {
            progressText_->set_text(text);
            progressText_->set_visible(!text.empty());
        };
    }

    void build() {
        const auto& theme = vondi::appThemeOf(*this);
        const auto& scheme = theme.colorScheme;
        const double small = theme.textTheme.bodySmall.fontSize.value_or(12);
        const double body = theme.textTheme.bodyMedium.fontSize.value_or(14);

        auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        header->pack_start(*customerQuoteIcon("upload_file", 22, scheme.primary), false, false);
        header->pack_start(*customerQuoteLabel("Upload supplier invoice", "supplier-invoice-sheet-title",
                                               theme.textTheme.titleMedium.fontSize.value_or(16), PANGO_WEIGHT_MEDIUM,
                                               scheme.onSurface),
                           true, true);
        close_ = Gtk::manage(new Gtk::Button());
        close_->set_name("supplier-invoice-close");
        close_->set_relief(Gtk::RELIEF_NONE);
        close_->set_tooltip_text("Close");
        close_->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("close", 20))));
        close_->signal_clicked().connect([this] {
            // Closing by the button is a result without an invoice. The flag is tested here as
            // well as in refresh, which greys the button out during a submit.
            if (!submitting_) finish_(std::nullopt);
        });
        header->pack_end(*close_, false, false);
        pack_start(*header, false, false);

        pack_start(*customerQuoteLabel("Filed against " + (model_->assessment ? model_->assessment->name.value_or("") : std::string()),
                                       "supplier-invoice-filed-against", small, PANGO_WEIGHT_NORMAL,
                                       scheme.onSurfaceVariant),
                   false, false);

        // The file box.
        fileBox_ = Gtk::manage(new Gtk::Button());
        fileBox_->set_name("supplier-invoice-file");
        fileBox_->get_style_context()->add_class("outlined");
        auto* fileLine = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        fileLine->set_border_width(8);
        fileIcon_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
        fileLine->pack_start(*fileIcon_, false, false);
        fileName_ = customerQuoteLabel("", "supplier-invoice-file-name", body, PANGO_WEIGHT_NORMAL, scheme.onSurface);
        fileName_->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
        // A natural width of about one character keeps a long file name from widening the sheet.
        // The label still grows into the free space of the row, and the ellipsis in the middle
        // leaves both ends of the name readable.
        fileName_->set_max_width_chars(1);
        fileName_->set_hexpand(true);
        fileLine->pack_start(*fileName_, true, true);
        fileExtension_ = customerQuoteLabel("", "supplier-invoice-file-extension", small, PANGO_WEIGHT_SEMIBOLD,
                                            scheme.onSurfaceVariant);
        fileLine->pack_end(*fileExtension_, false, false);
        fileBox_->add(*fileLine);
        fileBox_->signal_clicked().connect([this] { spawn(pickFile()); });
        pack_start(*fileBox_, false, false);

        // The supplier line.
        auto* supplier = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        supplier->pack_start(*customerQuoteIcon("storefront", 20, scheme.onSurfaceVariant), false, false);
        auto* supplierTexts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        supplierName_ =
            customerQuoteLabel("", "supplier-invoice-supplier-name", body, PANGO_WEIGHT_NORMAL, scheme.onSurface);
        supplierName_->set_ellipsize(Pango::ELLIPSIZE_END);
        supplierTexts->pack_start(*supplierName_, false, false);
        supplierTexts->pack_start(*customerQuoteLabel("Optional — the reading, or you, can set it later",
                                                      "supplier-invoice-supplier-hint", small, PANGO_WEIGHT_NORMAL,
                                                      scheme.onSurfaceVariant),
                                  false, false);
        supplier->pack_start(*supplierTexts, true, true);
        supplierButton_ = Gtk::manage(new Gtk::Button());
        supplierButton_->set_name("supplier-invoice-supplier-button");
        supplierButton_->set_relief(Gtk::RELIEF_NONE);
        supplierButton_->signal_clicked().connect([this] { spawn(pickSupplier()); });
        supplier->pack_end(*supplierButton_, false, false);
        pack_start(*supplier, false, false);

        invoiceNumber_ = Gtk::manage(new Gtk::Entry());
        invoiceNumber_->set_name("supplier-invoice-number");
        invoiceNumber_->set_placeholder_text("Invoice number (optional)");
        pack_start(*invoiceNumber_, false, false);

        pack_start(*customerQuoteLabel("Notes (optional)", "supplier-invoice-notes-label", small, PANGO_WEIGHT_NORMAL,
                                       scheme.onSurfaceVariant),
                   false, false);
        notes_ = Gtk::manage(new Gtk::TextView());
        notes_->set_name("supplier-invoice-notes");
        notes_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        // Lets Tab move the focus on to the next control instead of typing a tab into the notes.
        notes_->set_accepts_tab(false);
        notes_->set_border_width(6);
        auto* notesFrame = Gtk::manage(new Gtk::ScrolledWindow());
        notesFrame->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        notesFrame->set_shadow_type(Gtk::SHADOW_IN);
        // Two lines of body text.
        notesFrame->set_size_request(-1, static_cast<int>(body * 2 * 1.5 + 16));
        notesFrame->add(*notes_);
        pack_start(*notesFrame, false, false);

        error_ = customerQuoteLabel("", "supplier-invoice-error", small, PANGO_WEIGHT_NORMAL, scheme.error);
        error_->set_line_wrap(true);
        error_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        // show() calls show_all on the finished view, which would reveal this label while it is
        // empty. With this flag set, visibility is left to refresh; the progress bar and its text
        // need the same.
        error_->set_no_show_all(true);
        pack_start(*error_, false, false);

        progressBar_ = Gtk::manage(new Gtk::ProgressBar());
        progressBar_->set_name("supplier-invoice-progress");
        progressBar_->set_pulse_step(0.1);
        progressBar_->set_no_show_all(true);
        pack_start(*progressBar_, false, false);
        progressText_ =
            customerQuoteLabel("", "supplier-invoice-progress-text", small, PANGO_WEIGHT_NORMAL, scheme.onSurfaceVariant);
        progressText_->set_no_show_all(true);
        pack_start(*progressText_, false, false);

        submit_ = Gtk::manage(new Gtk::Button("Upload and read invoice"));
        submit_->set_name("supplier-invoice-submit");
        submit_->get_style_context()->add_class("filled");
        submit_->get_style_context()->add_class("suggested-action");
        submit_->signal_clicked().connect([this] {
            // Starts a submit only with a file chosen and none running, so the steps can rely on
            // model->file being set.
            if (!submitting_ && model_->file) spawn(submit());
        });
        pack_start(*submit_, false, false);
        // Has to come last, because refresh dereferences the widget pointers assigned above.
        refresh();
    }

    // Brings every part in line with the model and the flags.
    void refresh() {
        const auto& scheme = vondi::appThemeOf(*this).colorScheme;
        for (Gtk::Widget* child : fileIcon_->get_children()) {
            fileIcon_->remove(*child);
            delete child;
        }
        if (model_->file) {
            fileIcon_->pack_start(*customerQuoteIcon("receipt_long", 22, scheme.primary), false, false);
            fileName_->set_text(model_->file->name());
            fileExtension_->set_text(upperAscii(model_->file->extension().value_or("")));
        } else {
            fileIcon_->pack_start(*customerQuoteIcon("insert_drive_file", 22, scheme.onSurfaceVariant), false, false);
            fileName_->set_text("Choose a PDF or photo of the invoice");
            fileExtension_->set_text("");
        }
        fileIcon_->show_all();
        fileExtension_->set_visible(!fileExtension_->get_text().empty());
        // The name is shown only when there is an id to go with it. An id without a name is shown
        // as it is, and with neither the line says that the supplier is not identified.
        supplierName_->set_text(model_->supplierName && model_->supplierId ? *model_->supplierName
                                : model_->supplierId                       ? *model_->supplierId
                                                                           : "Supplier not identified yet");
        supplierButton_->set_label(model_->supplierId ? "Change" : "Choose");
        error_->set_text(errorText_.value_or(""));
        error_->set_visible(errorText_.has_value());
        progressBar_->set_visible(submitting_);
        // Needs both a running submit and some text, so an empty line takes up no room under the
        // bar.
        progressText_->set_visible(submitting_ && !progressText_->get_text().empty());
        // From here on the inputs are locked during a submit, so the file and supplier in the
        // model do not change under the running steps. The submit button also needs a file.
        close_->set_sensitive(!submitting_);
        fileBox_->set_sensitive(!submitting_);
        supplierButton_->set_sensitive(!submitting_);
        invoiceNumber_->set_sensitive(!submitting_);
        notes_->set_sensitive(!submitting_);
        submit_->set_sensitive(!submitting_ && model_->file != nullptr);
    }

    engine::Future<void> pickFile() {
        if (submitting_) co_return;
        vondi::PlatformFilePtr picked = co_await vondi::FilePickerLock::pickFile(
            vondi::FilePickerType::custom, std::vector<std::string>{"pdf", "png", "jpg", "jpeg"});
        // Null means that nothing was picked, and the earlier file stays. The flag is tested again
        // because a submit may have begun while the chooser was open, and swapping the file then
        // would mix two picks in one run.
        if (!picked || submitting_) co_return;
        model_->file = std::move(picked);
        // The steps done belong to the earlier pick.
        model_->fileId.reset();
        model_->invoiceId.reset();
        // The last error concerned the earlier file. Supplier, number and notes are kept for the
        // new one.
        errorText_.reset();
        refresh();
    }

    engine::Future<void> pickSupplier() {
        if (submitting_) co_return;
        std::optional<SupplierSelection> choice = co_await SupplierPickerDialog::show(
            *this, ref(), {.currentSupplierId = model_->supplierId, .title = "Which supplier issued this invoice?"});
        // No choice leaves the current supplier as it was. As in pickFile, the flag is tested a
        // second time after the wait.
        if (!choice || submitting_) co_return;
        // Id and name are replaced together, so refresh cannot show one supplier's name beside
        // another's id.
        model_->supplierId = choice->supplierId;
        model_->supplierName = choice->supplierName;
        refresh();
    }

    engine::Future<void> submit() {
        // Set before the wait below, so that clicks on close, the pickers and submit find it set
        // for as long as the steps run.
        submitting_ = true;
        errorText_.reset();
        progressText_->set_text("Uploading the document…");
        refresh();
        // The steps report text and no fraction, so the bar just moves: with a pulse step of 0.1
        // every 120 ms, it crosses its length in about 1.2 seconds.
        pulse_ = every(std::chrono::milliseconds(120), [this] { progressBar_->pulse(); });
        // The entry and the text buffer are read here, before the first wait, while the widgets
        // are sure to exist.
        SubmitFields fields{.invoiceNumber = invoiceNumber_->get_text(),
                            .notes = notes_->get_buffer()->get_text()};
        // Stays empty if the steps throw, which is how the code after the handler tells failure
        // from success.
        std::optional<std::string> invoiceId;
        try {
            // Handed to the application: a sheet dismissed half-way never gets past the wait,
            // while the steps run to their end.
            invoiceId = co_await engine::outlivingTheCaller(
                engine::onContainerScope(containerRef(), &submitSupplierInvoice, model_, std::move(fields)));
        } catch (...) {
            errorText_ = vondi::errorText(std::current_exception());
        }
        // Dropping the subscription ends the timer, whose callback uses this view and its bar. It
        // is done before finish_, which may bring the view down.
        pulse_ = {};
        if (invoiceId) {
            // Nothing in the view is touched after this call, and submitting_ stays true, so the
            // sheet does not become usable again while it closes.
            finish_(invoiceId);
            co_return;
        }
        // Reached only on failure. The form is unlocked with its text and the model's ids intact,
        // so pressing submit again carries on from the step that failed.
        submitting_ = false;
        progressText_->set_text("");
        refresh();
    }

    // Shared with show and with the submit steps, and so may outlive this view.
    std::shared_ptr<InvoiceSheetModel> model_;
    Finish finish_;
    bool submitting_ = false;
    std::optional<std::string> errorText_;
    engine::Subscription pulse_;
    Gtk::Button* close_ = nullptr;
    Gtk::Button* fileBox_ = nullptr;
    Gtk::Box* fileIcon_ = nullptr;
    Gtk::Label* fileName_ = nullptr;
    Gtk::Label* fileExtension_ = nullptr;
    Gtk::Label* supplierName_ = nullptr;
    Gtk::Button* supplierButton_ = nullptr;
    Gtk::Entry* invoiceNumber_ = nullptr;
    Gtk::TextView* notes_ = nullptr;
    Gtk::Label* error_ = nullptr;
    Gtk::ProgressBar* progressBar_ = nullptr;
    Gtk::Label* progressText_ = nullptr;
    Gtk::Button* submit_ = nullptr;
};

}  // namespace

engine::Future<std::optional<std::string>> SupplierInvoiceUploadSheet::show(Gtk::Widget& context, engine::Ref ref,
                                                                           vondi::AssessmentPtr assessment) {
    // Without an assessment there is nothing to file against, so no sheet is opened and the caller
    // gets the same answer as for a closed one.
    if (!assessment) co_return std::nullopt;
    auto model = std::make_shared<InvoiceSheetModel>();
    model->assessment = std::move(assessment);
    const vondi::AppThemeData& theme = vondi::appThemeOf(context);
    // The outer optional is empty when the sheet went away without calling finish, the inner one
    // when finish was called without an id, as the close button does. The caller sees both as
    // nullopt.
    std::optional<std::optional<std::string>> result =
        co_await engine::ui::showModalBottomSheet<std::optional<std::string>>(
            context,
            [&](std::function<void(std::optional<std::string>)> finish) -> Gtk::Widget* {
                // The view reads its theme in its constructor, before it has a parent to take one
                // from. This object puts the context's theme in force while it is in scope, so it
                // has to be created before the view.
                const vondi::AppThemeForNewWidgets inTheme(theme);
                // The builder gets its own copy of the shared pointer into the view, while finish
                // is moved in and becomes the view's way to end the sheet.
                auto* view = Gtk::manage(new InvoiceSheetView(ref, model, std::move(finish)));
                view->show_all();
                return view;
            },
            {.name = "supplier-invoice-sheet", .showDragHandle = true, .maxHeightFraction = 1.0});
    if (!result) co_return std::nullopt;
    co_return *result;
}

}  // namespace quillory
