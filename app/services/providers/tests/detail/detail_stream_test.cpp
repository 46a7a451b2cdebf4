#include "app/services/providers/tests/detail/detail_fixture.h"

#include "engine/async/future.h"
#include "vondi_common/services/chat/go_agent_sse_service.h"

namespace detail_testing {
namespace {

using quillory::AssessmentEventStream;
using quillory::assessmentEventStreamProvider;
using vondi::GoAgentEvent;
using vondi::GoAgentEventType;
using vondi::SseConnectionStatus;

using Peers = std::vector<std::pair<std::string, std::string>>;

Peers peersOf(const std::optional<std::vector<vondi::AssessmentStatusEvent>>& statuses) {
    Peers out;
    if (statuses) {
        for (const auto& status : *statuses) out.emplace_back(status.sessionId, status.status);
    }
    return out;
}

class StreamTest : public DetailTest {
protected:
    // A listener on the stream of assessmentId, as a controller holds it.
    engine::Subscription hold(const std::string& assessmentId) {
        return c().listen(assessmentEventStreamProvider(assessmentId), [](const auto&) {});
    }
    std::shared_ptr<AssessmentEventStream> stream(const std::string& assessmentId) {
        return c().read(assessmentEventStreamProvider(assessmentId));
    }
};

TEST_F(StreamTest, OneConnectionPerAssessmentWhileAnyListenerHoldsIt) {
    auto first = hold("a1");
    auto second = hold("a1");
    auto connection = openStream();
    ASSERT_TRUE(connection);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(streamRequests("a1"), 1u);

    first.cancel();
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(connection->isOpen());
    EXPECT_TRUE(c().exists(assessmentEventStreamProvider("a1")));

    second.cancel();
    EXPECT_TRUE(closedByClient(connection));
    EXPECT_FALSE(c().exists(assessmentEventStreamProvider("a1")));
    EXPECT_EQ(streamRequests("a1"), 1u);

    // A later listener makes a new member and a new connection.
    auto third = hold("a1");
    ASSERT_TRUE(openStream(1));
    EXPECT_EQ(streamRequests("a1"), 2u);
}

TEST_F(StreamTest, PeerTableFollowsSnapshotsAndPeerStatuses) {
    auto held = hold("a1");
    auto connection = openStream();
    ASSERT_TRUE(connection);
    auto events = stream("a1");
    std::vector<GoAgentEventType> seen;
    // What a listener reads from inside its handler.
    std::vector<Peers> readInHandler;
    auto subscription = events->events().listen([&](const GoAgentEvent& event) {
        seen.push_back(event.type);
        readInHandler.push_back(peersOf(events->peerStatuses()));
    });

    // Before any snapshot: passed on, but no table.
    connection->push(sseEvent("peer_status", R"({"session_id":"X","status":"running"})"));
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], GoAgentEventType::peerStatus);
    EXPECT_FALSE(events->peerStatuses());

    connection->push(sseEvent("snapshot",
                              R"({"sessions":[{"session_id":"A","status":"running"},{"session_id":"B","status":"idle"}]})") +
                     sseEvent("peer_status", R"({"session_id":"B","status":"running"})") +
                     sseEvent("peer_status", R"({"session_id":"C","status":"idle"})"));
    ASSERT_TRUE(pumpUntil([&] { return seen.size() == 4; }));
    EXPECT_EQ(peersOf(events->peerStatuses()), (Peers{{"A", "running"}, {"B", "running"}, {"C", "idle"}}));
    // Each handler saw its own event applied.
    EXPECT_EQ(readInHandler[1], (Peers{{"A", "running"}, {"B", "idle"}}));
    EXPECT_EQ(readInHandler[2], (Peers{{"A", "running"}, {"B", "running"}}));
    EXPECT_EQ(readInHandler[3], (Peers{{"A", "running"}, {"B", "running"}, {"C", "idle"}}));
}

TEST_F(StreamTest, LossOfConnectionClearsTheTableUntilTheNextSnapshot) {
    auto held = hold("a1");
    auto connection = openStream();
    ASSERT_TRUE(connection);
    auto events = stream("a1");
    std::vector<SseConnectionStatus> statuses;
    int received = 0;
    auto onStatus = events->status().listen([&](const SseConnectionStatus& status) { statuses.push_back(status); });
    auto onEvent = events->events().listen([&](const GoAgentEvent&) { ++received; });
    connection->push(sseEvent("snapshot", R"({"sessions":[{"session_id":"A","status":"running"}]})"));
    ASSERT_TRUE(pumpUntil([&] { return received == 1; }));
    ASSERT_TRUE(events->peerStatuses());

    // The stream client's heartbeat watchdog gives up on a silent stream.
    advance(vondi::GoAgentSseService::heartbeatTimeout);
    ASSERT_TRUE(pumpUntil([&] { return !statuses.empty() && statuses.back() == SseConnectionStatus::reconnecting; }));
    EXPECT_FALSE(events->peerStatuses());

    // Connected again: still none, until a snapshot comes.
    advance(engine::seconds(3));
    auto again = openStream(1);
    ASSERT_TRUE(again);
    ASSERT_TRUE(pumpUntil([&] { return statuses.back() == SseConnectionStatus::connected; }));
    EXPECT_FALSE(events->peerStatuses());
    again->push(sseEvent("peer_status", R"({"session_id":"A","status":"idle"})") +
                sseEvent("snapshot", R"({"sessions":[{"session_id":"B","status":"idle"}]})"));
    ASSERT_TRUE(pumpUntil([&] { return received == 3; }));
    EXPECT_EQ(peersOf(events->peerStatuses()), (Peers{{"B", "idle"}}));
}

TEST_F(StreamTest, EntityEventsWithoutAnAssessmentBelongToTheStreamsOwn) {
    auto held = hold("a1");
    auto connection = openStream();
    ASSERT_TRUE(connection);
    std::vector<std::string> ids;
    auto subscription = stream("a1")->events().listen([&](const GoAgentEvent& event) {
        if (event.entityChange) ids.push_back(event.entityChange->assessmentId);
    });
    connection->push(sseEvent("assessment_entity_changed", R"({"entityType":"line_item","action":"updated"})") +
                     sseEvent("assessment_entity_changed", R"({"assessmentId":"other","entityType":"todo"})"));
    ASSERT_TRUE(pumpUntil([&] { return ids.size() == 2; }));
    EXPECT_EQ(ids, (std::vector<std::string>{"a1", "other"}));
}

TEST_F(StreamTest, DisposalWhileTheClientIsAwaitedOpensNothing) {
    engine::Completer<std::shared_ptr<vondi::HttpClientWrapper>> client;
    clientOverride = vondi::httpClientProvider.overrideWith([client](engine::Ref&) { return client.future(); });
    auto held = hold("a1");
    auto member = stream("a1");
    bool ended = false;
    auto subscription = member->events().listen([](const GoAgentEvent&) {}, nullptr, [&] { ended = true; });
    held.cancel();
    ASSERT_TRUE(pumpUntil([&] { return member->disposed(); }));
    EXPECT_TRUE(ended);

    client.complete(newClient());
    testing_support::runUntilComplete(member->opened());
    testing_support::pumpUntilIdle();
    EXPECT_EQ(streamRequests("a1"), 0u);
}

TEST_F(StreamTest, AMissingClientIsLoggedAndTheStreamStaysSilent) {
    engine::Completer<std::shared_ptr<vondi::HttpClientWrapper>> client;
    clientOverride = vondi::httpClientProvider.overrideWith([client](engine::Ref&) { return client.future(); });
    auto held = hold("a1");
    client.completeError(std::make_exception_ptr(std::runtime_error("signed out")));
    testing_support::runUntilComplete(stream("a1")->opened());
    EXPECT_TRUE(loggedAt("warn", "Assessment event stream has no HTTP client: signed out"));
    EXPECT_EQ(streamRequests("a1"), 0u);
}

}  // namespace
}  // namespace detail_testing
