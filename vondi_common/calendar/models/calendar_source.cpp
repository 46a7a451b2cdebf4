/*
 * Refuses a reschedule with an error that names the source by its id.
 */
#include "vondi_common/calendar/models/calendar_source.h"

#include "vondi_common/calendar/models/calendar_entry.h"
#include "vondi_common/calendar/models/calendar_range.h"
#include "vondi_common/calendar/models/calendar_scope.h"
#include "vondi_common/utils/errors.h"

namespace vondi {

CalendarSource::~CalendarSource() = default;

engine::Future<void> CalendarSource::reschedule(CalendarEntry, DateTime, DateTime) {
    throw UnsupportedError(id() + " does not support rescheduling");
    // Never reached, but it makes this a coroutine, so the throw goes to the coroutine's promise.
    co_return;
}

}  // namespace vondi
