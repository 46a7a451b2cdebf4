/*
 * Turns a timestamp into the short time texts of a card by counting the whole days between it and
 * DateTime::now(), then choosing a wording by range.
 */
#include "vondi_common/widgets/entity_list/entity_card_dates.h"

#include "vondi_common/utils/date_time.h"

namespace vondi {

std::int64_t entityCardWholeDays(const DateTime& timestamp, const DateTime& now) {
    constexpr std::int64_t kDayMicros = 86'400'000'000;
    // Integer division truncates toward zero, as the count is meant to.
    return (now.microsecondsSinceEpoch() - timestamp.microsecondsSinceEpoch()) / kDayMicros;
}

// Divisions round down, so 13 days give 1w, 29 give 4w, 30 give 1mo, 364 give 12mo and 365 give
// 1y.
std::string formatEntityCardAge(const DateTime& timestamp) {
    std::int64_t days = entityCardWholeDays(timestamp, DateTime::now());
    if (days < 0) days = 0;
    if (days == 0) return "Today";
    if (days < 7) return std::to_string(days) + "d";
    if (days < 30) return std::to_string(days / 7) + "w";
    if (days >= 365) return std::to_string(days / 365) + "y";
    return std::to_string(days / 30) + "mo";
}

std::string formatEntityCardDate(const DateTime& timestamp) {
    const std::int64_t days = entityCardWholeDays(timestamp, DateTime::now());
    if (days == 0) return "Today";
    if (days == 1) return "Yesterday";
    // The lower bound keeps negative counts out: -1 falls through to the calendar date below.
    if (days > 1 && days < 7) return std::to_string(days) + "d ago";
    const auto local = timestamp.toLocal().calendarDay();
    return std::to_string(local.day) + "/" + std::to_string(local.month) + "/" + std::to_string(local.year);
}

}  // namespace vondi
