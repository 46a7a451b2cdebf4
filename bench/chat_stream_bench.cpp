// Bytes of an agent event stream through the line reader, the JSON reading
// and the event decoder, as the stream client runs them for each response
// chunk: "token" events with 40-byte deltas (goal 200,000 events/s) and
// 8 KiB "part" events (goal 50 MB/s).
#include "bench/bench_goal.h"
#include "vondi_common/services/chat/go_agent_event.h"
#include "vondi_common/services/chat/go_agent_sse_service.h"
#include "vondi_common/services/chat/sse_event_reader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Reads the JSON with the client's limits and decodes it, counting events.
struct DecodingSink final : vondi::SseEventSink {
    std::int64_t events = 0;
    void onLine() override {}
    void onEvent(const std::string& name, std::string_view data, std::int64_t sequence) override {
        vondi::JsonLimits limits;
        limits.maxDepth = vondi::GoAgentSseService::maxJsonDepth;
        vondi::Json object = vondi::Json::parse(data, limits);
        benchmark::DoNotOptimize(vondi::GoAgentEvent::fromSseData(name, object, sequence));
        ++events;
    }
    void onOversized(std::size_t, const std::string&) override { std::abort(); }
};

std::string tokenEvents(int count) {
    std::string text;
    const std::string delta(40, 'a');
    for (int i = 0; i < count; ++i) {
        text += "id: " + std::to_string(i + 1) + "\nevent: token\ndata: {\"session_id\":\"s-1\",\"content\":\"" + delta +
                "\",\"stream_offset\":" + std::to_string(i * 40) + ",\"timestamp\":\"2026-03-01T10:00:00Z\"}\n\n";
    }
    return text;
}

std::string partEvents(int count) {
    std::string text;
    const std::string body(8192, 'p');
    for (int i = 0; i < count; ++i) {
        text += "id: " + std::to_string(i + 1) +
                "\nevent: part.updated\ndata: {\"session_id\":\"s-1\",\"part\":{\"id\":\"part-" + std::to_string(i) +
                "\",\"message_id\":\"m-1\",\"type\":\"text\",\"text\":\"" + body + "\"}}\n\n";
    }
    return text;
}

// The stream as the network hands it over: 16 KiB chunks.
void feed(benchmark::State& state, const std::string& bytes, int events) {
    for (auto _ : state) {
        vondi::SseEventReader reader;
        DecodingSink sink;
        for (std::size_t at = 0; at < bytes.size(); at += 16384) {
            reader.add(std::string_view(bytes).substr(at, 16384), sink);
        }
        if (sink.events != events) state.SkipWithError("events lost");
    }
    state.SetItemsProcessed(state.iterations() * events);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_TokenEvents(benchmark::State& state) {
    quillory::bench::goalAtLeast(state, "items_per_second", 200000);
    static const std::string bytes = tokenEvents(10000);
    feed(state, bytes, 10000);
}
BENCHMARK(BM_TokenEvents)->Unit(benchmark::kMillisecond);

void BM_PartEvents(benchmark::State& state) {
    quillory::bench::goalAtLeast(state, "bytes_per_second", 50000000.0);
    static const std::string bytes = partEvents(1000);
    feed(state, bytes, 1000);
}
BENCHMARK(BM_PartEvents)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
