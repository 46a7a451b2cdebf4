// The dashboard's own list at 1,000 assessments.
// Goals: five reply pages of 200 from text to the filtered first page within
// 1.5x of the JSON library's bare parse of the same text (BM_ParseOnly);
// one keystroke's filter and page update over them within 0.5x of that parse.
//   build/bench/dashboard_list_bench

#include "app/screens/dashboard/dashboard_assessment_filter.h"
#include "bench/bench_goal.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using vondi::Json;

// Five texts of 200 assessments each, built on the first call and kept, so every benchmark reads
// the same bytes. Numbering runs on across the pages: page 2 holds 400 to 599, and no id appears
// twice.
const std::vector<std::string>& replyPages() {
    static const std::vector<std::string> pages = [] {
        static const char* const kinds[] = {"DAMAGEASSESSMENT", "BASICASSESSMENT", "TENDERASSESSMENT"};
        static const char* const statuses[] = {"NOT_STARTED", "QUEUED", "SUCCEEDED", "ERRORED", "ARCHIVED"};
        std::vector<std::string> out;
        for (int page = 0; page < 5; ++page) {
            Json list = Json::array();
            for (int i = page * 200; i < (page + 1) * 200; ++i) {
                // Category goes round by 3 and status by 5, so all 15 pairs occur. Item 7 is a
                // BASICASSESSMENT with SUCCEEDED, at number 7; the street numbers start over after
                // 96.
                list.push_back(Json::object(
                    {{"id", "asm-" + std::to_string(i)},
                     {"name", "Job " + std::to_string(i) + " at " + std::to_string(i % 97) + " Harbour Street"},
                     {"category", kinds[i % 3]},
                     {"status", statuses[i % 5]},
                     {"description", "Storm damage to the roof and the north wall, reported by the tenant."},
                     {"createdAt", "2026-11-02T09:00:00Z"},
                     {"updatedAt", "2026-11-03T09:00:00Z"}}));
            }
            out.push_back(list.dump());
        }
        return out;
    }();
    return pages;
}

// Parses each page and turns its elements into assessments, in page order. The parsed page lives
// until the inner loop ends, so its elements stay valid while they are read.
std::vector<vondi::AssessmentPtr> decoded() {
    std::vector<vondi::AssessmentPtr> all;
    for (const std::string& text : replyPages()) {
        for (const Json& element : Json::parse(text)) all.push_back(vondi::Assessment::fromJson(element));
    }
    return all;
}

// The yardstick for both goals below, which name it as text; a rename has to reach them too.
void BM_ParseOnly(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : replyPages()) benchmark::DoNotOptimize(Json::parse(text));
    }
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_TextToFilteredFirstPage(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_ParseOnly", 1.5);
    quillory::DashboardFilters filters;
    for (auto _ : state) {
        // Decoding belongs inside the loop here, as the goal runs from the reply's text to the
        // first page.
        auto all = decoded();
        auto page = quillory::dashboardPageOf(quillory::filterDashboardAssessments(all, filters), 1);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_TextToFilteredFirstPage)->Unit(benchmark::kMillisecond);

void BM_KeystrokeFilterAndPage(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_ParseOnly", 0.5);
    // Decoded once outside the loop, because a keystroke works on assessments already in memory.
    const auto all = decoded();
    // The type and the query are both set, so the filter has more than one condition to apply. Of
    // the 1,000 items, 334 carry the damage category (0, 3, up to 999).
    quillory::DashboardFilters filters{.type = vondi::AssessmentType::damageAssessment,
                                       .status = quillory::DashboardStatusGroup::all,
                                       .query = "harbour 4"};
    for (auto _ : state) {
        // The filter starts from the full list in each pass and reuses nothing from the pass
        // before.
        auto page = quillory::dashboardPageOf(quillory::filterDashboardAssessments(all, filters), 1);
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_KeystrokeFilterAndPage)->Unit(benchmark::kMillisecond);

}  // namespace

// The library's own main is enough, since nothing here creates a widget or needs a display.
BENCHMARK_MAIN();
