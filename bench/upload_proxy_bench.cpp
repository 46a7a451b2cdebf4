// A 256 MiB upload through the broker's proxy route on the loopback backend
// (hash, lookup, intent, PUT, record), against a raw SHA-256 plus one plain
// PUT of the same bytes in the same run (goal: within 1.3x), with the
// longest stall of the main loop while it runs (goal: at most 16 ms).
#include "bench/bench_goal.h"
#include "engine/async/clock.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/uploads/base_upload_service.h"
#include "vondi_common/utils/sha256.h"

#include <benchmark/benchmark.h>

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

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

// The longest gap between ticks of a 1 ms timer on the main loop.
class StallMeter {
public:
    StallMeter() { id_ = g_timeout_add(1, &StallMeter::tick, this); last_ = now(); }
    ~StallMeter() { g_source_remove(id_); }
    double longestMs() const { return longest_; }

private:
    static double now() {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    static gboolean tick(gpointer data) {
        auto* self = static_cast<StallMeter*>(data);
        const double t = now();
        self->longest_ = std::max(self->longest_, t - self->last_);
        self->last_ = t;
        return G_SOURCE_CONTINUE;
    }
    guint id_ = 0;
    double last_ = 0;
    double longest_ = 0;
};

// A fresh backend per upload, so the bodies it logs do not pile up.
struct Backend {
    FakeBackend backend;
    std::shared_ptr<vondi::HttpClientWrapper> http;
    std::shared_ptr<engine::ProviderContainer> container;

    Backend() {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        settings.prodBucket = "bench-bucket";
        vondi::Config::setDeploymentSettings(settings);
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

void BM_ProxyUpload256MiB(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_RawHashAndPut256MiB", 1.3);
    quillory::bench::goalAtMost(state, "max_stall_ms", 16);
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto backend = std::make_unique<Backend>();
        vondi::Bytes bytes = payload();
        state.ResumeTiming();
        {
            StallMeter meter;
            auto stored = vondi::BaseUploadService::uploadBytesToS3(std::move(bytes), "application/octet-stream");
            testing_support::runUntilComplete(stored, kLimit);
            stall = std::max(stall, meter.longestMs());
        }
        state.PauseTiming();
        backend.reset();
        state.ResumeTiming();
    }
    state.counters["max_stall_ms"] = stall;
}
BENCHMARK(BM_ProxyUpload256MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

// The yardstick: the hash on the calling thread, then one PUT of the bytes.
void BM_RawHashAndPut256MiB(benchmark::State& state) {
    // The loop's longest stall during the PUT alone: what the in-process fake server itself costs the loop.
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto backend = std::make_unique<Backend>();
        vondi::Bytes bytes = payload();
        state.ResumeTiming();
        const std::string hash = vondi::sha256Hex(bytes);
        benchmark::DoNotOptimize(hash);
        vondi::http_io::Request request;
        request.method = "PUT";
        request.url = backend->backend.baseUrl() + "/raw/" + hash;
        request.body = std::move(bytes);
        vondi::http_io::Options options;
        options.timeout = kLimit;
        {
            StallMeter meter;
            auto sent =
                vondi::http_io::send(vondi::http_io::createPlatformClient(), std::move(request), std::move(options));
            testing_support::runUntilComplete(sent, kLimit);
            stall = std::max(stall, meter.longestMs());
        }
        state.PauseTiming();
        backend.reset();
        state.ResumeTiming();
    }
    state.counters["put_stall_ms"] = stall;
}
BENCHMARK(BM_RawHashAndPut256MiB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
