#pragma once

// The compact agenda: the next entries of the calendar over a few days,
// grouped under day headings, with an optional "See all". Named
// "calendar_agenda"; it shows "calendar_agenda_spinner", "calendar_agenda_error",
// "calendar_agenda_empty", or "calendar_agenda_day" headings over rows
// "calendar_agenda_row_<entry id>"; "calendar_agenda_see_all" ends it.

#include "engine/ui/view.h"
#include "vondi_common/calendar/calendar_agenda_entries.h"
#include "vondi_common/calendar/models/calendar_entry.h"
#include "vondi_common/calendar/models/calendar_range.h"
#include "vondi_common/calendar/models/calendar_scope.h"
#include "vondi_common/utils/date_time.h"

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class CalendarSource;

struct CalendarAgendaOptions {
    // Overlays merged with the provider events (the hosts so far pass none).
    std::vector<std::shared_ptr<const CalendarSource>> sources;
    CalendarScope scope = CalendarScope::all();
    int days = 7;
    std::size_t limit = 5;
    // Adds the "See all" button.
    std::function<void()> onSeeAll;
    std::function<void(const CalendarEntry&)> onTapEntry;
    // Today when absent.
    std::optional<DateTime> start;
    // Nothing at all, rather than the empty text, when nothing is listed.
    bool hideWhenEmpty = false;
};

class CalendarAgenda : public engine::ui::View<Gtk::Box> {
public:
    CalendarAgenda(const engine::Ref& ref, CalendarAgendaOptions options);
    ~CalendarAgenda() override;

    const CalendarRange& range() const { return range_; }

protected:
    void onMount() override;

private:
    void scheduleShow();
    void show();
    Gtk::Widget* row(const CalendarEntry& entry);

    CalendarAgendaOptions options_;
    DateTime firstDay_;
    CalendarRange range_;
    std::optional<std::string> accountsKey_;
    sigc::connection pendingShow_;
    engine::Subscription themeListener_;
};

}  // namespace vondi
