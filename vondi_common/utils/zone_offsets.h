#pragma once

// The offsets of a time zone, read without a lock from any thread. GLib
// finds an offset by a scan over the zone's transitions (some two thousand:
// it spells its rules out for centuries ahead) and its local zone under a
// lock and a read of TZ; here a zone is looked up once per process and its
// offsets are kept a year at a time, each year read from GLib's rules when
// first needed.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct _GTimeZone;

namespace vondi {

class ZoneOffsets {
public:
    // Keeps a reference to the zone's rules.
    explicit ZoneOffsets(_GTimeZone* zone);
    ~ZoneOffsets();
    ZoneOffsets(const ZoneOffsets&) = delete;
    ZoneOffsets& operator=(const ZoneOffsets&) = delete;

    // The offset from UTC in seconds at a UTC instant in whole seconds, as
    // g_time_zone_get_offset gives it for that instant's interval.
    int offsetAt(std::int64_t utcSeconds) const;

    // The zone of an identifier ("Europe/Berlin", "+05:30", "EST5EDT"), read
    // once per process and kept; none when GLib knows no such zone.
    static const ZoneOffsets* named(const std::string& identifier);
    // The process's own zone (TZ, else the system's), read when first needed
    // and kept for the life of the process.
    static const ZoneOffsets& local();

private:
    struct Year;
    // Years of 2^25 s (388 days) from 1766 to 2445; instants outside ask GLib.
    static constexpr int kYearBits = 25;
    static constexpr std::int64_t kFirstYear = -192;
    static constexpr std::int64_t kYears = 640;

    const Year& readYear(std::int64_t slot) const;
    int glibOffset(std::int64_t utcSeconds) const;

    _GTimeZone* zone_;
    mutable std::mutex reading_;
    mutable std::unique_ptr<std::atomic<const Year*>[]> years_;
};

}  // namespace vondi
