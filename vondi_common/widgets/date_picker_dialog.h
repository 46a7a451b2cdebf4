#pragma once

// A calendar in a small card over the nearest dialog layer: the day the user
// confirms, or none when cancelled or dismissed. The confirm button is off
// while the shown day lies outside the range. Named name + "-calendar",
// name + "-cancel" and name + "-confirm".

#include "engine/async/future.h"
#include "vondi_common/utils/date_time.h"

#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace vondi {

// The days a picker offers (both ends included) and the day it opens on;
// each a local midnight.
struct DatePickerRange {
    DateTime first;
    DateTime last;
    DateTime initial;
};

// The local midnight of time's day.
inline DateTime localDayOf(const DateTime& time) {
    const auto day = time.calendarDay();
    return DateTime::local(day.year, day.month, day.day);
}

// Opens on range.initial moved into the range; the pick is a local midnight.
engine::Future<std::optional<DateTime>> showDatePicker(Gtk::Widget& opener, DatePickerRange range,
                                                       std::string name = "date-picker");

}  // namespace vondi
