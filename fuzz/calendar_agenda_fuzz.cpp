// Arbitrary bytes as the calendar service's event list through the readers,
// then through the compact agenda: its range for a span the bytes choose and
// the entries kept at a "now", first day and limit they choose. Reading fails
// only with the records' failure kinds; the selection never fails, keeps no
// cancelled or (from today on) ended entry, no more than the limit, in start
// order, each under the local day of its start, one group per day in a row.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/calendar/api/calendar_api.h"
#include "vondi_common/calendar/calendar_agenda_entries.h"
#include "vondi_common/calendar/sources/provider_events_source.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "agenda: %s\n", what);
    std::abort();
}

std::int64_t signedFrom(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<std::int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Ten bytes of choices (now, first day, span, limit), then the body.
    const std::string_view choice = text.substr(0, std::min<std::size_t>(10, text.size()));
    const std::string_view body = text.substr(choice.size());
    std::vector<vondi::CalendarEvent> events;
    fuzzing::guarded("readCalendarEventList", [&] { events = vondi::readCalendarEventList(body); });

    // Around 2026, minutes apart; the first day up to 127 days either side.
    const vondi::DateTime now =
        vondi::DateTime::fromMicrosecondsSinceEpoch(1767225600000000 + signedFrom(choice, 0) * 60'000'000LL);
    const int dayShift = static_cast<std::int8_t>(choice.size() > 4 ? choice[4] : 0);
    const int days = choice.size() > 5 ? static_cast<unsigned char>(choice[5]) % 60 : 7;
    const std::size_t limit = choice.size() > 6 ? static_cast<unsigned char>(choice[6]) % 12 : 5;
    const vondi::DateTime firstDay = vondi::calendarLocalMidnight(now.add(std::chrono::hours(24) * dayShift));

    fuzzing::mustNotThrow("calendarAgendaRange", [&] {
        const vondi::CalendarRange range = vondi::calendarAgendaRange(firstDay, days);
        check(!range.end.isBefore(range.start), "a range that ends before it starts");
    });

    std::vector<vondi::CalendarAccount> accounts(1);
    accounts[0].identityId = events.empty() ? "" : events[0].identityId;
    const vondi::ProviderEventsSource source(accounts, {});
    std::vector<vondi::CalendarEntry> entries;
    fuzzing::mustNotThrow("entryFor", [&] {
        for (const vondi::CalendarEvent& event : events) entries.push_back(source.entryFor(event));
    });
    std::vector<vondi::CalendarAgendaDay> shown;
    fuzzing::mustNotThrow("selectCalendarAgenda",
                          [&] { shown = vondi::selectCalendarAgenda(entries, firstDay, now, limit); });

    const bool fromToday = !firstDay.isBefore(vondi::calendarLocalMidnight(now));
    std::size_t count = 0;
    const vondi::CalendarEntry* previous = nullptr;
    for (std::size_t g = 0; g < shown.size(); ++g) {
        const vondi::CalendarAgendaDay& day = shown[g];
        check(!day.entries.empty(), "an empty day");
        if (g > 0) check(!(shown[g - 1].day == day.day), "one day in two groups in a row");
        for (const vondi::CalendarEntry& entry : day.entries) {
            ++count;
            check(entry.status != vondi::CalendarEntryStatus::cancelled, "a cancelled entry");
            if (fromToday) check(entry.end.isAfter(now), "an ended entry");
            check(vondi::calendarLocalMidnight(entry.start) == day.day, "an entry under another day");
            if (previous) check(!entry.start.isBefore(previous->start), "out of start order");
            previous = &entry;
        }
    }
    check(count <= limit && count <= entries.size(), "more entries than allowed");
    return 0;
}
