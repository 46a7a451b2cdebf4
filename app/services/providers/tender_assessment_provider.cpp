/*
 * Keeps the state of one tender assessment: the assessment itself, its files, line items and
 * summary. A load fetches these in turn, then leaves three sources running that feed the same
 * state: a poll timer while files or scope are still processing, the assessment's event stream,
 * and the change stream of the bound programme project. State changes after the build pass through
 * `updateState`, which also rebinds the project stream when the bound project id changes. Work
 * that suspends checks for disposal when it resumes, and a load also checks its ticket, so late
 * replies don't overwrite newer state.
 */
#include "app/services/providers/tender_assessment_provider.h"

#include "app/services/api/assessment_summary.h"
#include "app/services/providers/agent_operations_provider.h"
#include "app/services/providers/assessment_event_stream.h"
#include "app/services/providers/assessment_files_providers.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/project_task_change_stream.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/project_management/api/assessments_api.h"
#include "vondi_common/project_management/providers/issue_provider.h"
#include "vondi_common/providers/chat/chat_delivery_providers.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/services/chat/go_agent_event.h"
#include "vondi_common/session/http_client_controller.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <algorithm>
#include <exception>
#include <variant>
#include <unordered_set>
#include <utility>

namespace quillory {

namespace {

using vondi::ProcessingStatus;

// A null assessment or one without a status counts as not generating. Starting, continuing and
// stopping the poll all rest on this test together with `hasProcessingFiles`.
bool isScopeGenerating(const vondi::AssessmentPtr& assessment) {
    return assessment && assessment->status &&
           (*assessment->status == ProcessingStatus::queued || *assessment->status == ProcessingStatus::inProgress);
}

std::string categoryText(const vondi::Assessment& assessment) { return assessment.category.value_or("null"); }

// The fetched roles, then the given roles the fetched copy lacks, in their order.
void mergeUserRoles(vondi::Assessment& fetched, const vondi::Assessment& given) {
    // The merge runs only when the fetched copy has fewer roles than the given one. For example,
    // fetched [a] and given [b, a] become [a, b]: fetched roles keep their place at the front, and
    // b is added because its id isn't known yet.
    if (fetched.userRoles.size() >= given.userRoles.size()) return;
    std::vector<vondi::UserRolePtr> merged = fetched.userRoles;
    std::unordered_set<std::string> known;
    for (const auto& role : fetched.userRoles) {
        // Role pointers may be null, so both loops test them before reading the id.
        if (role) known.insert(role->id);
    }
    for (const auto& role : given.userRoles) {
        if (role && !known.contains(role->id)) merged.push_back(role);
    }
    fetched.userRoles = std::move(merged);
}

}  // namespace

const engine::NotifierFamily<TenderAssessmentController> tenderAssessmentControllerProvider =
    engine::notifierFamily<TenderAssessmentController>("tenderAssessmentControllerProvider").autoDispose().userScoped();

TenderAssessmentController::TenderAssessmentController() = default;
TenderAssessmentController::~TenderAssessmentController() = default;

bool TenderAssessmentController::disposed() const { return !mounted(); }

// Callbacks below capture this weak pointer and lock it when they run. A strong capture in a timer
// or subscription that the controller itself holds would form a cycle and keep it alive.
std::weak_ptr<TenderAssessmentController> TenderAssessmentController::weakSelf() {
    return std::static_pointer_cast<TenderAssessmentController>(shared_from_this());
}

TenderAssessmentState TenderAssessmentController::build(const std::string& assessmentId) {
    std::weak_ptr<TenderAssessmentController> weak = weakSelf();
    // A new one per build: the previous build's was disposed for good.
    projectTaskStream_ = std::make_shared<ProjectTaskChangeStream>();

    // Superseding the loads makes the ticket of a suspended load stale, so it drops its results
    // when it resumes. Clearing `eventStreamOpened_` matters as much as dropping the subscription:
    // while it is set, `startAssessmentSseStream` returns the old future and opens nothing.
    ref().onDispose([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->loads_.supersede();
        self->stopPolling();
        self->programmeRefresh_.dispose();
        self->projectTaskStream_->dispose();
        self->eventSubscription_.reset();
        if (self->eventStreamListener_) self->eventStreamListener_->close();
        self->eventStreamListener_.reset();
        self->eventStreamOpened_.reset();
    });

    // Selecting only the runtime status keeps other session changes from reaching the handler,
    // which compares the previous status with the next one.
    ref().listen(vondi::goAgentSessionControllerProvider(assessmentId)
                     .select([](const vondi::GoAgentSessionState& session) { return session.runtimeStatus; }),
                 [weak](const vondi::SessionRuntimeStatus* previous, const vondi::SessionRuntimeStatus& next) {
                     if (auto self = weak.lock()) self->handleChatRuntimeStatus(previous, next);
                 });

    // The empty error handler leaves the last known files in the state when the provider fails;
    // `applyFiles` runs only when there is a value.
    ref().listen(
        assessmentFilesProvider(assessmentId),
        [weak](const engine::AsyncValue<AssessmentFilesData>& value) {
            auto self = weak.lock();
            if (!self) return;
            if (const AssessmentFilesData* data = value.valueOrNull()) self->applyFiles(data->files);
        },
        {.onError = [](const std::exception_ptr&, const std::string&) {}});

    ref().listen(pdfShownShapesRequestProvider(assessmentId), [weak](const std::optional<PdfShownShapes>& request) {
        auto self = weak.lock();
        if (self && request) self->showPdfShapes(*request);
    });

    return TenderAssessmentState{};
}

// --- state ---

void TenderAssessmentController::updateState(
    const std::function<TenderAssessmentState(const TenderAssessmentState&)>& change) {
    if (disposed()) return;
    // The id is copied before the change so that it can be compared afterwards. The stream is
    // rebound only on a real difference, including a change to no project, as when a different
    // assessment is loaded and the old binding isn't carried over.
    const std::optional<std::string> boundBefore = state().boundProgrammeProjectId;
    setState(change(state()));
    if (state().boundProgrammeProjectId != boundBefore) bindProjectTaskStream(state().boundProgrammeProjectId);
}

void TenderAssessmentController::patchState(const TenderAssessmentStateChanges& changes) {
    updateState([&](const TenderAssessmentState& current) { return current.copyWith(changes); });
}

// --- loading ---

engine::Future<void> TenderAssessmentController::loadAssessment(vondi::AssessmentPtr assessment) {
    // This reference keeps the object alive while the coroutine is suspended, so `this` stays
    // valid after each await. It doesn't keep the controller mounted, which is why disposal must
    // still be checked on resuming.
    auto keep = shared_from_this();
    if (!assessment || disposed()) co_return;
    const vondi::LatestCall::Ticket ticket = loads_.begin();
    // Stored so that a poll can take a copy and tell, when its reply arrives, whether another load
    // began in the meantime.
    loadTicket_ = ticket;
    // A later load took over, or the controller went: this one's results are dropped.
    auto superseded = [this, ticket] { return disposed() || !ticket.current(); };

    vondi::logInfo("[TenderProvider] loadAssessment called — id: " + assessment->id +
                   ", category: " + categoryText(*assessment));
    // The timer must go before the state is reset. If it stayed, `startPollingIfNeeded` would see
    // an existing timer later in this load and return early.
    stopPolling();
    // The state starts afresh, but a reload of the same assessment keeps its summary, project
    // binding and generating flag, so these don't vanish while the fetch runs. Loading a different
    // id keeps none of them. Files, line items and the assessment itself aren't carried over in
    // either case.
    updateState([&](const TenderAssessmentState& current) {
        TenderAssessmentState next;
        if (current.assessment && current.assessment->id == assessment->id) {
            next.allFilesSummary = current.allFilesSummary;
            next.summaryRenderPayload = current.summaryRenderPayload;
            next.summaryDocument = current.summaryDocument;
            next.summaryDocumentData = current.summaryDocumentData;
            next.summaryContentFormat = current.summaryContentFormat;
            next.summaryBodySha256 = current.summaryBodySha256;
            next.summaryUpdatedAt = current.summaryUpdatedAt;
            next.boundProgrammeProjectId = current.boundProgrammeProjectId;
            next.isSummaryGenerating = current.isSummaryGenerating;
        }
        next.isLoading = true;
        return next;
    });

    // The exception is carried out of the handler because C++ forbids `co_await` inside a catch
    // block. Any await added to the failure path has to come after the block, as the handling does
    // here.
    std::exception_ptr failure;
    try {
        vondi::AssessmentPtr fetched = co_await fetchAssessment(assessment);
        if (superseded()) co_return;
        vondi::logInfo("[TenderProvider] Fetched assessment — id: " + fetched->id +
                       ", category: " + categoryText(*fetched) + ", name: " + fetched->name.value_or("null"));

        std::vector<vondi::AssessmentFilePtr> files = co_await refreshFiles(fetched->id);
        if (superseded()) co_return;
        vondi::logInfo("[TenderProvider] Fetched " + std::to_string(files.size()) + " files");

        // This patch must precede `startPollingIfNeeded`, which decides from the files and
        // assessment held in the state.
        patchState({.assessment = fetched, .files = files, .isLoading = false});
        engine::unawaited(startAssessmentSseStream(fetched->id));
        startPollingIfNeeded();
        // An empty file list leaves the selection as the reset at the start of the load left it.
        if (!files.empty()) patchState({.selectedFile = files.front(), .selectedPage = 0});

        // Line item failures are logged inside `readLineItems` and not rethrown, so they don't
        // turn a load that already has its assessment and files into an error.
        co_await syncLineItemsFromProvider();
        if (superseded()) co_return;
        engine::unawaited(loadSummaryInBackground(fetched));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // An error from an overtaken load is dropped as well. Otherwise it would switch off the
    // loading flag and show its message over the newer load's state.
    if (superseded()) co_return;
    vondi::CentralizedErrorHandler::instance().handleException(failure, "Tender assessment load failed");
    patchState({.isLoading = false, .error = std::optional<std::string>(vondi::errorText(failure))});
}

engine::Future<vondi::AssessmentPtr> TenderAssessmentController::fetchAssessment(vondi::AssessmentPtr given) {
    auto keep = shared_from_this();
    auto client = co_await ref().read(vondi::httpClientProvider.future());
    // Throwing ends the load without a null result to handle. `loadAssessment` catches it, finds
    // the controller disposed and returns without reporting anything.
    if (disposed()) throw engine::ProviderDisposedError("tender assessment controller disposed");
    vondi::AssessmentPtr fetched = co_await vondi::AssessmentsApi(std::move(client)).getAssessment(given->id);
    // A null reply becomes an error here, so the caller can dereference the result without a check
    // of its own.
    if (!fetched) throw vondi::ApiError("Assessment not found", std::string("ASSESSMENT_NOT_FOUND"));
    mergeUserRoles(*fetched, *given);
    co_return fetched;
}

engine::Future<std::vector<vondi::AssessmentFilePtr>> TenderAssessmentController::refreshFiles(
    std::string assessmentId) {
    auto keep = shared_from_this();
    if (disposed()) throw engine::ProviderDisposedError("tender assessment controller disposed");
    // `refresh` asks for a new fetch where `read` could return files the provider already holds.
    AssessmentFilesData data = co_await ref().refresh(assessmentFilesProvider(assessmentId).future());
    co_return data.files;
}

engine::Future<void> TenderAssessmentController::refresh() {
    auto keep = shared_from_this();
    if (disposed() || !state().assessment) co_return;
    vondi::AssessmentPtr assessment = state().assessment;
    vondi::logInfo("Refresh: Invalidating assessmentLineItemsProvider for " + assessment->id);
    // The signal has to come before the load. The load reads line items without forcing a refetch,
    // so it relies on the provider having been told that its data is stale.
    notifyLineItemsChanged(ref(), assessment->id);
    co_await loadAssessment(assessment);
}

// --- line items ---

engine::Future<void> TenderAssessmentController::readLineItems(bool forceRefetch) {
    auto keep = shared_from_this();
    if (disposed() || !state().assessment) co_return;
    const std::string assessmentId = state().assessment->id;
    std::exception_ptr failure;
    try {
        auto tree = assessmentLineItemsProvider(assessmentId);
        // Both public variants end here: `read` takes what the provider holds or is already
        // fetching, while `refresh` forces a new request. On failure the line items in the state
        // stay as they were.
        LineItemsGroupedData data =
            co_await (forceRefetch ? ref().refresh(tree.future()) : ref().read(tree.future()));
        if (disposed()) co_return;
        patchState({.lineItems = data.allItems});
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logError(std::string(forceRefetch ? "Error refreshing line items from API: "
                                             : "Error reading line items from provider: ") +
                    vondi::errorText(failure));
}

engine::Future<void> TenderAssessmentController::syncLineItemsFromProvider() { return readLineItems(false); }

engine::Future<void> TenderAssessmentController::refreshLineItemsFromApi() { return readLineItems(true); }

engine::Future<void> TenderAssessmentController::refreshLineItems() {
    auto keep = shared_from_this();
    if (disposed() || !state().assessment) co_return;
    co_await refreshLineItemsFromApi();
}

// --- files ---

void TenderAssessmentController::applyFiles(std::vector<vondi::AssessmentFilePtr> files) {
    if (disposed()) return;
    // Taken before the patch to detect the moment processing ends. Going from one processing file
    // to none reloads the summary once; a later update that still has none processing does
    // nothing.
    const bool wasProcessing = state().hasProcessingFiles();
    patchState({.files = std::move(files)});
    if (wasProcessing && !state().hasProcessingFiles()) onFileProcessingFinished();
}

void TenderAssessmentController::onFileProcessingFinished() {
    if (state().assessment) engine::unawaited(loadSummaryInBackground(state().assessment));
}

// --- polling ---

void TenderAssessmentController::startPollingIfNeeded() {
    // An existing timer is kept, so repeated calls don't start a second one.
    if (disposed() || pollTimer_) return;
    if (!state().hasProcessingFiles() && !isScopeGenerating(state().assessment)) return;
    std::weak_ptr<TenderAssessmentController> weak = weakSelf();
    pollTimer_.emplace(pollInterval, [weak](int) {
        if (auto self = weak.lock()) self->onPollTick();
    });
}

void TenderAssessmentController::stopPolling() {
    if (pollTimer_) pollTimer_->cancel();
    // Clearing the optional, beyond cancelling the timer, is what lets `startPollingIfNeeded`
    // start again.
    pollTimer_.reset();
}

void TenderAssessmentController::onPollTick() {
    if (disposed()) return;
    // A slow tick (the client retries for over a minute) must not pile up
    // behind it ticks whose replies could land over newer ones.
    if (pollInFlight_) return;
    engine::unawaited(pollProcessingStatus());
}

engine::Future<void> TenderAssessmentController::pollProcessingStatus() {
    auto keep = shared_from_this();
    if (disposed()) co_return;
    // Checked again on each poll because the work can end without one, for instance when
    // `applyFiles` receives the last finished file.
    if (!state().assessment || (!state().hasProcessingFiles() && !isScopeGenerating(state().assessment))) {
        stopPolling();
        co_return;
    }
    // Remembered before the reply replaces the assessment, since afterwards the state shows only
    // the new status. With inProgress before and succeeded after, the line items are refetched;
    // with succeeded on both sides they aren't.
    const bool scopeWasGenerating = isScopeGenerating(state().assessment);
    const std::string assessmentId = state().assessment->id;
    // The id alone can't reveal a reload of the same assessment, but the ticket can, because each
    // load begins a new one.
    const vondi::LatestCall::Ticket load = loadTicket_;
    pollInFlight_ = true;
    std::exception_ptr failure;
    try {
        auto client = co_await ref().read(vondi::httpClientProvider.future());
        if (disposed()) co_return;
        vondi::AssessmentPtr fetched = co_await vondi::AssessmentsApi(std::move(client)).getAssessment(assessmentId);
        if (disposed()) co_return;
        // A load started meanwhile owns the state now; this reply is older than it.
        if (!load.current()) {
            pollInFlight_ = false;
            co_return;
        }
        // A null reply leaves the current assessment in place, and polling goes on if work is
        // still pending.
        if (fetched) patchState({.assessment = fetched});
        if (scopeWasGenerating && fetched && fetched->status &&
            (*fetched->status == ProcessingStatus::succeeded || *fetched->status == ProcessingStatus::errored)) {
            if (*fetched->status == ProcessingStatus::succeeded) {
                vondi::logInfo("Polling: Scope generation succeeded, invalidating line items provider");
                // The signal already refetches the tree; forcing another fetch
                // on top would send the same request twice.
                notifyLineItemsChanged(ref(), assessmentId);
                co_await syncLineItemsFromProvider();
                if (disposed()) co_return;
            }
        }
        // Reads the state after the patch, so the timer stops with the same poll that brings the
        // final status, provided no file is still processing.
        if (!state().hasProcessingFiles() && !isScopeGenerating(state().assessment)) stopPolling();
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached after errors too. If the flag stayed set, `onPollTick` would skip every later tick.
    // The timer isn't stopped on an error, so the next tick tries again.
    pollInFlight_ = false;
    if (failure) vondi::logError("Polling error: " + vondi::errorText(failure));
}

// --- the event stream ---

engine::Future<void> TenderAssessmentController::startAssessmentSseStream(const std::string& assessmentId) {
    // One stream per controller: a later call, for any id, gets the first one.
    if (eventStreamOpened_) return *eventStreamOpened_;
    if (disposed()) return engine::makeReadyFuture();
    std::weak_ptr<TenderAssessmentController> weak = weakSelf();
    // The listener only keeps the shared connection up while this controller lives.
    eventStreamListener_ =
        ref().listen(assessmentEventStreamProvider(assessmentId), [](const std::shared_ptr<AssessmentEventStream>&) {});
    // Read after the listener is in place, so the provider already has a listener when its stream
    // is fetched.
    std::shared_ptr<AssessmentEventStream> stream = ref().read(assessmentEventStreamProvider(assessmentId));
    // Subscribing comes before the opened future is handed out, so a caller that awaits the
    // future, as `regenerateSummary` does, resumes with the handler already attached.
    eventSubscription_ = stream->events().listen([weak](const vondi::GoAgentEvent& event) {
        if (auto self = weak.lock()) self->handleAssessmentSseEvent(event);
    });
    eventStreamOpened_ = stream->opened();
    return *eventStreamOpened_;
}

void TenderAssessmentController::handleAssessmentSseEvent(const vondi::GoAgentEvent& event) {
    if (disposed()) return;
    // Other event types, and entity events without a payload, are ignored. So are entity types
    // that match no branch below.
    if (event.type != vondi::GoAgentEventType::assessmentEntityChanged || !event.entityChange) return;
    const vondi::AssessmentEntityChangedEventData& data = *event.entityChange;
    if (data.entityType == "todo") {
        // The coroutine handlers take their arguments by value because they can outlive this
        // callback, while `data` refers into the event passed to it.
        engine::unawaited(handleTodoEvent(data.assessmentId));
    } else if (data.entityType == "measurement") {
        notifyMeasurementsChanged(ref());
    } else if (data.entityType == "line_item") {
        engine::unawaited(handleLineItemEvent(data));
    } else if (data.entityType == "summary") {
        engine::unawaited(handleSummaryEvent(data.action));
    }
}

engine::Future<void> TenderAssessmentController::handleTodoEvent(std::string assessmentId) {
    auto keep = shared_from_this();
    if (disposed()) co_return;
    std::exception_ptr failure;
    try {
        co_await ref().read(assessmentTodosProvider(assessmentId).notifier())->refresh();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logWarning("Failed to refresh assessment Todos after SSE: " + vondi::errorText(failure));
}

engine::Future<void> TenderAssessmentController::handleLineItemEvent(vondi::AssessmentEntityChangedEventData data) {
    auto keep = shared_from_this();
    if (disposed()) co_return;
    // The change is signalled first and the state synced second; in the opposite order the sync
    // could pick up the line items from before the change.
    if (notifyTenderLineItemEntityChanged(ref(), data)) co_await syncLineItemsFromProvider();
}

// The action is only logged: whatever it says, the summary is fetched again.
engine::Future<void> TenderAssessmentController::handleSummaryEvent(std::string action) {
    auto keep = shared_from_this();
    vondi::logInfo("Tender SSE: summary event action=" + action);
    if (disposed() || !state().assessment) co_return;
    std::exception_ptr failure;
    try {
        auto summary = co_await fetchAssessmentSummary(state().assessment);
        if (disposed()) co_return;
        // A fetched summary also ends the generating state. If the fetch returns nothing, the flag
        // stays set until the chat turn ends, see `handleChatRuntimeStatus`.
        if (summary) applySummary(*summary, true);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logWarning("Failed to refetch summary after SSE event: " + vondi::errorText(failure));
}

// Returns whether the change was a line item change and has been signalled, which tells the caller
// whether a sync is worthwhile.
bool notifyTenderLineItemEntityChanged(const engine::Ref& ref, const vondi::AssessmentEntityChangedEventData& data) {
    if (data.entityType != "line_item") return false;
    notifyLineItemEntityChanged(ref, data.assessmentId, data.action);
    return true;
}

// --- the summary ---

void TenderAssessmentController::applySummary(const AssessmentSummaryResponse& summary, bool endGenerating) {
    // All summary fields go into a single patch, so the text, its hash and its format change
    // together. The bound project id travels with them, and through `updateState` a new value
    // rebinds the project stream.
    TenderAssessmentStateChanges changes{
        .allFilesSummary = std::optional<std::string>(summary.summary),
        .summaryRenderPayload = summary.htmlRenderPayload,
        .summaryDocument = summary.document,
        .summaryDocumentData = summary.data,
        .summaryContentFormat = summary.contentFormat,
        .summaryBodySha256 = summary.bodySHA256,
        .summaryUpdatedAt = summary.updatedAt,
        .boundProgrammeProjectId = summary.boundProgrammeProjectId,
    };
    // Only the summary event passes true. Background loads and refreshes may run during a
    // generation and bring the older summary, so they must leave the flag alone.
    if (endGenerating) changes.isSummaryGenerating = false;
    patchState(changes);
}

engine::Future<std::optional<AssessmentSummaryResponse>> TenderAssessmentController::fetchAssessmentSummary(
    vondi::AssessmentPtr assessment) {
    auto keep = shared_from_this();
    if (disposed() || !assessment) co_return std::nullopt;
    std::exception_ptr failure;
    try {
        auto client = co_await ref().read(vondi::httpClientControllerProvider.future());
        if (disposed()) co_return std::nullopt;
        // The qualification picks the free function; the bare name would find this member.
        // Awaiting inside the try block also matters: failures are caught and logged here, and
        // callers get an empty optional.
        co_return co_await quillory::fetchAssessmentSummary(std::move(client), assessment->id);
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logError("Error fetching assessment summary: " + vondi::errorText(failure));
    co_return std::nullopt;
}

engine::Future<void> TenderAssessmentController::loadSummaryInBackground(vondi::AssessmentPtr assessment) {
    auto keep = shared_from_this();
    if (disposed() || !assessment) co_return;
    std::exception_ptr failure;
    try {
        auto summary = co_await fetchAssessmentSummary(assessment);
        if (disposed()) co_return;
        if (summary) applySummary(*summary, false);
        // After a normal load the stream has already been started, and this call just gets the
        // existing future.
        engine::unawaited(startAssessmentSseStream(assessment->id));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logWarning("Failed to load summary in background: " + vondi::errorText(failure));
}

engine::Future<void> TenderAssessmentController::refreshSummary() {
    auto keep = shared_from_this();
    if (disposed() || !state().assessment) co_return;
    auto summary = co_await fetchAssessmentSummary(state().assessment);
    if (disposed() || !summary) co_return;
    applySummary(*summary, false);
}

engine::Future<std::optional<AssessmentRunDispatch>> TenderAssessmentController::regenerateSummary(
    vondi::ChatDeliverySelection delivery) {
    auto keep = shared_from_this();
    if (disposed() || !state().assessment) co_return std::nullopt;
    // Copied because the state can be replaced during the awaits below.
    const std::string assessmentId = state().assessment->id;
    // The run's "summary" event must not come before anyone listens.
    co_await startAssessmentSseStream(assessmentId);
    if (disposed()) co_return std::nullopt;

    if (ref().read(vondi::floatingChatPanelControllerProvider).isMinimized) {
        ref().read(vondi::floatingChatPanelControllerProvider.notifier())->setMinimized(false);
    }
    // Only immediate delivery marks the summary as generating, and the failure path clears the
    // flag under the same condition. After a successful start it stays set until a summary event
    // delivers a summary or the chat turn ends.
    const bool immediate = std::holds_alternative<vondi::ChatDeliveryImmediate>(delivery);
    if (immediate) patchState({.isSummaryGenerating = true});

    std::exception_ptr failure;
    try {
        AssessmentRunDispatch dispatch = co_await ref().read(agentOperationsProvider.notifier())
                                             ->runAssessmentInChat(assessmentId, delivery, {.kind = "summary"});
        // The run has been dispatched by now, so its result is returned even though the controller
        // is gone.
        if (disposed()) co_return dispatch;
        // The chosen delivery is cleared only after a successful start, so a failed attempt leaves
        // the selection as it was.
        ref().read(vondi::chatDeliverySelectionControllerProvider(assessmentId).notifier())->clear();
        co_return dispatch;
    } catch (...) {
        failure = std::current_exception();
    }
    if (immediate) patchState({.isSummaryGenerating = false});
    vondi::logError("Failed to start the summary run: " + vondi::errorText(failure));
    co_return std::nullopt;
}

void TenderAssessmentController::handleChatRuntimeStatus(const vondi::SessionRuntimeStatus* previous,
                                                         const vondi::SessionRuntimeStatus& next) {
    if (disposed() || !state().isSummaryGenerating) return;
    // Only a change from running to something else counts. The first report, with no previous
    // status, and a change from idle to running are both ignored. This is the way out for a run
    // that ends without a summary event; if that event brought a summary first, the flag is
    // already off and the check above returns.
    if (!previous || *previous != vondi::SessionRuntimeStatus::running || next == vondi::SessionRuntimeStatus::running)
        return;
    vondi::logInfo("Tender summary: chat turn ended as " + std::string(next.name()) + " without publishing");
    patchState({.isSummaryGenerating = false});
}

// --- the programme project ---

void TenderAssessmentController::bindProjectTaskStream(const std::optional<std::string>& projectId) {
    std::weak_ptr<TenderAssessmentController> weak = weakSelf();
    // Called with an empty id as well, when the state loses its binding. The client is requested
    // through a callback, so it is looked up when needed; after disposal the callback yields a
    // failed future in place of a null client.
    projectTaskStream_->bind(
        projectId,
        [weak]() -> engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> {
            auto self = weak.lock();
            if (!self || self->disposed()) {
                return engine::makeErrorFuture<std::shared_ptr<vondi::HttpClientWrapper>>(
                    engine::ProviderDisposedError("tender assessment controller disposed"));
            }
            return self->ref().read(vondi::httpClientControllerProvider.future());
        },
        [weak](const std::string& changedProject) {
            if (auto self = weak.lock()) self->onProjectTaskChanged(changedProject);
        });
}

void TenderAssessmentController::onProjectTaskChanged(const std::string& projectId) {
    if (disposed()) return;
    // The project's task list is stale too, whoever shows it.
    ref().invalidate(vondi::issueProvider(projectId));
    scheduleProgrammeRefresh(projectId);
}

void TenderAssessmentController::scheduleProgrammeRefresh(const std::string& projectId) {
    // An unset bound id compares unequal to any project id, so this also returns when nothing is
    // bound.
    if (disposed() || state().boundProgrammeProjectId != projectId) return;
    std::weak_ptr<TenderAssessmentController> weak = weakSelf();
    // The bound id is passed as a function so that it can be read again after scheduling, when it
    // may have changed. The refresh ends in `applySummary`, which can itself bind another project.
    programmeRefresh_.schedule(
        [weak]() -> std::optional<std::string> {
            auto self = weak.lock();
            if (!self || self->disposed()) return std::nullopt;
            return self->state().boundProgrammeProjectId;
        },
        projectId,
        [weak] {
            auto self = weak.lock();
            if (self && !self->disposed()) engine::unawaited(self->refreshSummary());
        });
}

}  // namespace quillory
