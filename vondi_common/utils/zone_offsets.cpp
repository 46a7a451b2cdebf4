/*
 * Answers offset questions from tables that are filled on demand. named and local hand out zones
 * kept for the whole process; offsetAt turns an instant into a slot and searches that slot's
 * table. The first question about a slot goes to readYear, which builds the table under the zone's
 * mutex and publishes it through an atomic pointer. A published table is never changed, which is
 * what lets later readers do without the lock.
 */
#include "vondi_common/utils/zone_offsets.h"

#include <glib.h>

#include <algorithm>
#include <map>
#include <vector>

namespace vondi {

// The changes of offset inside one year: starts[i] is the first second of
// offsets[i + 1]; offsets[0] holds from the year's start.
struct ZoneOffsets::Year {
    // Ascending, and one shorter than offsets; offsetAt's binary search relies on both.
    std::vector<std::int64_t> starts;
    std::vector<int> offsets;
};

namespace {

// The first second of each interval after `low`'s up to `high`'s, found by
// halving: GLib numbers intervals in time order, so the same number at both
// ends means no transition between them.
void findStarts(GTimeZone* zone, std::int64_t low, int lowIndex, std::int64_t high, int highIndex,
                std::vector<std::pair<std::int64_t, int>>& out) {
    while (lowIndex != highIndex) {
        // Neighbouring seconds in different intervals: the change happens at high.
        if (high - low == 1) {
            out.emplace_back(high, highIndex);
            return;
        }
        const std::int64_t middle = low + (high - low) / 2;
        const int middleIndex = g_time_zone_find_interval(zone, G_TIME_TYPE_UNIVERSAL, middle);
        // The earlier half goes first so that starts come out in time order. The later half
        // continues in the loop, and as each call halves the span, the recursion for one year
        // stays within 25 levels.
        findStarts(zone, low, lowIndex, middle, middleIndex, out);
        low = middle;
        lowIndex = middleIndex;
    }
}

std::mutex registryMutex;
// Never freed: readers hold plain pointers without a lock.
std::map<std::string, std::unique_ptr<const ZoneOffsets>>& registry() {
    static auto* zones = new std::map<std::string, std::unique_ptr<const ZoneOffsets>>();
    return *zones;
}
std::atomic<const ZoneOffsets*> localZone{nullptr};

}  // namespace

ZoneOffsets::ZoneOffsets(GTimeZone* zone)
    : zone_(g_time_zone_ref(zone)), years_(std::make_unique<std::atomic<const Year*>[]>(kYears)) {
    for (std::int64_t i = 0; i < kYears; ++i) years_[i].store(nullptr, std::memory_order_relaxed);
}

ZoneOffsets::~ZoneOffsets() {
    for (std::int64_t i = 0; i < kYears; ++i) delete years_[i].load(std::memory_order_relaxed);
    g_time_zone_unref(zone_);
}

int ZoneOffsets::glibOffset(std::int64_t utcSeconds) const {
    return g_time_zone_get_offset(zone_, g_time_zone_find_interval(zone_, G_TIME_TYPE_UNIVERSAL, utcSeconds));
}

const ZoneOffsets::Year& ZoneOffsets::readYear(std::int64_t slot) const {
    std::lock_guard lock(reading_);
    // Another thread may have filled the slot while this one waited for the lock; storing a second
    // table would leak the first.
    if (const Year* year = years_[slot].load(std::memory_order_acquire)) return *year;
    // Undoes the slot calculation of offsetAt: slot 242 is year 50 and starts at 50 * 2^25 =
    // 1677721600.
    const std::int64_t first = (slot + kFirstYear) << kYearBits;
    const std::int64_t last = first + (std::int64_t(1) << kYearBits) - 1;
    const int firstIndex = g_time_zone_find_interval(zone_, G_TIME_TYPE_UNIVERSAL, first);
    std::vector<std::pair<std::int64_t, int>> intervals;
    findStarts(zone_, first, firstIndex, last, g_time_zone_find_interval(zone_, G_TIME_TYPE_UNIVERSAL, last),
               intervals);
    auto* year = new Year;
    year->offsets.push_back(g_time_zone_get_offset(zone_, firstIndex));
    for (const auto& [start, index] : intervals) {
        const int offset = g_time_zone_get_offset(zone_, index);
        // A change of name or daylight flag alone moves no clock.
        if (offset == year->offsets.back()) continue;
        year->starts.push_back(start);
        year->offsets.push_back(offset);
    }
    // Stored only once the vectors are complete. The release pairs with the acquire in offsetAt,
    // so a thread that sees the pointer sees the filled table.
    years_[slot].store(year, std::memory_order_release);
    return *year;
}

int ZoneOffsets::offsetAt(std::int64_t utcSeconds) const {
    // The shift rounds down, also before 1970: second 1700000000 falls in year 50, slot 242, and
    // second -1 in year -1, slot 191.
    const std::int64_t slot = (utcSeconds >> kYearBits) - kFirstYear;
    if (slot < 0 || slot >= kYears) return glibOffset(utcSeconds);
    const Year* year = years_[slot].load(std::memory_order_acquire);
    if (!year) year = &readYear(slot);
    // The number of starts at or before the instant is the index of its offset. With starts 100
    // and 200, second 150 takes offsets[1] and second 200 already takes offsets[2].
    const auto after = std::upper_bound(year->starts.begin(), year->starts.end(), utcSeconds);
    return year->offsets[static_cast<std::size_t>(after - year->starts.begin())];
}

const ZoneOffsets* ZoneOffsets::named(const std::string& identifier) {
    std::lock_guard lock(registryMutex);
    auto& zones = registry();
    if (auto known = zones.find(identifier); known != zones.end()) return known->second.get();
    GTimeZone* zone = g_time_zone_new_identifier(identifier.c_str());
    // Returns before the map gets an entry, so no null zone is kept and an unknown identifier is
    // looked up again at the next call.
    if (!zone) return nullptr;
    auto& slot = zones[identifier];
    slot = std::make_unique<const ZoneOffsets>(zone);
    // Drops only the reference made here; the ZoneOffsets object holds its own.
    g_time_zone_unref(zone);
    return slot.get();
}

const ZoneOffsets& ZoneOffsets::local() {
    if (const ZoneOffsets* zone = localZone.load(std::memory_order_acquire)) return *zone;
    std::lock_guard lock(registryMutex);
    // Looks again under the lock, as another thread may have made the zone since the first look.
    if (const ZoneOffsets* zone = localZone.load(std::memory_order_acquire)) return *zone;
    GTimeZone* zone = g_time_zone_new_local();
    auto* read = new ZoneOffsets(zone);  // kept for the life of the process
    g_time_zone_unref(zone);
    localZone.store(read, std::memory_order_release);
    return *read;
}

}  // namespace vondi
