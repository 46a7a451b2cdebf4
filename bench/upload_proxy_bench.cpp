// A 256 MiB upload through the broker's proxy route on the loopback backend
// (hash, lookup, intent, PUT, record), against a raw SHA-256 plus one plain
// PUT of the same bytes in the same run (goal: within 1.3x), with the
// longest stall of the main loop while it runs (goal: at most 16 ms). The
// backend runs on a thread and main context of its own, so its reading of
// the body is not counted as the client's stall.
#include "bench/bench_goal.h"
#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/uploads/base_upload_service.h"
#include "vondi_common/utils/sha256.h"

#include <benchmark/benchmark.h>

#include <glib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include <time.h>

namespace {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;

const vondi::Bytes& payload() {
    static const vondi::Bytes bytes = [] {
        vondi::Bytes out(std::size_t{256} << 20);
        std::uint32_t x = 2463534242u;
        for (auto& b : out) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<std::uint8_t>(x);
        }
        return out;
    }();
    return bytes;
}

// The longest gap between ticks of a 1 ms timer on the main loop, on the
// wall clock and in the main thread's own CPU time (the loop's work alone,
// without the time the shared machine gave other programs).
class StallMeter {
public:
    StallMeter() {
        id_ = g_timeout_add(1, &StallMeter::tick, this);
        last_ = now();
        lastCpu_ = cpuNow();
    }
    ~StallMeter() { g_source_remove(id_); }
    double longestMs() const { return longest_; }
    double longestCpuMs() const { return longestCpu_; }

private:
    static double now() {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    static double cpuNow() {
        timespec at{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &at);
        return static_cast<double>(at.tv_sec) * 1e3 + static_cast<double>(at.tv_nsec) / 1e6;
    }
    static gboolean tick(gpointer data) {
        auto* self = static_cast<StallMeter*>(data);
        const double t = now();
        const double cpu = cpuNow();
        self->longest_ = std::max(self->longest_, t - self->last_);
        self->longestCpu_ = std::max(self->longestCpu_, cpu - self->lastCpu_);
        self->last_ = t;
        self->lastCpu_ = cpu;
        return G_SOURCE_CONTINUE;
    }
    guint id_ = 0;
    double last_ = 0;
    double lastCpu_ = 0;
    double longest_ = 0;
    double longestCpu_ = 0;
};

void addRoutes(FakeBackend& backend) {
    backend.on("GET", "/go-api/s3-objects/by-hash/:hash", Reply::json(404, vondi::Json::object({{"error", "none"}})));
    backend.on("POST", "/go-api/s3-objects/upload-intent", [](const LoggedRequest& request) {
        vondi::Json intent = vondi::Json::parse(request.body);
        return Reply::json(200, vondi::Json::object({{"bucket", "b"},
                                                     {"key", "content/sha256/" + intent["fileHash"].get<std::string>()},
                                                     {"mode", "proxy"}}));
    });
    backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::empty(200));
    backend.on("PUT", "/raw/:name", Reply::empty(200));
    backend.on("POST", "/go-api/s3-objects", [](const LoggedRequest& request) {
        vondi::Json record = vondi::Json::parse(request.body);
        record["id"] = "obj-1";
        return Reply::json(201, record);
    });
}

// The loopback backend served from a thread and main context of its own.
class ServedBackend {
public:
    ServedBackend() {
        std::promise<std::string> ready;
        auto url = ready.get_future();
        thread_ = std::thread([this, &ready] { serve(ready); });
        baseUrl_ = url.get();
    }
    ~ServedBackend() {
        g_main_context_invoke(
            context_, [](gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; },
            loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    const std::string& baseUrl() const { return baseUrl_; }

private:
    void serve(std::promise<std::string>& ready) {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        g_main_context_push_thread_default(context_);
        try {
            FakeBackend backend;
            addRoutes(backend);
            ready.set_value(backend.baseUrl());
            g_main_loop_run(loop_);
        } catch (...) {
            ready.set_exception(std::current_exception());
        }
        g_main_context_pop_thread_default(context_);
    }

    std::thread thread_;
    std::string baseUrl_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
};

// A fresh backend per upload, so the bodies it logs do not pile up.
struct Backend {
    ServedBackend backend;
    std::shared_ptr<vondi::HttpClientWrapper> http;
    std::shared_ptr<engine::ProviderContainer> container;

    Backend() {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        settings.prodBucket = "bench-bucket";
        vondi::Config::setDeploymentSettings(settings);
        http = std::make_shared<vondi::HttpClientWrapper>(
            [] { return engine::makeReadyFuture(std::optional<std::string>("token")); },
            [] { return engine::makeReadyFuture(std::optional<std::string>("token")); });
        engine::ProviderContainerOptions options;
        options.overrides.push_back(vondi::httpClientProvider.overrideWithValue(http));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
    }
    ~Backend() {
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
        testing_support::pumpUntilIdle();
        vondi::Config::resetForTesting();
    }
};

constexpr auto kLimit = std::chrono::seconds(120);

// Runs the main loop, waking for each event rather than polling, until done() holds.
template <typename Done>
void runLoopUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the upload did not finish");
        g_main_context_iteration(nullptr, TRUE);
    }
}

void BM_ProxyUpload256MiB(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_RawHashAndPut256MiB", 1.3);
    quillory::bench::goalAtMost(state, "max_stall_ms", 16);
    double stall = 0;
    double stallCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto backend = std::make_unique<Backend>();
        vondi::Bytes bytes = payload();
        state.ResumeTiming();
        {
            StallMeter meter;
            auto stored = vondi::BaseUploadService::uploadBytesToS3(std::move(bytes), "application/octet-stream");
            runLoopUntil([&] { return stored.isDone(); });
            benchmark::DoNotOptimize(stored.value());
            stall = std::max(stall, meter.longestMs());
            stallCpu = std::max(stallCpu, meter.longestCpuMs());
        }
        state.PauseTiming();
        backend.reset();
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = stall;
    state.counters["max_stall_cpu_ms"] = stallCpu;
}
BENCHMARK(BM_ProxyUpload256MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

// The yardstick: the hash on the calling thread, then one bare libsoup PUT
// of the bytes (no copy of them, as libsoup is handed them).
void BM_RawHashAndPut256MiB(benchmark::State& state) {
    double stall = 0;
    double stallCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto backend = std::make_unique<Backend>();
        vondi::Bytes bytes = payload();
        SoupSession* session = soup_session_new_with_options("timeout", 0u, nullptr);
        state.ResumeTiming();
        const std::string hash = vondi::sha256Hex(bytes);
        benchmark::DoNotOptimize(hash);
        {
            StallMeter meter;
            const std::string url = backend->backend.baseUrl() + "/raw/" + hash;
            SoupMessage* msg = soup_message_new("PUT", url.c_str());
            GBytes* body = g_bytes_new_static(bytes.data(), bytes.size());
            soup_message_set_request_body_from_bytes(msg, "application/octet-stream", body);
            g_bytes_unref(body);
            struct Outcome {
                bool done = false;
                guint status = 0;
            } outcome;
            soup_session_send_and_read_async(
                session, msg, G_PRIORITY_DEFAULT, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    auto* out = static_cast<Outcome*>(data);
                    GError* error = nullptr;
                    GBytes* reply = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
                    if (reply) g_bytes_unref(reply);
                    if (error) g_error_free(error);
                    out->status = soup_message_get_status(soup_session_get_async_result_message(SOUP_SESSION(source), result));
                    out->done = true;
                },
                &outcome);
            runLoopUntil([&] { return outcome.done; });
            g_object_unref(msg);
            if (outcome.status != 200) state.SkipWithError("the raw PUT failed");
            stall = std::max(stall, meter.longestMs());
            stallCpu = std::max(stallCpu, meter.longestCpuMs());
        }
        state.PauseTiming();
        g_object_unref(session);
        backend.reset();
        state.ResumeTiming();
    }
    // The loop's longest stall during the bare PUT: what libsoup itself costs the loop.
    state.counters["put_stall_ms"] = stall;
    state.counters["put_stall_cpu_ms"] = stallCpu;
}
BENCHMARK(BM_RawHashAndPut256MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
