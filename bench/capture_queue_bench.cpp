// Listing 1,000 queued captures (half photos with their copies, half notes),
// warm file-system cache, on one core.
#include "app/services/inspection/pending_capture_store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Fills a fresh temporary folder with one JSON file per capture, plus a 4 KB image file for every
// even one, then times how long the store takes to list it. The folder is written once before the
// loop and removed after it.
fs::path makeQueue(int count) {
    std::string pattern = (fs::temp_directory_path() / "capture-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable string.
    const fs::path folder = ::mkdtemp(pattern.data());
    const std::string photo(4096, 'J');
    for (int i = 0; i < count; ++i) {
        quillory::PendingCapture capture;
        capture.id = "capture-" + std::to_string(i);
        capture.recordId = "rec-" + std::to_string(i % 7);
        // Shuffles creation times against the numbering: offsets run 0, 919, 838 and so on. As
        // 7919 shares no factor with 1,000, no two captures get the same time.
        capture.createdAtEpoch = 1767225600 + (i * 7919) % count;
        capture.owner = quillory::CaptureOwner{"user-a", "prod"};
        capture.newEntry = vondi::Json::object({{"captureKey", "key-" + std::to_string(i)},
                                                {"text", "Cracked tile by the north window"},
                                                {"sectionId", "section-3"}});
        if (i % 2 == 0) {
            capture.kind = quillory::PendingCaptureKind::photo;
            capture.fileName = capture.id + ".jpg";
            capture.sourceName = "IMG_" + std::to_string(i) + ".JPG";
            std::ofstream(folder / *capture.fileName, std::ios::binary) << photo;
        }
        std::ofstream(folder / (capture.id + ".json"), std::ios::binary) << capture.toMap().dump();
    }
    return folder;
}

void BM_ListThousandCaptures(benchmark::State& state) {
    const fs::path folder = makeQueue(1000);
    auto store = std::make_shared<quillory::PendingCaptureStore>(folder);
    (void)store->listNow();  // warm the cache
    for (auto _ : state) {
        auto listed = store->listNow();
        // A short list would be quicker to make, so a wrong count ends the benchmark with an
        // error.
        if (listed.size() != 1000) state.SkipWithError("lost captures");
        benchmark::DoNotOptimize(listed);
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_ListThousandCaptures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
