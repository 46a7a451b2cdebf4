#include "app/screens/dashboard/widgets/components/stats_figures.h"

#include "vondi_common/utils/decimal_text.h"

#include <cmath>
#include <string>

namespace quillory {

namespace {

// The magnitude of this - last, which needs 64 bits unsigned.
std::uint64_t countChangeMagnitude(std::int64_t thisMonth, std::int64_t lastMonth) {
    const auto a = static_cast<std::uint64_t>(thisMonth);
    const auto b = static_cast<std::uint64_t>(lastMonth);
    // Unsigned wrap-around is defined; the true difference fits in 64 bits unsigned.
    return thisMonth >= lastMonth ? a - b : b - a;
}

StatsCardFigures countCard(const char* title, std::int64_t thisMonth, std::int64_t lastMonth,
                           StatsCardAccent accent, const char* icon) {
    StatsCardFigures card;
    card.title = title;
    card.value = std::to_string(thisMonth);
    card.changeText = countChangeText(thisMonth, lastMonth);
    card.subtitle = *card.changeText + " from last month";
    card.isPositive = countRose(thisMonth, lastMonth);
    card.accent = accent;
    card.icon = icon;
    return card;
}

}  // namespace

bool countRose(std::int64_t thisMonth, std::int64_t lastMonth) { return thisMonth >= lastMonth; }

std::string countChangeText(std::int64_t thisMonth, std::int64_t lastMonth) {
    return (countRose(thisMonth, lastMonth) ? "+" : "-") + std::to_string(countChangeMagnitude(thisMonth, lastMonth));
}

std::string oneDecimalHours(double hours) {
    const auto decimal = vondi::DecimalText::fromDouble(hours);
    if (!decimal) return "0.0";
    return decimal->rounded(1).fixed(1);
}

std::vector<StatsCardFigures> dashboardStatsCards(const DashboardStats& stats, FigureLoad hoursLoad,
                                                  const DashboardWorkingHours& hours) {
    std::vector<StatsCardFigures> cards;
    cards.push_back(countCard("Assessments", stats.assessmentsThisMonth, stats.assessmentsLastMonth,
                              StatsCardAccent::blue, "assignment"));
    cards.push_back(countCard("Line Items", stats.lineItemsThisMonth, stats.lineItemsLastMonth, StatsCardAccent::teal,
                              "list"));
    cards.push_back(countCard("Files & Images", stats.filesImagesThisMonth, stats.filesImagesLastMonth,
                              StatsCardAccent::violet, "photo_library"));
    StatsCardFigures time;
    time.title = "Time Created by Oxa";
    time.accent = StatsCardAccent::green;
    time.icon = "timer";
    time.isPositive = true;
    switch (hoursLoad) {
    case FigureLoad::loading:
        time.value = "\u2026";
        time.subtitle = "Calculating\u2026";
        time.isLoading = true;
        break;
    case FigureLoad::failed:
        time.value = "--h";
        time.subtitle = "Unavailable";
        break;
    case FigureLoad::ready: {
        // Two finite doubles can differ by more than a double holds: infinity
        // then, which still has its sign.
        const double change = hours.workingHoursThisMonth - hours.workingHoursLastMonth;
        const bool rose = !(change < 0);
        time.value = oneDecimalHours(hours.workingHoursThisMonth) + "h";
        std::string magnitude = std::isfinite(change) ? oneDecimalHours(change) : (rose ? "inf" : "-inf");
        time.changeText = (rose ? "+" : "") + magnitude + "h";
        time.subtitle = *time.changeText + " from last month";
        time.isPositive = rose;
        break;
    }
    }
    cards.push_back(std::move(time));
    return cards;
}

int statsRowMinimumWidth(int cards, int gap) { return cards * 200 + (cards > 0 ? (cards - 1) * gap : 0); }

int statsCardGap(int windowWidth) { return windowWidth < 768 ? 10 : 16; }

}  // namespace quillory
