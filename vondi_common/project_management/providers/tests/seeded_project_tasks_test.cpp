// The loopback service's seeded project through the task list notifier, as
// run-fakes serves it.
#include "vondi_common/project_management/providers/issue_provider.h"

#include "engine/async/clock.h"
#include "testing/fake_backend.h"
#include "testing/fake_estate.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/project_management/utils/task_writes.h"
#include "vondi_common/providers/http_client_provider.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vondi;

namespace {

// Tests here share one arrangement: a client wired to the fake backend inside its own provider
// container. The fixture adds no task routes itself, so a test has to register them before it
// calls load().
class SeededProjectTasks : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the clock outlives the backend and the container that
    // run under it.
    engine::ScopedVirtualClock clock;
    testing_support::FakeBackend backend;
    std::shared_ptr<engine::ProviderContainer> container;

    void SetUp() override {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        // One callback fills both token parameters. Its future is already complete, so no request
        // has to wait for a token.
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("t")); };
        auto http = std::make_shared<HttpClientWrapper>(token, token);
        engine::ProviderContainerOptions options;
        // The lambda copies the shared pointer, which keeps the client alive after SetUp returns.
        options.overrides.push_back(
            httpClientProvider.overrideWith([http](engine::Ref&) { return engine::makeReadyFuture(http); }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        container->setUserScope("u1");
    }
    void TearDown() override {
        // The loop is drained after disposal and before the config reset, so work still queued
        // runs while the backend address is in place.
        container->dispose();
        testing_support::pumpUntilIdle();
        Config::resetForTesting();
    }

    std::vector<LineItemPtr> load() {
        // Without this, a second load in the same test could be answered from the state the first
        // one left.
        container->invalidate(issueProvider(testing_support::projectAssessmentId));
        return testing_support::settleOnVirtualClock(
            *clock, container->read(issueProvider(testing_support::projectAssessmentId).future()));
    }
};

}  // namespace

TEST_F(SeededProjectTasks, ServesTheTreeWithItsOrderQuirksAndKeepsTheWrites) {
    const auto estate = testing_support::FakeEstate::seeded();
    testing_support::addProjectTaskRoutes(backend, estate, false);
    auto tasks = load();
    ASSERT_GE(tasks.size(), 38u);
    EXPECT_EQ(std::count_if(tasks.begin(), tasks.end(), [](const auto& t) { return !t->orderKey; }), 1);
    // The services epic's first two stories sit one key apart: a drop between them renumbers.
    const auto services = siblingsOf(tasks, "pt-epic-services");
    // Stops the test early, because indexes 0 to 2 are dereferenced below.
    ASSERT_GE(services.size(), 3u);
    EXPECT_EQ(*services[1]->orderKey - *services[0]->orderKey, 1);
    // The third story is dropped right below the first. If those first two held keys 10 and 11, no
    // whole number would fit between them, so writing the moved story's key alone is not enough.
    EXPECT_GT(planReorder(tasks, *services[2], *services[0], IssueDropPosition::below).keyWrites.size(), 1u);
    const auto nested = std::find_if(tasks.begin(), tasks.end(), [](const auto& t) { return t->id == "pt-subtask-db-test"; });
    ASSERT_NE(nested, tasks.end());
    EXPECT_EQ((*nested)->dependencyLineItems.size(), 1u);
    EXPECT_FALSE((*nested)->assignedUser.empty());

    auto notifier = container->read(issueProvider(testing_support::projectAssessmentId).notifier());
    // The two JSON arguments act in opposite ways: the first sets the name, the second takes the
    // listed assignee off. The task has an assignee before this call and none after the reload.
    testing_support::settleOnVirtualClock(
        *clock, notifier->updateIssue(*nested, Json::object({{"name", "Insulation test"}}),
                                      Json::parse(R"({"assignedUser":[{"id":"u-mere"}]})")));
    // The last check relies on the first loaded task being pt-epic-strip.
    testing_support::settleOnVirtualClock(*clock, notifier->deleteIssue(tasks.front()));
    // Reloading makes the checks below look at what the backend kept. It also replaces the vector,
    // so the iterator `nested` is no longer valid and the task is searched for again.
    tasks = load();
    const auto renamed =
        std::find_if(tasks.begin(), tasks.end(), [](const auto& t) { return t->id == "pt-subtask-db-test"; });
    ASSERT_NE(renamed, tasks.end());
    EXPECT_EQ((*renamed)->name, "Insulation test");
    EXPECT_TRUE((*renamed)->assignedUser.empty());
    EXPECT_TRUE(std::none_of(tasks.begin(), tasks.end(), [](const auto& t) { return t->id == "pt-epic-strip"; }));
}

TEST_F(SeededProjectTasks, ManyGivesFiveThousandTasks) {
    // The final argument switches the routes from the small seeded tree to the large list.
    testing_support::addProjectTaskRoutes(backend, testing_support::FakeEstate::seeded(), true);
    EXPECT_EQ(load().size(), 5000u);
}
