// Searching 10,000 entries with a two-term query (a keystroke's work: the
// entries keep their search texts from the first search) against a raw scan
// of the same lower-cased haystacks prepared once (goal: within 3x and under 8 ms),
// the folders of a 10,000-file library (under 16 ms) and a tag filter bar of
// 200 tags built (under 16 ms).

#include "bench/bench_goal.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/files/file_tags.h"
#include "vondi_common/widgets/files/files_data.h"
#include "vondi_common/widgets/files/user_files_folders.h"

#include <benchmark/benchmark.h>
#include <gtkmm/main.h>
#include <gtkmm/widget.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace vondi;

// Used by the search and folder benchmarks alike, so their figures describe a library of the same
// size.
constexpr int kEntries = 10'000;
// The mixed case makes the search handle letter case itself. The raw scan looks for "roof" and
// "level", so a change here must be made there too, or the two stop doing the same work.
constexpr const char* kQuery = "roof Level";

// Builds the files from the index alone, so each run gets identical data. File 0 is "Kitchen plan
// 0.pdf" with a path, an assessment and a summary; file 1 is "Roof plan 1.pdf" and has none of the
// three. The differing steps mix the optional fields in many combinations.
std::vector<AssessmentFilePtr> generatedFiles(int count) {
    const char* rooms[] = {"Kitchen", "Roof", "Garage", "Bathroom", "Laundry", "Deck", "Stairs"};
    std::vector<AssessmentFilePtr> files;
    for (int i = 0; i < count; ++i) {
        S3Object object;
        object.key = "files/u1/" + std::to_string(i) + "/drawing-" + std::to_string(i) + ".pdf";
        auto file = std::make_shared<AssessmentFile>("f" + std::to_string(i),
                                                     std::string(rooms[i % 7]) + " plan " + std::to_string(i) + ".pdf",
                                                     object);
        // The second room moves on once per seven files. "Roof" thus appears in the name, the
        // description, both or neither, while "Level" is in each description.
        file->description = "Level " + std::to_string(i % 4) + " " + rooms[(i / 7) % 7] + " framing and finishes";
        if (i % 3 == 0) file->path = "Site/Block " + std::to_string(i % 40);
        // Only multiples of 5 get here, so i % 60 yields 12 ids, from "as-0" to "as-55", each
        // shared by many files.
        if (i % 5 == 0) file->assessmentId = "as-" + std::to_string(i % 60);
        if (i % 2 == 0) file->summary = "Quantities for the walls, the ceilings and the floor coverings";
        // Days stop at 28, which keeps the date valid in any month.
        file->createdAt = DateTime::utc(2024, 1 + i % 12, 1 + i % 28);
        files.push_back(file);
    }
    return files;
}

// Wraps newly generated files on each call, so no benchmark inherits search texts kept by another.
std::vector<FilesEntry> generatedEntries() {
    std::vector<FilesEntry> entries;
    for (const auto& file : generatedFiles(kEntries)) entries.push_back(FilesEntry{.item = file});
    return entries;
}

void BM_RawScanOfPreparedHaystacks(benchmark::State& state) {
    const auto entries = generatedEntries();
    std::vector<std::string> haystacks;
    // Joins name, path, description and summary with spaces and lowers them before timing, leaving
    // only the substring search in the loop. Absent or empty fields add nothing.
    for (const auto& entry : entries) {
        const auto* file = entry.file();
        std::string text = entry.name();
        for (const auto* field : {&file->path, &file->description, &file->summary}) {
            if (*field && !(*field)->empty()) text += " " + **field;
        }
        haystacks.push_back(lowerCaseForMatching(text));
    }
    const std::string first = "roof";
    const std::string second = "level";
    for (auto _ : state) {
        int matches = 0;
        for (const auto& haystack : haystacks) {
            // Both terms must occur, in any order. With the generated data that is 13 of each 49
            // files, 2,653 of the 10,000.
            if (haystack.find(first) != std::string::npos && haystack.find(second) != std::string::npos) ++matches;
        }
        // Keeps the compiler from dropping a loop whose result is otherwise unused.
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(BM_RawScanOfPreparedHaystacks)->Unit(benchmark::kMillisecond);

void BM_SearchTenThousandEntries(benchmark::State& state) {
    quillory::bench::goalMs(state, 8);
    // The yardstick is named by a string, so renaming that benchmark means changing it here as
    // well.
    quillory::bench::goalWithin(state, "BM_RawScanOfPreparedHaystacks", 3);
    // Made once outside the loop, so making the search texts can only weigh on the first pass, and
    // the later ones measure a repeated search.
    const auto entries = generatedEntries();
    for (auto _ : state) {
        int matches = 0;
        for (const auto& entry : entries) matches += entry.matchesSearch(kQuery) ? 1 : 0;
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(BM_SearchTenThousandEntries)->Unit(benchmark::kMillisecond);

// The first search over fresh entries, which also makes their search texts (no goal; for reference).
void BM_FirstSearchOfFreshEntries(benchmark::State& state) {
    const auto files = generatedFiles(kEntries);
    for (auto _ : state) {
        // Wrapping the files is kept out of the figure. The files are shared by the rounds, but
        // the entries are new each time, so a text held by an entry can't carry over.
        state.PauseTiming();
        std::vector<FilesEntry> entries;
        for (const auto& file : files) entries.push_back(FilesEntry{.item = file});
        state.ResumeTiming();
        int matches = 0;
        for (const auto& entry : entries) matches += entry.matchesSearch(kQuery) ? 1 : 0;
        benchmark::DoNotOptimize(matches);
        state.PauseTiming();
        // Cleared while the clock is stopped; otherwise destroying 10,000 entries at the end of
        // the scope would be timed.
        entries.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSearchOfFreshEntries)->Unit(benchmark::kMillisecond);

void BM_FoldersOfTenThousandFiles(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    const auto files = generatedFiles(kEntries);
    for (auto _ : state) {
        // The goal covers the three steps together: user folders, assessment sub-folders and the
        // sort by name.
        auto folders = deriveUserFileFolders(files, "Assessments");
        auto sub = deriveAssessmentFileSubFolders(files);
        auto sorted = sortFolderItems(folders, FilesSortField::name, SortDirection::ascending);
        benchmark::DoNotOptimize(sorted.data());
        benchmark::DoNotOptimize(sub.data());
    }
}
BENCHMARK(BM_FoldersOfTenThousandFiles)->Unit(benchmark::kMillisecond);

void BM_FilterBarOfTwoHundredTags(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    OrderedMap<std::string, std::int64_t> counts;
    // Counts run from 1 to 17 and repeat: "Tag 7" gets 8, "Tag 16" gets 17 and "Tag 17" gets 1. No
    // tag has a zero count, and the selected "Tag 7" is among them.
    for (int i = 0; i < 200; ++i) counts.emplace("Tag " + std::to_string(i), i % 17 + 1);
    for (auto _ : state) {
        Gtk::Widget* bar = FilesTagFilterBar{.tagCounts = counts, .totalCount = 4000, .selectedTag = "Tag 7"}.build();
        benchmark::DoNotOptimize(bar);
        // The bar is never put in a container, so nothing else frees it. The deletion is part of
        // the measured time.
        delete bar;
    }
}
// Judged by wall time; the CPU column covers the whole process, so work on other threads shows
// there.
BENCHMARK(BM_FilterBarOfTwoHundredTags)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Unlike gtk_init, this returns false when there is no display, so the program can print how
    // to run it. The check comes before any benchmark, including those that make no widgets.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "files_data_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
