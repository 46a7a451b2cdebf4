// The SHA-256 of a 64 MiB upload, as the upload service computes it before
// storing the bytes (goal: under 200 ms on one core).
#include "bench/bench_goal.h"
#include "vondi_common/uploads/base_upload_service.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void BM_Sha256Of64MiB(benchmark::State& state) {
    quillory::bench::goalMs(state, 200);
    vondi::Bytes bytes(64u << 20);
    std::uint32_t x = 2463534242u;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    for (auto _ : state) {
        std::string hex = vondi::BaseUploadService::computeSha256Hex(bytes);
        benchmark::DoNotOptimize(hex);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Sha256Of64MiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
