// The tender controller following the server: the assessment's event
// stream, the summary run and the chat session's runtime status, the
// programme project's task stream, and what disposal stops.

#include "app/services/providers/assessment_event_stream.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/tests/tender/tender_fixture.h"
#include "vondi_common/project_management/providers/issue_provider.h"

#include "vondi_common/providers/chat/chat_delivery_providers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillory::tender_testing {
namespace {

class TenderEventsTest : public TenderTest {
protected:
    // The id of each event stream the backend opened, in order.
    std::vector<std::string> streamIds;
    Json runReply = Json::object({{"session_id", "s1"}});
    int runStatus = 200;
    int todoStatus = 200;

    void SetUp() override {
        TenderTest::SetUp();
        backend.on("GET", "/go-api/agent/sessions/by-assessment/:id/stream", [this](const LoggedRequest& request) {
            streamIds.push_back(request.params.at("id"));
            return Reply::eventStream({{engine::Duration(0), ": hi\n\n"}}, false);
        });
        backend.on("POST", "/go-api/assessment/:id/run",
                   [this](const LoggedRequest&) { return Reply::json(runStatus, runReply); });
        backend.on("GET", "/go-api/assessments/:id/todos", [this](const LoggedRequest&) {
            if (todoStatus != 200) return Reply::json(todoStatus, Json::object({{"error", "no to-dos"}}));
            return Reply::json(200, Json::object({{"todos", Json::array()}, {"allTotal", 0}}));
        });
        assessments[kId] = assessmentJson(kId);
        trees[kId] = treeReply({lineItemJson("li1")});
        summaries[kId] = summaryJson("First");
        keep.push_back(container->listen(assessmentLineItemsProvider(kId), [](const auto&) {}));
        load();
        ASSERT_TRUE(pumpUntil([&] { return openStream(kId) != nullptr; }));
        drainRequests();
    }

    // The latest open stream of that id, or null.
    std::shared_ptr<testing_support::EventStream> openStream(const std::string& id) {
        const auto& streams = backend.streams();
        for (std::size_t i = std::min(streams.size(), streamIds.size()); i-- > 0;) {
            if (streamIds[i] == id && streams[i]->isOpen()) return streams[i];
        }
        return nullptr;
    }
    void pushEntity(const std::string& entityType, const std::string& action, const std::string& assessmentId = kId) {
        Json data = Json::object({{"assessmentId", assessmentId}, {"entityType", entityType}, {"action", action},
                                  {"entityIds", Json::array({"x1"})}});
        openStream(kId)->push("event: assessment_entity_changed\ndata: " + data.dump() + "\n\n");
    }
    int counter(const engine::CounterProvider& provider) { return container->read(provider); }
    // The server learns that the client went away on its next write.
    bool closedByClient(const std::shared_ptr<testing_support::EventStream>& stream) {
        return pumpUntil([&] {
            if (!stream->isOpen()) return true;
            stream->push(": ping\n\n");
            return false;
        });
    }
    std::shared_ptr<StillSession> session() {
        return std::static_pointer_cast<StillSession>(
            container->read(vondi::goAgentSessionControllerProvider(kId).notifier()));
    }
};

TEST_F(TenderEventsTest, EntityEventsRefreshWhatTheyName) {
    struct Case {
        std::string entityType;
        std::string path;  // the request it causes; empty for none
        int lineItemBumps;
        int measurementBumps;
    };
    const std::vector<Case> cases = {
        {"line_item", "/go-api/assessments/a1/line-items-tree", 1, 0},
        {"todo", "/go-api/assessments/a1/todos", 0, 0},
        {"measurement", "", 0, 1},
        {"summary", "/go-api/assessment/a1/summary", 0, 0},
        {"file", "", 0, 0},
        {"Line_Item", "", 0, 0},
    };
    trees[kId] = treeReply({lineItemJson("li1"), lineItemJson("li2")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entityType);
        const std::size_t requests = backend.requests().size();
        const std::size_t before = c.path.empty() ? 0 : count("GET", c.path);
        const int lineItems = counter(lineItemsVersionProvider);
        const int measurements = counter(measurementVersionProvider);
        pushEntity(c.entityType, "created");
        if (!c.path.empty()) ASSERT_TRUE(pumpUntil([&] { return count("GET", c.path) > before; }));
        drainRequests();
        if (c.path.empty()) EXPECT_EQ(backend.requests().size(), requests);
        EXPECT_EQ(counter(lineItemsVersionProvider), lineItems + c.lineItemBumps);
        EXPECT_EQ(counter(measurementVersionProvider), measurements + c.measurementBumps);
    }
    EXPECT_EQ(state().lineItems.size(), 2u);
}

TEST_F(TenderEventsTest, OtherEventTypesAreIgnored) {
    const std::size_t requests = backend.requests().size();
    const int lineItems = counter(lineItemsVersionProvider);
    openStream(kId)->push(
        "event: image_analysis\ndata: {\"imageId\":\"i1\",\"analysisType\":\"damage\",\"status\":\"FAILED\"}\n\n");
    openStream(kId)->push("event: peer_status\ndata: {\"session_id\":\"s2\",\"status\":\"running\"}\n\n");
    drainRequests();
    EXPECT_EQ(backend.requests().size(), requests);
    EXPECT_EQ(counter(lineItemsVersionProvider), lineItems);
}

TEST_F(TenderEventsTest, AFailedTodoRefreshIsOnlyAWarning) {
    todoStatus = 404;
    pushEntity("todo", "updated");
    ASSERT_TRUE(pumpUntil([&] { return loggedStartingWith("Failed to refresh assessment Todos after SSE: "); }));
}

TEST_F(TenderEventsTest, ASummaryRunEndsWithItsEventOrWithTheTurn) {
    settle(controller()->regenerateSummary(vondi::ChatDeliveryImmediate{}));
    EXPECT_TRUE(state().isSummaryGenerating);
    auto sent = backend.requestsTo("POST", "/go-api/assessment/a1/run");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Json::parse(sent.front().body)["kind"], "summary");

    summaries[kId] = summaryJson("Regenerated");
    pushEntity("summary", "updated");
    ASSERT_TRUE(pumpUntil([&] { return state().allFilesSummary == "Regenerated"; }));
    EXPECT_FALSE(state().isSummaryGenerating);
    EXPECT_TRUE(record("Tender SSE: summary event action=updated"));

    // Without a published summary the turn's end clears the flag; other moves leave it.
    settle(controller()->regenerateSummary(vondi::ChatDeliveryImmediate{}));
    using S = vondi::SessionRuntimeStatus;
    struct Move {
        S to;
        bool generating;
    };
    for (const Move& move : {Move{S::queued, true}, Move{S::idle, true}, Move{S::running, true}, Move{S::idle, false}}) {
        session()->setRuntimeStatus(move.to);
        drain();
        EXPECT_EQ(state().isSummaryGenerating, move.generating) << move.to.name();
    }
    EXPECT_TRUE(record("Tender summary: chat turn ended as idle without publishing"));
}

TEST_F(TenderEventsTest, ADelayedSummaryRunIsOnlyScheduled) {
    runReply = Json::object({{"session_id", "s1"}, {"trigger_id", "t1"}});
    container->read(vondi::chatDeliverySelectionControllerProvider(kId).notifier())
        ->select(vondi::ChatDeliveryDelay{vondi::AgentTriggerDelay{.value = 5, .unit = vondi::AgentTriggerDelayUnit::minutes}});
    auto dispatch = settle(controller()->regenerateSummary(
        vondi::ChatDeliveryDelay{vondi::AgentTriggerDelay{.value = 5, .unit = vondi::AgentTriggerDelayUnit::minutes}}));
    ASSERT_TRUE(dispatch);
    EXPECT_EQ(dispatch->triggerId, "t1");
    EXPECT_FALSE(state().isSummaryGenerating);
    EXPECT_FALSE(container->read(vondi::chatDeliverySelectionControllerProvider(kId)));
}

TEST_F(TenderEventsTest, ARunThatFailsToStartResetsTheFlagAndGivesNone) {
    runStatus = 400;
    runReply = Json::object({{"error", "no agent"}});
    auto dispatch = settle(controller()->regenerateSummary(vondi::ChatDeliveryImmediate{}));
    EXPECT_FALSE(dispatch);
    EXPECT_FALSE(state().isSummaryGenerating);
    EXPECT_TRUE(loggedStartingWith("Failed to start the summary run: "));
}

TEST_F(TenderEventsTest, TheProgrammeStreamFollowsTheBoundProject) {
    // The project's task list, as a programme view holds it.
    backend.onSequence("GET", "/go-api/pm/projects/p1/issues",
                       {Reply::json(200, Json::array({Json::object({{"id", "t1"}})})),
                        Reply::json(200, Json::array({Json::object({{"id", "t1"}}), Json::object({{"id", "t2"}})}))});
    ASSERT_EQ(settle(container->read(vondi::issueProvider("p1").future())).size(), 1u);

    summaries[kId] = summaryJson("Programme", "p1");
    settle(controller()->refreshSummary());
    ASSERT_TRUE(pumpUntil([&] { return openStream("p1") != nullptr; }));
    auto projectStream = openStream("p1");

    // A task change in the project refetches the task list and refreshes
    // the summary after 300 ms.
    const std::size_t before = count("GET", "/go-api/assessment/a1/summary");
    Json change = Json::object({{"assessmentId", "p1"}, {"entityType", "line_item"}, {"action", "updated"}});
    projectStream->push("event: assessment_entity_changed\ndata: " + change.dump() + "\n\n");
    ASSERT_TRUE(pumpUntil([&] {
        clock->advance(std::chrono::milliseconds(100));
        return count("GET", "/go-api/assessment/a1/summary") == before + 1;
    }));
    EXPECT_EQ(settle(container->read(vondi::issueProvider("p1").future())).size(), 2u);
    EXPECT_EQ(count("GET", "/go-api/pm/projects/p1/issues"), 2u);

    // A summary without a project ends the binding and its stream.
    summaries[kId] = summaryJson("Plain");
    settle(controller()->refreshSummary());
    EXPECT_FALSE(state().boundProgrammeProjectId);
    EXPECT_TRUE(closedByClient(projectStream));
}

TEST_F(TenderEventsTest, DisposalStopsTimersAndStreams) {
    assessments[kId] = assessmentJson(kId, "IN_PROGRESS");
    summaries[kId] = summaryJson("Programme", "p1");
    load();
    ASSERT_TRUE(pumpUntil([&] { return state().boundProgrammeProjectId == "p1"; }));
    auto tender = controller();
    tender->scheduleProgrammeRefresh("p1");
    auto stream = openStream(kId);
    ASSERT_TRUE(stream);

    const std::size_t fetches = count("GET", "/go-api/assessments/a1");
    const std::size_t summariesBefore = count("GET", "/go-api/assessment/a1/summary");
    keep.clear();
    drain();
    EXPECT_FALSE(tender->mounted());
    advance(std::chrono::seconds(20));
    EXPECT_EQ(count("GET", "/go-api/assessments/a1"), fetches);
    EXPECT_EQ(count("GET", "/go-api/assessment/a1/summary"), summariesBefore);
    EXPECT_FALSE(container->exists(assessmentEventStreamProvider(kId)));
    EXPECT_TRUE(closedByClient(stream));
    // Calls on a gone controller change nothing and never fail.
    tender->scheduleProgrammeRefresh("p1");
    testing_support::runUntilComplete(tender->refresh());
    EXPECT_FALSE(testing_support::runUntilComplete(tender->regenerateSummary(vondi::ChatDeliveryImmediate{})));
}

}  // namespace
}  // namespace quillory::tender_testing
