/*
 * Writes day headings and times of day through ICU, in ICU's default locale. Both public functions
 * pass a pattern to formatWith, and an ICU failure gives empty text instead of an exception.
 */
#include "vondi_common/calendar/format/calendar_format.h"

#include "vondi_common/utils/date_time.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace vondi {

namespace {

// The local wall-clock fields of the time, as an instant read in GMT: ICU then
// writes exactly the days and hours DateTime gives, whatever zone ICU itself
// would pick.
UDate wallClockMillis(const DateTime& time) {
    const DateTime local = time.toLocal();
    // At UTC+2, 14:05 local is the instant 12:05 UTC; adding 7200 seconds as milliseconds gives an
    // instant that reads 14:05 in GMT.
    return static_cast<UDate>(local.millisecondsSinceEpoch()) +
           static_cast<UDate>(local.timeZoneOffsetSeconds()) * 1000.0;
}

std::string formatWith(const icu::UnicodeString& pattern, const icu::Locale& locale, const DateTime& time) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    // The formatter must stay on GMT, since the offset is already added and another zone would
    // apply it twice. It takes ownership of the zone, hence the clone of ICU's shared one.
    format.adoptTimeZone(icu::TimeZone::getGMT()->clone());
    icu::UnicodeString text;
    format.format(wallClockMillis(time), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string formatDayHeading(const DateTime& day) {
    return formatWith(icu::UnicodeString("EEE d MMM"), icu::Locale::getDefault(), day);
}

std::string formatAgendaTime(const DateTime& time) {
    const icu::Locale locale = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("jm"), status);
    if (U_FAILURE(status)) return {};
    return formatWith(pattern, locale, time);
}

}  // namespace vondi
