// A cached access token: every REST call asks for one; the goal is under 20 µs.
#include "bench/bench_goal.h"
#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/scripted_identity.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Signs a scripted identity in, resolves one access token to fill the cache, then times repeated
// requests for it. The identity's fetch counter, read before and after the loop, tells whether a
// timed call went past the cache.
void BM_CachedAccessToken(benchmark::State& state) {
    quillory::bench::goalMs(state, 0.02);
    auto identity = std::make_shared<vondi::session_testing::ScriptedIdentity>();
    vondi::session_testing::ScriptedAccount account;
    identity->signIn(account);
    vondi::IdentityClient::setInstance(identity);
    auto container = std::make_shared<engine::ProviderContainer>(vondi::sessionContainerOptions());
    auto auth = container->read(vondi::authControllerProvider.notifier());
    auto first = auth->getAccessToken();
    while (!first.isDone()) engine::runLoopUntilIdle();
    const std::string token = first.value();
    const int fetches = identity->fetches;

    for (auto _ : state) {
        // The value is read without running the loop, so a cached call has to hand back a future
        // that is already done.
        auto cached = auth->getAccessToken();
        benchmark::DoNotOptimize(cached.value().size());
    }
    // An empty token also fails the run.
    if (identity->fetches != fetches || token.empty()) state.SkipWithError("the token was not served from the cache");
    container->dispose();
    // The identity is process-wide, so it is cleared once the container is disposed.
    vondi::IdentityClient::setInstance(nullptr);
}
BENCHMARK(BM_CachedAccessToken);

}  // namespace

BENCHMARK_MAIN();
