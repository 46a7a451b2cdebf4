/*
 * Opens one server event connection for an assessment and passes its events and status changes on
 * to listeners, while keeping a table of agent session statuses. open() builds the stream and
 * starts connect(), which waits for the HTTP client, subscribes to the SSE client and then
 * connects. Events go through handleEvent() and status changes through handleStatus(), and both
 * bring the peer table up to date before they publish. After dispose() both handlers return at
 * once.
 */
#include "app/services/providers/assessment_event_stream.h"

#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/services/chat/go_agent_sse_service.h"
#include "vondi_common/utils/error_text.h"

#include <algorithm>
#include <exception>

namespace quillory {

std::shared_ptr<AssessmentEventStream> AssessmentEventStream::open(
    std::string assessmentId, engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client) {
    auto stream = std::make_shared<AssessmentEventStream>(std::move(assessmentId));
    stream->opened_ = stream->connect(std::move(client));
    return stream;
}

AssessmentEventStream::AssessmentEventStream(std::string assessmentId)
    : assessmentId_(std::move(assessmentId)), opened_(engine::makeReadyFuture()) {}

AssessmentEventStream::~AssessmentEventStream() { dispose(); }

engine::Future<void> AssessmentEventStream::connect(engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client) {
    // Only a weak pointer is held across the wait for the client, so a stream dropped meanwhile
    // can be destroyed. After the wait, members are reached through the locked pointer, never
    // through this.
    std::weak_ptr<AssessmentEventStream> weak = weak_from_this();
    std::shared_ptr<vondi::HttpClientWrapper> http;
    std::exception_ptr failure;
    try {
        http = co_await client;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        vondi::logWarning("Assessment event stream has no HTTP client: " + vondi::errorText(failure));
        co_return;
    }
    auto self = weak.lock();
    if (!self || self->disposed_) co_return;

    self->client_ = std::make_shared<vondi::GoAgentSseService>(http);
    // Both subscriptions are in place before the connect below, so its first status and events
    // find a listener.
    self->statusSubscription_ = self->client_->status().listen([weak](const SseConnectionStatus& status) {
        if (auto stream = weak.lock()) stream->handleStatus(status);
    });
    self->eventSubscription_ = self->client_->events().listen([weak](const GoAgentEvent& event) {
        if (auto stream = weak.lock()) stream->handleEvent(event);
    });
    const std::string url = vondi::GoAgentRestService(http).getAssessmentStreamUrl(self->assessmentId_);
    // Held so that a dispose meanwhile cannot free the client under its own attempt.
    auto sse = self->client_;
    // Without this reset the coroutine would keep the stream alive for the whole attempt, and its
    // destructor could not end the connection.
    self.reset();
    try {
        co_await sse->connect(url);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) vondi::logWarning("Assessment event stream connect failed: " + vondi::errorText(failure));
}

void AssessmentEventStream::handleEvent(const GoAgentEvent& incoming) {
    if (disposed_) return;
    const GoAgentEvent* event = &incoming;
    std::optional<GoAgentEvent> filled;
    if (incoming.entityChange && incoming.entityChange->assessmentId.empty()) {
        filled = incoming;
        filled->entityChange->assessmentId = assessmentId_;
        event = &*filled;
    }
    // A snapshot starts an empty table; other events with statuses only update or append. Before
    // the first snapshot they leave the table unset, yet the event is still published. After a
    // snapshot with sessions a and b, an update for b and c gives a, b, c, with b changed in
    // place.
    if (event->peerStatuses) {
        if (event->type == vondi::GoAgentEventType::peerStatusSnapshot) {
            peers_.emplace();
        }
        if (peers_) {
            for (const auto& status : *event->peerStatuses) {
                auto it = std::find_if(peers_->begin(), peers_->end(),
                                       [&](const auto& entry) { return entry.first == status.sessionId; });
                if (it == peers_->end()) {
                    peers_->emplace_back(status.sessionId, status.status);
                } else {
                    it->second = status.status;
                }
            }
        }
    }
    events_.add(*event);
}

void AssessmentEventStream::handleStatus(SseConnectionStatus status) {
    if (disposed_) return;
    // Changes sent while disconnected are not seen here, so the old entries cannot be relied on
    // and go until the next snapshot.
    if (status != SseConnectionStatus::connected) peers_.reset();
    status_.add(status);
}

std::optional<std::vector<AssessmentStatusEvent>> AssessmentEventStream::peerStatuses() const {
    if (!peers_) return std::nullopt;
    std::vector<AssessmentStatusEvent> out;
    out.reserve(peers_->size());
    for (const auto& [sessionId, status] : *peers_) out.push_back(AssessmentStatusEvent{sessionId, status});
    return out;
}

void AssessmentEventStream::dispose() {
    if (disposed_) return;
    // Set before the teardown, so that callbacks during it are dropped and the destructor's
    // repeated call does nothing.
    disposed_ = true;
    eventSubscription_.cancel();
    statusSubscription_.cancel();
    if (client_) {
        auto client = std::move(client_);
        client->dispose();
    }
    events_.close();
    status_.close();
}

const engine::ProviderFamily<std::shared_ptr<AssessmentEventStream>, std::string> assessmentEventStreamProvider =
    engine::providerFamily<std::string>(
        "assessmentEventStreamProvider",
        [](engine::Ref& ref, const std::string& assessmentId) {
            auto stream = AssessmentEventStream::open(assessmentId, ref.read(vondi::httpClientProvider.future()));
            // The explicit dispose closes the connection even while someone else still holds the
            // pointer.
            ref.onDispose([stream] { stream->dispose(); });
            return stream;
        })
        .autoDispose().userScoped();

}  // namespace quillory
