#pragma once

// The two time texts of entity cards: a short age ("3d", "2w") and a relative
// or calendar date ("Yesterday", "5/3/2026"), both counted in whole days from
// the timestamp to now (the engine's clock).

#include <cstdint>
#include <string>

namespace vondi {

class DateTime;

// Whole days from timestamp to now: the instants' difference truncated toward
// zero, so 23 hours ago is 0 and a time ahead is 0 or less.
std::int64_t entityCardWholeDays(const DateTime& timestamp, const DateTime& now);

// "Today", "3d", "2w", "4mo", "1y". A timestamp ahead of now reads "Today".
std::string formatEntityCardAge(const DateTime& timestamp);
// "Today", "Yesterday", "3d ago", else the local date as d/M/yyyy. A timestamp
// a day or more ahead gives its date, never a negative count.
std::string formatEntityCardDate(const DateTime& timestamp);

}  // namespace vondi
