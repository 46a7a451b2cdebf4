#pragma once

// A chat session's pending triggers (messages the agent service sends into
// the session later), and the announcement through which the session
// controller tells an open trigger list that the server's triggers changed.

#include "engine/async/future.h"
#include "engine/state/notifiers.h"
#include "engine/state/providers.h"
#include "vondi_common/models/chat/agent_session_trigger.h"
#include "vondi_common/models/chat/agent_trigger_state.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class GoAgentRestService;

// Either one trigger's new state (id, revision 0, state) or a new triggers
// revision of the whole session (empty id, revision above 0, no state).
struct TriggerAnnouncement {
    std::string id;
    std::int64_t revision = 0;
    std::optional<AgentTriggerState> state;

    bool operator==(const TriggerAnnouncement&) const = default;
};

class GoAgentTriggerAnnouncement : public engine::Notifier<std::optional<TriggerAnnouncement>, std::string> {
public:
    // Ignored when the trimmed id is empty.
    void announce(std::string_view id, AgentTriggerState state);
    // Ignored unless the revision is above 0.
    void announceRevision(std::int64_t revision);

protected:
    std::optional<TriggerAnnouncement> build(const std::string& sessionKey) override;
};

// Keyed by the chat session key. Nothing listens to an announcement made
// while no trigger list is open, so it has no effect.
extern const engine::NotifierFamily<GoAgentTriggerAnnouncement> goAgentTriggerAnnouncementProvider;

// What the session controller tells the open trigger list of a session key;
// nothing when no list is open.
void announceTriggerState(const engine::Ref& ref, const std::string& sessionKey, std::string_view triggerId,
                          AgentTriggerState state);
void announceTriggerRevision(const engine::Ref& ref, const std::string& sessionKey, std::int64_t revision);

// The trigger list of one chat session: newest-created first after a local
// create, otherwise in the server's order. Local changes and reload passes
// write data only; a failed reload keeps what was shown.
class GoAgentTriggersController
    : public engine::AsyncNotifier<std::vector<AgentSessionTrigger>, std::string> {
public:
    // Starts the reload loop or joins the running one; with ensureFresh the
    // running loop makes one more pass. Never fails (failures are logged).
    engine::Future<void> reload(bool ensureFresh = false);
    engine::Future<AgentSessionTrigger> create(AgentTriggerCreateRequest request);
    engine::Future<AgentSessionTrigger> updateTrigger(std::string triggerId, AgentTriggerUpdateRequest request);
    // Cancels the trigger on the server. A conflict reloads the list before
    // the failure reaches the caller.
    engine::Future<void> del(std::string triggerId);
    // One trigger's state as the server announced it.
    void applyServerState(std::string_view id, AgentTriggerState state);

protected:
    engine::Future<std::vector<AgentSessionTrigger>> build(const std::string& sessionKey) override;

private:
    struct ServiceAndSession {
        std::shared_ptr<GoAgentRestService> rest;
        std::string sessionId;
    };
    // Reads the session id without watching it; StateError without a session.
    engine::Future<ServiceAndSession> serviceAndSession();
    engine::Future<std::vector<AgentSessionTrigger>> loadForBuild(
        engine::Future<std::shared_ptr<GoAgentRestService>> rest, std::string sessionId);
    engine::Future<void> runReloadLoop();
    engine::Future<void> finishReload(std::uint64_t run);
    void onAnnouncement(const std::optional<TriggerAnnouncement>& announcement);
    // The list shown now (also the one kept while reloading), or empty.
    std::vector<AgentSessionTrigger> currentList() const;

    std::optional<engine::Future<void>> inFlightReload_;
    bool reloadAgain_ = false;
    // Raised by every local change, state announcement and cancel conflict: a
    // load that began under an older value drops its result.
    std::uint64_t mutationGeneration_ = 0;
    // Counts reload loops, so a finished loop forgets only itself.
    std::uint64_t reloadRun_ = 0;
};

// Dropped when unwatched.
extern const engine::AsyncNotifierFamily<GoAgentTriggersController> goAgentTriggersControllerProvider;

}  // namespace vondi
