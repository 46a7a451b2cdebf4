/*
 * The constructor does all the work: it makes one managed calendar view, packs it to take all the
 * spare room and marks it visible, keeping no pointer to it.
 */
#include "app/screens/schedule/schedule_screen.h"

#include "app/widgets/calendar/quillory_calendar_config.h"
#include "vondi_common/calendar/calendar_view.h"

namespace quillory {

ScheduleScreen::ScheduleScreen(const engine::Ref& ref) : View(ref, Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("ScheduleScreen");
    auto* view = Gtk::manage(new vondi::CalendarView(quilloryCalendarConfig(*this, ref), {},
                                                     vondi::CalendarScope::all(), vondi::CalendarPrefill{}));
    pack_start(*view, true, true);
    show_all_children();
}

}  // namespace quillory
