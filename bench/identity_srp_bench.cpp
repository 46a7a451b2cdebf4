// The SRP work of one password sign-in as the UI loop does it: a fresh secret
// from the secure random source and its public value, then the password key
// and the signed claim for the service's challenge (a known-answer case).
#include "vondi_common/identity/srp.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

namespace {

vondi::Json firstCase() {
    std::ifstream in(QUILLORY_SRP_VECTORS);
    std::stringstream text;
    text << in.rdbuf();
    return vondi::Json::parse(text.str())["cases"][0];
}

void BM_SrpSignInWork(benchmark::State& state) {
    const vondi::Json c = firstCase();
    const std::string pool = c["poolId"].get<std::string>();
    const std::string user = c["userIdForSrp"].get<std::string>();
    const std::string salt = c["salt"].get<std::string>();
    const std::string B = c["B"].get<std::string>();
    const std::string block = c["secretBlock"].get<std::string>();
    for (auto _ : state) {
        vondi::identity::SrpClient client;
        benchmark::DoNotOptimize(client.publicValue());
        auto claim = client.claim(pool, user, "Correct horse 1", salt, B, block, 1772672703);
        benchmark::DoNotOptimize(claim);
    }
}
BENCHMARK(BM_SrpSignInWork)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
