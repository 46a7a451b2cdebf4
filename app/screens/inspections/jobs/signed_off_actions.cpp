/*
 * Keeps the bar in step with the visit's session: mounting starts a listener, and show rebuilds
 * the buttons only when a short key of what they depend on changes. Generating and downloading run
 * as coroutines that do their server work inside the controller's perform. A finished generation
 * is stored in the shared Kept, which turns the main button from generating into viewing.
 */
#include "app/screens/inspections/jobs/signed_off_actions.h"

#include "app/core/build_context_extensions.h"
#include "app/core/send_from/browser_download.h"
#include "app/screens/inspections/jobs/inspection_job_actions.h"
#include "app/screens/inspections/steps/step_widgets.h"
#include "app/services/api/agent_service.h"
#include "app/services/api/inspection_api.h"
#include "app/services/api/reports_api.h"
#include "app/services/providers/inspection_provider.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>

namespace quillory {

namespace {

// Runs inside perform, which reports only whether the run completed, so the reply is handed back
// through the shared dispatched.
engine::Future<void> dispatchStep(engine::Future<std::shared_ptr<AgentService>> service,
                                  std::shared_ptr<SignedOffActions::Kept> kept, std::string assessmentId,
                                  std::shared_ptr<std::optional<AssessmentRunDispatch>> dispatched) {
    std::shared_ptr<AgentService> agent = co_await service;
    // Made on the first attempt and stored before the request goes out, so a retry after a failure
    // sends the same id.
    if (!kept->requestId) kept->requestId = vondi::GoAgentRestService::newRequestId();
    *dispatched = co_await agent->runAssessmentInChat(std::move(assessmentId), std::string("inspection"),
                                                      {.requestId = kept->requestId});
}

engine::Future<void> generating(WidgetHandle bar, std::shared_ptr<SignedOffActions::Kept> kept,
                                engine::Future<std::shared_ptr<AgentService>> service,
                                std::shared_ptr<InspectionController> controller, vondi::InspectionRecord record,
                                InspectionTarget target, std::function<void()> changed) {
    Gtk::Widget* context = bar.get();
    if (!context) co_return;
    // The choice comes before perform, so dismissing the chooser runs nothing in the session.
    std::optional<vondi::InspectionRef> picked = co_await pickInspectionJob(*context, record, target, "Generate assessment for");
    // The bar may have gone while the chooser was open, so the handle is asked again after each
    // wait.
    if (!picked || !bar.get()) co_return;
    auto dispatched = std::make_shared<std::optional<AssessmentRunDispatch>>();
    const bool done = co_await controller->perform(
        [service, kept, id = picked->id, dispatched] { return dispatchStep(service, kept, id, dispatched); });
    if (!done || !*dispatched || !bar.get()) co_return;
    // Must be set before changed runs, because show reads it to choose between "Generate
    // assessment" and "View assessment".
    kept->generated = InspectionRouteResult{.assessmentId = picked->id, .sessionId = (*dispatched)->sessionId};
    BuildContextExtensions::showSuccessToast(
        *bar.get(), (*dispatched)->isScheduled() ? "Assessment generation queued" : "Assessment generation started");
    if (changed) changed();
}

// Three steps that depend on each other: the export yields a report id, the id fetches the PDF,
// and the PDF's bytes and file name go to the save. A failure in one skips the rest and reaches
// perform.
engine::Future<void> downloadStep(engine::Future<std::shared_ptr<InspectionApi>> client, std::string recordId) {
    std::shared_ptr<InspectionApi> api = co_await client;
    InspectionRecordExport exported = co_await api->exportRecord(std::move(recordId));
    ReportPdfDownload pdf = co_await ReportsApi(api->http()).downloadReportPdf(exported.reportId);
    // A cancelled save is no failure and says nothing.
    co_await triggerBrowserDownload(std::move(pdf.bytes), std::move(pdf.fileName), "application/pdf");
}

// Hands back the button it was given, so it can wrap the call that creates it.
Gtk::Button* outlined(Gtk::Button* button, const vondi::AppThemeData& theme) {
    vondi::setOwnStylesheet(*button, "signed-off-outlined",
                            "button { background: transparent; border: 1px solid " +
                                vondi::cssColor(theme.colorScheme.outline) +
                                "; border-radius: 20px; padding: 6px 16px; box-shadow: none; }");
    return button;
}

}  // namespace

SignedOffActions::SignedOffActions(engine::Ref ref, SignedOffActionsInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), inputs_(std::move(inputs)) {
    set_name("signed_off_actions");
    row_.set_name("signed_off_row");
    row_.set_border_width(8);
    pack_start(row_, false, false);
}

SignedOffActions::~SignedOffActions() = default;

void SignedOffActions::onMount() {
    // Firing immediately draws the bar from the session's current state instead of waiting for its
    // next change.
    listen(inspectionProvider(inputs_.target), [this](const InspectionSession& session) { show(session); },
           {.fireImmediately = true});
}

void SignedOffActions::show(const InspectionSession& session) {
    // Until the record has loaded there is nothing to choose buttons by, so the bar stays as it
    // is.
    if (!session.record) return;
    const vondi::InspectionRecord& record = *session.record;
    const bool onNone = record.assessments.empty();
    const bool mayDownload = record.access != vondi::InspectionAccess::read;
    // One character each for the main button, the download and the busy state. A visit on an
    // assessment with manage access gives "gd-" when idle, "gdb" while busy and "vd-" once
    // generated.
    const std::string key = std::string(onNone ? "c" : kept_->generated ? "v" : "g") + (mayDownload ? "d" : "-") +
                            (session.busy ? "b" : "-");
    // Session changes that do not affect the buttons, such as a new title, stop here and keep the
    // existing widgets.
    if (shownKey_ == key) return;
    shownKey_ = key;
    // get_children returns a vector of its own, so deleting a child does not disturb the loop. The
    // old flow box takes its buttons with it.
    for (Gtk::Widget* child : row_.get_children()) delete child;
    const auto& theme = vondi::appThemeOf(*this);

    // A wrapping row: the buttons flow onto a second line when narrow.
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_homogeneous(false);
    flow->set_column_spacing(8);
    flow->set_row_spacing(8);
    flow->set_max_children_per_line(4);
    flow->set_min_children_per_line(2);
    // Each button at its own width, not shares of the row.
    flow->set_halign(Gtk::ALIGN_START);
    Gtk::Button* primary = nullptr;
    // Being on no assessment comes first: such a visit is offered creation even when this bar has
    // already generated something.
    if (onNone) {
        primary = stepButton("signed_off_create", "Create assessment", StepButtonWeight::filled, std::string("add_task"));
        primary->signal_clicked().connect([this] {
            spawn(runInspectionJobAction(*this, ref(), inputs_.target, InspectionJobAction::createAssessment));
        });
    } else if (!kept_->generated) {
        primary = stepButton("signed_off_generate", "Generate assessment", StepButtonWeight::filled, std::string("auto_awesome"));
        primary->signal_clicked().connect([this] { generate(); });
    } else {
        primary = stepButton("signed_off_view", "View assessment", StepButtonWeight::filled, std::string("open_in_new"));
        primary->signal_clicked().connect([this] {
            if (kept_->generated && inputs_.onView) inputs_.onView(*kept_->generated);
        });
    }
    // The busy state is part of the key, so its end rebuilds the button and enables it again.
    primary->set_sensitive(!session.busy);
    flow->add(*primary);
    if (mayDownload) {
        auto* pdf = outlined(stepButton("signed_off_download", "Download record PDF", StepButtonWeight::text,
                                        std::string("picture_as_pdf")),
                             theme);
        pdf->set_sensitive(!session.busy);
        pdf->signal_clicked().connect([this] { download(); });
        flow->add(*pdf);
    }
    row_.pack_start(*flow, true, true);
    row_.show_all();
}

void SignedOffActions::generate() {
    auto controller = ref().read(inspectionProvider(inputs_.target).notifier());
    // The picker needs the record's assessments, so without a record there is nothing to generate
    // for.
    if (!controller->state().record) return;
    auto service = ref().read(agentServiceProvider.future());
    std::shared_ptr<Kept> kept = kept_;
    // The coroutine shares kept_ and gets its own copy of the record, so neither depends on the
    // bar during the waits. The callback does use this, and generating calls it only after
    // checking the handle.
    spawn(generating(WidgetHandle::ofView(*this, scopes()), kept_, std::move(service), controller,
                     *controller->state().record, inputs_.target, [this, kept] {
                         // Only while this bar is still the one shown (the handle checked it).
                         if (auto session = ref().read(inspectionProvider(inputs_.target).notifier()); session) {
                             // Clearing the key forces the rebuild whatever was shown before.
                             shownKey_.reset();
                             show(session->state());
                         }
                     }));
}

void SignedOffActions::download() {
    auto controller = ref().read(inspectionProvider(inputs_.target).notifier());
    std::optional<std::string> recordId = controller->recordId();
    if (!recordId) return;
    auto client = ref().read(inspectionApiProvider.future());
    // The lambda captures nothing and takes parameters instead: parameters are kept in the
    // coroutine, while captures would die with the lambda object at the end of this statement.
    spawn([](std::shared_ptr<InspectionController> controller, engine::Future<std::shared_ptr<InspectionApi>> client,
             std::string recordId) -> engine::Future<void> {
        co_await controller->perform([client, recordId] { return downloadStep(client, recordId); });
    }(controller, std::move(client), std::move(*recordId)));
}

}  // namespace quillory
