#pragma once

#include "engine/async/clock.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

// A date or time's text kept on the stack, for writers that need no heap string.
struct DateText {
    char chars[40];
    std::size_t size = 0;
    std::string_view view() const { return {chars, size}; }
};

// An instant with microsecond resolution that remembers whether it is meant
// as UTC or as local time. Local fields come from the process's time zone
// (GLib's local zone, so TZ is honoured), read when a local time is first
// needed and kept: a later change of TZ is not followed. Years run far beyond
// 0..9999: the civil calendar is computed here, GLib only gives zone rules.
class DateTime {
public:
    // The epoch, UTC.
    DateTime() = default;

    static DateTime fromMicrosecondsSinceEpoch(std::int64_t micros, bool isUtc = false);
    static DateTime fromMillisecondsSinceEpoch(std::int64_t millis, bool isUtc = false);
    // From calendar fields; out-of-range fields carry over (month 13 is January of the next year).
    static DateTime utc(std::int64_t year, int month = 1, int day = 1, int hour = 0, int minute = 0, int second = 0,
                        int millisecond = 0, int microsecond = 0);
    static DateTime local(std::int64_t year, int month = 1, int day = 1, int hour = 0, int minute = 0, int second = 0,
                          int millisecond = 0, int microsecond = 0);

    // The current time from engine::Clock (a virtual clock in tests), local or UTC.
    static DateTime now();
    static DateTime nowUtc();

    // ISO-8601: a date ([+-]yyyy..yyyyyy, "-" between the parts or none), then
    // optionally "T" or one blank and hh[[:]mm[[:]ss[(.|,)fraction]]], then
    // optionally an optional blank and "Z"/"z" or ±hh[[:]mm]. With a zone the
    // result is UTC, without one it is local. Throws FormatException otherwise.
    static DateTime parse(std::string_view text);
    static std::optional<DateTime> tryParse(std::string_view text);

    std::int64_t microsecondsSinceEpoch() const { return micros_; }
    std::int64_t millisecondsSinceEpoch() const;
    bool isUtc() const { return utc_; }

    DateTime toUtc() const { return {micros_, true}; }
    DateTime toLocal() const { return {micros_, false}; }

    // Calendar fields in this value's own zone (UTC or local).
    std::int64_t year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int millisecond() const;
    int microsecond() const;
    // year(), month() and day() with one zone lookup.
    struct Day {
        std::int64_t year;
        int month;
        int day;
    };
    Day calendarDay() const;
    // 1 = Monday … 7 = Sunday.
    int weekday() const;
    // Offset from UTC in seconds (0 for UTC values).
    int timeZoneOffsetSeconds() const;

    // ISO-8601 as held: UTC values end in "Z", local ones have no zone.
    // Milliseconds always, microseconds only when not zero.
    std::string toIso8601String() const;
    DateText toIso8601Text() const;

    DateTime add(engine::Duration d) const { return {micros_ + d.count(), utc_}; }
    DateTime subtract(engine::Duration d) const { return {micros_ - d.count(), utc_}; }
    engine::Duration difference(const DateTime& other) const { return engine::Duration(micros_ - other.micros_); }

    bool isBefore(const DateTime& other) const { return micros_ < other.micros_; }
    bool isAfter(const DateTime& other) const { return micros_ > other.micros_; }
    bool isAtSameMomentAs(const DateTime& other) const { return micros_ == other.micros_; }
    // Equal when the same instant in the same kind (UTC or local).
    bool operator==(const DateTime& other) const = default;
    // Orders by instant only.
    std::strong_ordering operator<=>(const DateTime& other) const { return micros_ <=> other.micros_; }

    // Points local-time computations at another zone (an identifier such as
    // "Europe/Berlin" or "+05:30"); none goes back to the process's zone. For tests.
    static void setLocalTimeZoneForTesting(std::optional<std::string> identifier);
    // Names the zone local times are computed in now; it changes only through
    // setLocalTimeZoneForTesting. A cache of local results keys on it.
    static const void* localZoneKey();

private:
    DateTime(std::int64_t micros, bool utc) : micros_(micros), utc_(utc) {}

    std::int64_t micros_ = 0;
    bool utc_ = true;
};

}  // namespace vondi
