// A generated 200-page report payload (about 2 MB of HTML in 10,000 anchored
// blocks, 200 images in its media) checked by its factory, beside SHA-256 of
// the same HTML twice: the check is to cost at most 3 times that, and under 30 ms.
#include "app/services/report_renderer/render_payloads.h"
#include "app/services/report_renderer/tests/payload_fixtures.h"
#include "bench/bench_goal.h"
#include "vondi_common/utils/sha256.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int kBlocks = 10000;
constexpr int kImages = 200;

const vondi::Json& payload() {
    static const vondi::Json json = [] {
        std::vector<std::string> blocks;
        blocks.reserve(kBlocks);
        const std::string filler(170, 'x');
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(i % 50 == 0 ? "<h2>Page " + std::to_string(i / 50 + 1) + " \xE2\x80\x94 findings</h2>\r\n"
                                         : "<p>Block " + std::to_string(i) + " caf\xC3\xA9 " + filler + "</p>\n");
        }
        vondi::Json out = quillory::render_testing::reportPayloadJson(blocks);
        vondi::Json images = vondi::Json::object();
        for (int i = 0; i < kImages; ++i) {
            images["img-" + std::to_string(i)] =
                vondi::Json::object({{"signedUrl", "https://storage.example.com/img-" + std::to_string(i)},
                                     {"contentType", "image/jpeg"},
                                     {"name", "photo-" + std::to_string(i) + ".jpg"},
                                     {"size", 250000 + i}});
        }
        out["media"] = vondi::Json::object({{"assessmentImages", images}});
        return out;
    }();
    return json;
}

void BM_RawDigestTwice(benchmark::State& state) {
    const std::string& html = payload()["html"].get_ref<const std::string&>();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(html.data()), html.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(vondi::sha256Hex(bytes));
        benchmark::DoNotOptimize(vondi::sha256Hex(bytes));
    }
    state.counters["html_bytes"] = static_cast<double>(html.size());
}
BENCHMARK(BM_RawDigestTwice)->Unit(benchmark::kMillisecond);

// The check as the reports client runs it: on the decoded reply, which the payload
// then keeps. Making the reply and dropping the payload are not the check's.
void BM_CheckReportPayload(benchmark::State& state) {
    const vondi::Json& json = payload();
    std::optional<quillory::ReportRenderPayload> checked;
    for (auto _ : state) {
        state.PauseTiming();
        checked.reset();
        vondi::Json reply = json;
        state.ResumeTiming();
        checked.emplace(quillory::ReportRenderPayload::fromJson(std::move(reply)));
    }
    quillory::bench::goalMs(state, 30);
    quillory::bench::goalWithin(state, "BM_RawDigestTwice", 3);
}
BENCHMARK(BM_CheckReportPayload)->Unit(benchmark::kMillisecond);

// What the factory spends keeping its own copy of the payload, made and
// dropped, beside the check: a figure to read the check's against, no goal.
void BM_CopyPayload(benchmark::State& state) {
    const vondi::Json& json = payload();
    for (auto _ : state) benchmark::DoNotOptimize(std::make_shared<const vondi::Json>(json));
}
BENCHMARK(BM_CopyPayload)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
