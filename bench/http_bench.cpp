// 1,000 sequential GETs on loopback: through HttpClientWrapper (also with two
// event streams open), and as bare libsoup requests carrying the same headers. The difference per request is
// what the wrapper costs (token check, header building, retry runner, status
// mapping, body decoding and the Future hops on the main loop).
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_streaming_connection.h"
#include "vondi_common/config/config.h"

#include "engine/async/async.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/jwt_text.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <libsoup/soup.h>

#include <ctime>

namespace {

constexpr int kRequests = 1000;

// A token that stays valid for a day, so the wrapper never asks for another.
std::string dayToken() {
    vondi::Json payload{{"sub", "bench"}, {"exp", static_cast<long long>(std::time(nullptr)) + 86400}};
    return testing_support::unsignedJwt(payload);
}

// One backend for the whole run, answering like a small REST endpoint.
struct Fixture {
    testing_support::FakeBackend backend;
    std::string url;
    std::string token = dayToken();

    Fixture() {
        g_main_context_acquire(g_main_context_default());
        backend.on("GET", "/go-api/users/me",
                   testing_support::Reply::json(200, {{"id", "u1"}, {"email", "bench@example.test"}, {"roles", {"admin"}}}));
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        url = backend.baseUrl() + "/go-api/users/me";
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void perRequest(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kRequests);
    state.counters["requests_per_second"] =
        benchmark::Counter(kRequests, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["per_request"] =
        benchmark::Counter(kRequests, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WrapperGet(benchmark::State& state) {
    auto& f = fixture();
    auto token = f.token;
    auto client = std::make_shared<vondi::HttpClientWrapper>(
        [token] { return engine::makeReadyFuture(std::optional<std::string>(token)); },
        [token] { return engine::makeReadyFuture(std::optional<std::string>(token)); });
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            auto reply = testing_support::runUntilComplete(client->get(f.url));
            benchmark::DoNotOptimize(reply.body.data());
        }
    }
    perRequest(state);
}
BENCHMARK(BM_WrapperGet)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same GETs while two event streams stay open and one REST call is held
// by the server, as on the tender page: the GETs must not queue behind them.
void BM_WrapperGetWithTwoStreamsOpen(benchmark::State& state) {
    auto& f = fixture();
    f.backend.on("GET", "/go-api/notifications/me/stream", testing_support::Reply::eventStream({}, false));
    f.backend.on("GET", "/go-api/agent/sessions/s1/events", testing_support::Reply::eventStream({}, false));
    f.backend.on("GET", "/go-api/working-hours", testing_support::Reply::never());
    auto token = f.token;
    auto client = std::make_shared<vondi::HttpClientWrapper>(
        [token] { return engine::makeReadyFuture(std::optional<std::string>(token)); },
        [token] { return engine::makeReadyFuture(std::optional<std::string>(token)); });
    std::vector<std::shared_ptr<vondi::HttpStreamingConnection>> streams;
    for (const char* path : {"/go-api/notifications/me/stream", "/go-api/agent/sessions/s1/events"}) {
        vondi::PreparedRequest request;
        request.url = f.backend.baseUrl() + path;
        request.headers = {{"Accept", "text/event-stream"}};
        streams.push_back(testing_support::runUntilComplete(client->openStreamingConnection(request)));
    }
    auto held = client->get(f.backend.baseUrl() + "/go-api/working-hours");
    testing_support::pumpUntil([&] { return f.backend.pendingCount() == 1; });
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            auto reply = testing_support::runUntilComplete(client->get(f.url));
            benchmark::DoNotOptimize(reply.body.data());
        }
    }
    for (auto& stream : streams) stream->close();
    client->dispose();
    held.ignoreError();
    perRequest(state);
}
BENCHMARK(BM_WrapperGetWithTwoStreamsOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareSoupGet(benchmark::State& state) {
    auto& f = fixture();
    SoupSession* session = soup_session_new_with_options("idle-timeout", 30u, "timeout", 0u, nullptr);
    std::string authorization = "Bearer " + f.token;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            SoupMessage* msg = soup_message_new("GET", f.url.c_str());
            SoupMessageHeaders* headers = soup_message_get_request_headers(msg);
            soup_message_headers_replace(headers, "Authorization", authorization.c_str());
            soup_message_headers_replace(headers, "Content-Type", "application/json");
            GBytes* body = nullptr;
            soup_session_send_and_read_async(
                session, msg, G_PRIORITY_DEFAULT, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    *static_cast<GBytes**>(data) = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
                },
                &body);
            while (!body) g_main_context_iteration(nullptr, TRUE);
            benchmark::DoNotOptimize(g_bytes_get_size(body));
            g_bytes_unref(body);
            g_object_unref(msg);
        }
    }
    g_object_unref(session);
    perRequest(state);
}
BENCHMARK(BM_BareSoupGet)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
