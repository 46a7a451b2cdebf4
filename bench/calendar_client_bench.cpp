// A month of 2,000 provider events as the calendar service lists them.
// Laying 50 patches over the month is to cost at most twice copying the same
// list (the copy every range's merge makes anyway); decoding the list reply
// from its text at most 1.5 times the bare parse of that text.
#include "bench/bench_goal.h"
#include "vondi_common/calendar/api/calendar_api.h"
#include "vondi_common/calendar/state/calendar_mutations.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds one calendar reply as text and measures two pairs of operations on it: patching the
// decoded month against copying it, and decoding the text against parsing it. body() and month()
// each build their value once and share it among the benchmarks. Each benchmark sets the local
// time zone before it touches either, because month() keeps whatever its first call decoded. The
// goals name their yardstick by its registered name, so renaming a yardstick means changing that
// string too.
constexpr int eventCount = 2000;

// Even events are timed and come from google, odd ones are all-day and come from microsoft. Event
// 5, for instance, starts on "2025-03-06" as a plain date and ends at "2025-03-07T00:00:00Z". Days
// run from 1 to 28, so the day + 1 of an all-day end is at most 29 and stays in March.
std::string monthBody() {
    std::string body = R"({"events":[)";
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
        // snprintf cuts an entry at 1,023 characters, which would leave broken JSON, so added
        // fields have to fit the buffer. The arguments follow the placeholders strictly in order;
        // the comma goes before every entry but the first.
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
    body += "]}";
    return body;
}

// The text is made at the first call and the same string is returned from then on.
const std::string& body() {
    static const std::string text = monthBody();
    return text;
}

const std::vector<vondi::CalendarEvent>& month() {
    static const std::vector<vondi::CalendarEvent> events = vondi::readCalendarEventList(body());
    return events;
}

// 50 patches spread over the month: 40 edits (half older than the server
// copy), 10 pending deletes.
vondi::CalendarMutationState fiftyPatches() {
    vondi::CalendarMutationState state;
    // Steps of 40 reach indexes 0, 40 and so on up to 1960, which stays inside the 2,000 events
    // and gives each patch a different event.
    const auto& events = month();
    for (int i = 0; i < 50; ++i) {
        const vondi::CalendarEvent& e = events[static_cast<std::size_t>(i) * 40];
        // The indexes 4, 9 and so on up to 49 make the ten deletes, entered as an empty optional
        // instead of an event.
        if (i % 5 == 4) {
            state.patches.emplace(e.id, std::nullopt);
            continue;
        }
        vondi::CalendarEvent patch = e;
        patch.title += " (moved)";
        // Odd i puts the patch an hour after the server copy and even i an hour before it: from
        // 08:15, patch 7 gets 09:15 and patch 8 gets 07:15. Of the 40 edits, 20 fall on each side.
        // Dereferencing updatedAt relies on every event in the body having one.
        patch.updatedAt = e.updatedAt->add(std::chrono::hours(i % 2 ? 1 : -1));
        state.patches.emplace(e.id, std::move(patch));
    }
    return state;
}

void BM_CopyMonth(benchmark::State& state) {
    vondi::DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    const auto& events = month();
    for (auto _ : state) {
        // The copy is also destroyed within the iteration, so freeing its strings is part of the
        // yardstick, as it is in the patch benchmark.
        std::vector<vondi::CalendarEvent> copy = events;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyMonth)->Unit(benchmark::kMicrosecond);

// The list handed over by copy, as the merge hands its cached list.
void BM_ApplyFiftyPatches(benchmark::State& state) {
    vondi::DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    const auto& events = month();
    // The patches are built once, outside the loop, so only apply() and the copy it is given are
    // timed.
    const vondi::CalendarMutationState patches = fiftyPatches();
    for (auto _ : state) {
        std::vector<vondi::CalendarEvent> shown = patches.apply(events);
        benchmark::DoNotOptimize(shown);
    }
    quillory::bench::goalWithin(state, "BM_CopyMonth", 2.0);
}
BENCHMARK(BM_ApplyFiftyPatches)->Unit(benchmark::kMicrosecond);

void BM_ParseListReply(benchmark::State& state) {
    vondi::DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    for (auto _ : state) {
        // Parses to a JSON value and stops there, which gives the bare cost that decoding is held
        // against.
        vondi::Json json = vondi::Json::parse(body());
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ParseListReply)->Unit(benchmark::kMillisecond);

void BM_DecodeListReply(benchmark::State& state) {
    vondi::DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    for (auto _ : state) {
        // This starts from the text again, so parsing is included. If the bare parse takes 10 ms,
        // the whole decode may take 15 ms, which leaves 5 ms for making the events.
        std::vector<vondi::CalendarEvent> events = vondi::readCalendarEventList(body());
        benchmark::DoNotOptimize(events);
    }
    quillory::bench::goalWithin(state, "BM_ParseListReply", 1.5);
}
BENCHMARK(BM_DecodeListReply)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
