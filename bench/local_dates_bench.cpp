// 10,000 calendar dates read as local midnights and written back, and the
// local fields of 10,000 instants, in the process's zone (TZ set to a zone
// with daylight saving before the first local time).
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/utils/date_time.h"

#include <benchmark/benchmark.h>
#include <glib.h>

#include <string>
#include <vector>

namespace {

using vondi::DateTime;

// Measures how fast dates and instants convert through the local time zone. One run parses
// prepared calendar texts and writes them back; the other reads the local fields of instants
// spread over about 900 days. main sets the zone before either run builds its input, and both
// report their rate per item.
constexpr int kDates = 10000;

std::vector<std::optional<std::string>> dateTexts() {
    std::vector<std::optional<std::string>> texts;
    texts.reserve(kDates);
    for (int i = 0; i < kDates; ++i) {
        // The day number runs from 1 to 2000 within January, so this counts on DateTime::utc
        // carrying extra days into later months and years. The texts then cover 2020-01-01 to
        // 2025-06-22, each date five times.
        const DateTime day = DateTime::utc(2020, 1, 1 + i % 2000);
        texts.emplace_back(std::string(vondi::calendarDateText(day).view()));
    }
    return texts;
}

void BM_LocalCalendarDates(benchmark::State& state) {
    const auto texts = dateTexts();
    for (auto _ : state) {
        std::size_t length = 0;
        for (const auto& text : texts) {
            const auto date = vondi::parseCalendarDate(text);
            length += vondi::calendarDateText(*date).size;
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * kDates);
}
BENCHMARK(BM_LocalCalendarDates)->Unit(benchmark::kMillisecond);

void BM_LocalFieldsOfInstants(benchmark::State& state) {
    std::vector<DateTime> instants;
    for (int i = 0; i < kDates; ++i) {
        // Steps of 7,777 seconds, or 2 h 9 min 37 s, vary the hour and minute and cross several
        // clock changes.
        instants.push_back(DateTime::fromMicrosecondsSinceEpoch(1'600'000'000'000'000LL + i * 7'777'000'000LL, false));
    }
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (const DateTime& at : instants) sum += at.year() + at.month() + at.day() + at.hour() + at.minute();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDates);
}
BENCHMARK(BM_LocalFieldsOfInstants)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // TRUE replaces a TZ already set in the shell, so the zone is the same wherever this runs.
    g_setenv("TZ", "Europe/Berlin", TRUE);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
