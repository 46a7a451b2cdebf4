// Arbitrary bytes as the calendar service's reply bodies through every
// reader; then patches chosen by the bytes (hidden, replaced, older, newer,
// undated, or of ids not in the list) laid over the decoded events. A reader
// fails only with the records' failure kinds; laying patches never fails,
// keeps the server's order, shows no hidden event and adds none.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/calendar/api/calendar_api.h"
#include "vondi_common/calendar/state/calendar_mutations.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "apply: %s\n", what);
    std::abort();
}

vondi::CalendarMutationState patchesFrom(std::string_view bytes, const std::vector<vondi::CalendarEvent>& events) {
    vondi::CalendarMutationState state;
    for (const unsigned char b : bytes) {
        const std::size_t index = b % (events.size() + 1);
        std::string id = index < events.size() ? events[index].id : "elsewhere-" + std::to_string(b);
        switch (b >> 5) {
            case 0:
                state.patches.insert_or_assign(id, std::nullopt);
                break;
            default: {
                vondi::CalendarEvent patch = index < events.size() ? events[index] : vondi::CalendarEvent{};
                patch.id = id;
                patch.title = "patched";
                const int shift = (b >> 5) - 4;  // -3 .. 3 hours, or undated at 4
                if (shift == 3) {
                    patch.updatedAt.reset();
                } else {
                    patch.updatedAt = (patch.updatedAt ? *patch.updatedAt : vondi::DateTime::utc(2026, 1, 1))
                                          .add(std::chrono::hours(shift));
                }
                state.patches.insert_or_assign(id, std::move(patch));
            }
        }
    }
    return state;
}

void applyChecked(const vondi::CalendarMutationState& state, const std::vector<vondi::CalendarEvent>& events) {
    std::vector<vondi::CalendarEvent> shown;
    fuzzing::mustNotThrow("apply", [&] { shown = state.apply(events); });
    check(shown.size() <= events.size(), "added events");
    std::size_t next = 0;
    for (const vondi::CalendarEvent& e : shown) {
        while (next < events.size() && events[next].id != e.id) ++next;
        check(next < events.size(), "out of the server's order or not in the list");
        ++next;
        const auto found = state.patches.find(e.id);
        check(found == state.patches.end() || found->second.has_value(), "a hidden event shown");
    }
    if (state.patches.empty()) check(shown.size() == events.size(), "no patches changed the list");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The body, then after a NUL the bytes that choose the patches.
    const std::size_t cut = text.find('\0');
    const std::string_view body = text.substr(0, cut);
    const std::string_view choice = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);

    fuzzing::guarded("readCalendarEvent", [&] { (void)vondi::readCalendarEvent(body); });
    fuzzing::guarded("readCalendarAccountList", [&] { (void)vondi::readCalendarAccountList(body); });
    std::vector<vondi::CalendarEvent> events;
    fuzzing::guarded("readCalendarEventList", [&] { events = vondi::readCalendarEventList(body); });
    applyChecked(patchesFrom(choice, events), events);
    return 0;
}
