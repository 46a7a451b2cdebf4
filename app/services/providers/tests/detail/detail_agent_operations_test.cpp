/*
 * Runs an assessment in chat through the agent operations notifier, first signed out, then signed
 * in, with the backend's replies scripted. Outcomes are checked in the returned future and in the
 * provider's state, where the sign-in failure is gone once a run succeeds.
 */
#include "app/services/providers/agent_operations_provider.h"
#include "app/services/providers/tests/files/files_fixture.h"

namespace detail_testing {
namespace {

using quillory::agentOperationsProvider;
using quillory::files_testing::SignedInTest;
using testing_support::Reply;
using vondi::Json;

class AgentOperationsTest : public SignedInTest {};

TEST_F(AgentOperationsTest, RunsNeedAUserAndKeepTheLastFailure) {
    auto operations = container->read(agentOperationsProvider.notifier());
    auto refused = operations->runAssessmentInChat("a1", std::nullopt);
    EXPECT_EQ(failureOf(refused), "User not authenticated");
    EXPECT_EQ(container->read(agentOperationsProvider).error, "User not authenticated");
    EXPECT_TRUE(requests("POST", "/go-api/assessment/a1/run").empty());

    signInAnn();
    // Replies are handed out in order: the first run gets session s1, the second the 400.
    backend.onSequence("POST", "/go-api/assessment/a1/run",
                       {Reply::json(200, Json::object({{"session_id", "s1"}})),
                        Reply::json(400, Json::object({{"error", "no files"}}))});
    auto run = operations->runAssessmentInChat("a1", vondi::ChatDeliveryImmediate{}, {.category = "summary"});
    // Read before anything settles the run, so the call itself must have set the busy flag.
    EXPECT_TRUE(container->read(agentOperationsProvider).isBusy());
    EXPECT_EQ(settle(run).sessionId, "s1");
    EXPECT_FALSE(container->read(agentOperationsProvider).isBusy());
    EXPECT_FALSE(container->read(agentOperationsProvider).error);
    EXPECT_EQ(Json::parse(requests("POST", "/go-api/assessment/a1/run").at(0).body)["category"], "summary");

    auto failing = operations->runAssessmentInChat("a1", std::nullopt);
    const std::string text = failureOf(failing);
    // Looks only for the server's words, as the failure text may hold more around them.
    EXPECT_NE(text.find("no files"), std::string::npos) << text;
    EXPECT_EQ(container->read(agentOperationsProvider).error, text);
    EXPECT_FALSE(container->read(agentOperationsProvider).isBusy());
}

}  // namespace
}  // namespace detail_testing
