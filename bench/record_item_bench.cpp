// Voice records as the records screens read and show them.
// Goals: 5,000 records from reply text to every derived text within 1.5x of
// the bare parse of the same text (BM_ParseRecordsReply); a one-hour
// transcript (3,600 segments, about 500 KB) through the diarized reader within
// 1.5x of its bare parse (BM_ParseTranscript); a page of 24 record cards
// built and laid out in the grid, three to a row at 1,200 px, under 50 ms.
//   xvfb-run -a build/bench/record_item_bench

#include "app/screens/records/diarized_transcript.h"
#include "app/screens/records/record_card.h"
#include "app/screens/records/record_item.h"
#include "app/services/providers/record_lists.h"
#include "bench/bench_goal.h"
#include "engine/state/scopes.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/entity_list/entity_card.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using vondi::Json;

// Indexed by i % 5. SUCCEEDED stands twice, so two records in five have it, and index 2 has to
// stay FAILED to match the error message set in recordJson().
const char* const kStatuses[] = {"SUCCEEDED", "IN_PROGRESS", "FAILED", "QUEUED", "SUCCEEDED"};

// The values follow from i alone, so each run sees the same data. Record 6, for example, is "Site
// walk 6, 6 Harbour Street" with 40,000 + 8,022 = 48,022 bytes and 36.5 seconds. speakerLabels is
// JSON text inside a string, not a nested object.
Json recordJson(int i) {
    const std::string n = std::to_string(i);
    Json record = Json::object(
        {{"id", "af-" + n},
         {"name", i % 4 == 0 ? std::string("Voice Recording") : "Site walk " + n + ", " + std::to_string(i % 97) + " Harbour Street"},
         {"file", Json::object({{"id", "obj-" + n},
                                {"bucket", "quillory-records"},
                                {"key", "files/u1/records/3f2a9c1e-" + n + ".m4a"},
                                {"size", 40'000 + i * 1'337}})},
         {"createdAt", "2025-03-05T02:07:00Z"},
         {"status", kStatuses[i % 5]},
         {"speakerCount", 2},
         {"durationSec", 30.5 + i % 3600},
         {"speakerLabels", R"({"0":"Ann","1":"Ben"})"}});
    // Chosen apart from the status, so the combinations mix: record 3 is queued and has a summary,
    // and record 12 has both a summary and an error message.
    if (i % 3 == 0) record["summary"] = "## Findings\nWater damage under the kitchen sink; the floor is soft.";
    if (i % 5 == 2) record["errorMessage"] = "Transcription failed: no speech found";
    return record;
}

// Built once and read by both the bare parse and the full decode, so their ratio compares work on
// the same bytes.
const std::string& recordsReply() {
    static const std::string text = [] {
        Json records = Json::array();
        for (int i = 0; i < 5'000; ++i) records.push_back(recordJson(i));
        return Json::object({{"records", records}}).dump();
    }();
    return text;
}

// Segments start one second apart and last 0.9 s, with speakers 0, 1 and 2 in turn. The last runs
// from 3599 to 3599.9, inside the stated 3,600 seconds.
const std::string& hourTranscript() {
    static const std::string text = [] {
        Json segments = Json::array();
        for (int i = 0; i < 3'600; ++i) {
            segments.push_back(Json::object({{"speakerId", i % 3},
                                             {"start", i * 1.0},
                                             {"end", i * 1.0 + 0.9},
                                             {"text", "and the water came in under the back door, right along the skirting " +
                                                          std::to_string(i)}}));
        }
        return Json::object({{"speakerCount", 3}, {"durationSec", 3600.0}, {"segments", segments}}).dump();
    }();
    return text;
}

// The baseline for BM_RecordsReplyToDerivedTexts, which refers to it by name in a string: rename
// both together.
void BM_ParseRecordsReply(benchmark::State& state) {
    const std::string& text = recordsReply();
    for (auto _ : state) benchmark::DoNotOptimize(vondi::HttpResponse::parseJson(text));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseRecordsReply)->Unit(benchmark::kMillisecond);

void BM_RecordsReplyToDerivedTexts(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_ParseRecordsReply", 1.5);
    const std::string& text = recordsReply();
    for (auto _ : state) {
        const auto records = quillory::decodeRecordListText(text);
        std::size_t length = 0;
        for (const auto& record : records) {
            // Adding up the lengths uses each derived text, so the compiler can't drop the calls.
            // The three flags below add 0 or 1 each for the same reason.
            length += record.displayTitle().size() + record.displayDate().size() + record.displayDuration().size() +
                      record.displaySize().size();
            length += record.hasSummary() + record.hasTranscript() + record.hasMindmap();
        }
        benchmark::DoNotOptimize(length);
        // A decoder that dropped records would look faster, so the count is checked in each
        // iteration.
        if (records.size() != 5'000) state.SkipWithError("records were lost");
    }
}
BENCHMARK(BM_RecordsReplyToDerivedTexts)->Unit(benchmark::kMillisecond);

void BM_ParseTranscript(benchmark::State& state) {
    const std::string& text = hourTranscript();
    for (auto _ : state) benchmark::DoNotOptimize(vondi::HttpResponse::parseJson(text));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseTranscript)->Unit(benchmark::kMillisecond);

void BM_TranscriptFromJson(benchmark::State& state) {
    quillory::bench::goalWithin(state, "BM_ParseTranscript", 1.5);
    const std::string& text = hourTranscript();
    for (auto _ : state) {
        // The parse is inside the measured time, as in the baseline. A limit of 1.5x therefore
        // leaves half a parse for building the segments.
        const auto transcript = quillory::DiarizedTranscript::fromJson(vondi::HttpResponse::parseJson(text));
        if (transcript.segments.size() != 3'600) state.SkipWithError("segments were lost");
        benchmark::DoNotOptimize(transcript);
    }
}
BENCHMARK(BM_TranscriptFromJson)->Unit(benchmark::kMillisecond);

void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Allocates the size directly, so the layout happens during this call instead of waiting for a
// later turn of the main loop.
void layOut(Gtk::Window& window, int width, int height) {
    window.set_size_request(width, height);
    Gtk::Allocation allocation(0, 0, width, height);
    window.size_allocate(allocation);
}

void BM_GridPageOfTwentyFourCards(benchmark::State& state) {
    quillory::bench::goalMs(state, 50);
    // Declared before the scope that refers to it, so it is also destroyed after it.
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    Gtk::OffscreenWindow window;
    vondi::provideAppTheme(window, vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1));
    std::vector<quillory::RecordItem> records;
    for (int i = 0; i < 24; ++i) {
        // The records are decoded once, before the loop, so the measured time covers building and
        // laying out cards but not reading JSON.
        records.push_back(quillory::RecordItem::fromAssessmentFile(vondi::AssessmentFile::fromJson(recordJson(i))));
    }
    for (auto _ : state) {
        auto* grid = Gtk::manage(new Gtk::Grid());
        grid->set_column_spacing(12);
        grid->set_row_spacing(12);
        // Equal columns: at 1,200 px, less two gaps of 12, each card gets 392 px.
        grid->set_column_homogeneous(true);
        window.add(*grid);
        for (int i = 0; i < 24; ++i) {
            auto* card = Gtk::manage(new quillory::RecordCard(scope.ref(), records[static_cast<std::size_t>(i)],
                                                              vondi::EntityCardLayout::grid));
            // Fills row by row: card 7 goes to column 1 of row 2, and 24 cards make 8 rows.
            grid->attach(*card, i % 3, i / 3);
        }
        grid->show_all();
        int minimum = 0, natural = 0;
        // Wrapped text makes the height depend on the width, so the height is asked for at 1,200
        // px and the natural answer becomes the window's height.
        grid->get_preferred_height_for_width(1200, minimum, natural);
        layOut(window, 1200, natural);
        benchmark::DoNotOptimize(natural);
        // Teardown is kept out of the time. The grid was managed, but once removed from the window
        // it has to be deleted here, and its managed cards go with it.
        state.PauseTiming();
        window.remove();
        delete grid;
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridPageOfTwentyFourCards)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Widgets need a display, so a missing one ends the program with status 1 before a benchmark
    // runs.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "record_item_bench needs an X server: run it under xvfb-run -a\n");
        return 1;
    }
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
