// The lists a PrimeEco export panel loads: a lookups reply with 2,000 trades
// and a new-job options reply with 5,000 clients. Decoding each from its text
// is to cost at most 1.5 times the bare parse of that text and under 20 ms;
// resolving the six defaults of a new job (labels, so every list is walked)
// under 1 ms.
#include "bench/bench_goal.h"
#include "vondi_common/models/integrations/prime_eco_records.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Writes the list as text by hand, so no JSON library shapes the input. Entry 0 has no leading
// comma and an empty statusType; entry 1 starts with a comma and is "active". With prefix "trade",
// entry 1 gets the id "trade-1" and the label "trade 1 Holdings".
std::string entries(const char* prefix, int count) {
    std::string out = R"({"entries":[)";
    char buffer[512];
    for (int i = 0; i < count; ++i) {
        // snprintf cuts off whatever exceeds the buffer, which would break the JSON. The short
        // prefixes used here stay far below 512 bytes, even though each appears four times.
        std::snprintf(buffer, sizeof buffer,
                      R"(%s{"id":"%s-%d","label":"%s %d Holdings","description":"Entry %d of the %s list","statusType":"%s"})",
                      i == 0 ? "" : ",", prefix, i, prefix, i, i, prefix, i % 2 ? "active" : "");
        out += buffer;
    }
    out += R"(],"fetchedAt":"2026-12-01T10:00:00Z","expiresAt":"2026-12-02T10:00:00Z","stale":false})";
    return out;
}

// The text is built on the first call and returned by reference afterwards, so parsing and
// decoding read the very same string.
const std::string& lookupsBody() {
    static const std::string text = R"({"trades":)" + entries("trade", 2000) + R"(,"units":)" + entries("unit", 200) + "}";
    return text;
}

const std::string& optionsBody() {
    // Each default names the last label of its list, so its number is the count minus one: 20
    // workflows end at "workflow 19 Holdings". Changing a count means changing its default too.
    // The client default is in capitals with a trailing space, so an exact comparison with "client
    // 4999 Holdings" would not find it.
    static const std::string text =
        R"({"workflows":)" + entries("workflow", 20) + R"(,"statuses":)" + entries("status", 40) +
        R"(,"jobTypes":)" + entries("jobType", 60) + R"(,"divisions":)" + entries("division", 10) +
        R"(,"clients":)" + entries("client", 5000) + R"(,"users":)" + entries("user", 300) +
        R"(,"defaults":{"workflowId":"workflow 19 Holdings","statusId":"status 39 Holdings","jobTypeId":"jobType 59 Holdings",)"
        R"("divisionId":"division 9 Holdings","clientId":"CLIENT 4999 HOLDINGS ","assignedId":"user 299 Holdings"}})";
    return text;
}

void BM_ParseLookups(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vondi::Json::parse(lookupsBody()));
}
BENCHMARK(BM_ParseLookups)->Unit(benchmark::kMillisecond);

void BM_DecodeLookups(benchmark::State& state) {
    // The parse is part of the timed work, as in BM_ParseLookups, so a limit of 1.5 leaves half a
    // parse for building the records.
    for (auto _ : state) benchmark::DoNotOptimize(vondi::PrimeEcoLookups::fromJson(vondi::Json::parse(lookupsBody())));
    quillory::bench::goalWithin(state, "BM_ParseLookups", 1.5);
    quillory::bench::goalMs(state, 20);
}
BENCHMARK(BM_DecodeLookups)->Unit(benchmark::kMillisecond);

void BM_ParseNewJobOptions(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vondi::Json::parse(optionsBody()));
}
BENCHMARK(BM_ParseNewJobOptions)->Unit(benchmark::kMillisecond);

void BM_DecodeNewJobOptions(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(vondi::PrimeEcoNewJobOptions::fromJson(vondi::Json::parse(optionsBody())));
    quillory::bench::goalWithin(state, "BM_ParseNewJobOptions", 1.5);
    quillory::bench::goalMs(state, 20);
}
BENCHMARK(BM_DecodeNewJobOptions)->Unit(benchmark::kMillisecond);

// Decoding happens once before the loop, and d refers into options, which outlives it. One
// iteration resolves all six defaults, so the 1 ms goal covers them together, with the 5,000
// clients as the longest list.
void BM_ResolveSixDefaults(benchmark::State& state) {
    const auto options = vondi::PrimeEcoNewJobOptions::fromJson(vondi::Json::parse(optionsBody()));
    const auto& d = options.defaults;
    for (auto _ : state) {
        benchmark::DoNotOptimize(options.workflows.resolve(d.workflowId));
        benchmark::DoNotOptimize(options.statuses.resolve(d.statusId));
        benchmark::DoNotOptimize(options.jobTypes.resolve(d.jobTypeId));
        benchmark::DoNotOptimize(options.divisions.resolve(d.divisionId));
        benchmark::DoNotOptimize(options.clients.resolve(d.clientId));
        benchmark::DoNotOptimize(options.users.resolve(d.assignedId));
    }
    quillory::bench::goalMs(state, 1);
}
BENCHMARK(BM_ResolveSixDefaults)->Unit(benchmark::kMicrosecond);

}  // namespace

// No widgets are used here, so the library's stock main is enough and no display is needed.
BENCHMARK_MAIN();
