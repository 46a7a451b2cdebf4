/*
 * Forwards calls and field reads to a controller passed in by reference, through a specialisation
 * of the probe template that the controller befriends. It stores nothing itself, so a result
 * reflects the controller at the moment of the call. Getters returning a const reference point
 * into the controller and must not outlive it. Only the cancel-suppression setter writes a field
 * directly; the other actions run the controller's own methods.
 */
#pragma once

// Test access to the session controller's private members. A test reaches
// what it needs through GoAgentSessionControllerTesting, or specialises
// GoAgentSessionControllerProbe with a tag of its own (every specialisation is
// a friend of the controller).

#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/services/chat/go_agent_event.h"

namespace vondi {

// Needs no definition: it serves only as a template argument, which may be an incomplete type.
struct GoAgentSessionControllerTestingTag;
using GoAgentSessionControllerTesting = GoAgentSessionControllerProbe<GoAgentSessionControllerTestingTag>;

template <>
struct GoAgentSessionControllerProbe<GoAgentSessionControllerTestingTag> {
    using C = GoAgentSessionController;

    static void handleEvent(C& c, const GoAgentEvent& event) { c.handleEvent(event); }
    static void handleConnectionStatus(C& c, SseConnectionStatus status) { c.handleConnectionStatus(status); }
    static std::uint64_t generation(const C& c) { return c.generation_; }
    // Refers to the controller's own pointer, so copy it to keep a service alive or to compare it
    // after a replacement.
    static const std::shared_ptr<GoAgentRestService>& restService(const C& c) { return c.restService_; }
    static const std::shared_ptr<GoAgentSseService>& sseService(const C& c) { return c.sseService_; }
    static bool workerPollRunning(const C& c) { return c.workerStatusTimer_.isActive(); }
    static int workerPollCount(const C& c) { return c.workerStatusPollCount_; }
    static bool fingerprintPollRunning(const C& c) { return c.fingerprintTimer_.isActive(); }
    static void startFingerprintPoll(C& c) { c.startFingerprintPoll(); }
    static void pollFingerprintOnceAfterIdle(C& c) { c.pollFingerprintOnceAfterIdle(); }
    static const std::optional<Json>& lastFingerprint(const C& c) { return c.lastFingerprint_; }
    static SessionRuntimeStatus gateRuntimeStatus(C& c, SessionRuntimeStatus status) {
        return c.gateRuntimeStatus(status);
    }
    // `until` is a point on the monotonic engine::Clock, not a length: to suppress for two
    // seconds, pass now plus two seconds. An empty optional removes the deadline.
    static void setCancelSuppressedUntil(C& c, std::optional<engine::Duration> until) {
        c.cancelSuppressedUntil_ = until;
    }
    static const std::optional<engine::Duration>& cancelSuppressedUntil(const C& c) {
        return c.cancelSuppressedUntil_;
    }
    static bool durableChatActive(const C& c) { return c.durableChatActive_; }
    static bool transcriptBootstrapped(const C& c) { return c.transcriptBootstrapped_; }
    static bool legacyFallbackPending(const C& c) { return c.legacyBootstrapTimer_.isActive(); }
    static bool reconnectBackoffPending(const C& c) { return c.automaticReconnectTimer_.isActive(); }
    static const std::optional<std::string>& chatEventCursor(const C& c) { return c.chatEventCursor_; }
    static const ChatSyncRevisions& chatRevisions(const C& c) { return c.chatRevisions_; }
    // Leaves the server version at its default, none; `force` must be given here, though the
    // controller defaults it to false.
    static engine::Future<void> fetchAndApplyState(C& c, bool force) { return c.fetchAndApplyState(force); }
    static engine::Future<bool> bootstrapDurableChat(C& c) { return c.bootstrapDurableChat(); }
    static engine::Future<void> requestDurableChatSync(C& c, std::string cursor) {
        return c.requestDurableChatSync(std::move(cursor));
    }
    static void cleanup(C& c) { c.cleanup(); }
};

}  // namespace vondi
