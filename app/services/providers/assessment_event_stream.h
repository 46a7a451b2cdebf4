#pragma once

// The per-assessment event stream: one connection of the agent's stream
// client per assessment id, shared by every listener inside the client (the
// detail and tender controllers, the chat's peer view), with the statuses of
// the agent sessions working on the assessment.

#include "engine/async/future.h"
#include "engine/async/stream.h"
#include "engine/async/subscription.h"
#include "engine/state/state.h"
#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/services/chat/go_agent_event.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vondi {
class GoAgentSseService;
class HttpClientWrapper;
}  // namespace vondi

namespace quillory {

using vondi::AssessmentStatusEvent;
using vondi::GoAgentEvent;
using vondi::SseConnectionStatus;

// Made by open(): the connection procedure holds the stream while it runs.
class AssessmentEventStream : public std::enable_shared_from_this<AssessmentEventStream> {
public:
    // Starts the connection procedure at once; `opened` is its future.
    static std::shared_ptr<AssessmentEventStream> open(
        std::string assessmentId, engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client);

    // Idle until open() starts it; use open().
    explicit AssessmentEventStream(std::string assessmentId);
    ~AssessmentEventStream();
    AssessmentEventStream(const AssessmentEventStream&) = delete;
    AssessmentEventStream& operator=(const AssessmentEventStream&) = delete;

    const std::string& assessmentId() const { return assessmentId_; }

    // Every event of the connection, after the peer table took it in; no
    // replay for late listeners. Entity-change events that name no
    // assessment are passed on as events of this stream's assessment.
    engine::Stream<GoAgentEvent> events() const { return events_.stream(); }
    engine::Stream<SseConnectionStatus> status() const { return status_.stream(); }
    // Completes when the first connection attempt has ended, whatever its outcome.
    const engine::Future<void>& opened() const { return opened_; }
    // None until a snapshot arrived, and again after any loss of connection;
    // else one entry per session in first-seen order.
    std::optional<std::vector<AssessmentStatusEvent>> peerStatuses() const;

    void dispose();
    bool disposed() const { return disposed_; }

private:
    engine::Future<void> connect(engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client);
    void handleEvent(const GoAgentEvent& event);
    void handleStatus(SseConnectionStatus status);

    std::string assessmentId_;
    engine::StreamController<GoAgentEvent> events_{true};
    engine::StreamController<SseConnectionStatus> status_{true};
    std::shared_ptr<vondi::GoAgentSseService> client_;
    engine::Subscription eventSubscription_;
    engine::Subscription statusSubscription_;
    engine::Future<void> opened_;
    // Session id to status, in first-seen order; none without a snapshot.
    std::optional<std::vector<std::pair<std::string, std::string>>> peers_;
    bool disposed_ = false;
};

// Keyed by assessment id; made by its first listener and disposed (closing
// the connection) when the last one goes.
extern const engine::ProviderFamily<std::shared_ptr<AssessmentEventStream>, std::string>
    assessmentEventStreamProvider;

}  // namespace quillory
