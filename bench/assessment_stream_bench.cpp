// 10,000 "assessment_entity_changed" events of about 250 bytes, written in
// 4 KiB chunks to one open assessment event stream on loopback, through the
// stream client and the assessment stream to a listener (goal under 100 ms).
#include "app/services/providers/assessment_event_stream.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kEvents = 10000;
constexpr std::size_t kChunk = 4096;

std::string entityEvents(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "event: assessment_entity_changed\ndata: {\"assessmentId\":\"assessment-0001\",\"entityType\":"
                "\"line_item\",\"action\":\"updated\",\"entityIds\":[\"line-item-" +
                n + "-aaaaaaaaaaaa\",\"line-item-" + n +
                "-bbbbbbbbbbbb\"],\"session_id\":\"session-0001\",\"timestamp\":\"2026-03-01T10:00:00Z\","
                "\"note\":\"" + std::string(10, 'x') + "\"}\n\n";
    }
    return text;
}

void BM_EntityEventsThroughTheAssessmentStream(benchmark::State& state) {
    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/agent/sessions/by-assessment/:id/stream",
               testing_support::Reply::eventStream({testing_support::StreamChunk{engine::Duration(0), ": hi\n"}}, false));
    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
    auto http = std::make_shared<vondi::HttpClientWrapper>(token, token, /*enableLogging=*/false);
    engine::ProviderContainerOptions options;
    options.overrides.push_back(vondi::httpClientProvider.overrideWithValue(http));
    auto container = std::make_shared<engine::ProviderContainer>(std::move(options));

    auto held = container->listen(quillory::assessmentEventStreamProvider("assessment-0001"), [](const auto&) {});
    auto stream = container->read(quillory::assessmentEventStreamProvider("assessment-0001"));
    if (!testing_support::pumpUntil([&] { return !backend.streams().empty() && backend.streams()[0]->isOpen(); })) {
        state.SkipWithError("the stream never opened");
        return;
    }
    auto connection = backend.streams()[0];
    int received = 0;
    auto listener = stream->events().listen([&](const vondi::GoAgentEvent&) { ++received; });

    static const std::string bytes = entityEvents(kEvents);
    state.counters["bytes_per_event"] = static_cast<double>(bytes.size()) / kEvents;
    for (auto _ : state) {
        received = 0;
        for (std::size_t at = 0; at < bytes.size(); at += kChunk) connection->push(bytes.substr(at, kChunk));
        if (!testing_support::pumpUntil([&] { return received == kEvents; }, std::chrono::seconds(30))) {
            state.SkipWithError("events lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    listener.cancel();
    held.cancel();
    container->dispose();
    testing_support::pumpUntilIdle();
}
BENCHMARK(BM_EntityEventsThroughTheAssessmentStream)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
