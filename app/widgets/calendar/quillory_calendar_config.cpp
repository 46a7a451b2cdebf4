#include "app/widgets/calendar/quillory_calendar_config.h"

namespace quillory {

vondi::CalendarConfig quilloryCalendarConfig(Gtk::Widget&, const engine::Ref&) { return vondi::CalendarConfig{}; }

}  // namespace quillory
