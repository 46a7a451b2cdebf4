// The session controller's start, connection and polls, and the controller family.

#include "vondi_common/providers/chat/go_agent_session_controller.h"

#include "engine/state/async_value.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/services/chat/go_agent_event.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/services/chat/go_agent_sse_service.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/error_text.h"

#include <exception>

namespace vondi {

namespace {

// Callers hand in "unknown" so that a log line still has an id when no session exists.
std::string startSessionIdOr(const GoAgentSessionState& state, const std::string& fallback) {
    return state.session ? state.session->sessionId : fallback;
}

// Rethrows the stored exception to test its type, so classes derived from E match too. The pointer
// must not be null, since rethrowing a null exception_ptr is undefined. It lets a coroutine store
// a failure in its catch block and decide on it afterwards, where co_await is allowed again.
template <typename E>
bool startFailedWith(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A null pointer gives the default options, which recreateSession relies on when it finds neither
// remembered parameters nor an adapter.
CreateSessionOptions startCreationOptions(const ChatSessionParams* params) {
    CreateSessionOptions options;
    if (!params) return options;
    options.assessmentUid = params->assessmentUid;
    options.assessmentCategory = params->assessmentCategory;
    options.recordFileUid = params->recordFileUid;
    options.reportUid = params->reportUid;
    options.templateUid = params->templateUid;
    options.filesScope = params->filesScope;
    options.skipWorkerReady = GoAgentSessionController::defersWorkerReadiness(params->assessmentCategory);
    return options;
}

// The signed-in user's id; an empty outer value while the sign-in state is
// not known yet.
std::optional<std::optional<std::string>> startSignedInUserId(const engine::AsyncValue<UserPtr>& auth) {
    // Three answers come out of this. Still loading without a value gives an empty outer optional,
    // signed out gives an outer value holding an empty inner one, and a signed-in user gives the
    // id. An auth error without a value is not loading, so it counts as signed out.
    const UserPtr* user = auth.valueOrNull();
    if (!user) {
        if (auth.isLoading()) return std::nullopt;
        return std::optional<std::string>();
    }
    if (!*user) return std::optional<std::string>();
    return std::optional<std::string>((*user)->id);
}

}  // namespace

GoAgentSessionController::GoAgentSessionController() = default;
GoAgentSessionController::~GoAgentSessionController() = default;

// The old runtime status is read first because the base call replaces the state it comes from.
// copyState also ends here, so changes made through either method reach the turn log. The
// qualified base call keeps this from calling itself.
void GoAgentSessionController::setState(GoAgentSessionState next) {
    const SessionRuntimeStatus previous = state().runtimeStatus;
    engine::Notifier<GoAgentSessionState, std::string>::setState(std::move(next));
    logRuntimeStatusChange(previous, state());
}

void GoAgentSessionController::copyState(const GoAgentSessionStateChanges& changes) {
    setState(state().copyWith(changes));
}

// Both initSession and recreateSession get this answer through startCreationOptions, as
// skipWorkerReady, so a recreated session defers in the same way as the first one. No category
// means false.
bool GoAgentSessionController::defersWorkerReadiness(const std::optional<std::string>& assessmentCategory) {
    return assessmentCategory && (*assessmentCategory == "template-extraction" || *assessmentCategory == "report");
}

GoAgentSessionState GoAgentSessionController::build(const std::string&) {
    watchSignedInUser();
    // Computed early so the first bootstrap already knows it.
    ref().listen(vondiAdminStatusProvider, [](const engine::AsyncValue<bool>&) {}, {.onError = [](auto, auto) {}});
    // The dispose callback holds only a weak pointer, so registering it does not keep the
    // controller alive.
    std::weak_ptr<engine::NotifierBase> weak = weak_from_this();
    ref().onDispose([weak] {
        if (auto self = std::static_pointer_cast<GoAgentSessionController>(weak.lock())) self->cleanup();
    });
    return GoAgentSessionState{};
}

// Every controller starts again when the signed-in user changes, to another
// user or to none: the next user never sees the previous one's chat.
void GoAgentSessionController::watchSignedInUser() {
    const std::string key = sessionKey();
    // The callback runs long after this method has returned, so it captures copies of the ref and
    // the key instead of the controller.
    engine::Ref self = ref();
    ref().listen(
        authControllerProvider.select(startSignedInUserId),
        [self, key](const std::optional<std::optional<std::string>>* previous,
                    const std::optional<std::optional<std::string>>& next) {
            // Compares only two known values: "u1" to "u2" or "u1" to signed out invalidates this
            // key's controller, while the first known value after loading does not, nor does "u1"
            // followed by "u1".
            if (!previous || !previous->has_value() || !next.has_value() || **previous == *next) return;
            if (self.mounted()) self.invalidate(goAgentSessionControllerProvider(key));
        },
        {.onError = [](auto, auto) {}});
}

// The result is null when nothing is registered for this key. initSession treats that as an error;
// the other callers in this code test for null and go on without an adapter.
std::shared_ptr<const ChatDomainAdapter> GoAgentSessionController::adapter() const {
    return ref().read(chatAdapterRegistryProvider)->maybeAdapterFor(sessionKey());
}

// Admin status that is loading, failed or absent counts as no. The disposed check comes first
// because ref() is used right after it.
bool GoAgentSessionController::showsCompactionDetail() const {
    if (isDisposed()) return false;
    const engine::AsyncValue<bool>& admin = ref().read(vondiAdminStatusProvider);
    const bool* value = admin.valueOrNull();
    return value && *value;
}

// ---------------------------------------------------------------------------
// Start

engine::Future<void> GoAgentSessionController::initSession() {
    // Held in the coroutine frame so the controller outlives each suspension, even if its provider
    // lets go of it meanwhile. The other coroutines here that touch members after a co_await do
    // the same.
    auto keep = shared_from_this();
    std::shared_ptr<const ChatDomainAdapter> adapter = this->adapter();
    if (!adapter) {
        throw engine::StateError("GoAgentSessionController: no adapter registered for \"" + sessionKey() +
                                 "\". Call ChatAdapterRegistry.register() before initSession().");
    }
    auto params = std::make_shared<const ChatSessionParams>(adapter->sessionParams());
    std::uint64_t generation = generation_;

    // A second caller waits for the creation under way instead of making another session. The gate
    // completes without an error even when creation fails, so the waiter then checks the state
    // itself: it reattaches if a session was made, or goes on to create one.
    if (sessionCreation_) {
        logInfo("initSession: Waiting for in-progress session creation...");
        engine::Future<void> creation = sessionCreation_->future();
        co_await creation;
        if (isStale(generation)) co_return;
    }

    if (state().session) {
        // Reattach.
        logInfo("Session exists for " + sessionKey() + ", checking connection...");
        // Nothing to do when the stream is already up, or when there is no stream service to bring
        // up.
        if (state().isConnected || !sseService_) co_return;
        // Only an empty transcript is fetched again; cached messages are kept as they are. A
        // failure in this step is logged and does not prevent the stream from being connected
        // below.
        if (restService_ && state().messages->empty()) {
            std::exception_ptr failure;
            try {
                AgentSession session = co_await restService_->getSession(state().session->sessionId);
                if (isStale(generation)) co_return;
                GoAgentSessionStateChanges changes;
                // The fresh worker flag is passed in because the state still holds the old one.
                // These reads must come before the session is moved into the changes.
                changes.phase = phaseForCurrentTransport(session.workerConnected);
                changes.workerConnected = session.workerConnected;
                changes.session = std::move(session);
                copyState(changes);
                co_await fetchAndApplyState(true);
                if (isStale(generation)) co_return;
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                if (isStale(generation)) co_return;
                logWarning("Failed to sync session data, continuing with cached state",
                           Json::object({{"error", errorText(failure)}}));
            }
        }
        try {
            co_await connectSse();
        } catch (...) {
            // A failed reconnect is not passed on to the caller: the session exists and stays
            // usable from its cached state.
            if (!isDisposed()) {
                logWarning("Failed to reconnect SSE, will retry later",
                           Json::object({{"error", errorText(std::current_exception())}}));
            }
        }
        co_return;
    }

    // Create.
    engine::Completer<void> gate;
    // Set before the first suspension of the creation path, so a call arriving during any of the
    // awaits below finds the gate and waits.
    sessionCreation_ = gate;
    manualDisconnect_ = false;
    std::exception_ptr failure;
    std::uint64_t created = generation;
    try {
        cleanup();
        setState(GoAgentSessionState{});
        // cleanup() has just raised generation_, so it must be read again. With 4 on entry, it is
        // now 5; comparing against 4 would make this creation look stale to itself.
        created = generation_;
        co_await createServices();
        // createServices leaves both services unset when it finds itself stale, so this check also
        // guards the use of restService_ below.
        if (!isStale(created)) {
            GoAgentSessionStateChanges sending;
            sending.agentStatus = AgentStatus::sending;
            sending.phase = GoAgentSessionPhase::creatingSession;
            Json properties = Json::object({{"agentType", "build"}});
            if (params->assessmentUid) properties["assessmentUid"] = *params->assessmentUid;
            properties["sessionKey"] = sessionKey();
            logInfo("Initializing Go agent session", properties);
            copyState(sending);
            // Kept so that recreateSession can ask for an equivalent session if the server loses
            // this one.
            sessionParams_ = params;
            AgentSession session = co_await restService_->createSession(AgentType::build, std::nullopt,
                                                                        startCreationOptions(params.get()));
            if (!isStale(created)) {
                // Copied out because the session is moved into the state before the count is
                // tested.
                const std::int64_t messageCount = session.messageCount;
                GoAgentSessionStateChanges made;
                made.runtimeStatus = session.status;
                made.workerConnected = session.workerConnected;
                made.phase = GoAgentSessionPhase::sessionCreated;
                logInfo("Session created", Json::object({{"sessionId", session.sessionId},
                                                         {"messageCount", std::to_string(messageCount)}}));
                made.session = std::move(session);
                copyState(made);
                bool go = true;
                if (messageCount > 0) {
                    logInfo("Loading existing worker state");
                    // Existing messages are loaded before the stream opens. The await may outlast
                    // the session, so staleness is tested again before connecting.
                    co_await fetchAndApplyState(true);
                    go = !isStale(created);
                }
                if (go) co_await connectSse();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Completed on success and on failure alike, otherwise callers waiting on the gate would hang.
    gate.complete();
    // Compares the shared future state so that only this call's own gate is removed. A newer
    // initSession may have put its gate in the same member by now.
    if (sessionCreation_ && sessionCreation_->future().state() == gate.future().state()) sessionCreation_.reset();
    if (!failure) co_return;
    // A failure that arrives after the session moved on belongs to nobody.
    if (isStale(created)) co_return;
    // A missing sign-in is not shown as a chat error: the current state is published again without
    // an error text, and the caller sees a normal return.
    if (startFailedWith<AuthRequiredException>(failure)) {
        setState(state());
        co_return;
    }
    const std::string text = errorText(failure);
    logError("Failed to initialize session", Json::object({{"error", text}}));
    GoAgentSessionStateChanges errored;
    errored.error = text;
    // The error goes into the state for the listeners and is then rethrown for the caller, so both
    // learn of it.
    copyState(errored);
    std::rethrow_exception(failure);
}

engine::Future<void> GoAgentSessionController::reconnect() {
    auto keep = shared_from_this();
    if (!state().session) throw engine::StateError("No session to reconnect to.");
    co_await connectSse();
}

engine::Future<void> GoAgentSessionController::reconnectStreamIfStale() {
    auto keep = shared_from_this();
    if (!sseService_ || !state().session) co_return;
    // The local copy keeps the service alive during the await, because cleanup() can empty
    // sseService_ in the meantime.
    auto sse = sseService_;
    co_await sse->reconnectIfStale();
}

engine::Future<std::shared_ptr<GoAgentRestService>> GoAgentSessionController::createRestService() {
    auto client = co_await ref().read(httpClientProvider.future());
    co_return std::make_shared<GoAgentRestService>(client);
}

engine::Future<std::shared_ptr<GoAgentSseService>> GoAgentSessionController::createSseService() {
    auto client = co_await ref().read(httpClientProvider.future());
    co_return std::make_shared<GoAgentSseService>(client);
}

// Both services are held in locals and stored together at the end, so a cleanup during either
// await cannot leave a half-filled pair or put old services into a newer session. A stream service
// that arrives too late is disposed here, since nobody else owns it.
engine::Future<void> GoAgentSessionController::createServices() {
    auto keep = shared_from_this();
    const std::uint64_t generation = generation_;
    auto rest = co_await createRestService();
    if (isStale(generation)) co_return;
    auto sse = co_await createSseService();
    if (isStale(generation)) {
        sse->dispose();
        co_return;
    }
    restService_ = std::move(rest);
    sseService_ = std::move(sse);
}

// ---------------------------------------------------------------------------
// Connection

engine::Future<void> GoAgentSessionController::connectSse() {
    // Concurrent callers share one attempt and its outcome, so a manual reconnect and an automatic
    // one cannot open two streams.
    if (connectInFlight_) return *connectInFlight_;
    engine::Future<void> attempt = performConnectSse();
    connectInFlight_ = attempt;
    std::weak_ptr<engine::NotifierBase> weak = weak_from_this();
    attempt.onComplete([weak, attempt] {
        auto self = std::static_pointer_cast<GoAgentSessionController>(weak.lock());
        // Clears the member only if it still holds this attempt. cleanup() may have dropped it and
        // a newer connection may have taken its place, which must stay.
        if (self && self->connectInFlight_ && self->connectInFlight_->state() == attempt.state()) {
            self->connectInFlight_.reset();
        }
    });
    return attempt;
}

// Opens the stream that fits the current mode. A durable chat resumes from chatEventCursor_ on the
// sync URL, otherwise the plain stream URL is used. It reads the mode and cursor when called, so
// the bootstrap has to finish first. Without services it returns quietly.
engine::Future<void> GoAgentSessionController::connectStream(const std::string& sessionId) {
    auto sse = sseService_;
    if (!sse || !restService_) co_return;
    if (durableChatActive_) {
        co_await sse->connectWithCursor(chatEventCursor_, restService_->getChatSyncStreamUrl(sessionId));
    } else {
        co_await sse->connect(restService_->getStreamUrl(sessionId));
    }
}

engine::Future<void> GoAgentSessionController::performConnectSse() {
    auto keep = shared_from_this();
    if (!sseService_ || !restService_ || !state().session) co_return;
    // Asking for a connection ends an earlier manual disconnect, so later losses reconnect
    // automatically again.
    manualDisconnect_ = false;
    const std::uint64_t generation = generation_;
    // Subscribed before the stream opens, so its first status and events have a listener.
    subscribeToSseService();
    co_await bootstrapDurableChat();
    // The bootstrap suspends, so the session tested above may have been replaced or removed. The
    // id is copied afterwards, because the state can change again during the connect.
    if (isStale(generation) || !state().session) co_return;
    const std::string sessionId = state().session->sessionId;
    GoAgentSessionStateChanges connecting;
    connecting.phase = GoAgentSessionPhase::connectingStream;
    copyState(connecting);
    std::exception_ptr failure;
    try {
        co_await connectStream(sessionId);
    } catch (...) {
        failure = std::current_exception();
    }
    // Handled outside the catch block because C++ does not allow co_await inside a handler. Only a
    // session that is gone leads to a new one; other failures go to whoever awaits connectSse.
    if (failure) {
        if (isStale(generation)) co_return;
        if (!startFailedWith<SseSessionGoneException>(failure)) std::rethrow_exception(failure);
        co_await recreateSession(generation);
    }
    if (!isStale(generation)) syncConnectionStateFromTransport();
}

// The server lost the session: make a new one from the remembered
// parameters, bootstrap it and stream it.
engine::Future<void> GoAgentSessionController::recreateSession(std::uint64_t generation) {
    auto keep = shared_from_this();
    std::exception_ptr failure;
    try {
        logWarning("SSE session no longer exists, recreating session");
        // The remembered parameters come first, then the adapter's current ones. With neither,
        // only the agent type of the lost session carries over and the options are the defaults.
        std::shared_ptr<const ChatSessionParams> params = sessionParams_;
        if (!params) {
            if (auto adapter = this->adapter()) params = std::make_shared<const ChatSessionParams>(adapter->sessionParams());
        }
        AgentType agentType = AgentType::build;
        if (!params && state().session) agentType = state().session->agentType;
        AgentSession session = co_await restService_->createSession(agentType, std::nullopt, startCreationOptions(params.get()));
        // The new session is dropped unless this generation is still current, so it cannot
        // overwrite the state of a later one.
        if (isStale(generation)) co_return;
        const std::string sessionId = session.sessionId;
        GoAgentSessionStateChanges made;
        made.workerConnected = session.workerConnected;
        made.phase = GoAgentSessionPhase::sessionCreated;
        made.session = std::move(session);
        copyState(made);
        // The lost session's cursor and revisions say nothing about the new
        // one; kept, they would make its bootstrap look stale.
        chatEventCursor_.reset();
        chatRevisions_ = ChatSyncRevisions{};
        chatTargetEventRevision_ = 0;
        logInfo("Session recreated successfully", Json::object({{"sessionId", sessionId}}));
        co_await bootstrapDurableChat();
        if (isStale(generation)) co_return;
        // Calls connectStream directly. connectSse would return the attempt in flight, which is
        // itself waiting for this method, and neither would finish.
        co_await connectStream(sessionId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (isStale(generation)) co_return;
    logError("Failed to recreate session", Json::object({{"error", errorText(failure)}}));
    std::rethrow_exception(failure);
}

void GoAgentSessionController::subscribeToSseService() {
    if (!sseService_) return;
    // Keeps the present subscriptions when they belong to this service and both are live.
    // Otherwise both are cancelled before new ones are made, so an event is not handled twice.
    if (subscribedSseService_ == sseService_ && eventSubscription_.active() && statusSubscription_.active()) return;
    eventSubscription_.cancel();
    statusSubscription_.cancel();
    std::weak_ptr<engine::NotifierBase> weak = weak_from_this();
    eventSubscription_ = sseService_->events().listen([weak](const GoAgentEvent& event) {
        auto self = std::static_pointer_cast<GoAgentSessionController>(weak.lock());
        if (!self || self->isDisposed()) return;
        // A connection that said "connected" and was not closed by the
        // server right away counts as up: its loss reconnects at once.
        if (event.type == GoAgentEventType::connected) self->connectedSinceLastLoss_ = true;
        if (event.type == GoAgentEventType::close) self->connectedSinceLastLoss_ = false;
        self->handleEvent(event);
    });
    statusSubscription_ = sseService_->status().listen([weak](const SseConnectionStatus& status) {
        auto self = std::static_pointer_cast<GoAgentSessionController>(weak.lock());
        if (self && !self->isDisposed()) self->handleConnectionStatus(status);
    });
    subscribedSseService_ = sseService_;
}

// Covers a transport that is up while the state still says otherwise, for example after a missed
// status. It then runs the same path as a real connected status, including the worker poll. The
// opposite mismatch is not handled here.
void GoAgentSessionController::syncConnectionStateFromTransport() {
    if (!sseService_ || !sseService_->isConnected() || state().isConnected) return;
    logInfo("SSE transport is up but session state was stale; reconciling",
            Json::object({{"sessionId", startSessionIdOr(state(), "unknown")}}));
    handleConnectionStatus(SseConnectionStatus::connected);
}

// Besides choosing the phase, this starts or stops the worker poll, so call it only when the
// status is being applied. A connected stream counts as ready only once the worker is connected
// too; until then the poll runs to find out when it is.
GoAgentSessionPhase GoAgentSessionController::phaseForConnectionStatus(SseConnectionStatus status) {
    switch (status) {
    case SseConnectionStatus::disconnected:
        stopWorkerStatusPoll();
        return GoAgentSessionPhase::disconnected;
    case SseConnectionStatus::connecting:
        return GoAgentSessionPhase::connectingStream;
    case SseConnectionStatus::connected:
        if (state().workerConnected) {
            stopWorkerStatusPoll();
            return GoAgentSessionPhase::ready;
        }
        startWorkerStatusPoll();
        return GoAgentSessionPhase::streamConnected;
    case SseConnectionStatus::reconnecting:
        stopWorkerStatusPoll();
        return GoAgentSessionPhase::reconnecting;
    }
    return GoAgentSessionPhase::disconnected;
}

// Takes the worker flag as an argument because callers have not stored it yet. While the stream is
// down, the phase belongs to the connection code and is returned unchanged.
GoAgentSessionPhase GoAgentSessionController::phaseForCurrentTransport(bool workerConnected) {
    if (!state().isConnected) return state().phase;
    if (workerConnected) {
        stopWorkerStatusPoll();
        return GoAgentSessionPhase::ready;
    }
    return GoAgentSessionPhase::streamConnected;
}

void GoAgentSessionController::handleConnectionStatus(SseConnectionStatus status) {
    const GoAgentSessionPhase phase = phaseForConnectionStatus(status);
    GoAgentSessionStateChanges changes;
    changes.connectionStatus = status;
    changes.isConnected = status == SseConnectionStatus::connected;
    changes.phase = phase;
    // Without a stream no status updates arrive, so the last known status of the agent and its
    // subagents can no longer be relied on and becomes unknown.
    if (status != SseConnectionStatus::connected) {
        changes.runtimeStatus = SessionRuntimeStatus::unknown;
        changes.subagentRuntimeStates = markSubagentRuntimeStatusesUnknown(state().subagentRuntimeStates);
    }
    // The error is cleared on a copy before anything is published, so listeners get one state in
    // which the connection is up and the old error is already gone.
    GoAgentSessionState next = state().copyWith(changes);
    if (status == SseConnectionStatus::connected) {
        GoAgentSessionStateChanges clear;
        clear.clearError = true;
        next = next.copyWith(clear);
    }
    // Must come before the reconnect is scheduled: reconnectSseIfNeeded returns at once while the
    // state still says connected.
    setState(std::move(next));
    if (status == SseConnectionStatus::disconnected) {
        stopFingerprintPoll();
        if (!manualDisconnect_ && state().session) scheduleAutomaticReconnect();
    }
}

// Retries at once after a connection that had really worked, and with growing backoff steps after
// that. For example, the first loss reconnects immediately, the next two without a "connected"
// event between them wait for reconnectDelay steps 0 and 1, and a loss after a new "connected" is
// immediate again.
void GoAgentSessionController::scheduleAutomaticReconnect() {
    // Reads and clears the flag in one step, so one good connection earns one immediate retry. A
    // backoff timer left from earlier losses is dropped, as the immediate attempt replaces it.
    if (std::exchange(connectedSinceLastLoss_, false)) {
        automaticReconnectSinceConnected_ = false;
        automaticReconnectTimer_.cancel();
    }
    if (!automaticReconnectSinceConnected_) {
        automaticReconnectSinceConnected_ = true;
        automaticReconnectBackoffs_ = 0;
        engine::unawaited(reconnectSseIfNeeded());
        return;
    }
    // A wait already running is kept; further losses neither restart it nor raise the backoff
    // count.
    if (automaticReconnectTimer_.isActive()) return;
    const engine::Duration wait =
        GoAgentSseService::reconnectDelay(automaticReconnectBackoffs_++, engine::Clock::current().wallNowMicros());
    std::weak_ptr<engine::NotifierBase> weak = weak_from_this();
    const std::uint64_t generation = generation_;
    automaticReconnectTimer_.start(wait, [weak, generation] {
        auto self = std::static_pointer_cast<GoAgentSessionController>(weak.lock());
        // Checked when the timer fires, because the session may have been cleaned up or
        // disconnected by hand during the wait.
        if (!self || self->isStale(generation) || self->manualDisconnect_) return;
        engine::unawaited(self->reconnectSseIfNeeded());
    });
}

engine::Future<void> GoAgentSessionController::reconnectSseIfNeeded() {
    auto keep = shared_from_this();
    if (!state().session || state().isConnected || !sseService_) co_return;
    // With an attempt already in flight, its phase is left alone and connectSse below simply joins
    // it.
    if (!connectInFlight_) {
        GoAgentSessionStateChanges changes;
        changes.phase = GoAgentSessionPhase::reconnecting;
        changes.connectionStatus = SseConnectionStatus::reconnecting;
        copyState(changes);
    }
    logInfo("SSE disconnected, reconnecting session...");
    std::exception_ptr failure;
    const std::uint64_t generation = generation_;
    try {
        co_await connectSse();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || isStale(generation)) co_return;
    logWarning("Failed to reconnect SSE", Json::object({{"error", errorText(failure)}}));
    // Takes back the reconnecting phase set above. This goes through copyState and not
    // handleConnectionStatus, so it does not itself schedule another retry.
    GoAgentSessionStateChanges down;
    down.phase = GoAgentSessionPhase::disconnected;
    down.connectionStatus = SseConnectionStatus::disconnected;
    down.isConnected = false;
    copyState(down);
}

void GoAgentSessionController::disconnect() {
    // Set before the stream is closed, because a disconnected status arriving without it would
    // schedule an automatic reconnect and undo the disconnect.
    manualDisconnect_ = true;
    automaticReconnectTimer_.cancel();
    if (sseService_) sseService_->disconnect();
    stopWorkerStatusPoll();
    // The stream and timers are stopped even on a disposed controller, but its state must no
    // longer be touched.
    if (isDisposed()) return;
    GoAgentSessionStateChanges changes;
    changes.isConnected = false;
    changes.workerConnected = false;
    changes.runtimeStatus = SessionRuntimeStatus::unknown;
    changes.phase = GoAgentSessionPhase::disconnected;
    changes.connectionStatus = SseConnectionStatus::disconnected;
    changes.subagentRuntimeStates = markSubagentRuntimeStatusesUnknown(state().subagentRuntimeStates);
    copyState(changes);
}

// ---------------------------------------------------------------------------
// Worker-status poll

void GoAgentSessionController::startWorkerStatusPoll() {
    // A running poll keeps its timer and its count, so repeated connected statuses do not extend
    // the limit.
    if (workerStatusTimer_.isActive()) return;
    workerStatusPollCount_ = 0;
    std::weak_ptr<engine::NotifierBase> weak = weak_from_this();
    workerStatusTimer_ = engine::PeriodicTimer(workerStatusPollPeriod, [weak](int) {
        auto self = std::static_pointer_cast<GoAgentSessionController>(weak.lock());
        if (self && !self->isDisposed()) engine::unawaited(self->refreshWorkerStatus());
    });
}

void GoAgentSessionController::stopWorkerStatusPoll() {
    workerStatusTimer_.cancel();
    workerStatusPollCount_ = 0;
}

// One tick of the worker poll. It ends the poll when the stream is down or the worker is
// connected, and otherwise asks the server for the session. A failed request is only logged and
// does not count towards the limit.
engine::Future<void> GoAgentSessionController::refreshWorkerStatus() {
    auto keep = shared_from_this();
    if (!restService_ || !state().session) co_return;
    if (!state().isConnected || state().workerConnected) {
        stopWorkerStatusPoll();
        co_return;
    }
    const std::uint64_t generation = generation_;
    const std::string sessionId = state().session->sessionId;
    std::exception_ptr failure;
    try {
        AgentSession session = co_await restService_->getSession(sessionId);
        // The generation and id were taken before the request, so an answer that belongs to an
        // earlier session is not applied to the present one.
        if (leftSession(generation, sessionId)) co_return;
        GoAgentSessionStateChanges changes;
        if (session.workerConnected) {
            workerStatusPollCount_ = 0;
            changes.workerConnected = true;
            changes.phase = GoAgentSessionPhase::ready;
            changes.session = std::move(session);
            copyState(changes);
            stopWorkerStatusPoll();
            co_return;
        }
        ++workerStatusPollCount_;
        // Were the limit 3, the first two answers without a worker would keep the phase at
        // streamConnected. The third ends the poll and gives workerOffline, but only for a session
        // that requires its own worker; others stay at streamConnected.
        const bool exhausted = workerStatusPollCount_ >= workerStatusPollLimit;
        changes.workerConnected = false;
        changes.phase = exhausted && session.requiresOwnWorker() ? GoAgentSessionPhase::workerOffline
                                                                 : GoAgentSessionPhase::streamConnected;
        changes.session = std::move(session);
        copyState(changes);
        if (exhausted) stopWorkerStatusPoll();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !isDisposed()) logWarning("Failed to refresh worker status: " + errorText(failure));
}

// ---------------------------------------------------------------------------
// Fingerprint poll

void GoAgentSessionController::startFingerprintPoll() {
    // Does nothing if the poll already runs or the adapter offers no fingerprint function, so it
    // can be called repeatedly.
    if (fingerprintTimer_.isActive()) return;
    auto adapter = this->adapter();
    if (!adapter || !adapter->fingerprint()) return;
    std::weak_ptr<engine::NotifierBase> weak = weak_from_this();
    fingerprintTimer_ = engine::PeriodicTimer(fingerprintPollPeriod, [weak](int) {
        auto self = std::static_pointer_cast<GoAgentSessionController>(weak.lock());
        if (self && !self->isDisposed()) engine::unawaited(self->pollFingerprint(false));
    });
}

// The last fingerprint is dropped too, so the first reading of the next poll is a new baseline and
// does not report a change.
void GoAgentSessionController::stopFingerprintPoll() {
    fingerprintTimer_.cancel();
    lastFingerprint_.reset();
}

engine::Future<void> GoAgentSessionController::pollFingerprint(bool force) {
    auto keep = shared_from_this();
    // Timer ticks do work only while the agent is occupied. The forced call made after a turn
    // skips this test, since the status is idle by then.
    if (!force && !state().runtimeStatus.isOccupied()) co_return;
    auto adapter = this->adapter();
    if (!adapter) co_return;
    ChatFingerprintFunction fingerprint = adapter->fingerprint();
    if (!fingerprint) co_return;
    std::exception_ptr failure;
    try {
        engine::Ref ref = containerRef();
        Json next = co_await fingerprint(ref);
        if (isDisposed()) co_return;
        // The first reading is only stored. With readings A, A, B, the refresh happens once, at B.
        // A failed reading leaves the stored one in place, so a change is still noticed by the
        // next successful poll.
        if (lastFingerprint_ && *lastFingerprint_ != next) {
            logInfo("Fingerprint changed, triggering refresh",
                    Json::object({{"sessionKey", sessionKey()}, {"prev", lastFingerprint_->dump()}, {"next", next.dump()}}));
            adapter->onFingerprintChanged(ref);
        }
        lastFingerprint_ = std::move(next);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !isDisposed()) logError("Fingerprint poll failed: " + errorText(failure));
}

void GoAgentSessionController::pollFingerprintOnceAfterIdle() {
    auto adapter = this->adapter();
    if (!adapter || !adapter->fingerprint()) return;
    engine::unawaited(pollFingerprint(true));
}

// ---------------------------------------------------------------------------
// Runtime status

SessionRuntimeStatus GoAgentSessionController::gateRuntimeStatus(SessionRuntimeStatus status) {
    // After a cancel, a late "running" is shown as idle until the deadline. With a deadline at 10
    // s, running at 8 s gives idle; an idle at 9 s passes through and lifts the suppression, so
    // running at 9.5 s is believed. The monotonic clock keeps wall-clock changes from moving the
    // deadline.
    if (!cancelSuppressedUntil_) return status;
    if (engine::Clock::current().monotonicNow() < *cancelSuppressedUntil_ && status == SessionRuntimeStatus::running) {
        return SessionRuntimeStatus::idle;
    }
    cancelSuppressedUntil_.reset();
    return status;
}

void GoAgentSessionController::logRuntimeStatusChange(SessionRuntimeStatus previous, const GoAgentSessionState& next) {
    if (previous == next.runtimeStatus) return;
    const std::string sessionId = startSessionIdOr(next, "unknown");
    logInfo("Agent runtime status changed", Json::object({{"sessionId", sessionId},
                                                          {"from", std::string(previous.name())},
                                                          {"to", std::string(next.runtimeStatus.name())},
                                                          {"lastEvent", lastEventType_},
                                                          {"connection", std::string(next.connectionStatus.name())}}));
    // A turn lasts from the first occupied status to the first one that is not. Moving between two
    // occupied statuses logs the change but keeps the counts and start time.
    const bool wasOccupied = previous.isOccupied();
    const bool isOccupied = next.runtimeStatus.isOccupied();
    const engine::Duration now = engine::Clock::current().monotonicNow();
    if (!wasOccupied && isOccupied) {
        turnEventCounts_.clear();
        turnStartedAt_ = now;
    } else if (wasOccupied && !isOccupied) {
        std::string events;
        // Builds a list such as "a=3,b=1" from the events counted during the turn.
        for (const auto& [name, count] : turnEventCounts_) {
            if (!events.empty()) events += ",";
            events += name + "=" + std::to_string(count);
        }
        const std::string occupied =
            turnStartedAt_ ? std::to_string(std::chrono::duration_cast<engine::milliseconds>(now - *turnStartedAt_).count())
                           : "unknown";
        logInfo("Agent turn SSE event summary", Json::object({{"sessionId", sessionId},
                                                              {"endStatus", std::string(next.runtimeStatus.name())},
                                                              {"occupiedMs", occupied},
                                                              {"events", events}}));
        turnEventCounts_.clear();
        turnStartedAt_.reset();
    }
}

// ---------------------------------------------------------------------------
// Clean-up

void GoAgentSessionController::cleanup() {
    // Raised so that coroutines suspended with the old number find themselves stale when they
    // resume and leave the new session alone.
    ++generation_;
    foldRecoveryFuture_.reset();
    discardPendingStreamingTail();

    heldStreamClear_.reset();
    lastEventSequence_ = 0;
    notifiedToolCallIds_.clear();
    typedSnapshotSeen_ = false;
    transcriptBootstrapped_ = false;
    durableChatActive_ = false;
    chatEventCursor_.reset();
    chatRevisions_ = ChatSyncRevisions{};
    chatTargetEventRevision_ = 0;
    // Counted up rather than reset to zero, so a number taken by an earlier bootstrap cannot match
    // again.
    ++bootstrapGeneration_;
    durableSyncFuture_.reset();

    legacyBootstrapTimer_.cancel();
    cancelSuppressedUntil_.reset();

    stopFingerprintPoll();
    stopWorkerStatusPoll();
    automaticReconnectTimer_.cancel();
    automaticReconnectSinceConnected_ = false;
    connectedSinceLastLoss_ = false;
    automaticReconnectBackoffs_ = 0;

    // Cancelled before the stream is closed below, so the resulting disconnected status does not
    // reach handleConnectionStatus and start a reconnect.
    eventSubscription_.cancel();
    statusSubscription_.cancel();
    subscribedSseService_.reset();

    // The member is emptied before disconnect() runs, so code reached from that call already finds
    // no service. Coroutines holding their own copy keep the object alive until they finish.
    if (auto sse = std::exchange(sseService_, nullptr)) sse->disconnect();
    restService_.reset();
    // Forgotten so that the next connectSse starts its own attempt instead of joining one made for
    // the old session.
    connectInFlight_.reset();
}

// The string argument is the session key: each key has its own controller, and watchSignedInUser
// invalidates only the one for its own key.
const engine::NotifierFamily<GoAgentSessionController> goAgentSessionControllerProvider =
    engine::notifierFamily<GoAgentSessionController>("goAgentSessionControllerProvider");

}  // namespace vondi
