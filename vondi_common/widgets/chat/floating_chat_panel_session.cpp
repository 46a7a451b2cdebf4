// The chat panel's part of the agent session's lifecycle: starting it for a
// signed-in user, stopping it when the last panel showing the key goes, and
// following sign-in changes, app resume and the manual reconnect.

#include "engine/async/clock.h"
#include "engine/async/task_scope.h"
#include "engine/state/async_value.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/go_agent_triggers_controller.h"
#include "vondi_common/services/chat/go_agent_sse_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/providers/chat/chat_suggestion_revision.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"

#include <glibmm/main.h>

#include <exception>
#include <utility>

namespace vondi {

namespace {

// Minimum gap between two connect attempts of one panel, measured on the monotonic clock in
// connectToGoAgent.
constexpr engine::Duration kConnectThrottle = engine::seconds(10);

// Stops the key's session if the book took charge of it. Works from values
// only, so it also runs after the panel is gone; a container already disposed
// (an environment switch replaced it) is skipped.
void stopChatSession(const engine::Ref& container, ChatPanelSessionBook& book, const std::string& key) {
    // A key missing from ownedSessionKeys was not started through this book, so its session is
    // left running.
    if (key.empty() || !book.ownedSessionKeys.contains(key)) return;
    try {
        container.read(goAgentSessionControllerProvider(key).notifier())->disconnect();
    } catch (const engine::StateError&) {
    }
    // While a start for the key is still pending the ownership mark stays. finishChatPanelConnect
    // calls this function again once that start has ended, and without the mark it would return at
    // the first check and leave the session that just came up running.
    if (!book.connectingSessionKeys.contains(key)) book.ownedSessionKeys.erase(key);
}

// An absent session reads as "", so the first id to arrive counts as a change in
// onSessionStateChanged.
std::string sessionIdOf(const GoAgentSessionState& state) { return state.session ? state.session->sessionId : ""; }

}  // namespace

const GoAgentSessionState& FloatingChatPanel::sessionState() const {
    return read(goAgentSessionControllerProvider(args_.sessionKey));
}

// Resolves the key shown at the moment of the call. Code that crosses a co_await takes the
// returned pointer once and keeps it, since args_.sessionKey may name another session afterwards
// and the panel itself may be gone.
std::shared_ptr<GoAgentSessionController> FloatingChatPanel::sessionController() const {
    return read(goAgentSessionControllerProvider(args_.sessionKey).notifier());
}

bool FloatingChatPanel::signedIn() const { return read(authenticatedChatSessionProvider); }

// Without an adapter the message is dropped silently, so callers that need a trace log it
// themselves, as reconnect does.
void FloatingChatPanel::notify(ChatNotifyLevel level, const std::string& message) {
    if (args_.adapter) args_.adapter->notify(*this, level, message);
}

// Defers the sync to after the frame. The weak alive_ token is tested before this is touched,
// because the panel can be destroyed between scheduling and running.
void FloatingChatPanel::scheduleAuthenticationSync(bool signedIn) {
    std::weak_ptr<bool> alive = alive_;
    authHook_ = afterFrame([this, alive, signedIn] {
        if (alive.lock()) syncAuthentication(signedIn);
    });
}

// Signing in claims the key and starts a connection if there is none; signing out stops the
// session and clears the panel for the next user.
void FloatingChatPanel::syncAuthentication(bool signedIn) {
    const std::string key = args_.sessionKey;
    if (key.empty()) return;
    if (signedIn) {
        // Claimed before connecting, and even when already connected or throttled, so that a later
        // sign-out finds the key in the book and can stop its session.
        book_->ownedSessionKeys.insert(key);
        if (!isConnected()) spawn(connectToGoAgent());
        return;
    }
    // Forgetting the last attempt lets a sign-in right after this sign-out connect at once instead
    // of being held back by the throttle.
    lastConnectAttemptAt_.reset();
    stopChatSession(containerRef(), *book_, key);
    // What one user typed or staged never reaches the next one on this key.
    resetForNewKey();
    refresh();
}

// Resolves to whether the panel ends up connected. An empty key or a signed-out user gives false
// without recording an attempt, so neither uses up the throttle window.
engine::Future<bool> FloatingChatPanel::connectToGoAgent() {
    const std::string key = args_.sessionKey;
    if (key.empty() || !signedIn()) co_return false;
    const engine::Duration now = engine::Clock::current().monotonicNow();
    // Inside the window the answer is just the current connection state. With an attempt at 100 s,
    // a call at 104 s starts nothing, while one at exactly 110 s goes through because the
    // comparison is strict.
    if (lastConnectAttemptAt_ && now - *lastConnectAttemptAt_ < kConnectThrottle) co_return isConnected();
    lastConnectAttemptAt_ = now;
    // Both marks are set before the first suspension. A stop arriving during the start then sees
    // the key as owned and connecting, and leaves the ownership in place for
    // finishChatPanelConnect.
    book_->ownedSessionKeys.insert(key);
    book_->connectingSessionKeys.insert(key);
    // The start and its final stop run to the end even if the panel goes
    // meanwhile: cut short, the controller would wait for that start forever.
    co_return co_await engine::outlivingTheCaller(
        finishChatPanelConnect(sessionController(), book_, adapterRegistry_, containerRef(), alive_, this, key));
}

// Waits for the start, then decides whether the session may stay. The book, container and key are
// held by value and the registry and panel liveness by weak pointers, so everything up to the
// liveness check works without the panel; self is dereferenced only behind that check.
engine::Future<bool> FloatingChatPanel::finishChatPanelConnect(std::shared_ptr<GoAgentSessionController> controller,
                                                               std::shared_ptr<ChatPanelSessionBook> book,
                                                               std::weak_ptr<ChatAdapterRegistry> registry,
                                                               engine::Ref container, std::weak_ptr<bool> alive,
                                                               FloatingChatPanel* self, std::string key) {
    // The failure is stored rather than returned from the handler, because the cleanup below has
    // to run whether the start succeeded or threw.
    std::exception_ptr failure;
    bool authRequired = false;
    try {
        co_await controller->initSession();
    } catch (const AuthRequiredException&) {
        // A start refused for lack of sign-in is an expected outcome: it yields false but is not
        // logged as a failure.
        authRequired = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) logError("_connectToGoAgent: Connection failed: " + errorText(failure));

    // Has to precede stopChatSession below, which gives up the ownership mark only for keys that
    // are no longer connecting.
    book->connectingSessionKeys.erase(key);
    // Only the panel may be gone here: check before touching it.
    const std::shared_ptr<bool> live = alive.lock();
    // The panel may also have moved to another key during the start; then this session is no
    // longer its own, although the panel is alive.
    const bool shownHere = live && *live && self->args_.sessionKey == key;
    const bool stillShown = shownHere && self->signedIn();
    if (!stillShown) {
        try {
            // Another panel still showing the key for a signed-in user keeps its session.
            auto owners = registry.lock();
            // Applies only when this panel left the key. If it still shows the key but the user
            // signed out, the session is stopped whatever other panels are registered.
            if (!shownHere && owners && owners->hasOwnerRegistration(key) &&
                container.read(authenticatedChatSessionProvider)) {
                co_return false;
            }
            stopChatSession(container, *book, key);
        } catch (const engine::StateError&) {
            // The container went (an environment switch): nothing left to stop.
        } catch (...) {
            logError("Stopping the chat session failed: " + errorText(std::current_exception()));
        }
        co_return false;
    }
    if (failure || authRequired) co_return false;
    co_return self->isConnected();
}

// Stops at once, without asking the registry whether another panel shows the key;
// disconnectGoAgentSessionAfterBuild is the variant that asks.
void FloatingChatPanel::disconnectGoAgentSession(const std::string& key) {
    stopChatSession(containerRef(), *book_, key);
}

// Postpones the stop to the main loop's idle time, so a panel that takes up the same key in the
// meantime can keep the session from being torn down and started again.
void FloatingChatPanel::disconnectGoAgentSessionAfterBuild(const std::string& key) {
    if (key.empty()) return;
    // Values only: the panel may be gone when this runs.
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<ChatAdapterRegistry> registry = adapterRegistry_;
    std::shared_ptr<ChatPanelSessionBook> book = book_;
    engine::Ref container = containerRef();
    FloatingChatPanel* self = this;
    Glib::signal_idle().connect_once([alive, registry, book, container, key, self] {
        // Conditions are judged when the callback runs, not when it was queued: a live panel that
        // has returned to the key keeps its session. The liveness test comes first because self
        // may dangle.
        if (alive.lock() && self->args_.sessionKey == key) return;
        auto owners = registry.lock();
        // Another registered owner of the key will be the one to stop it.
        if (owners && owners->hasOwnerRegistration(key)) return;
        try {
            stopChatSession(container, *book, key);
        } catch (...) {
            logError("Stopping the chat session failed: " + errorText(std::current_exception()));
        }
    });
}

// The subagent stream is checked before the key test, so it is revived even when the panel has no
// session key.
void FloatingChatPanel::onAppResumed() {
    if (subagentStream_) spawn(subagentStream_->reconnectIfStale());
    if (args_.sessionKey.empty()) return;
    spawn(sessionController()->reconnectStreamIfStale());
}

// Manual retry, ignored while connected or while a turn is being processed. Unlike
// connectToGoAgent it is not subject to the throttle.
engine::Future<void> FloatingChatPanel::reconnect() {
    if (args_.sessionKey.empty() || isConnected() || isProcessing()) co_return;
    logInfo("Manually reconnecting to agent...");
    const std::weak_ptr<bool> alive = alive_;
    auto controller = sessionController();
    std::exception_ptr failure;
    try {
        co_await controller->reconnect();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    const std::string message = "Failed to reconnect: " + errorText(failure);
    logError(message);
    // The log line above needs no panel, but notify uses args_, so it waits for the liveness
    // check.
    if (alive.lock()) notify(ChatNotifyLevel::error, message);
}

// Rebinds the panel to its current key. Old listeners are closed and per-session caches emptied
// before the empty-key return, so a panel without a key keeps nothing from the session it showed
// before.
void FloatingChatPanel::listenToSession() {
    sessionListener_.close();
    triggersListener_.close();
    timelineCache_ = {};
    subagentStoredParts_.clear();
    subagentFetches_.clear();
    listenToPeers();
    listenToComposer();
    if (args_.sessionKey.empty()) return;
    // Watching keeps the trigger list alive while the panel shows the session.
    triggersListener_ = listen(goAgentTriggersControllerProvider(args_.sessionKey),
                               [this](const engine::AsyncValue<std::vector<AgentSessionTrigger>>&) { scheduleNewestEndRefresh(); });
    sessionListener_ = listen(goAgentSessionControllerProvider(args_.sessionKey),
                              [this](const GoAgentSessionState* previous, const GoAgentSessionState& next) {
                                  onSessionStateChanged(previous, next);
                              });
}

// Picks the cheapest redraw that covers the change: the whole panel, then the transcript, then
// only its newest end. Each step returns, so a state that changes several things gets the widest
// refresh once.
void FloatingChatPanel::onSessionStateChanged(const GoAgentSessionState* previous, const GoAgentSessionState& next) {
    // The first test filters out states that cannot affect suggestions before the two revisions
    // are computed and compared.
    if (previous && suggestionEvidenceChanged(*previous, next) &&
        chatSuggestionRevision(*previous) != chatSuggestionRevision(next)) {
        syncCompletion();
    }
    // The manual flag ends when compacting is seen to finish, or when the runtime status moves to
    // a settled one, which covers a run whose compacting state was not observed. A move from
    // running to waiting keeps the flag, as waiting does not count as settled.
    if (isCompactingManually_ && next.agentStatus != AgentStatus::compacting) {
        const bool wasCompacting = previous && previous->agentStatus == AgentStatus::compacting;
        const bool runtimeMoved = !previous || previous->runtimeStatus != next.runtimeStatus;
        const auto r = next.runtimeStatus;
        const bool settled = r != SessionRuntimeStatus::running && r != SessionRuntimeStatus::queued &&
                             r != SessionRuntimeStatus::waiting && r != SessionRuntimeStatus::unknown;
        if (wasCompacting || (runtimeMoved && settled)) isCompactingManually_ = false;
    }
    // A missing previous state counts as a frame change. The return below then guarantees that
    // previous is not null in the comparisons that follow.
    const bool frameChanged = !previous || previous->isConnected != next.isConnected ||
                              previous->workerConnected != next.workerConnected ||
                              previous->isProcessing() != next.isProcessing() ||
                              previous->connectionStatus != next.connectionStatus ||
                              previous->autoAnswer != next.autoAnswer || sessionIdOf(*previous) != sessionIdOf(next) ||
                              previous->phase != next.phase || previous->runtimeStatus != next.runtimeStatus;
    if (frameChanged) {
        refresh();
        return;
    }
    // Lists are shared values: a new pointer is a new list.
    if (previous->messages != next.messages || !(previous->toolTimelineParts == next.toolTimelineParts)) {
        refreshTranscript(next);
        return;
    }
    // What only the newest end reads: tokens arrive many per frame.
    if (previous->streamingMessage != next.streamingMessage || previous->isStreaming != next.isStreaming ||
        previous->agentStatus != next.agentStatus || previous->currentTool != next.currentTool ||
        previous->currentToolContext != next.currentToolContext ||
        previous->currentReasoning != next.currentReasoning || previous->pendingQuestion != next.pendingQuestion ||
        previous->stateMetadata != next.stateMetadata || previous->isSubagentActive != next.isSubagentActive ||
        previous->subagentTool != next.subagentTool || previous->subagentStatus != next.subagentStatus ||
        previous->subagentRuntimeStates != next.subagentRuntimeStates) {
        scheduleNewestEndRefresh();
    }
}

}  // namespace vondi
