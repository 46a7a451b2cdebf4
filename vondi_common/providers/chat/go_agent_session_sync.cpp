// The session controller's durable transcript sync: the bootstrap of the
// transcript window, the catch-up from the change feed, the compatibility
// fallback and the local chat clear.

#include "vondi_common/providers/chat/go_agent_session_controller.h"

#include "engine/async/timer.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/chat/chat_sync_rules.h"
#include "vondi_common/providers/chat/go_agent_triggers_controller.h"
#include "vondi_common/providers/chat/message_reconciliation.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/services/chat/go_agent_sse_service.h"
#include "vondi_common/utils/error_text.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace vondi {

// The qualified name picks the namespace function; without it the call would find this member and
// recurse without end. A cursor that yields no revision gives nullopt, which callers treat as
// unreadable.
std::optional<std::int64_t> GoAgentSessionController::chatCursorRevision(std::string_view cursor) {
    return vondi::chatCursorRevision(cursor);
}

std::string GoAgentSessionController::currentSessionId() const {
    return state().session ? state().session->sessionId : std::string();
}

// Fetches the transcript window and merges it into the state, then adopts the reply's cursor and
// revisions. The result is true only when this attempt was applied and the reply speaks protocol
// version 2; an overtaken attempt, an older projection and a failure give false.
engine::Future<bool> GoAgentSessionController::bootstrapDurableChat() {
    auto self = shared_from_this();
    if (isDisposed() || !restService_) co_return false;
    const std::string sessionId = currentSessionId();
    if (sessionId.empty()) co_return false;
    const std::uint64_t generation = generation_;
    // A newer attempt raises this counter, so an older one still waiting finds a different number
    // after its await and leaves both state and cursors alone.
    const std::uint64_t attempt = ++bootstrapGeneration_;
    const auto rest = restService_;
    try {
        ChatSyncBootstrap reply = co_await rest->getChatSyncBootstrap(sessionId, showsCompactionDetail());
        if (isStale(generation) || bootstrapGeneration_ != attempt || currentSessionId() != sessionId) co_return false;
        const ChatSyncRevisions& incoming = reply.projectionRevisions;
        const ChatSyncRevisions applied = chatRevisions_;
        // An older projection than the one applied (a catch-up got further meanwhile).
        if (incoming.event < applied.event) co_return false;

        const std::vector<ClientMessage> transcript = clientMessagesFromTranscript(reply.transcript.messages);
        const GoAgentSessionState& current = state();
        const bool generationChanged = incoming.transcriptGeneration != applied.transcriptGeneration;
        const bool settled = bootstrapSettlesStreaming(incoming, applied, current.streamingMessage,
                                                       current.isStreaming, transcript);
        GoAgentSessionStateChanges changes;
        changes.stateLoaded = true;
        // Messages absent from the server's window are removed only when the transcript generation
        // changed; within one generation the window merges into what is shown, so older messages
        // outside it remain.
        changes.messages = makeSharedList(reconcileChatMessages(transcript, *current.messages, showsCompactionDetail(),
                                                                {.allowRemoval = generationChanged}));
        if (settled) {
            changes.streamingMessage = std::string();
            changes.isStreaming = false;
            changes.streamFoldValid = false;
        }
        // A turn still processing in the same generation may hold tool parts the transcript lacks,
        // so they seed the rebuilt timeline. After a generation change, or when nothing is
        // processing, the timeline comes from the transcript alone.
        const std::vector<Part> seed =
            !generationChanged && current.isProcessing() ? current.toolTimelineParts.toVector() : std::vector<Part>{};
        changes.toolTimelineParts = makePersistentVector(toolTimelineFromMessages(transcript, seed));
        if (auto reasoning = latestReasoningText(transcript)) {
            changes.currentReasoning = std::move(reasoning);
        } else {
            changes.clearCurrentReasoning = true;
        }
        copyState(changes);

        // An unchanged trigger revision is not announced, so repeated bootstraps do not make an
        // open trigger list reload.
        const bool triggersRose = incoming.triggers > applied.triggers;
        durableChatActive_ = reply.protocolVersion == 2;
        chatEventCursor_ = reply.eventCursor;
        chatRevisions_ = incoming;
        chatTargetEventRevision_ = incoming.event;
        settleHeldStreamClear();
        if (triggersRose) announceTriggerRevision(incoming.triggers);
        transcriptBootstrapped_ = true;
        legacyBootstrapTimer_.cancel();
        // Acknowledged after the state and the cursor have been taken over, so the stream is not
        // told of a position that is not applied yet.
        if (sseService_) sseService_->acknowledgeDurableCursor(reply.eventCursor);
        co_return durableChatActive_;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // A failure of an overtaken attempt must not switch off the durable mode that a newer one
        // may have set.
        if (!isDisposed() && bootstrapGeneration_ == attempt && generation_ == generation) {
            durableChatActive_ = false;
            logWarning("Durable chat bootstrap unavailable; using compatibility sync",
                       Json::object({{"sessionId", sessionId}, {"error", errorText(failure)}}));
        }
    }
    co_return false;
}

// Raises the target revision and makes sure one loop is working towards it. With a target of 9, a
// cursor at revision 12 raises it to 12, while one at 7 leaves it at 9. The caller gets the future
// of the running loop if there is one.
engine::Future<void> GoAgentSessionController::requestDurableChatSync(std::string cursor) {
    const std::optional<std::int64_t> revision = chatCursorRevision(cursor);
    if (!revision) return engine::makeReadyFuture();
    if (*revision > chatTargetEventRevision_) chatTargetEventRevision_ = *revision;
    // The running loop sees the raised target before its next page.
    if (durableSyncFuture_) return *durableSyncFuture_;
    const std::uint64_t run = ++durableSyncRun_;
    engine::Future<void> future = finishDurableChatSync(run);
    // A loop that ended without suspending has already passed its reset in finishDurableChatSync.
    // Storing its finished future here would make later requests join it and start no new loop.
    if (!future.isDone()) durableSyncFuture_ = future;
    return future;
}

engine::Future<void> GoAgentSessionController::finishDurableChatSync(std::uint64_t run) {
    auto self = shared_from_this();
    co_await runDurableChatSync();
    if (isDisposed()) co_return;
    if (durableSyncRun_ == run) durableSyncFuture_.reset();
    settleHeldStreamClear();
}

// Reads the change feed page by page until the applied event revision reaches the target. The loop
// itself moves the cursor and revisions and announces triggers; messages change through the
// bootstrap it falls back to.
engine::Future<void> GoAgentSessionController::runDurableChatSync() {
    auto self = shared_from_this();
    const std::string sessionId = currentSessionId();
    if (!restService_ || sessionId.empty() || !chatEventCursor_) co_return;
    const auto rest = restService_;
    const std::uint64_t generation = generation_;
    auto sessionChanged = [&] { return isStale(generation) || currentSessionId() != sessionId; };
    int failures = 0;
    while (chatRevisions_.event < chatTargetEventRevision_) {
        const std::string cursor = chatEventCursor_.value_or(std::string());
        const std::optional<std::int64_t> from = chatCursorRevision(cursor);
        if (!from) {
            co_await bootstrapDurableChat();
            co_return;
        }
        std::optional<ChatSyncChangePage> page;
        // The failure is carried out of the handler because C++ does not allow co_await inside a
        // catch block, and both the retry and the bootstrap have to wait.
        std::exception_ptr failure;
        try {
            page = co_await rest->getChatSyncChanges(sessionId, cursor);
        } catch (...) {
            failure = std::current_exception();
        }
        if (sessionChanged()) co_return;
        // A bootstrap moved the cursor while this page was on its way: the
        // page is older than what is applied, and revisions never go back.
        if (chatEventCursor_ != cursor) continue;
        if (failure) {
            bool resetRequired = false;
            try {
                std::rethrow_exception(failure);
            } catch (const ChatSyncResetRequiredException&) {
                resetRequired = true;
            } catch (...) {
            }
            if (resetRequired) {
                co_await bootstrapDurableChat();
                co_return;
            }
            // The count runs over the whole call and a good page does not reset it. The first
            // failure waits one catchUpRetryStep, the second two, and the third gives up on the
            // feed and bootstraps.
            ++failures;
            if (failures >= 3) {
                logWarning("Durable chat catch-up failed; bootstrapping",
                           Json::object({{"sessionId", sessionId},
                                         {"attempts", std::to_string(failures)},
                                         {"error", errorText(failure)}}));
                co_await bootstrapDurableChat();
                co_return;
            }
            logWarning("Durable chat catch-up failed; retrying",
                       Json::object({{"sessionId", sessionId},
                                     {"attempt", std::to_string(failures)},
                                     {"error", errorText(failure)}}));
            co_await engine::delay(catchUpRetryStep * failures);
            if (sessionChanged()) co_return;
            continue;
        }
        if (judgeChangePage(*page, *from, chatRevisions_) == ChangePageVerdict::bootstrap) {
            co_await bootstrapDurableChat();
            co_return;
        }
        const ChatSyncRevisions& after = page->projectionRevisions;
        // Compared before chatRevisions_ is overwritten, otherwise a rise could not be seen.
        if (after.triggers > chatRevisions_.triggers && after.triggers > 0) announceTriggerRevision(after.triggers);
        chatRevisions_ = after;
        chatEventCursor_ = page->nextCursor;
        if (sseService_) sseService_->acknowledgeDurableCursor(page->nextCursor);
        // Also after the last page: a request that joined while it was on its
        // way may have raised the target beyond it. An empty page bootstraps,
        // so this ends.
    }
}

void GoAgentSessionController::scheduleLegacyBootstrapFallback() {
    legacyBootstrapTimer_.cancel();
    std::weak_ptr<engine::NotifierBase> weak = weak_from_this();
    // The timer holds a weak reference, so it does not keep the controller alive, and members are
    // touched only after the lock succeeded. A bootstrap applied in the meantime makes the
    // callback do nothing.
    legacyBootstrapTimer_.start(legacyBootstrapDelay, [this, weak] {
        auto self = weak.lock();
        if (!self || isDisposed() || transcriptBootstrapped_) return;
        engine::unawaited(fetchAndApplyState(true));
    });
}

void GoAgentSessionController::applyLocalChatClear() {
    // Raising the generation makes a bootstrap or change page still on its way stale, so an answer
    // from before the clear cannot bring the messages back.
    ++generation_;
    foldRecoveryFuture_.reset();
    GoAgentSessionStateChanges changes;
    changes.messages = makeSharedList<ChatMessage>({});
    changes.streamingParts = makePersistentVector<Part>({});
    changes.toolTimelineParts = makePersistentVector<Part>({});
    changes.streamingMessage = std::string();
    changes.isStreaming = false;
    changes.streamFoldValid = false;
    changes.clearCurrentReasoning = true;
    changes.stateVersion = BigInt(0);
    changes.stateLoaded = false;
    changes.clearPendingQuestion = true;
    changes.clearCurrentTool = true;
    changes.clearCurrentToolContext = true;
    changes.clearError = true;
    changes.clearStateMetadata = true;
    changes.isSubagentActive = false;
    changes.clearSubagentTool = true;
    changes.clearSubagentStatus = true;
    changes.subagentRuntimeStates = std::make_shared<const SubagentRuntimeStates>();
    copyState(changes);
}

void GoAgentSessionController::announceTriggerRevision(std::int64_t revision) {
    vondi::announceTriggerRevision(ref(), sessionKey(), revision);
}

}  // namespace vondi
