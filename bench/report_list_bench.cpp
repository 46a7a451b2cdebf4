// ReportController::loadReports over a loopback server answering the user's
// first page: 20 reports as the service lists them (their assessment, owner
// role, sections and style), fetched, decoded and ordered newest first into
// the state (goal: under 5 ms).
#include "app/services/providers/report_controller.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using testing_support::Reply;
using vondi::Json;

constexpr int kReports = 20;

// Pads to the two digits an ISO date needs: 7 gives "07" and 28 gives "28". Meant for 0 to 99, as
// longer numbers pass through unpadded.
std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Eight sections of 600 characters make up most of a report, about 4.8 kB of content each, so
// decoding has a body of text to carry as well as fields.
Json report(int n) {
    Json sections = Json::array();
    for (int s = 0; s < 8; ++s) {
        sections.push_back(Json::object({{"id", "sec-" + std::to_string(n) + "-" + std::to_string(s)},
                                         {"title", "Section " + std::to_string(s + 1)},
                                         {"type", "FLOW"},
                                         {"content", std::string(600, 'x')}}));
    }
    // Created dates fall in months 01 to 09 and updated ones in 10 to 12, with days from 1 to 28,
    // so each date exists and no update precedes its creation. Report 5 is created on 2026-06-06
    // and updated on 2026-12-08. Neither date rises steadily with n, so the reply does not arrive
    // sorted.
    return Json::object({
        {"id", "rep-" + std::to_string(n)},
        {"name", "Storm damage report " + std::to_string(n)},
        {"status", n % 3 == 0 ? "COMPLETED" : "IN_PROGRESS"},
        {"contentFormat", "MARKDOWN"},
        {"createdAt", "2026-0" + std::to_string(1 + n % 9) + "-" + twoDigits(1 + n % 28) + "T09:15:30.250Z"},
        {"updatedAt", "2026-1" + std::to_string(n % 3) + "-" + twoDigits(1 + (n * 7) % 28) + "T14:02:11.000Z"},
        {"assessment", Json::object({{"id", "asm-" + std::to_string(n % 7)},
                                     {"name", "12 Harbour Street"},
                                     {"category", "general"},
                                     {"event", Json::object({{"id", "ev-storm"}, {"code", "STORM-2026"}})}})},
        {"reportStyle", "classic"},
        {"renderTemplate", "standard"},
        {"renderTheme", "light"},
        {"renderLayout", "a4"},
        {"hideItems", Json::object({{"unitPrice", false}, {"totals", true}})},
        {"metadata", Json::object({{"claimNumber", "CLM-" + std::to_string(4000 + n)}, {"insurer", "Harbour Mutual"}})},
        {"sections", sections},
        {"userRoles", Json::array({Json::object({{"id", "ur-" + std::to_string(n)},
                                                 {"role", "OWNER"},
                                                 {"status", "ACTIVE"},
                                                 {"user", Json::object({{"id", "u-ann"},
                                                                        {"email", "ann@example.com"},
                                                                        {"name", "Ann Builder"}})}})})},
    });
}

// The list is made of the user's roles, each wrapping its report, rather than of bare reports.
Json rolesReply() {
    Json roles = Json::array();
    for (int n = 0; n < kReports; ++n) {
        roles.push_back(Json::object({{"id", "role-" + std::to_string(n)}, {"role", "OWNER"}, {"report", report(n)}}));
    }
    return Json::object({{"userRoles", roles}});
}

void BM_LoadReports20(benchmark::State& state) {
    // The goal is set on the counter "ms", which is filled in after the loop under the same name.
    quillory::bench::goalAtMost(state, "ms", 5);
    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/reports", Reply::json(200, rolesReply()));
    // The configuration is shared by the whole process, so it is reset before use and again at the
    // end. The loopback address has to be in place before the first request goes out.
    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    // A future that is already complete, so no time goes on waiting for a token.
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token))}});
    container->setUserScope("bench");
    // The callback does nothing; the subscription keeps a listener on the controller for the whole
    // run, and is given up just before the container is disposed.
    auto keep = container->listen(quillory::reportControllerProvider, [](const auto&) {});
    auto controller = container->read(quillory::reportControllerProvider.notifier());
    double total = 0;
    for (auto _ : state) {
        // The clock is read around the load alone, so the check of the result below does not count
        // towards "ms".
        const auto started = std::chrono::steady_clock::now();
        testing_support::runUntilComplete(controller->loadReports(), std::chrono::seconds(30));
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        const auto& loaded = container->read(quillory::reportControllerProvider);
        // A load that failed could finish quickly and look like a good time, so a list of the
        // wrong length ends the run with the stored error. SkipWithError() does not leave the
        // loop, hence the break.
        if (loaded.reports.size() != kReports) {
            state.SkipWithError(("the list was not stored: " + loaded.error.value_or("no error")).c_str());
            break;
        }
    }
    // The mean over the passes, in milliseconds.
    state.counters["ms"] = total / static_cast<double>(state.iterations());
    keep = {};
    container->dispose();
    vondi::Config::resetForTesting();
}
// Part of a load is spent waiting for the server's reply, which CPU time would leave out, so wall
// time is what decides the number of iterations.
BENCHMARK(BM_LoadReports20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
