#pragma once

// What each of the dashboard's four figure cards says, from the two figures
// the server sends; no widget here, so every text is checked on its own.

#include "app/services/providers/dashboard_figures.h"
#include "vondi_common/theme/tokens/argb.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

enum class StatsCardDensity { full, compact };

// How far the working hours have got.
enum class FigureLoad { loading, failed, ready };

enum class StatsCardAccent { blue, teal, violet, green };

struct StatsCardFigures {
    std::string title;
    std::string value;
    std::string subtitle;
    std::optional<bool> isPositive;
    std::optional<std::string> changeText;
    bool isLoading = false;
    StatsCardAccent accent = StatsCardAccent::blue;
    // A Material icon name.
    std::string icon;
    bool operator==(const StatsCardFigures&) const = default;
};

// this - last with its sign ("+0", "-3"); exact for every pair of 64-bit counts.
std::string countChangeText(std::int64_t thisMonth, std::int64_t lastMonth);
// Whether this - last is at least zero, without computing it.
bool countRose(std::int64_t thisMonth, std::int64_t lastMonth);
// Hours with one decimal, halves away from zero ("7.2"); "0.0" for a value
// that is no number.
std::string oneDecimalHours(double hours);

// The four cards in their order; hours are read only when ready.
std::vector<StatsCardFigures> dashboardStatsCards(const DashboardStats& stats, FigureLoad hoursLoad,
                                                  const DashboardWorkingHours& hours);

// The card row's least width for n cards at gap between them.
int statsRowMinimumWidth(int cards, int gap);
// The gap between cards: 10 px in a window narrower than 768 px, else 16 px.
int statsCardGap(int windowWidth);

}  // namespace quillory
