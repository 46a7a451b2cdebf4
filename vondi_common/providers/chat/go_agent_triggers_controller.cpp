/*
 * Keeps one session's trigger list in step with the server. Announcements arrive through a small
 * notifier: a single trigger's state may edit the list at once, while a new revision starts a
 * reload. Create, update and delete go to the server first and write the list once it has
 * answered. These writers share mutationGeneration_, which is raised before the list is written,
 * so a load that began earlier can tell that its answer may be outdated. Reloads are merged into
 * one loop, and the flag reloadAgain_ asks it for another pass.
 */
#include "vondi_common/providers/chat/go_agent_triggers_controller.h"

#include "engine/async/future.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/chat/go_agent_rest_service_provider.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace vondi {

namespace {

// The agent service reports a changed condition either way, depending on
// whether the HTTP layer or the trigger call saw the status first.
bool isConflict(const std::exception_ptr& failure) {
    // Rethrowing inside the try lets the handlers tell the exception types apart. Another type or
    // another status is no conflict.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        return e.status() == 409;
    } catch (const ApiError& e) {
        return e.code() == "HTTP_409";
    } catch (...) {
        return false;
    }
}

std::vector<AgentSessionTrigger> withoutTrigger(std::vector<AgentSessionTrigger> list, const std::string& id) {
    std::erase_if(list, [&](const AgentSessionTrigger& trigger) { return trigger.id == id; });
    return list;
}

}  // namespace

// ---- announcement ----

std::optional<TriggerAnnouncement> GoAgentTriggerAnnouncement::build(const std::string&) { return std::nullopt; }

void GoAgentTriggerAnnouncement::announce(std::string_view id, AgentTriggerState state) {
    const std::string_view trimmed = trimWhitespace(id);
    if (trimmed.empty()) return;
    // Revision 0 marks this as news of one trigger; onAnnouncement tells the two kinds apart by
    // it.
    setState(TriggerAnnouncement{std::string(trimmed), 0, state});
}

void GoAgentTriggerAnnouncement::announceRevision(std::int64_t revision) {
    if (revision <= 0) return;
    setState(TriggerAnnouncement{std::string(), revision, std::nullopt});
}

const engine::NotifierFamily<GoAgentTriggerAnnouncement> goAgentTriggerAnnouncementProvider =
    engine::notifierFamily<GoAgentTriggerAnnouncement>("goAgentTriggerAnnouncementProvider").autoDispose();

void announceTriggerState(const engine::Ref& ref, const std::string& sessionKey, std::string_view triggerId,
                          AgentTriggerState state) {
    // The exists check comes first because reading an unopened provider would create it just to
    // receive this message.
    const auto announcement = goAgentTriggerAnnouncementProvider(sessionKey);
    if (ref.exists(announcement)) ref.read(announcement.notifier())->announce(triggerId, state);
}

void announceTriggerRevision(const engine::Ref& ref, const std::string& sessionKey, std::int64_t revision) {
    const auto announcement = goAgentTriggerAnnouncementProvider(sessionKey);
    if (ref.exists(announcement)) ref.read(announcement.notifier())->announceRevision(revision);
}

// ---- trigger list ----

engine::Future<std::vector<AgentSessionTrigger>> GoAgentTriggersController::build(const std::string& sessionKey) {
    std::weak_ptr<NotifierBase> weak = weak_from_this();
    // Listening runs a callback without rebuilding, so the list stays on screen; the watches below
    // do rebuild it when the session id or the service changes. The weak pointer keeps the
    // callback from holding the controller alive.
    ref().listen(goAgentTriggerAnnouncementProvider(sessionKey),
                 [weak](const std::optional<TriggerAnnouncement>& announcement) {
                     auto self = std::static_pointer_cast<GoAgentTriggersController>(weak.lock());
                     if (self && self->mounted()) self->onAnnouncement(announcement);
                 });
    const std::optional<std::string> sessionId = ref().watch(goAgentSessionIdProvider(sessionKey));
    if (!sessionId || sessionId->empty()) return engine::makeReadyFuture(std::vector<AgentSessionTrigger>{});
    return loadForBuild(ref().watch(goAgentRestServiceProvider.future()), *sessionId);
}

void GoAgentTriggersController::onAnnouncement(const std::optional<TriggerAnnouncement>& announcement) {
    if (!announcement) return;
    if (announcement->revision < 1) {
        if (announcement->state) applyServerState(announcement->id, *announcement->state);
        return;
    }
    engine::unawaited(reload(true));
}

engine::Future<std::vector<AgentSessionTrigger>> GoAgentTriggersController::loadForBuild(
    engine::Future<std::shared_ptr<GoAgentRestService>> restFuture, std::string sessionId) {
    auto self = shared_from_this();
    auto rest = co_await restFuture;
    // Taken after the service is there and right before the request, so that only changes made
    // during the read itself cause the second read.
    const std::uint64_t generation = mutationGeneration_;
    std::vector<AgentSessionTrigger> list = co_await rest->listTriggers(sessionId);
    if (mutationGeneration_ == generation) co_return list;
    // A local change or an announcement came in meanwhile: this read may predate it.
    co_return co_await rest->listTriggers(sessionId);
}

std::vector<AgentSessionTrigger> GoAgentTriggersController::currentList() const {
    const auto* list = state().valueOrNull();
    return list ? *list : std::vector<AgentSessionTrigger>{};
}

engine::Future<GoAgentTriggersController::ServiceAndSession> GoAgentTriggersController::serviceAndSession() {
    auto self = shared_from_this();
    const std::optional<std::string> sessionId = ref().read(goAgentSessionIdProvider(key()));
    // Thrown inside a coroutine, this reaches the caller as a failed future; build treats a
    // missing session as an empty list instead.
    if (!sessionId || sessionId->empty()) throw StateError("No active chat session.");
    auto restFuture = ref().read(goAgentRestServiceProvider.future());
    auto rest = co_await restFuture;
    co_return ServiceAndSession{std::move(rest), *sessionId};
}

engine::Future<void> GoAgentTriggersController::reload(bool ensureFresh) {
    if (inFlightReload_) {
        // The pass under way may have asked the server before the change the caller knows of, so
        // only a further pass is sure to show it.
        if (ensureFresh) reloadAgain_ = true;
        return *inFlightReload_;
    }
    const std::uint64_t run = ++reloadRun_;
    engine::Future<void> future = finishReload(run);
    // A loop that finished at once has already run its reset; keeping its future would make later
    // reloads join a finished one.
    if (!future.isDone()) inFlightReload_ = future;
    return future;
}

engine::Future<void> GoAgentTriggersController::finishReload(std::uint64_t run) {
    auto self = shared_from_this();
    co_await runReloadLoop();
    if (reloadRun_ == run) inFlightReload_.reset();
}

engine::Future<void> GoAgentTriggersController::runReloadLoop() {
    auto self = shared_from_this();
    do {
        // Cleared before the request, not after it, so a demand that arrives during the wait
        // survives until the loop condition.
        reloadAgain_ = false;
        const std::uint64_t generation = mutationGeneration_;
        try {
            ServiceAndSession target = co_await serviceAndSession();
            std::vector<AgentSessionTrigger> list = co_await target.rest->listTriggers(target.sessionId);
            if (!mounted()) co_return;
            // A new session rebuilt the list meanwhile: this one belongs to the old session.
            const std::optional<std::string> sessionNow = ref().read(goAgentSessionIdProvider(key()));
            if (mutationGeneration_ == generation && sessionNow == target.sessionId) setData(std::move(list));
        } catch (...) {
            logWarning("Failed to reload agent triggers",
                       Json::object({{"error", errorText(std::current_exception())},
                                     {"stackTrace", engine::detail::stackTextForCurrentException()}}));
        }
        if (!mounted()) co_return;
    } while (reloadAgain_);
}

void GoAgentTriggersController::applyServerState(std::string_view id, AgentTriggerState triggerState) {
    const std::string trimmed(trimWhitespace(id));
    if (trimmed.empty() || !mounted()) return;
    const std::vector<AgentSessionTrigger>* list = state().valueOrNull();
    ++mutationGeneration_;
    if (!list) {
        reloadAgain_ = true;
        engine::unawaited(reload(true));
        return;
    }
    const bool listed = std::any_of(list->begin(), list->end(),
                                    [&](const AgentSessionTrigger& trigger) { return trigger.id == trimmed; });
    if (!listed) return;
    // A disabled or complete trigger is no longer pending, so it leaves the list without a
    // request. Another state reloads, because the announcement carries the state alone and not the
    // trigger's other fields.
    if (triggerState == AgentTriggerState::disabled || triggerState == AgentTriggerState::complete) {
        setData(withoutTrigger(*list, trimmed));
        return;
    }
    engine::unawaited(reload(true));
}

engine::Future<AgentSessionTrigger> GoAgentTriggersController::create(AgentTriggerCreateRequest request) {
    auto self = shared_from_this();
    try {
        ServiceAndSession target = co_await serviceAndSession();
        AgentSessionTrigger created = co_await target.rest->createTrigger(target.sessionId, std::move(request));
        // The server has created the trigger even if the list was closed meanwhile, so the caller
        // still gets it; only the list update is skipped.
        if (!mounted()) co_return created;
        ++mutationGeneration_;
        std::vector<AgentSessionTrigger> next;
        if (!created.isFinished()) next.push_back(created);
        // Dropping an equal id first avoids a double entry when a reload already brought the new
        // trigger. With A and B shown, creating C gives C, A, B.
        for (AgentSessionTrigger& trigger : withoutTrigger(currentList(), created.id)) next.push_back(std::move(trigger));
        setData(std::move(next));
        co_return created;
    } catch (...) {
        // Logged here and passed on, so the caller can react to it too.
        logError("Failed to create agent trigger", Json::object({{"error", errorText(std::current_exception())}}));
        throw;
    }
}

engine::Future<AgentSessionTrigger> GoAgentTriggersController::updateTrigger(std::string triggerId,
                                                                            AgentTriggerUpdateRequest request) {
    auto self = shared_from_this();
    try {
        ServiceAndSession target = co_await serviceAndSession();
        AgentSessionTrigger updated = co_await target.rest->updateTrigger(target.sessionId, triggerId, std::move(request));
        if (!mounted()) co_return updated;
        ++mutationGeneration_;
        std::vector<AgentSessionTrigger> next;
        // The updated trigger keeps its place, and drops out if it is now finished. An id that is
        // not listed adds nothing.
        for (AgentSessionTrigger& trigger : currentList()) {
            if (trigger.id != triggerId) {
                next.push_back(std::move(trigger));
            } else if (!updated.isFinished()) {
                next.push_back(updated);
            }
        }
        setData(std::move(next));
        co_return updated;
    } catch (...) {
        logError("Failed to update agent trigger",
                 Json::object({{"triggerId", triggerId}, {"error", errorText(std::current_exception())}}));
        throw;
    }
}

engine::Future<void> GoAgentTriggersController::del(std::string triggerId) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        ServiceAndSession target = co_await serviceAndSession();
        co_await target.rest->deleteTrigger(target.sessionId, triggerId);
        if (!mounted()) co_return;
        ++mutationGeneration_;
        setData(withoutTrigger(currentList(), triggerId));
        co_return;
    } catch (...) {
        // Kept for later because co_await is not allowed inside a handler, and a conflict waits
        // for a reload first.
        failure = std::current_exception();
    }
    // The trigger changed on the server (it fired, say): show what it holds
    // now before the caller hears of the refusal.
    if (isConflict(failure) && mounted()) {
        // Makes a reload already under way drop its answer, which may still show the trigger as it
        // was before the conflict.
        ++mutationGeneration_;
        reloadAgain_ = true;
        co_await reload(true);
    }
    logError("Failed to cancel agent trigger", Json::object({{"triggerId", triggerId}, {"error", errorText(failure)}}));
    // The reload logs its own failures instead of passing them on, so the caller receives the
    // refusal from the delete call.
    std::rethrow_exception(failure);
}

const engine::AsyncNotifierFamily<GoAgentTriggersController> goAgentTriggersControllerProvider =
    engine::asyncNotifierFamily<GoAgentTriggersController>("goAgentTriggersControllerProvider").autoDispose();

}  // namespace vondi
