// The hidden block of a task description and the subtree roll-up.
//
// A 1 MB description holding 10,000 opening markers and no closing one:
// IssueMetadata::parse and stripMeta against BM_OpeningMarkersFind, one pass
// of std::string_view::find over every opening marker of the same text
// (goal: at most 3x). The roll-up of a 5,000-task subtree against decoding
// that subtree's detail reply (goal: under 0.1x).

#include "bench/bench_goal.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/project_management/models/issue_metadata.h"
#include "vondi_common/project_management/utils/task_writes.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

using vondi::Json;

namespace {

// The marker is 16 bytes and ends in a newline. The newline is part of what BM_OpeningMarkersFind
// searches for, so a changed marker changes both the text and the search.
constexpr std::string_view kOpen = "<!-- ovrin-meta\n";
constexpr int kMarkers = 10000;
constexpr std::size_t kDescriptionBytes = 1 << 20;
constexpr int kStories = 50;
// 50 stories with 99 tasks each give 4,950 tasks, and the stories themselves bring the count to
// 5,000. The epic is not counted.
constexpr int kTasksPerStory = 99;  // with the stories: 5,000 tasks under the epic

// Prose with an opening marker every ~100 bytes and never a closing one.
const std::string& description() {
    // Built on the first call and kept for the whole run. The benchmarks call this before their
    // loops, so building the text is never timed.
    static const std::string text = [] {
        const std::string prose = "Strip out the ceiling void and make good around each opening, then ";
        std::string out;
        out.reserve(kDescriptionBytes + 256);
        // Integer division gives 1,048,576 / 10,000 = 104 bytes per marker: 16 of marker and 88 of
        // prose. The 67-byte sentence goes in once whole, then its first 21 bytes, so the next
        // marker starts exactly at a multiple of 104.
        const std::size_t stride = kDescriptionBytes / kMarkers;
        for (int i = 0; i < kMarkers; ++i) {
            out.append(kOpen);
            while (out.size() < (i + 1) * stride) out.append(prose, 0, std::min(prose.size(), (i + 1) * stride - out.size()));
        }
        // 10,000 strides of 104 end at 1,040,000 bytes, so the last 8,576 bytes are dots. They
        // bring the text to exactly 1 MB without adding a marker.
        out.resize(kDescriptionBytes, '.');
        return out;
    }();
    return text;
}

// An epic's detail reply: its stories, each holding its tasks, nested in full.
const std::string& subtreeReply() {
    static const std::string text = [] {
        const char* statuses[] = {"BACKLOG", "IN_PROGRESS", "SUCCEEDED", "APPROVED", "BLOCKED"};
        Json stories = Json::array();
        for (int s = 0; s < kStories; ++s) {
            Json tasks = Json::array();
            for (int t = 0; t < kTasksPerStory; ++t) {
                // Numbers run on across stories, so task ids are unique in the whole tree. For s =
                // 2 and t = 3, n is 201: 201 % 7 is 5, giving TASK, and 201 % 5 is 1, giving
                // IN_PROGRESS.
                const int n = s * kTasksPerStory + t;
                tasks.push_back(Json{{"id", "task-" + std::to_string(n)},
                                     {"name", "Fit out room " + std::to_string(n)},
                                     {"lineItemType", n % 7 == 0 ? "BUG" : "TASK"},
                                     {"status", statuses[n % 5]},
                                     {"orderKey", (t + 1) * 1000},
                                     {"parentLineItem", Json{{"id", "story-" + std::to_string(s)}}}});
            }
            stories.push_back(Json{{"id", "story-" + std::to_string(s)},
                                   {"name", "Level " + std::to_string(s)},
                                   {"lineItemType", "STORY"},
                                   {"status", "IN_PROGRESS"},
                                   {"childLineItems", std::move(tasks)}});
        }
        Json epic = Json{{"id", "epic"}, {"name", "Fit-out"}, {"lineItemType", "EPIC"}, {"status", "IN_PROGRESS"}};
        epic["childLineItems"] = std::move(stories);
        return epic.dump();
    }();
    return text;
}

void BM_OpeningMarkersFind(benchmark::State& state) {
    const std::string_view text = description();
    for (auto _ : state) {
        std::size_t found = 0;
        // Each search resumes one byte after the last hit, and the final one runs to the end of
        // the text, so the whole megabyte is covered once and found ends at 10,000.
        for (std::size_t at = text.find(kOpen); at != std::string_view::npos; at = text.find(kOpen, at + 1)) ++found;
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_OpeningMarkersFind)->Unit(benchmark::kMicrosecond);

void BM_ParseWithoutClosingMarker(benchmark::State& state) {
    const std::string& text = description();
    for (auto _ : state) {
        vondi::IssueMetadata metadata = vondi::IssueMetadata::parse(text);
        benchmark::DoNotOptimize(metadata);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    // The baseline is named by a string, which has to stay the same as the function registered
    // above it.
    quillory::bench::goalWithin(state, "BM_OpeningMarkersFind", 3);
}
BENCHMARK(BM_ParseWithoutClosingMarker)->Unit(benchmark::kMicrosecond);

void BM_StripWithoutClosingMarker(benchmark::State& state) {
    const std::string& text = description();
    for (auto _ : state) {
        // The returned string is created and freed inside the loop body, so its allocation and
        // release count towards the time.
        std::string visible = vondi::IssueMetadata::stripMeta(text);
        benchmark::DoNotOptimize(visible.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    quillory::bench::goalWithin(state, "BM_OpeningMarkersFind", 3);
}
BENCHMARK(BM_StripWithoutClosingMarker)->Unit(benchmark::kMicrosecond);

void BM_SubtreeReplyDecode(benchmark::State& state) {
    const std::string& text = subtreeReply();
    for (auto _ : state) {
        vondi::LineItemPtr task = vondi::decodeIssueDetail(text);
        benchmark::DoNotOptimize(task.get());
        // Freeing the tree is not the decode's cost.
        state.PauseTiming();
        // The explicit reset keeps the release inside the pause. Left to the end of the loop body,
        // the destructor would run after ResumeTiming and be counted.
        task.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SubtreeReplyDecode)->Unit(benchmark::kMicrosecond);

void BM_SubtreeRollup(benchmark::State& state) {
    // Decoded once, before the loop, from the same reply that BM_SubtreeReplyDecode reads. The two
    // figures therefore cover the same tree, and only the roll-up is timed here.
    const vondi::LineItemPtr epic = vondi::decodeIssueDetail(subtreeReply());
    for (auto _ : state) {
        vondi::IssueRollup rollup = vondi::IssueRollup::of(*epic);
        benchmark::DoNotOptimize(rollup);
    }
    state.counters["tasks"] = kStories * (kTasksPerStory + 1);
    // A decode of 20,000 microseconds, for example, would allow the roll-up 2,000.
    quillory::bench::goalWithin(state, "BM_SubtreeReplyDecode", 0.1);
}
BENCHMARK(BM_SubtreeRollup)->Unit(benchmark::kMicrosecond);

}  // namespace
