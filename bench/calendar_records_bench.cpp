// A month of 2,000 provider events (three guests each, timed and all-day)
// read from parsed JSON, beside parsing the same body: the read is to cost at
// most 1.5 times the parse.
#include "bench/bench_goal.h"
#include "vondi_common/calendar/models/calendar_event.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Separates the cost of turning parsed JSON into calendar events from the cost of parsing the
// text. One benchmark times the parse, one the read from a value parsed beforehand, and a third
// does both in each iteration and reports their ratio. All three draw on the one text that body()
// builds at its first call, and each sets the local time zone first.
constexpr int eventCount = 2000;

// The body is a bare array, so the parsed value can be sized and walked directly. Timed and
// all-day events alternate: event 4 starts at "2025-03-05T04:00:00.000Z", while event 5 has the
// plain date "2025-03-06" and ends at midnight of the 7th. Between them the entries cover a bare
// date, a time with milliseconds and a time with an offset.
std::string monthBody() {
    std::string body = "[";
    char buffer[1024];
    for (int i = 0; i < eventCount; ++i) {
        const int day = 1 + i % 28;
        const bool allDay = i % 2 == 1;
        char start[40];
        char end[40];
        if (allDay) {
            std::snprintf(start, sizeof start, "2025-03-%02d", day);
            std::snprintf(end, sizeof end, "2025-03-%02dT00:00:00Z", day + 1);
        } else {
            std::snprintf(start, sizeof start, "2025-03-%02dT%02d:00:00.000Z", day, i % 24);
            std::snprintf(end, sizeof end, "2025-03-%02dT%02d:30:00+13:00", day, i % 24);
        }
        // Each entry has to stay under 1,024 characters, or snprintf cuts it and the array no
        // longer parses. The seven values of i at the end fill the two links, the assessment, the
        // three guests' addresses and the contact id.
        std::snprintf(buffer, sizeof buffer,
                      R"(%s{"id":"evt-%d","identityId":"acc-%d","provider":"%s","providerEventId":"prov-%d",)"
                      R"("iCalUid":"uid-%d@calendar","title":"Site visit %d","description":"Bring the moisture meter",)"
                      R"("location":"%d Main Street","startAt":"%s","endAt":"%s","isAllDay":%s,)"
                      R"("timeZone":"Pacific/Auckland","status":"confirmed","organizerEmail":"owner%d@example.com",)"
                      R"("isOrganizer":%s,"myResponseStatus":"accepted","conferenceUrl":"https://meet.example.com/%d",)"
                      R"("htmlLink":"https://calendar.example.com/e/%d","recurringEventId":null,"assessmentId":"as-%d",)"
                      R"("updatedAt":"2025-02-27T08:15:00Z","attendees":[)"
                      R"({"email":"owner%d@example.com","displayName":"Owner","responseStatus":"accepted","isOrganizer":true},)"
                      R"({"email":"ann%d@example.com","displayName":"Ann Smith","responseStatus":"tentative","contactId":"c-%d"},)"
                      R"({"email":"bob%d@example.com","displayName":"","responseStatus":"needsAction"}]})",
                      i == 0 ? "" : ",", i, i % 3, i % 2 ? "microsoft" : "google", i, i, i, i, start, end,
                      allDay ? "true" : "false", i, i % 2 ? "true" : "false", i, i, i, i, i, i, i);
        body += buffer;
    }
    body += "]";
    return body;
}

const std::string& body() {
    static const std::string text = monthBody();
    return text;
}

void BM_ParseMonthBody(benchmark::State& state) {
    vondi::DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    for (auto _ : state) {
        vondi::Json json = vondi::Json::parse(body());
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ParseMonthBody)->Unit(benchmark::kMillisecond);

void BM_ReadMonthEvents(benchmark::State& state) {
    vondi::DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    // Parsed once before the loop, so the iterations pay for reading alone.
    const vondi::Json json = vondi::Json::parse(body());
    for (auto _ : state) {
        std::vector<vondi::CalendarEvent> events;
        // Reserving the full size first keeps the vector from growing and moving events while it
        // is timed.
        events.reserve(json.size());
        for (const vondi::Json& element : json) events.push_back(vondi::CalendarEvent::fromJson(element));
        benchmark::DoNotOptimize(events);
    }
    // The name has to match the registered parse benchmark exactly, since the goal is only a
    // counter carrying that name.
    quillory::bench::goalWithin(state, "BM_ParseMonthBody", 1.5);
}
BENCHMARK(BM_ReadMonthEvents)->Unit(benchmark::kMillisecond);

// Both steps in each iteration, so the ratio is printed beside its goal.
void BM_ReadToParseRatio(benchmark::State& state) {
    vondi::DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    double parseSeconds = 0;
    double readSeconds = 0;
    for (auto _ : state) {
        // Three clock readings split the iteration: t0 to t1 is the parse, t1 to t2 the read with
        // its vector. Both values are destroyed after t2, so freeing them counts towards neither
        // sum.
        const auto t0 = std::chrono::steady_clock::now();
        const vondi::Json json = vondi::Json::parse(body());
        const auto t1 = std::chrono::steady_clock::now();
        std::vector<vondi::CalendarEvent> events;
        events.reserve(json.size());
        for (const vondi::Json& element : json) events.push_back(vondi::CalendarEvent::fromJson(element));
        benchmark::DoNotOptimize(events);
        const auto t2 = std::chrono::steady_clock::now();
        parseSeconds += std::chrono::duration<double>(t1 - t0).count();
        readSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // The ratio is taken from the sums, not averaged over iterations, so one odd iteration weighs
    // no more than its time. A parse sum of 0.08 s and a read sum of 0.10 s give 1.25, which is
    // within the goal. With no parse time recorded the counter is 0 instead of a division by zero.
    state.counters["read_to_parse"] = parseSeconds > 0 ? readSeconds / parseSeconds : 0;
    // goalAtMost finds the figure by its counter name, so both strings have to stay the same.
    quillory::bench::goalAtMost(state, "read_to_parse", 1.5);
}
BENCHMARK(BM_ReadToParseRatio)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
