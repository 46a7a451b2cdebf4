#include "vondi_common/triggers/widgets/trigger_date_time.h"

#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/time_of_day.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace vondi {

std::string formatTriggerDateTime(const DateTime& time, const std::string& locale, const std::string& timeZone) {
    const std::int64_t millis = time.millisecondsSinceEpoch();
    const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, where));
    std::string date;
    if (format) {
        if (!timeZone.empty()) format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
        icu::UnicodeString text;
        format->format(static_cast<UDate>(millis), text);
        text.toUTF8String(date);
    }
    return date + " " + localTimeOfDay(millis, locale, timeZone);
}

}  // namespace vondi
