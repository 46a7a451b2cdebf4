/*
 * Lets the user pick an export target for one assessment, set its options and run the export as a
 * file download or as a send to an integration. Provider changes, loaded links and user choices
 * lead to a refresh that recomputes targets, option panel and buttons from the dialog's fields.
 * Starting an export copies those fields into a plan and hands it, with a shared session, to a
 * coroutine that can go on after the dialog is destroyed. That coroutine reaches the widgets
 * through the session, so the session's pointers must be read again after a co_await.
 */
#include "app/screens/assessments/widgets/integrations/export_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/core/send_from/browser_download.h"
#include "app/screens/assessments/widgets/integrations/export_look.h"
#include "app/screens/assessments/widgets/integrations/export_success_dialog.h"
#include "app/screens/assessments/widgets/integrations/line_item_export_options.h"
#include "app/services/api/resource_schedule_api.h"
#include "app/services/providers/company_providers.h"
#include "app/services/providers/resource_schedule_providers.h"
#include "engine/async/task_scope.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/integrations/dizaredezed_export_records.h"
#include "vondi_common/models/integrations/export_requests.h"
#include "vondi_common/models/integrations/export_response.h"
#include "vondi_common/models/integrations/integration_export_run.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <map>

namespace quillory {

namespace {

// The map is a function-local static, built on the first call, so a panel can be registered during
// static initialisation of another source file without depending on initialisation order.
std::map<std::string, ExportPanelBuilder>& panelBuilders() {
    static std::map<std::string, ExportPanelBuilder> builders;
    return builders;
}

std::string errorMessage(const std::exception_ptr& error) {
    return vondi::ApiErrorHandler::handleException(error)->message();
}

// A null user gives an empty source, so tax() can pass a company or user that has not loaded. The
// name stays unset when the user has a rate but no tax name.
TaxSource taxOf(const vondi::User* user) {
    if (!user) return {};
    TaxSource source{user->taxRate, std::nullopt};
    if (user->taxName) source.name = *user->taxName;
    return source;
}

}  // namespace

// Registering a target again replaces its builder. An open dialog keeps the panel it already
// built, because refreshOptions looks up a builder only when its panel key changes.
void registerExportPanel(const std::string& targetId, ExportPanelBuilder builder) {
    if (builder) {
        panelBuilders()[targetId] = std::move(builder);
    } else {
        panelBuilders().erase(targetId);
    }
}

// What the export needs once the dialog may be gone: the dialog while it is
// open, the widget it was opened from, the window's dialog layer it was
// opened on (the root overlay, which outlives the page), and a scope on the
// container.
struct ExportDialog::Session {
    // Non-owning. It becomes null in closeDialog, in the dialog's destructor or once show() sees
    // the entry closed, and the export code takes null to mean that the user has left.
    ExportDialog* dialog = nullptr;
    Gtk::Widget* opener = nullptr;
    Gtk::Widget* layer = nullptr;
    // Destroy subscriptions that null opener and layer. They live as long as the session, which a
    // running export keeps alive through its shared_ptr.
    std::vector<engine::Subscription> gone;
    // Created in onMount from the dialog's ref and owned here, so the success dialog can still be
    // given a ref after this dialog has closed.
    std::unique_ptr<engine::ListenerScope> scope;

    // The dialog while open; else the layer, else the opener.
    Gtk::Widget* messageContext() const {
        // The result can be null once all three widgets are gone, so callers test it before
        // showing a toast.
        if (dialog) return dialog;
        if (layer) return layer;
        return opener;
    }
    // Messages from here on go past it: it leaves the layer at once.
    void closeDialog() {
        // The pointer is cleared before close_ runs, so a messageContext call made during or after
        // closing already skips the dialog, and a second closeDialog does nothing.
        if (auto* open = std::exchange(dialog, nullptr)) open->close_();
    }
};

// A by-value snapshot of one export, taken when the button is pressed. Later edits in the dialog
// do not alter a running export, and the coroutine needs nothing from the dialog's own fields.
struct ExportPlan {
    std::string assessmentId;
    std::string targetId;
    std::optional<std::string> instanceId;
    ExportOptions options;
    std::string displayName;
    std::shared_ptr<vondi::IntegrationsController> controller;
    // Kept as a future and awaited only by downloadFile, so a client that fails to come up is
    // reported by the same catch as a failed download.
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> http;
};

namespace {

// Fetches the file made by the server, hands its bytes to the save step and closes the dialog only
// after a completed save. Failures leave as exceptions for runExportDialogExport to report.
engine::Future<void> downloadFile(std::shared_ptr<ExportDialog::Session> session, ExportPlan plan,
                                  LineItemExportFormat format) {
    const auto& info = formatInfo(format);
    const std::string label = info.label;
    auto http = co_await plan.http;
    vondi::GetOptions options;
    options.operationName = label + " export";
    options.maxReplyBytes = vondi::http_io::maxFileReplyBytes;
    options.bodyText = false;
    auto reply = co_await http->get(fileExportUrl(plan.assessmentId, format, plan.options), std::move(options));
    // Any status other than 200 counts as failure, including other 2xx codes, so a reply without
    // the file is not saved as one.
    if (reply.statusCode != 200) throw std::runtime_error(label + " export failed: " + reply.body);
    // Stays empty when the reply has no such header; exportFileName then has only the format to go
    // by.
    std::optional<std::string> disposition;
    if (auto found = reply.headers.find("content-disposition"); found != reply.headers.end()) {
        disposition = found->second;
    }
    const auto outcome =
        co_await triggerBrowserDownload(std::move(reply.bodyBytes), exportFileName(disposition, format), info.mimeType);
    // A cancelled save is no export: the dialog stays for another try.
    if (outcome != DownloadOutcome::saved || !session->dialog) co_return;
    session->closeDialog();
    // The dialog has just left the session, so this picks the layer or the opener and the toast
    // does not vanish with the dialog.
    if (auto* context = session->messageContext()) {
        BuildContextExtensions::showSuccessToast(*context, label + " export completed successfully");
    }
}

// Sends the export through the controller, then reports in one of two ways: a toast if the dialog
// was closed while waiting, or the success dialog if it is still open.
engine::Future<void> sendToIntegration(std::shared_ptr<ExportDialog::Session> session, ExportPlan plan) {
    auto request = buildExportRequest(plan.targetId, plan.assessmentId, plan.options);
    std::shared_ptr<const vondi::ExportResponse> response;
    // An instance id that is missing or empty means the target has no particular instance, so the
    // export is addressed by target id alone.
    if (plan.instanceId && !plan.instanceId->empty()) {
        response = co_await plan.controller->exportViaInstance(plan.targetId, *plan.instanceId, request);
    } else {
        response = co_await plan.controller->exportViaIntegration(plan.targetId, request);
    }
    if (!response) co_return;
    if (!session->dialog) {
        if (auto* context = session->messageContext()) {
            std::optional<std::string> description;
            // An empty server message becomes no description at all, so the toast does not get a
            // blank second line.
            if (!response->message.empty()) description = response->message;
            BuildContextExtensions::showSuccessToast(*context, "Exported to " + plan.displayName, description);
        }
        co_return;
    }
    // Copied before closing. The success dialog opens over the widget that opened this one, since
    // this dialog is on its way out.
    Gtk::Widget* opener = session->opener;
    session->closeDialog();
    if (opener && session->scope) {
        co_await ExportSuccessDialog::show(*opener, session->scope->ref(), plan.targetId, response);
    }
}

}  // namespace

// Runs one export from start to finish: picks the route, turns a failure into the matching message
// and finally unlocks the dialog if it is still open. It is a friend of ExportDialog because it
// writes refusal_ and exporting_ and calls refresh directly.
engine::Future<void> runExportDialogExport(std::shared_ptr<ExportDialog::Session> session, ExportPlan plan) {
    std::exception_ptr failure;
    // Has a value when the target id names a file format, which selects the download route; other
    // ids go to an integration.
    const auto format = formatFromIntegrationId(plan.targetId);
    try {
        if (format) {
            co_await downloadFile(session, plan, *format);
        } else {
            co_await sendToIntegration(session, plan);
        }
    } catch (...) {
        // The exception is parked here and rethrown below, so sorting by type happens after the
        // try block and both routes share it.
        failure = std::current_exception();
    }
    if (failure) {
        // Chosen after the failure rather than at the start, because the dialog may have closed
        // while the export was awaited.
        auto* context = session->messageContext();
        try {
            std::rethrow_exception(failure);
        } catch (const vondi::IntegrationExportActiveException& active) {
            if (context) {
                BuildContextExtensions::showWarningToast(
                    *context, active.message() + ". Wait for it to finish before exporting again.");
            }
        } catch (...) {
            std::optional<vondi::DizaredezedExportRefusal> refusal;
            if (plan.targetId == "dizaredezed") refusal = vondi::DizaredezedExportRefusal::fromError(failure);
            // Only the presence of a count matters, so a refusal reporting 0 existing items is
            // still a refusal. Without a count the failure is treated as an ordinary error.
            const bool refused = refusal && refusal->existingItemCount.has_value();
            auto opportunityId = optionText(plan.options, "opportunityId");
            if (!session->dialog) {
                // With the dialog closed there is no panel in which to choose, so a refusal is put
                // into words that tell the user to export again.
                if (context) {
                    BuildContextExtensions::showErrorToast(
                        *context, refused ? "Export not done: the Dizaredezed opportunity already has production items. "
                                            "Export again to choose whether to replace them or add alongside them."
                                          : "Export failed: " + errorMessage(failure));
                }
            } else if (!refused || !opportunityId || opportunityId->empty()) {
                BuildContextExtensions::showErrorToast(*context, "Export failed: " + errorMessage(failure));
            } else {
                // Stored as well as sent: the panel on display learns of it through onRefusal,
                // while a panel built later receives refusal_ in its inputs.
                session->dialog->refusal_ = DizaredezedRefusalRecord{refusal->existingItemCount, *opportunityId};
                if (session->dialog->panel_.onRefusal) session->dialog->panel_.onRefusal(session->dialog->refusal_);
                BuildContextExtensions::showWarningToast(
                    *context, "The opportunity already has production items. Choose whether the assessment replaces "
                              "them or is added alongside them.");
            }
        }
    }
    // Reached after success, failure and a cancelled save alike. An open dialog gets its buttons
    // back here; forgetting this step would leave the spinner running and the export button
    // disabled.
    if (session->dialog) {
        session->dialog->exporting_ = false;
        session->dialog->refresh();
    }
}

ExportDialog::ExportDialog(engine::Ref ref, std::string assessmentId, vondi::AssessmentPtr assessment,
                           std::function<void()> close)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12),
      assessmentId_(std::move(assessmentId)),
      assessment_(std::move(assessment)),
      close_(std::move(close)),
      session_(std::make_shared<Session>()) {
    set_name("export-dialog-content");
    session_->dialog = this;
}

// An export still running holds the session, not the dialog, so this is how it learns that the
// widget no longer exists.
ExportDialog::~ExportDialog() { session_->dialog = nullptr; }

// Builds the loading view and the main view once, then subscribes to the providers and starts the
// loads. Later changes go through refresh, which only shows, hides and fills what is made here,
// apart from the option panel.
void ExportDialog::onMount() {
    session_->scope = std::make_unique<engine::ListenerScope>(ref());
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    pack_start(*export_look::label("Export Assessment", "export-dialog-title", 20, PANGO_WEIGHT_MEDIUM, scheme.onSurface),
               false, false);

    loading_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
    loading_->set_name("export-dialog-loading");
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_size_request(32, 32);
    spinner->set_margin_top(24);
    spinner->set_margin_bottom(24);
    spinner->start();
    loading_->pack_start(*spinner, false, false);
    auto* loadingCancel = export_look::button("Cancel", "export-dialog-loading-cancel", false, *this);
    loadingCancel->set_halign(Gtk::ALIGN_END);
    loadingCancel->signal_clicked().connect([this] { close_(); });
    loading_->pack_start(*loadingCancel, false, false);
    pack_start(*loading_, false, false);

    main_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    main_->set_name("export-dialog-main");
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
    column->pack_start(*export_look::label("Select Integration", "export-select-heading", 15, PANGO_WEIGHT_MEDIUM,
                                           scheme.onSurface),
                       false, false);
    linksErrorLabel_ = export_look::label("", "export-links-error", 12, PANGO_WEIGHT_NORMAL, scheme.error);
    // Widgets marked this way are skipped by the show_all below, so they stay hidden until a
    // refresh method shows them. The same holds for the other conditional rows and buttons.
    linksErrorLabel_->set_no_show_all(true);
    column->pack_start(*linksErrorLabel_, false, false);
    dropdown_ = Gtk::manage(new Gtk::ComboBoxText());
    dropdown_->set_name("export-target-dropdown");
    dropdown_->set_hexpand(true);
    dropdown_->signal_changed().connect([this] {
        // Refilling the list also emits this signal. Without the guard, a programmatic change
        // would be taken for a choice by the user.
        if (fillingDropdown_) return;
        choose(dropdown_->get_active_id());
    });
    column->pack_start(*dropdown_, false, false);

    optionsSection_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
    optionsSection_->set_name("export-options-section");
    optionsSection_->set_no_show_all(true);
    // The section keeps its own visibility: its parts are shown one by one.
    auto* optionsHeading =
        export_look::label("Export Options", "export-options-heading", 15, PANGO_WEIGHT_MEDIUM, scheme.onSurface);
    optionsHeading->set_margin_top(6);
    optionsHeading->show();
    optionsSection_->pack_start(*optionsHeading, false, false);
    syncRow_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    syncRow_->set_name("export-sync-target");
    syncRow_->set_no_show_all(true);
    auto* syncIcon = export_look::icon("sync", 16, scheme.primary);
    syncIcon->show();
    syncRow_->pack_start(*syncIcon, false, false);
    syncLabel_ = export_look::label("", "export-sync-target-text", 13, PANGO_WEIGHT_NORMAL, scheme.primary);
    syncLabel_->show();
    syncRow_->pack_start(*syncLabel_, true, true);
    optionsSection_->pack_start(*syncRow_, false, false);
    panelHolder_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    panelHolder_->set_name("export-panel-holder");
    panelHolder_->show();
    optionsSection_->pack_start(*panelHolder_, false, false);
    backgroundRow_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    backgroundRow_->set_name("export-running-in-background");
    backgroundRow_->set_no_show_all(true);
    auto* backgroundText = export_look::label(
        "Exporting on the server. You can close this dialog; you will be notified when it finishes.",
        "export-running-in-background-text", 13, PANGO_WEIGHT_NORMAL, scheme.primary);
    backgroundText->show();
    backgroundRow_->pack_start(*backgroundText, true, true);
    optionsSection_->pack_start(*backgroundRow_, false, false);
    column->pack_start(*optionsSection_, false, false);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The scroller grows with its content up to 520 pixels: 300 pixels of options take 300, while
    // 700 pixels take 520 and scroll. The buttons are packed outside it and stay in view.
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(520);
    scroller->add(*column);
    main_->pack_start(*scroller, false, false);

    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    buttons->set_halign(Gtk::ALIGN_END);
    closeDuringRun_ = export_look::button("Close", "export-dialog-close", false, *this);
    closeDuringRun_->set_no_show_all(true);
    closeDuringRun_->signal_clicked().connect([this] { close_(); });
    buttons->pack_start(*closeDuringRun_, false, false);
    cancel_ = export_look::button("Cancel", "export-dialog-cancel", false, *this);
    cancel_->signal_clicked().connect([this] { close_(); });
    buttons->pack_start(*cancel_, false, false);
    mainButton_ = export_look::button("", "export-dialog-export", true, *this);
    auto* face = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    mainLabel_ = Gtk::manage(new Gtk::Label("Export"));
    mainLabel_->set_name("export-dialog-export-label");
    mainSpinner_ = Gtk::manage(new Gtk::Spinner());
    mainSpinner_->set_name("export-dialog-export-spinner");
    mainSpinner_->set_size_request(16, 16);
    mainSpinner_->set_no_show_all(true);
    face->pack_start(*mainLabel_, false, false);
    face->pack_start(*mainSpinner_, false, false);
    mainButton_->add(*face);
    mainButton_->signal_clicked().connect([this] { handleExport(); });
    buttons->pack_start(*mainButton_, false, false);
    main_->pack_start(*buttons, false, false);
    pack_start(*main_, false, false);
    show_all();

    // These four sources feed the targets, the schedule state and the tax defaults. Each change
    // runs the whole refresh, which is written to be repeated without losing the user's selection
    // or options.
    listen(vondi::integrationsControllerProvider, [this](const vondi::IntegrationsState&) { refresh(); });
    listen(assessmentMaterialListProvider(assessmentId_), [this](const engine::AsyncValue<MaterialSchedule>&) { refresh(); });
    listen(companyProvider, [this](const engine::AsyncValue<vondi::UserPtr>&) { refresh(); });
    listen(vondi::authControllerProvider, [this](const engine::AsyncValue<vondi::UserPtr>&) { refresh(); });
    spawn(loadLinks());
    frames_.push_back(afterFrame([this] {
        auto controller = read(vondi::integrationsControllerProvider.notifier());
        const auto& state = controller->state();
        // Loads only when nothing is there, nothing is under way and no error is recorded, so
        // opening the dialog neither doubles a running load nor retries a failed one.
        if (state.integrations.empty() && !state.isLoading && !state.error) {
            engine::unawaited(controller->loadIntegrations());
        }
    }));
    refresh();
}

// Ends with either links_ or linksError_ set. Both count as settled in refresh, so a failed lookup
// shows an error line but does not block exporting.
engine::Future<void> ExportDialog::loadLinks() {
    try {
        auto service = co_await read(vondi::integrationsServiceProvider.future());
        auto links = co_await service->assessmentExportLinks(assessmentId_);
        links_ = std::move(links);
    } catch (...) {
        linksError_ = errorMessage(std::current_exception());
    }
    refresh();
}

// Collects the rate and name from the assessment, the company and the signed-in user, in that
// order, and leaves the choice to resolveExportTax. Sources that are not loaded are passed as
// empty.
ExportTaxInputs ExportDialog::tax() const {
    TaxSource own;
    if (assessment_) own = TaxSource{assessment_->taxRate, assessment_->taxName};
    const auto& company = read(companyProvider);
    const auto& user = read(vondi::authControllerProvider);
    return resolveExportTax(own, taxOf(company.hasValue() ? company.value().get() : nullptr),
                            taxOf(user.hasValue() ? user.value().get() : nullptr));
}

// Brings the whole dialog in line with the current state. Targets come first because the initial
// selection depends on them, and options come before buttons.
void ExportDialog::refresh() {
    // Nothing is built before onMount, so a call that early has no widgets to update.
    if (!main_) return;
    const auto& state = read(vondi::integrationsControllerProvider);
    const bool linksSettled = links_.has_value() || linksError_.has_value();
    // A reload with integrations already listed does not bring the spinner back: with 3
    // integrations and settled links, loading is false even while isLoading is true.
    const bool loading = (state.isLoading && state.integrations.empty()) || !linksSettled;
    loading_->set_visible(loading);
    main_->set_visible(!loading);
    refreshTargets();
    // The first selection is made once, after the frame. The flag stops several refreshes in the
    // same frame from queueing it repeatedly; it is cleared in the callback, so a later refresh
    // may try again if no target was suitable.
    if (!selection_ && linksSettled && !targets_.empty() && !initialScheduled_) {
        initialScheduled_ = true;
        frames_.push_back(afterFrame([this] {
            initialScheduled_ = false;
            // The user may have picked a target between scheduling and this callback, and that
            // choice wins.
            if (selection_) return;
            auto initial = initialExportSelection(targets_, links_ ? &*links_ : nullptr);
            if (!initial) return;
            selection_ = std::move(initial);
            options_.clear();
            refusal_.reset();
            refresh();
        }));
    }
    if (linksError_) {
        linksErrorLabel_->set_text("Could not check where this assessment was exported before: " + *linksError_);
    }
    linksErrorLabel_->set_visible(linksError_.has_value());
    refreshOptions();
    refreshButtons();
}

// Recomputes the available targets and mirrors them in the dropdown, with change signals muted
// throughout.
void ExportDialog::refreshTargets() {
    const auto& state = read(vondi::integrationsControllerProvider);
    const auto& schedule = read(assessmentMaterialListProvider(assessmentId_));
    // Three cases are kept apart: a schedule without a value, one that loaded without groups and
    // one with groups.
    MaterialScheduleState scheduleState = MaterialScheduleState::noValue;
    if (schedule.hasValue()) {
        scheduleState = schedule.value().groups.empty() ? MaterialScheduleState::noGroups : MaterialScheduleState::hasGroups;
    }
    targets_ = availableExportTargets(state.integrations, scheduleState);
    std::vector<std::string> values;
    for (const auto& target : targets_) values.push_back(target.dropdownValue() + "\n" + target.dropdownLabel());
    const auto shown = exportDropdownValue(targets_, selection_);
    fillingDropdown_ = true;
    // Rows are rebuilt only when a value or label differs, so an ordinary refresh does not empty
    // the list under the user.
    if (values != dropdownValues_) {
        dropdownValues_ = values;
        dropdown_->remove_all();
        for (const auto& target : targets_) {
            dropdown_->append(target.dropdownValue(), target.dropdownLabel() + (target.isDefault ? "  \u2605" : ""));
        }
    }
    if (shown) {
        dropdown_->set_active_id(*shown);
    } else {
        dropdown_->set_active(-1);
    }
    fillingDropdown_ = false;
}

// Shows the option section for the selection and swaps the panel only when the target or instance
// changes.
void ExportDialog::refreshOptions() {
    optionsSection_->set_visible(selection_.has_value());
    if (!selection_) return;
    const auto sync = exportSyncTarget(options_);
    if (sync) syncLabel_->set_text("Synced to " + *sync);
    syncRow_->set_visible(sync.has_value());
    backgroundRow_->set_visible(exporting_ && exportRunsInBackground(selection_->targetId));

    const std::string& targetId = selection_->targetId;
    const bool lineItems = targetId == "csv" || targetId == "xlsx";
    // Identifies the panel on display: csv gives "file:csv", while target "dizaredezed" with
    // instance "7" gives "dizaredezed:7" and without an instance "dizaredezed:".
    const std::string key = lineItems ? "file:" + targetId : targetId + ":" + selection_->instanceId.value_or("");
    const auto taxInputs = tax();
    // The same key keeps the existing widget and whatever was entered in it. Only the tax defaults
    // are passed on, as they can arrive after the panel was built.
    if (key == panelKey_) {
        if (auto* lineItemPanel = dynamic_cast<LineItemExportOptions*>(lineItemPanel_)) {
            lineItemPanel->setTax(taxInputs.rate, taxInputs.name);
        }
        return;
    }
    // Set before the panel is built. If a panel reports its options during construction,
    // setOptions re-enters this method and returns at the key check instead of building a second
    // panel.
    panelKey_ = key;
    for (auto* child : panelHolder_->get_children()) panelHolder_->remove(*child);
    // Drops the old onRefusal callback and panel pointer along with the removed widget, so neither
    // is used for a panel that is gone.
    panel_ = {};
    lineItemPanel_ = nullptr;
    auto onOptionsChanged = [this](ExportOptions options) { setOptions(std::move(options)); };
    Gtk::Widget* widget = nullptr;
    if (lineItems) {
        lineItemPanel_ = widget = Gtk::manage(new LineItemExportOptions(
            ref(), formatInfo(*formatFromIntegrationId(targetId)).label, taxInputs.rate, taxInputs.name, onOptionsChanged));
    } else if (auto builder = panelBuilders().find(targetId); builder != panelBuilders().end()) {
        panel_ = builder->second(ref(), ExportPanelInputs{assessmentId_, selection_->instanceId, onOptionsChanged, refusal_});
        widget = panel_.widget;
    }
    // Targets with neither a file format nor a registered builder get a line of explanatory text
    // instead of controls.
    if (!widget) {
        const auto& scheme = vondi::appThemeOf(*this).colorScheme;
        widget = export_look::label(exportOptionsText(targetId), "export-options-text", 13, PANGO_WEIGHT_NORMAL,
                                    vondi::withOpacity(scheme.onSurface, 0.7));
    }
    panelHolder_->pack_start(*widget, false, false);
    widget->show_all();
}

// During a background export Close replaces Cancel and stays usable. During other exports Cancel
// remains visible but disabled, and the spinner takes the place of the button's label.
void ExportDialog::refreshButtons() {
    const bool background = exporting_ && selection_ && exportRunsInBackground(selection_->targetId);
    closeDuringRun_->set_visible(background);
    cancel_->set_visible(!background);
    cancel_->set_sensitive(!exporting_);
    mainLabel_->set_visible(!exporting_);
    mainSpinner_->set_visible(exporting_);
    if (exporting_) {
        mainSpinner_->start();
    } else {
        mainSpinner_->stop();
    }
    mainLabel_->set_text(exportSyncTarget(options_) ? "Sync" : "Export");
    mainButton_->set_sensitive(!exporting_ && exportOptionsReady(selection_ ? std::optional(selection_->targetId)
                                                                             : std::nullopt,
                                                                 options_));
}

// Takes a dropdown value; one that does not parse is ignored. Picking the current selection again
// returns early, so its options survive, while a different one clears options and refusal because
// they belong to the previous target.
void ExportDialog::choose(const std::string& value) {
    auto selection = ExportSelection::fromDropdownValue(value);
    if (!selection) return;
    if (selection_ == selection) return;
    selection_ = std::move(selection);
    options_.clear();
    refusal_.reset();
    refresh();
}

// Called by the option panels. It replaces the whole option set and leaves targets and dropdown
// alone, since options do not affect them.
void ExportDialog::setOptions(ExportOptions options) {
    options_ = std::move(options);
    refreshOptions();
    refreshButtons();
}

void ExportDialog::handleExport() {
    if (!selection_) {
        BuildContextExtensions::showInfoToast(*this, "Please select an integration");
        return;
    }
    // Set before refresh, so the button is already disabled when the export starts and a second
    // click cannot start another.
    exporting_ = true;
    refresh();
    const auto& state = read(vondi::integrationsControllerProvider);
    ExportPlan plan{assessmentId_,
                    selection_->targetId,
                    selection_->instanceId,
                    options_,
                    exportDisplayName(state.integrations, selection_->targetId),
                    read(vondi::integrationsControllerProvider.notifier()),
                    read(vondi::httpClientProvider.future())};
    // The export belongs to the application: closing the dialog does not stop it.
    engine::unawaited(engine::outlivingTheCaller(runExportDialogExport(session_, std::move(plan))));
}

engine::Future<void> ExportDialog::show(Gtk::Widget& context, engine::Ref ref, std::string assessmentId,
                                        vondi::AssessmentPtr assessment) {
    // The dialog needs a close function before its overlay entry exists. This shared holder fills
    // the gap: calling it while it is still empty does nothing.
    auto closer = std::make_shared<std::function<void()>>();
    auto* dialog = Gtk::manage(new ExportDialog(std::move(ref), std::move(assessmentId), std::move(assessment), [closer] {
        if (*closer) (*closer)();
    }));
    auto session = dialog->session_;
    session->opener = &context;
    // The subscription is stored in the session, so a strong capture would make the session keep
    // itself alive. The weak pointer avoids that cycle.
    session->gone.push_back(engine::ui::onWidgetDestroy(context, [weak = std::weak_ptr<Session>(session)] {
        if (auto held = weak.lock()) held->opener = nullptr;
    }));
    if (auto* layer = engine::ui::OverlayLayer::of(context)) {
        session->layer = layer;
        session->gone.push_back(engine::ui::onWidgetDestroy(*layer, [weak = std::weak_ptr<Session>(session)] {
            if (auto held = weak.lock()) held->layer = nullptr;
        }));
    }
    const double width = BuildContextExtensions::screenWidth(context);
    // Mobile widths leave 32 pixels over but never go below 280: a screen of 360 gives 328, and
    // one of 300 gives 280 rather than 268. Other screens use kWidth.
    const int dialogWidth = BuildContextExtensions::isMobile(width) ? std::max(280, static_cast<int>(width) - 32) : kWidth;
    auto entry = export_look::openExportEntry(context, *dialog, "export-dialog", dialogWidth);
    *closer = entry.close;
    co_await entry.closed;
    // Closed: what the export reports from now on goes to the root overlay.
    session->dialog = nullptr;
}

}  // namespace quillory
