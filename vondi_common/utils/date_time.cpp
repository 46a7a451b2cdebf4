/*
 * Converts between instants, held as microseconds since the epoch, and calendar fields, ISO-8601
 * text and local wall-clock time. Fields pass through wallMicros to a wall time, which localToUtc
 * or a parsed offset turns into an instant; the getters go back through wallOf and civilFromDays.
 * A wall time is the microsecond count its fields would have if read as UTC, so one set of
 * calendar arithmetic serves both kinds. Offsets come from utcOffsetAt, whose zone an atomic
 * override can replace for the whole process.
 */
#include "vondi_common/utils/date_time.h"

#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/zone_offsets.h"

#include <atomic>
#include <string>

namespace vondi {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1000000;
constexpr std::int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;
// The representable range: 100,000,000 days either side of the epoch.
constexpr std::int64_t kMaxMillis = 8640000000000000;

// Floor division for negative instants.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // C++ division truncates toward zero, so an inexact quotient of mixed signs is one too high:
    // -1 / 1000 is 0 and becomes -1.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // lets one formula give the day of the year. For 1970-01-01 this yields y 1969, era 4, yoe
    // 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t year;
    int month;
    int day;
};

// Inverse of daysFromCivil, with the same years starting in March. Day 0 gives doe 135080, yoe
// 369, doy 306 and mp 10, which is January 1; the final m <= 2 moves the year from 1969 on to
// 1970.
Civil civilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {era * 400 + yoe + (m <= 2), m, d};
}

// Microseconds since the epoch of calendar fields read as UTC; fields out of
// range carry over. False when the result leaves the representable range.
bool wallMicros(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour, std::int64_t minute,
                std::int64_t second, std::int64_t milli, std::int64_t micro, std::int64_t& out) {
    // Keep month in 1..12 first; the rest carry through plain arithmetic.
    if (year > 1000000 || year < -1000000) return false;
    // Counting months from 0 lets floor division carry both ways: month 13 becomes January of the
    // next year, month 0 December of the year before.
    const std::int64_t m0 = month - 1;
    year += floorDiv(m0, 12);
    month = m0 - floorDiv(m0, 12) * 12 + 1;
    // The day is added to the first of the month without a check against its length, so day 0 is
    // the last day of the previous month and February 30 runs into March. Hour 24 likewise becomes
    // midnight of the next day.
    const std::int64_t days = daysFromCivil(year, month, 1) + (day - 1);
    out = days * kMicrosPerDay + ((hour * 60 + minute) * 60 + second) * kMicrosPerSecond + milli * 1000 + micro;
    return true;
}

// The limits in microseconds, 8.64e18 either side, still fit in 64 bits. Callers apply this test
// themselves after wallMicros.
bool inRange(std::int64_t micros) {
    return micros >= -kMaxMillis * 1000 && micros <= kMaxMillis * 1000;
}

// A test's zone, else none for the process's own.
std::atomic<const ZoneOffsets*> zoneOverride{nullptr};

int utcOffsetAt(std::int64_t utcMicros) {
    // The acquire load pairs with the release store in setLocalTimeZoneForTesting. The instant is
    // floored to seconds, so one microsecond before an offset change still gets the old offset.
    const ZoneOffsets* zone = zoneOverride.load(std::memory_order_acquire);
    return (zone ? *zone : ZoneOffsets::local()).offsetAt(floorDiv(utcMicros, kMicrosPerSecond));
}

// The UTC instant of local wall-clock fields. A time inside a spring-forward
// gap keeps the offset from before the gap (02:30 becomes 03:30), as mktime does.
std::int64_t localToUtc(std::int64_t wall) {
    // The first lookup reads the wall time as if it were UTC and may land on the wrong side of an
    // offset change; the second asks again at the estimate. With a zone going from +1 to +2 hours
    // at 01:00 UTC, wall time 01:30 first finds +2, estimates 23:30 the day before, finds +1 there
    // and gives 00:30 UTC.
    const std::int64_t guess = wall - utcOffsetAt(wall) * kMicrosPerSecond;
    return wall - utcOffsetAt(guess) * kMicrosPerSecond;
}

// The parts of an ISO-8601 text; absent parts read as zero.
struct IsoFields {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    std::int64_t second = 0;
    // A view into the parsed text, so it is valid only as long as that text is.
    std::string_view fraction;
    bool zoned = false;
    char offsetSign = 0;  // '+' or '-'; 0 for "Z" or no zone
    std::int64_t offsetHours = 0;
    std::int64_t offsetMinutes = 0;
};

// Reads forward through a text it does not own. A take or number that fails leaves the position
// where it was, which lets the scanner try one form and then another.
class IsoCursor {
public:
    explicit IsoCursor(std::string_view text) : text_(text) {}

    bool done() const { return pos_ == text_.size(); }
    bool take(char c) {
        if (pos_ == text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    // A two-digit part may follow, with or without a colon before it.
    bool atPart() const { return pos_ < text_.size() && (text_[pos_] == ':' || isDigit(text_[pos_])); }
    // Exactly count ASCII digits.
    bool number(std::size_t count, std::int64_t& out) {
        // pos_ never passes the end, so this subtraction cannot wrap.
        if (text_.size() - pos_ < count) return false;
        std::int64_t value = 0;
        for (std::size_t i = pos_; i < pos_ + count; ++i) {
            if (!isDigit(text_[i])) return false;
            value = value * 10 + (text_[i] - '0');
        }
        pos_ += count;
        out = value;
        return true;
    }
    std::string_view digits() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The text as one year width reads it. Each optional part is decided by its
// first character, so no other choice needs backtracking.
bool scanIsoWithYearWidth(std::string_view text, std::size_t yearWidth, IsoFields& f) {
    IsoCursor c(text);
    // An earlier attempt with another year width may have filled some fields before failing.
    f = {};
    const bool negative = c.take('-');
    if (!negative) c.take('+');
    if (!c.number(yearWidth, f.year)) return false;
    if (negative) f.year = -f.year;
    // Each separator is optional by itself, so "2025-0304" is read as well as "2025-03-04".
    c.take('-');
    if (!c.number(2, f.month)) return false;
    c.take('-');
    if (!c.number(2, f.day)) return false;
    if (c.done()) return true;

    if (!c.take('T') && !c.take(' ')) return false;
    if (!c.number(2, f.hour)) return false;
    if (c.atPart()) {
        c.take(':');
        if (!c.number(2, f.minute)) return false;
        if (c.atPart()) {
            c.take(':');
            if (!c.number(2, f.second)) return false;
            if (c.take('.') || c.take(',')) {
                f.fraction = c.digits();
                // A point or comma needs at least one digit after it: "12:00:00." is rejected.
                if (f.fraction.empty()) return false;
            }
        }
    }
    if (c.done()) return true;

    // Text left over after the time has to be a zone. A bare date returned earlier, so it stays
    // unzoned and is read as local time.
    f.zoned = true;
    c.take(' ');
    if (c.take('Z') || c.take('z')) return c.done();
    if (c.take('+')) {
        f.offsetSign = '+';
    } else if (c.take('-')) {
        f.offsetSign = '-';
    } else {
        return false;
    }
    if (!c.number(2, f.offsetHours)) return false;
    if (c.atPart()) {
        c.take(':');
        if (!c.number(2, f.offsetMinutes)) return false;
    }
    return c.done();
}

// Scanned by hand: a regex here was a fifth of the time spent decoding line
// items. Only the year's width is ambiguous ("20240305" vs "202403-05");
// trying the widest first picks what a greedy [+-]?[0-9]{4,6} would.
bool scanIso(std::string_view text, IsoFields& f) {
    // For "20240305" width 6 takes year 202403 and month 05 but finds no day, width 5 leaves one
    // digit for the day, and width 4 gives 2024-03-05.
    for (std::size_t width = 6; width >= 4; --width) {
        if (scanIsoWithYearWidth(text, width, f)) return true;
    }
    return false;
}

// Digits of value, zero-padded to width, at the end of text.
void appendPadded(DateText& text, std::int64_t value, int width) {
    // Digits come out lowest first and are then copied in reverse. The value must not be negative;
    // zero still writes one digit because the loop tests at its end.
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < width; ++i) text.chars[text.size++] = '0';
    while (n > 0) text.chars[text.size++] = digits[--n];
}

void appendYear(DateText& text, std::int64_t year) {
    // Years beyond four digits get a sign and six digits, which the parser can read back: 12024 is
    // "+012024", and -44 is "-0044".
    const bool wide = year < -9999 || year > 9999;
    if (year < 0) {
        text.chars[text.size++] = '-';
    } else if (wide) {
        text.chars[text.size++] = '+';
    }
    appendPadded(text, year < 0 ? -year : year, wide ? 6 : 4);
}

}  // namespace

DateTime DateTime::fromMicrosecondsSinceEpoch(std::int64_t micros, bool isUtc) { return {micros, isUtc}; }

DateTime DateTime::fromMillisecondsSinceEpoch(std::int64_t millis, bool isUtc) { return {millis * 1000, isUtc}; }

DateTime DateTime::utc(std::int64_t year, int month, int day, int hour, int minute, int second, int millisecond,
                       int microsecond) {
    std::int64_t micros = 0;
    if (!wallMicros(year, month, day, hour, minute, second, millisecond, microsecond, micros) || !inRange(micros)) {
        throw ArgumentError("DateTime out of range");
    }
    return {micros, true};
}

DateTime DateTime::local(std::int64_t year, int month, int day, int hour, int minute, int second, int millisecond,
                         int microsecond) {
    std::int64_t wall = 0;
    if (!wallMicros(year, month, day, hour, minute, second, millisecond, microsecond, wall) || !inRange(wall)) {
        throw ArgumentError("DateTime out of range");
    }
    return {localToUtc(wall), false};
}

DateTime DateTime::now() { return {engine::Clock::current().wallNowMicros(), false}; }

DateTime DateTime::nowUtc() { return {engine::Clock::current().wallNowMicros(), true}; }

std::optional<DateTime> DateTime::tryParse(std::string_view text) {
    IsoFields f;
    if (!scanIso(text, f)) return std::nullopt;

    // The fraction counts to the microsecond; further digits are ignored.
    std::int64_t micro = 0;
    // Missing digits count as zeros, so ".5" gives 500000 and ".1234567" gives 123456.
    for (std::size_t i = 0; i < 6; ++i) micro = micro * 10 + (i < f.fraction.size() ? f.fraction[i] - '0' : 0);

    std::int64_t wall = 0;
    if (!wallMicros(f.year, f.month, f.day, f.hour, f.minute, f.second, 0, micro, wall)) return std::nullopt;
    if (!f.zoned) {
        // The range is tested before the zone lookup and again after it, since the offset can push
        // a time near the limit across it.
        if (!inRange(wall)) return std::nullopt;
        const std::int64_t micros = localToUtc(wall);
        if (!inRange(micros)) return std::nullopt;
        return DateTime(micros, false);
    }
    std::int64_t offset = 0;
    if (f.offsetSign != 0) {
        // Local time is ahead of UTC for a positive offset, so it is subtracted below: 10:00+05:30
        // is 19800 seconds ahead and becomes 04:30 UTC.
        offset = (f.offsetHours * 60 + f.offsetMinutes) * 60 * kMicrosPerSecond;
        if (f.offsetSign == '-') offset = -offset;
    }
    const std::int64_t micros = wall - offset;
    if (!inRange(micros)) return std::nullopt;
    return DateTime(micros, true);
}

DateTime DateTime::parse(std::string_view text) {
    if (auto parsed = tryParse(text)) return *parsed;
    throw FormatException("Invalid date format: " + std::string(text));
}

// Floors, so one microsecond before the epoch is millisecond -1, not 0.
std::int64_t DateTime::millisecondsSinceEpoch() const { return floorDiv(micros_, 1000); }

namespace {
// Shifts an instant so that plain UTC arithmetic on the result yields the fields of the value's
// own zone.
std::int64_t wallOf(std::int64_t micros, bool utc) { return utc ? micros : micros + utcOffsetAt(micros) * kMicrosPerSecond; }
}  // namespace

std::int64_t DateTime::year() const { return civilFromDays(floorDiv(wallOf(micros_, utc_), kMicrosPerDay)).year; }
int DateTime::month() const { return civilFromDays(floorDiv(wallOf(micros_, utc_), kMicrosPerDay)).month; }
int DateTime::day() const { return civilFromDays(floorDiv(wallOf(micros_, utc_), kMicrosPerDay)).day; }

DateTime::Day DateTime::calendarDay() const {
    const Civil c = civilFromDays(floorDiv(wallOf(micros_, utc_), kMicrosPerDay));
    return {c.year, c.month, c.day};
}

int DateTime::hour() const {
    const std::int64_t w = wallOf(micros_, utc_);
    // Subtracting the floored day leaves a remainder that is not negative even before the epoch:
    // -1 microsecond in UTC is hour 23.
    return static_cast<int>((w - floorDiv(w, kMicrosPerDay) * kMicrosPerDay) / (3600 * kMicrosPerSecond));
}
int DateTime::minute() const {
    const std::int64_t w = wallOf(micros_, utc_);
    return static_cast<int>((w - floorDiv(w, 3600 * kMicrosPerSecond) * 3600 * kMicrosPerSecond) /
                            (60 * kMicrosPerSecond));
}
int DateTime::second() const {
    const std::int64_t w = wallOf(micros_, utc_);
    return static_cast<int>((w - floorDiv(w, 60 * kMicrosPerSecond) * 60 * kMicrosPerSecond) / kMicrosPerSecond);
}
int DateTime::millisecond() const {
    // Needs no zone lookup, because offsets are whole seconds and leave the part below a second
    // unchanged.
    const std::int64_t us = micros_ - floorDiv(micros_, kMicrosPerSecond) * kMicrosPerSecond;
    return static_cast<int>(us / 1000);
}
int DateTime::microsecond() const {
    const std::int64_t us = micros_ - floorDiv(micros_, 1000) * 1000;
    return static_cast<int>(us);
}
int DateTime::weekday() const {
    const std::int64_t days = floorDiv(wallOf(micros_, utc_), kMicrosPerDay);
    // 1970-01-01 was a Thursday.
    const std::int64_t w = (days % 7 + 7 + 3) % 7;
    // Here w counts from Monday as 0: day 0 gives 3 and returns 4, Thursday; day -1 gives 2 and
    // returns 3, Wednesday.
    return static_cast<int>(w) + 1;
}
int DateTime::timeZoneOffsetSeconds() const { return utc_ ? 0 : utcOffsetAt(micros_); }

std::string DateTime::toIso8601String() const { return std::string(toIso8601Text().view()); }

DateText DateTime::toIso8601Text() const {
    const std::int64_t w = wallOf(micros_, utc_);
    const std::int64_t days = floorDiv(w, kMicrosPerDay);
    const Civil c = civilFromDays(days);
    const std::int64_t inDay = w - days * kMicrosPerDay;
    const std::int64_t secs = inDay / kMicrosPerSecond;
    const std::int64_t fraction = inDay % kMicrosPerSecond;
    // The longest text, with a signed six-digit year, microseconds and "Z", takes 30 of the 40
    // characters. The appenders do not check the size, so a longer format needs a larger buffer.
    DateText out;
    appendYear(out, c.year);
    out.chars[out.size++] = '-';
    appendPadded(out, c.month, 2);
    out.chars[out.size++] = '-';
    appendPadded(out, c.day, 2);
    out.chars[out.size++] = 'T';
    appendPadded(out, secs / 3600, 2);
    out.chars[out.size++] = ':';
    appendPadded(out, secs / 60 % 60, 2);
    out.chars[out.size++] = ':';
    appendPadded(out, secs % 60, 2);
    out.chars[out.size++] = '.';
    appendPadded(out, fraction / 1000, 3);
    if (fraction % 1000 != 0) appendPadded(out, fraction % 1000, 3);
    if (utc_) out.chars[out.size++] = 'Z';
    return out;
}

// The address serves as the zone's identity, so a cache can compare it without looking at the
// rules behind it.
const void* DateTime::localZoneKey() {
    const ZoneOffsets* zone = zoneOverride.load(std::memory_order_acquire);
    return zone ? zone : &ZoneOffsets::local();
}

void DateTime::setLocalTimeZoneForTesting(std::optional<std::string> identifier) {
    const ZoneOffsets* next = nullptr;
    if (identifier) {
        next = ZoneOffsets::named(*identifier);
        // Thrown before the store, so an unknown name leaves the current zone in place. Only the
        // pointer is stored: the zone object has to outlive its use as the override.
        if (!next) throw ArgumentError("unknown time zone: " + *identifier);
    }
    zoneOverride.store(next, std::memory_order_release);
}

}  // namespace vondi
