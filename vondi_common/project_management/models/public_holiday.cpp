#include "vondi_common/project_management/models/public_holiday.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/calendar_date.h"

namespace vondi {

PublicHoliday PublicHoliday::fromJson(const Json& json) {
    requireObject(json, "PublicHoliday");
    PublicHoliday holiday;
    auto date = optionalText(json, "date");
    if (date) {
        auto parsed = parseCalendarDate(date);
        holiday.date = parsed ? formatCalendarDate(*parsed) : *date;
    }
    holiday.name = optionalText(json, "name").value_or("");
    holiday.localName = optionalText(json, "localName").value_or("");
    const Json* observed = presentMember(json, "observed");
    holiday.observed = observed && observed->is_boolean() && observed->get<bool>();
    return holiday;
}

}  // namespace vondi
