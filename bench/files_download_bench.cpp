// An archive of 200 stored objects of 1 MB from the loopback broker
// (buildZip: signing, four fetches at a time, encoding on a worker) against
// 200 plain GETs of the same bytes four at a time plus a raw libzip archive
// of them in the same run (goal: within 1.3x), with the process's peak
// memory and the longest stall of the main loop (goal: at most 16 ms).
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
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/uploads/archive_download_service.h"

#include <benchmark/benchmark.h>

#include <glib.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace {

using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::Reply;

// Together with the size below this is 200 MiB of payload, used by both the archive build and its
// yardstick.
constexpr int kObjects = 200;
constexpr std::size_t kObjectBytes = std::size_t{1} << 20;
// The longest either benchmark may wait for its futures, far above a normal run, so a hang still
// comes to an end.
constexpr auto kLimit = std::chrono::seconds(300);

// Incompressible, as most stored files (PDF, JPEG) are.
std::string blob(int seed) {
    std::string out(kObjectBytes, '\0');
    std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(seed) * 2654435761u;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x);
    }
    return out;
}

// The longest gap between ticks of a 1 ms timer on the main loop.
class StallMeter {
public:
    // The tick runs only when the main loop is free, so a blocked loop appears as a long gap.
    // Ticks at 10, 11 and 36 ms give 25. The interval itself is included, so even an idle loop
    // reports about 1 ms, and a gap counts once the tick that ends it has run.
    StallMeter() {
        id_ = g_timeout_add(1, &StallMeter::tick, this);
        last_ = now();
    }
    // The timer holds a raw pointer to this object, so it has to be removed before the object goes
    // away.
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

// The process's peak resident memory since the last reset, in MiB.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
// The kernel gives the value in kB: "VmHWM: 409600 kB" yields 400. The number is read from after
// the six-character label, and stod skips the spaces and stops at the unit. A missing line gives
// 0.
double peakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

struct Backend {
    FakeBackend backend;
    std::vector<std::string> blobs;
    std::shared_ptr<vondi::HttpClientWrapper> http;
    std::shared_ptr<engine::ProviderContainer> container;

    // Points the configuration at the loopback backend first, then registers the routes, and
    // installs the HTTP client last. The blobs are generated here, outside the timed loops.
    Backend() {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        settings.prodBucket = "bench-bucket";
        vondi::Config::setDeploymentSettings(settings);
        for (int i = 0; i < kObjects; ++i) blobs.push_back(blob(i));
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const std::string key = vondi::Json::parse(request.body).value("key", "");
            return Reply::json(200, vondi::Json{{"url", backend.baseUrl() + "/blob/" + key}, {"expiresIn", 3600}});
        });
        // An object key "objects/17" is signed as "/blob/objects/17", so the index in the path
        // picks blobs[17]. Keys made by the benchmarks must keep this form and stay below
        // kObjects.
        backend.on("GET", "/blob/objects/:index", [this](const LoggedRequest& request) {
            return Reply::text(200, blobs[std::stoul(request.params.at("index"))], "application/octet-stream");
        });
        // Both token callbacks return ready futures, so obtaining a token adds no wait to a
        // request.
        http = std::make_shared<vondi::HttpClientWrapper>(
            [] { return engine::makeReadyFuture(std::optional<std::string>("token")); },
            [] { return engine::makeReadyFuture(std::optional<std::string>("token")); });
        engine::ProviderContainerOptions options;
        options.overrides.push_back(vondi::httpClientProvider.overrideWithValue(http));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        // Installed globally because buildZip is handed only the items and no container.
        engine::initializeGlobalProviderContainer(container);
    }
    // Takes the container out of global reach before disposing of it, then lets queued work run
    // while the backend still exists. The configuration is reset last, so the next benchmark
    // starts from defaults.
    ~Backend() {
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
        testing_support::pumpUntilIdle();
        vondi::Config::resetForTesting();
    }
};

void BM_BuildZip200x1MB(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_PlainGetsAndRawZip200x1MB", 1.3);
    quillory::bench::goalAtMost(state, "max_stall_ms", 16);
    Backend backend;
    double stall = 0;
    double peak = 0;
    std::size_t size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Makes the build sign each of the 200 objects again, so signing is part of the figure.
        vondi::signedUrlCache().clear();
        // Fresh records: no bytes held from the last round.
        std::vector<vondi::ArchiveDownloadItem> items;
        for (int i = 0; i < kObjects; ++i) {
            vondi::S3Object object("o" + std::to_string(i), "records-bucket", "objects/" + std::to_string(i));
            object.assessmentFileId = "file-" + std::to_string(i);
            items.push_back({"Drawings/sheet " + std::to_string(i) + ".pdf", object});
        }
        // Comes after the items are made, just before the clock restarts, so the peak belongs to
        // the build.
        resetPeakMemory();
        state.ResumeTiming();
        {
            // Lives only as long as the build, so stalls during setup are not counted and the
            // timer is gone before the next round.
            StallMeter meter;
            auto built = vondi::ArchiveDownloadService::buildZip(std::move(items));
            size = testing_support::runUntilComplete(built, kLimit).bytes.size();
            stall = std::max(stall, meter.longestMs());
        }
        peak = std::max(peak, peakMemoryMiB());
    }
    state.counters["max_stall_ms"] = stall;
    state.counters["peak_MiB"] = peak;
    state.counters["zip_MiB"] = static_cast<double>(size) / (1 << 20);
}
BENCHMARK(BM_BuildZip200x1MB)->Unit(benchmark::kMillisecond)->Iterations(1);

// Takes its arguments by value because a coroutine outlives the call that starts it, and
// references to temporaries would dangle. Workers share next, so a faster one simply fetches more
// objects.
engine::Future<void> plainGetWorker(vondi::http_io::Session session, std::string base, std::shared_ptr<int> next,
                                    std::shared_ptr<std::vector<vondi::Bytes>> out) {
    while (*next < kObjects) {
        // The index is claimed before the first co_await. With no suspension between the check and
        // the increment, workers resumed on one thread can't take the same object.
        const int index = (*next)++;
        vondi::http_io::Request request;
        request.method = "GET";
        request.url = base + "/blob/objects/" + std::to_string(index);
        vondi::http_io::Options options;
        options.maxBodyBytes = vondi::http_io::maxFileReplyBytes;
        auto reply = co_await vondi::http_io::send(session, std::move(request), std::move(options));
        (*out)[static_cast<std::size_t>(index)] = std::move(reply.body);
    }
}

// Builds the archive in memory with the same entry names as the measured build, so the directory
// data is alike too.
vondi::Bytes rawZip(const std::vector<vondi::Bytes>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    // zip_close gives up the archive's reference to the target. This extra one keeps the buffer
    // alive so it can be read back below.
    zip_source_keep(target);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The last argument, 0, leaves ownership with parts. libzip reads the bytes only in
        // zip_close, so parts must stay unchanged until then.
        zip_source_t* data = zip_source_buffer(archive, parts[i].data(), parts[i].size(), 0);
        const std::string name = "Drawings/sheet " + std::to_string(i) + ".pdf";
        const auto index = static_cast<zip_uint64_t>(zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8));
        // Deflate at level 1, the fastest. The input hardly shrinks, so the time goes into trying
        // to compress it.
        zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, 1);
    }
    // Compression and writing happen here; the calls before it only describe the entries.
    zip_close(archive);
    zip_source_open(target);
    // Seeking to the end gives the archive's length, so the result is allocated once at the right
    // size before going back to read it.
    zip_source_seek(target, 0, SEEK_END);
    vondi::Bytes out(static_cast<std::size_t>(zip_source_tell(target)));
    zip_source_seek(target, 0, SEEK_SET);
    zip_source_read(target, out.data(), out.size());
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return out;
}

// The yardstick: the same bytes by plain GETs, four at a time, then one raw archive of them.
void BM_PlainGetsAndRawZip200x1MB(benchmark::State& state) {
    Backend backend;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeakMemory();
        state.ResumeTiming();
        // Sized in advance so that each reply lands at its own index. The archive order then
        // doesn't depend on which fetch finishes first.
        auto fetched = std::make_shared<std::vector<vondi::Bytes>>(kObjects);
        auto next = std::make_shared<int>(0);
        // One session, as the object store keeps one.
        const vondi::http_io::Session session = vondi::http_io::createPlatformClient();
        std::vector<engine::Future<void>> workers;
        // The calls start four workers on one session and one counter, which holds the number of
        // fetches in flight to four, as in the build it is compared with.
        for (int i = 0; i < 4; ++i) workers.push_back(plainGetWorker(session, backend.backend.baseUrl(), next, fetched));
        testing_support::runUntilComplete(engine::whenAll(std::move(workers)), kLimit);
        benchmark::DoNotOptimize(rawZip(*fetched).size());
        // Read while the fetched bytes are still held, so the peak covers the 200 replies together
        // with the finished archive.
        peak = std::max(peak, peakMemoryMiB());
    }
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_PlainGetsAndRawZip200x1MB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
