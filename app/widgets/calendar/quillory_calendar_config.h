#pragma once

// The product's hooks into the shared calendar views.

#include "vondi_common/calendar/calendar_config.h"

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

vondi::CalendarConfig quilloryCalendarConfig(Gtk::Widget& widget, const engine::Ref& ref);

}  // namespace quillory
