// Listing 1,000 queued recordings of 100 transcript segments each (warm file
// cache, one core), and one drain pass over them when none is due.
#include "app/services/records/pending_recording_uploader.h"
#include "engine/async/clock.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <fstream>

namespace {

using namespace quillory;
using vondi::Json;

// Both benchmarks compare their result with this number, so it is the size of the queue and the
// expected count at once.
constexpr int recordings = 1000;
constexpr int segmentsEach = 100;

// A queue in a temporary directory, filled by the constructor and deleted by the destructor.
struct Folder {
    std::string root;
    std::string path;
    std::int64_t now = 0;

    Folder() {
        // GLib replaces the X's with a unique suffix, creates the directory and returns an
        // allocated string, which is copied into root and then freed.
        char* made = g_dir_make_tmp("recq-bench-XXXXXX", nullptr);
        root = made;
        g_free(made);
        path = root + "/pending";
        ensureQueueFolder(path);
        // Microseconds to whole seconds, the unit of the epoch fields below.
        now = engine::Clock::current().wallNowMicros() / 1000000;
        std::vector<Json> segments;
        // Segments start 2.5 s apart, so 100 of them span the 250 s given as durationSec. The same
        // list goes into each recording.
        for (int s = 0; s < segmentsEach; ++s) {
            segments.push_back(Json{{"text", "Crack along the north wall near the window frame, about "
                                             + std::to_string(s) + " mm wide"},
                                    {"speaker", "SPEAKER_0" + std::to_string(s % 3)},
                                    {"startTime", s * 2.5},
                                    {"isPartial", false}});
        }
        for (int i = 0; i < recordings; ++i) {
            PendingRecording r;
            r.uuid = "rec-" + std::to_string(i);
            r.audioFileName = r.uuid + ".m4a";
            r.durationSec = 250;
            r.segments = segments;
            // Each recording is one second older than the one before, so the creation times are
            // distinct: rec-999 is 999 seconds old.
            r.createdAtEpoch = now - i;
            // Failed a moment ago: not due for a while.
            r.attempts = 1;
            r.lastAttemptEpoch = now;
            // The same user and environment that BM_DrainPassNothingDue hands to the uploader;
            // change them together.
            r.owner = QueueOwner{"bench-user", "prod"};
            PendingRecordingStore::Sync::write(path, r);
            // The stream is a temporary, so the 4 KiB file is flushed and closed at the end of
            // this statement.
            std::ofstream(path + "/" + r.audioFileName, std::ios::binary) << std::string(4096, 'a');
        }
    }
    // rmdir removes only empty directories, so the files go first, then the queue folder, then its
    // parent.
    ~Folder() {
        GDir* dir = g_dir_open(path.c_str(), 0, nullptr);
        while (const char* name = g_dir_read_name(dir)) g_unlink((path + "/" + name).c_str());
        g_dir_close(dir);
        g_rmdir(path.c_str());
        g_rmdir(root.c_str());
    }
};

// Runs the main loop until the future is done.
template <typename T>
T settle(const engine::Future<T>& future) {
    while (!future.isDone()) g_main_context_iteration(nullptr, TRUE);
    return future.value();
}

// Created on first use, shared by both benchmarks and removed at program exit. Both call it before
// their loop, so writing the files is not timed.
Folder& folder() {
    static Folder f;
    return f;
}

void BM_ListThousandRecordings(benchmark::State& state) {
    Folder& f = folder();
    for (auto _ : state) {
        QueueLog log;
        // f.now is the time the folder was made, so the age of each recording is the same in each
        // iteration.
        auto listed = PendingRecordingStore::Sync::list(f.path, f.now, log);
        if (listed.size() != recordings) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(listed);
    }
}
BENCHMARK(BM_ListThousandRecordings)->Unit(benchmark::kMillisecond);

void BM_DrainPassNothingDue(benchmark::State& state) {
    Folder& f = folder();
    PendingRecordingUploaderDeps deps;
    deps.store = std::make_shared<PendingRecordingStore>(f.path);
    deps.environment = "prod";
    deps.bucket = [] { return std::string("bench"); };
    deps.userId = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-user")); };
    deps.accessToken = [] { return engine::makeReadyFuture(std::string("token")); };
    // Upload and summarize are not coroutines, so they throw at the call itself. With nothing due
    // neither should be reached.
    deps.upload = [](std::string, std::string, engine::AbortSignal) -> engine::Future<void> {
        throw std::logic_error("nothing is due");
    };
    deps.summarize = [](std::string, std::string, std::string, engine::AbortSignal) -> engine::Future<SummarizeReply> {
        throw std::logic_error("nothing is due");
    };
    auto uploader = PendingRecordingUploader::create(std::move(deps));
    for (auto _ : state) {
        // The drain reports how many recordings still wait. All 1,000 failed at f.now with one
        // attempt, so a lower number means that one had become due.
        const int waiting = settle(uploader->drain());
        if (waiting != recordings) state.SkipWithError("something was due");
    }
    uploader->dispose();
}
BENCHMARK(BM_DrainPassNothingDue)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
