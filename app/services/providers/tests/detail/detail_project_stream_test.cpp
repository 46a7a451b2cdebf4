#include "app/services/providers/tests/detail/detail_fixture.h"

#include "app/services/providers/project_task_change_stream.h"

namespace detail_testing {
namespace {

using quillory::ProjectTaskChangeStream;

class ProjectStreamTest : public DetailTest {
protected:
    std::vector<std::string> changed;
    ProjectTaskChangeStream::ClientGetter getter() {
        auto client = newClient();
        return [client] { return engine::makeReadyFuture(client); };
    }
    ProjectTaskChangeStream::ChangeCallback callback() {
        return [this](const std::string& projectId) { changed.push_back(projectId); };
    }
};

TEST_F(ProjectStreamTest, CallsBackForLineItemsOfTheBoundProjectOnly) {
    ProjectTaskChangeStream watcher;
    watcher.bind("p1", getter(), callback());
    auto connection = openStream();
    ASSERT_TRUE(connection);
    watcher.bind("p1", getter(), callback());  // the current id: nothing new
    connection->push(sseEvent("assessment_entity_changed", R"({"assessmentId":"p1","entityType":"line_item"})") +
                     sseEvent("assessment_entity_changed", R"({"assessmentId":"p2","entityType":"line_item"})") +
                     sseEvent("assessment_entity_changed", R"({"assessmentId":"p1","entityType":"todo"})") +
                     sseEvent("assessment_entity_changed", R"({"entityType":"line_item"})"));
    ASSERT_TRUE(pumpUntil([&] { return changed.size() == 2; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(changed, (std::vector<std::string>{"p1", "p1"}));
    EXPECT_EQ(streamRequests("p1"), 1u);

    // Another project drops the first connection.
    watcher.bind("p2", getter(), callback());
    EXPECT_TRUE(closedByClient(connection));
    ASSERT_TRUE(openStream(1));
    watcher.dispose();
    EXPECT_TRUE(closedByClient(backend.streams()[1]));
    watcher.bind("p3", getter(), callback());
    testing_support::pumpUntilIdle();
    EXPECT_EQ(streamRequests("p3"), 0u);
}

TEST_F(ProjectStreamTest, AFailedConnectionIsOnlyLogged) {
    ProjectTaskChangeStream watcher;
    watcher.bind("p1", [] {
        return engine::makeErrorFuture<std::shared_ptr<vondi::HttpClientWrapper>>(std::runtime_error("no client"));
    }, callback());
    testing_support::runUntilComplete(watcher.connected());
    EXPECT_TRUE(loggedAt("warn", "Project task stream failed for p1: no client"));
}

}  // namespace
}  // namespace detail_testing
