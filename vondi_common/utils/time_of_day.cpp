/*
 * Formats one part of an instant, date or time, through an ICU formatter built anew for each call
 * and returns it as UTF-8.
 */
#include "vondi_common/utils/time_of_day.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace vondi {

namespace {

// The date or the time part of an instant in the locale's own style.
std::string localFormat(bool date, std::int64_t millisSinceEpoch, const std::string& locale, const std::string& timeZone) {
    const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    std::unique_ptr<icu::DateFormat> format(date ? icu::DateFormat::createDateInstance(icu::DateFormat::kFull, where)
                                                 : icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, where));
    // ICU may give no formatter; the caller then gets an empty text.
    if (!format) return {};
    // The formatter takes ownership of the zone. For an unknown name ICU returns its unknown zone,
    // which behaves like GMT, rather than null.
    if (!timeZone.empty()) format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    icu::UnicodeString text;
    // UDate counts milliseconds since the epoch too, so the value needs no scaling.
    format->format(static_cast<UDate>(millisSinceEpoch), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string localTimeOfDay(std::int64_t millisSinceEpoch, const std::string& locale, const std::string& timeZone) {
    return localFormat(false, millisSinceEpoch, locale, timeZone);
}

std::string localFullDate(std::int64_t millisSinceEpoch, const std::string& locale, const std::string& timeZone) {
    return localFormat(true, millisSinceEpoch, locale, timeZone);
}

}  // namespace vondi
