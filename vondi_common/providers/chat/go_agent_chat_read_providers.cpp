/*
 * Defines the providers the chat panel reads from, each deriving its inputs from the session
 * controller or from its key. They watch narrow selections of the session state instead of all of
 * it, so a streamed token does not trigger a request. The network work sits in small coroutines
 * that first await the shared REST service and then make one call. Without a server session id the
 * board and the suggestion complete at once with an empty value.
 */
#include "vondi_common/providers/chat/go_agent_chat_read_providers.h"

#include "engine/async/abort.h"
#include "engine/state/keys.h"
#include "vondi_common/providers/chat/chat_suggestion_revision.h"
#include "vondi_common/providers/chat/go_agent_rest_service_provider.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"

#include <functional>
#include <memory>
#include <utility>

namespace vondi {

namespace {

// Used as a selector: a watcher is woken when the id changes, not on other changes of the session.
std::optional<std::string> serverSessionIdOf(const GoAgentSessionState& state) {
    return state.session ? std::optional<std::string>(state.session->sessionId) : std::nullopt;
}

// Running, queued or waiting, or a question waiting for the user.
bool isIdleForSuggestion(const GoAgentSessionState& state) {
    return !state.runtimeStatus.isOccupied() && !state.pendingQuestion;
}

// The arguments are taken by value because the coroutine outlives the provider callback that
// starts it; a reference to the callback's data could dangle after the first suspension.
engine::Future<std::vector<GoAgentBoardTask>> loadBoardTasks(engine::Future<std::shared_ptr<GoAgentRestService>> rest,
                                                             std::string sessionId) {
    auto service = co_await rest;
    co_return co_await service->getBoardTasks(std::move(sessionId));
}

// Every failure, an aborted request included, ends as an empty string, so the provider never
// reports an error to the panel.
engine::Future<std::string> loadOpeningSuggestion(engine::Future<std::shared_ptr<GoAgentRestService>> rest,
                                                  std::shared_ptr<engine::AbortController> abort,
                                                  std::string sessionId, std::string composerContext) {
    try {
        auto service = co_await rest;
        // The provider may have been disposed while the service was still being made. Checking
        // here saves a request whose answer nobody would read.
        if (abort->aborted()) co_return std::string();
        co_return co_await service->getCompletion(std::move(sessionId), abort->signal(), std::move(composerContext),
                                                  std::string(), std::string());
    } catch (...) {
        // A suggestion is optional: nothing is shown instead of an error.
    }
    co_return std::string();
}

// The request is copied into the coroutine, since the family key it comes from is only passed by
// reference to the callback.
engine::Future<AgentMessageHistoryPage> loadHistoryPage(engine::Future<std::shared_ptr<GoAgentRestService>> rest,
                                                        GoAgentMessageHistoryRequest request) {
    auto service = co_await rest;
    co_return co_await service->getMessageHistoryPage(request.sessionId, request.anchorMessageId, request.page,
                                                      request.pageSize, request.role);
}

}  // namespace

GoAgentCompactionMetrics GoAgentCompactionMetrics::of(const GoAgentSessionState& state) {
    // A threshold below 1 counts as unknown and offers nothing. The comparison is strict: with a
    // threshold of 1000, 500 input tokens give false and 501 give true. Working in double keeps
    // the half of an odd threshold, so 1001 compares against 500.5.
    const auto threshold = state.compactionThresholdTokens;
    return {.offerManualCompaction = threshold >= 1 && static_cast<double>(state.llmInputTokens) >
                                                            0.5 * static_cast<double>(threshold)};
}

// Covers the same two fields as the defaulted equality, so equal keys have equal hashes. A field
// added to the key must be added here too.
std::size_t GoAgentOpeningSuggestionKey::hash() const {
    std::size_t seed = std::hash<std::string>{}(sessionKey);
    engine::hashCombine(seed, std::hash<std::string>{}(composerContext));
    return seed;
}

std::string GoAgentOpeningSuggestionKey::toString() const {
    return "(composerContext: " + composerContext + ", sessionKey: " + sessionKey + ")";
}

// All five fields take part, so two requests that differ only in page size or role are loaded and
// kept separately.
bool GoAgentMessageHistoryRequest::operator==(const GoAgentMessageHistoryRequest& other) const {
    return anchorMessageId == other.anchorMessageId && page == other.page && pageSize == other.pageSize &&
           role == other.role && sessionId == other.sessionId;
}

// Must cover no field that operator== ignores, otherwise equal requests could land on different
// family members.
std::size_t GoAgentMessageHistoryRequest::hash() const {
    std::size_t seed = engine::keyHash(anchorMessageId);
    engine::hashCombine(seed, engine::keyHash(page));
    engine::hashCombine(seed, std::hash<std::int64_t>{}(pageSize));
    engine::hashCombine(seed, static_cast<std::size_t>(role));
    engine::hashCombine(seed, std::hash<std::string>{}(sessionId));
    return seed;
}

std::string GoAgentMessageHistoryRequest::toString() const {
    // Optional fields that are not set print as "null", which keeps the field list complete in the
    // text.
    return "(anchorMessageId: " + anchorMessageId.value_or("null") +
           ", page: " + (page ? std::to_string(*page) : std::string("null")) +
           ", pageSize: " + std::to_string(pageSize) + ", role: " + role.toString() + ", sessionId: " + sessionId + ")";
}

const engine::FutureProviderFamily<std::vector<GoAgentBoardTask>, std::string> goAgentBoardTasksProvider =
    engine::futureProviderFamily<std::string>(
        "goAgentBoardTasksProvider",
        [](engine::Ref& ref, const std::string& sessionKey) -> engine::Future<std::vector<GoAgentBoardTask>> {
            // Selecting the id alone means that new messages or status changes do not reload the
            // board.
            const std::optional<std::string> sessionId =
                ref.watch(goAgentSessionControllerProvider(sessionKey).select(&serverSessionIdOf));
            // Before the session exists there is nothing to ask the server for; the watch above
            // reruns this once an id appears.
            if (!sessionId || sessionId->empty()) return engine::makeReadyFuture(std::vector<GoAgentBoardTask>{});
            return loadBoardTasks(ref.watch(goAgentRestServiceProvider.future()), *sessionId);
        })
        .autoDispose();

const engine::ProviderFamily<GoAgentCompactionMetrics, std::string> goAgentCompactionMetricsProvider =
    engine::providerFamily<std::string>(
        "goAgentCompactionMetricsProvider",
        [](engine::Ref& ref, const std::string& sessionKey) {
            // The metrics are computed inside the selector, so token counts that move without
            // flipping the flag do not notify watchers.
            return ref.watch(goAgentSessionControllerProvider(sessionKey).select(&GoAgentCompactionMetrics::of));
        })
        .autoDispose();

const engine::FutureProviderFamily<std::string, GoAgentOpeningSuggestionKey> goAgentOpeningSuggestionProvider =
    engine::futureProviderFamily<GoAgentOpeningSuggestionKey>(
        "goAgentOpeningSuggestionProvider",
        [](engine::Ref& ref, const GoAgentOpeningSuggestionKey& key) -> engine::Future<std::string> {
            const auto controller = goAgentSessionControllerProvider(key.sessionKey);
            // The value itself is not used. Watching it makes this provider run again, and so ask
            // for a new suggestion, when the revision changes.
            ref.watch(controller.select(&chatSuggestionRevision));
            // The watch is registered before the early return, so the provider runs again when the
            // session becomes idle.
            if (!ref.watch(controller.select(&isIdleForSuggestion))) return engine::makeReadyFuture(std::string());
            const std::optional<std::string> sessionId = ref.watch(goAgentSessionIdProvider(key.sessionKey));
            if (!sessionId || sessionId->empty()) return engine::makeReadyFuture(std::string());
            // A recomputation or the last watcher leaving ends the request of this one.
            auto abort = std::make_shared<engine::AbortController>();
            // The callback and the coroutine share the controller, so it stays valid for whichever
            // of them ends last.
            ref.onDispose([abort] {
                if (!abort->aborted()) abort->abort();
            });
            // The service future is watched as well, so a replaced REST service also starts the
            // suggestion over.
            return loadOpeningSuggestion(ref.watch(goAgentRestServiceProvider.future()), abort, *sessionId,
                                         key.composerContext);
        })
        .autoDispose();

const engine::FutureProviderFamily<AgentMessageHistoryPage, GoAgentMessageHistoryRequest>
    goAgentMessageHistoryProvider = engine::futureProviderFamily<GoAgentMessageHistoryRequest>(
                                        "goAgentMessageHistoryProvider",
                                        [](engine::Ref& ref, const GoAgentMessageHistoryRequest& request) {
                                            // Only the service is watched here. A loaded page does
                                            // not follow later session changes; a different page
                                            // needs a different request.
                                            return loadHistoryPage(ref.watch(goAgentRestServiceProvider.future()),
                                                                   request);
                                        })
                                        .autoDispose();

}  // namespace vondi
