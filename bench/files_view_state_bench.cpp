// The file browser's derivation after a keystroke over a 10,000-entry,
// 500-folder library (search, tag counts, filter and sort, folders, paging,
// thumbnail requests), against one std::sort of the 10,000 lower-cased names
// in the same run (goal: within 4x and under 8 ms, half a frame).
#include "bench/bench_goal.h"
#include "engine/async/clock.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/files/files_text.h"
#include "vondi_common/widgets/files/files_view_state.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace vondi;

constexpr int kEntries = 10'000;
constexpr int kFolders = 500;

FilesData library() {
    const char* rooms[] = {"Kitchen", "Roof", "Garage", "Bathroom", "Laundry", "Deck", "Stairs"};
    const char* tags[] = {"Plans", "Schedules", "Photos", "Invoices", "Permits"};
    FilesData data;
    FilesSection section;
    for (int i = 0; i < kEntries; ++i) {
        S3Object object("o" + std::to_string(i), "bucket", "files/u1/" + std::to_string(i) + "/drawing.pdf");
        object.contentType = "application/pdf";
        object.size = 1000 + (i * 7919) % 100000;
        auto file = std::make_shared<AssessmentFile>(
            "f" + std::to_string(i), std::string(rooms[(i * 31) % 7]) + " plan " + std::to_string((i * 7919) % kEntries) + ".pdf",
            object);
        file->description = "Level " + std::to_string(i % 4) + " " + rooms[(i / 7) % 7] + " framing and finishes";
        file->tags = {tags[i % 5]};
        file->autoTags = {tags[(i / 5) % 5], "Drawings"};
        file->createdAt = DateTime::utc(2024, 1 + i % 12, 1 + i % 28);
        if (i % 4 == 0) file->thumbnail = S3Object("t" + std::to_string(i), "bucket", "thumbs/" + std::to_string(i));
        section.entries.push_back(FilesEntry{.item = file});
    }
    data.sections.push_back(std::move(section));
    for (int i = 0; i < kFolders; ++i) {
        FolderItem folder;
        folder.label = "Site/Block " + std::to_string((i * 37) % kFolders);
        folder.itemCount = i % 20;
        data.folders.push_back(std::move(folder));
    }
    return data;
}

// Every name of the library carries "plan": the keystroke keeps all 10,000 listed.
void BM_DeriveAfterKeystroke10k(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_SortLoweredNames10k", 4.0);
    quillory::bench::goalMs(state, 8);
    engine::ScopedVirtualClock clock;
    auto view = FilesViewState::create({.data = engine::AsyncValue<FilesData>::data(library()),
                                        .capabilities = {.showFolders = true, .showSearch = true, .showSort = true},
                                        .initialViewMode = FilesViewMode::gallery});
    const auto type = [&](const char* query) {
        view->onSearchChanged(query);
        clock->advance(std::chrono::milliseconds(300));
    };
    // The entries' search texts are made by the first search, as on screen.
    type("pl");
    view->derive(1280, 800);
    bool longer = false;
    std::size_t listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The debounce ends: the layout that follows derives the listing.
        type(longer ? "plan" : "pla");
        longer = !longer;
        state.ResumeTiming();
        const auto shown = view->derive(1280, 800);
        listed = shown->filteredSections[0].entries.size();
        benchmark::DoNotOptimize(listed);
    }
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_DeriveAfterKeystroke10k)->Unit(benchmark::kMillisecond);

// For comparison, no goal: the first layout after the host hands over a new
// data set, which works out every name and tag afresh.
void BM_DeriveNewData10k(benchmark::State& state) {
    engine::ScopedVirtualClock clock;
    FilesViewParams params{.data = engine::AsyncValue<FilesData>::data(library()),
                           .capabilities = {.showFolders = true, .showSearch = true, .showSort = true},
                           .initialViewMode = FilesViewMode::gallery};
    auto view = FilesViewState::create(params);
    for (auto _ : state) {
        state.PauseTiming();
        view->update(params);
        state.ResumeTiming();
        benchmark::DoNotOptimize(view->derive(1280, 800));
    }
}
BENCHMARK(BM_DeriveNewData10k)->Unit(benchmark::kMillisecond);

// The yardstick: one sort of the 10,000 names, lower-cased beforehand.
void BM_SortLoweredNames10k(benchmark::State& state) {
    // Held: a range over a member of the temporary would read it after it is gone.
    const FilesData data = library();
    std::vector<std::string> lowered;
    for (const auto& entry : data.sections[0].entries) lowered.push_back(files_text::loweredForMatching(entry.name()));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> names = lowered;
        state.ResumeTiming();
        std::sort(names.begin(), names.end());
        benchmark::DoNotOptimize(names.data());
    }
}
BENCHMARK(BM_SortLoweredNames10k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
