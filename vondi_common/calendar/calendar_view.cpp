/*
 * Builds the calendar page as a PageFrame that displays a short summary of its arguments and keeps
 * the arguments themselves for its accessors.
 */
#include "vondi_common/calendar/calendar_view.h"

#include "vondi_common/calendar/models/calendar_source.h"

#include <string>
#include <utility>

namespace vondi {

namespace {

// A single filled field, even just the link label, makes the prefill count as given.
bool prefillIsEmpty(const CalendarPrefill& prefill) {
    return prefill.title.empty() && prefill.attendees.empty() && prefill.assessmentId.empty() &&
           prefill.contactId.empty() && prefill.linkLabel.empty();
}

FrameArguments calendarViewArguments(const std::vector<std::shared_ptr<const CalendarSource>>& sources,
                                     const CalendarScope& scope, const CalendarPrefill& prefill) {
    return {{"scope", scope.id()},
            {"overlay sources", std::to_string(sources.size())},
            {"prefill", prefillIsEmpty(prefill) ? "empty" : "given"}};
}

}  // namespace

// The base is initialised before the members, so the summary reads sources, scope and prefill
// before they are moved from.
CalendarView::CalendarView(CalendarConfig config, std::vector<std::shared_ptr<const CalendarSource>> sources,
                           CalendarScope scope, CalendarPrefill prefill)
    : PageFrame("CalendarView", calendarViewArguments(sources, scope, prefill)),
      config_(config),
      sources_(std::move(sources)),
      scope_(std::move(scope)),
      prefill_(std::move(prefill)) {}

CalendarView::~CalendarView() = default;

}  // namespace vondi
