// A durable catch-up of 10,000 changes that move only the event and trigger
// revisions, fetched in 50 pages of 200 from the fake agent service on
// loopback and applied by the session controller (goal under 300 ms).
#include "bench/bench_goal.h"
#include "testing/fake_agent_service.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/chat/go_agent_session_controller_testing.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace vondi {

// Times a session controller catching up on a long change log over real HTTP requests to a fake
// local service. The tag exists only to select a probe specialisation, through which the benchmark
// sets and reads the controller's internal sync state. Each pass rewinds that state to the start,
// requests the final cursor, waits for completion and checks the event revision reached.
struct ChatSyncBenchTag;
template <>
struct GoAgentSessionControllerProbe<ChatSyncBenchTag> {
    using C = GoAgentSessionController;
    static void seed(C& c, std::shared_ptr<GoAgentRestService> rest) { c.restService_ = std::move(rest); }
    // Cursor, revisions and target move back together, so no target from the previous pass is left
    // over.
    static void rewind(C& c, std::string cursor, ChatSyncRevisions revisions) {
        c.chatEventCursor_ = std::move(cursor);
        c.chatRevisions_ = revisions;
        c.chatTargetEventRevision_ = revisions.event;
    }
    static engine::Future<void> request(C& c, std::string cursor) { return c.requestDurableChatSync(std::move(cursor)); }
    static std::int64_t applied(const C& c) { return c.chatRevisions_.event; }
};

}  // namespace vondi

namespace {

using Probe = vondi::GoAgentSessionControllerProbe<vondi::ChatSyncBenchTag>;
constexpr int kChanges = 10000;

void BM_CatchUp10kChangesIn50Pages(benchmark::State& state) {
    quillory::bench::goalMs(state, 300);
    testing_support::FakeBackend backend;
    testing_support::FakeAgentService agent(backend);
    agent.addSession("s1");
    // Every tenth change, 1,000 in all, also moves the trigger revision.
    for (int i = 0; i < kChanges; ++i) agent.touch("s1", /*triggers=*/i % 10 == 0, /*announce=*/false);

    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
    auto http = std::make_shared<vondi::HttpClientWrapper>(token, token, /*enableLogging=*/false);
    engine::ProviderContainerOptions options;
    // Other code that reads the client through its provider gets the same one as the REST service
    // seeded below.
    options.overrides.push_back(vondi::httpClientProvider.overrideWithValue(http));
    auto container = std::make_shared<engine::ProviderContainer>(std::move(options));
    // The cast is unchecked and relies on this provider's notifier being a
    // GoAgentSessionController.
    auto controller = std::static_pointer_cast<vondi::GoAgentSessionController>(
        container->read(vondi::goAgentSessionControllerProvider("bench").notifier()));
    vondi::AgentSession session;
    session.sessionId = "s1";
    // The provider key is only "bench"; this is what links the controller to session s1 on the
    // fake service.
    controller->copyState({.session = session});
    Probe::seed(*controller, std::make_shared<vondi::GoAgentRestService>(http));

    const std::string target = "v2:" + std::to_string(kChanges);
    for (auto _ : state) {
        // Without the rewind, a second pass would start at the target with nothing left to fetch.
        Probe::rewind(*controller, "v2:0", vondi::ChatSyncRevisions{});
        testing_support::runUntilComplete(Probe::request(*controller, target), std::chrono::seconds(60));
        if (Probe::applied(*controller) != kChanges) state.SkipWithError("catch-up fell short");
    }
    state.SetItemsProcessed(state.iterations() * kChanges);
    // The backend is local to this call, so it has counted the requests of these passes only.
    // Divided by the iterations, 10,000 changes in pages of 200 come to 50.
    const std::size_t pages = backend.requestsTo("GET", "/go-api/agent/sessions/s1/chat-sync/changes").size();
    state.counters["pages_per_run"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
    // Our reference goes before the container is disposed, and the last pump runs leftover work
    // while the fake service still exists.
    controller.reset();
    container->dispose();
    testing_support::pumpUntilIdle();
}
BENCHMARK(BM_CatchUp10kChangesIn50Pages)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
